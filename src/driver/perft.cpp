// STUB: replaced by the board subsystem.
#include "driver/perft.h"
uint64_t perft(Position&, int) { return 0; }
void perft_command(char**) {}
void divide_command(char**) {}
