// STUB: replaced by the driver subsystem.
#include "driver/search_thread.h"
void* search_thread_main(void*) { return nullptr; }
void create_search_thread() {}
bool search_is_idle() { return true; }
void stop_and_wait() {}
void start_search() {}
