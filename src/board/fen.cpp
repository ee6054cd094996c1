// STUB: replaced by the board subsystem.
#include "board/position.h"
Move root_moves[MAX_MOVES];
Move* root_moves_end = root_moves;
int set_fen(const char*) { return 0; }
void refresh_root() {}
