// STUB: replaced by the board subsystem.
#include "board/position.h"
void make_move(Position&, const Move&) {}
void unmake_move(Position&) {}
