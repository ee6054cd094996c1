// STUB: replaced by the board subsystem.
#include "board/position.h"
Position position;
void clear_position(Position&) {}
int put_piece(Position&, int, int) { return 0; }
int remove_piece(Position&, int) { return 0; }
int move_piece(Position&, int, int) { return 0; }
void unmove_piece(Position&, int, int, int) {}
void compact_history(Position&) {}
