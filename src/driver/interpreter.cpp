// STUB: replaced by the driver subsystem.
#include "driver/interpreter.h"
void interpret_words(char**) {}
void apply_user_move(const char*) {}
