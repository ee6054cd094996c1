// STUB: replaced by the board subsystem.
#include "search/attack.h"
int king_attacked(const Position&, int) { return 0; }
int mark_check_squares(Position&) { return 0; }
