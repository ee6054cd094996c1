// STUB: replaced by the search subsystem.
#include "driver/notation.h"
const char* move_to_text(const Move&) { return ""; }
int parse_move(const char*, Move*, const Move*, const Move*) { return 0; }
void pv_to_text(const Move&, char* buffer) { buffer[0] = 0; }
