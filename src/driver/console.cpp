// STUB: replaced by the driver subsystem.
#include "driver/console.h"
void help_command() {}
void log_command() {}
void nolog_command() {}
void debug_command(char**) {}
void book_command() {}
void nobook_command() {}
void hash_command(char**, int) {}
void auto_command() {}
void eval_command() {}
void search_command(char**) {}
