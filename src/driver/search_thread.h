// The search thread and the hand-off to it.
#pragma once

void* search_thread_main(void*);
void create_search_thread();
bool search_is_idle();
void stop_and_wait();
void start_search();
