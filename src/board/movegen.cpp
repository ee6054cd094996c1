// STUB: replaced by the board subsystem.
#include "board/movegen.h"
Move* generate_moves(Position&, Move* out) { return out; }
Move* generate_captures(Position&, Move* out) { return out; }
int square_attacked(const Position&, int, int) { return 0; }
