// Partial quicksort of move lists by score.
#pragma once

#include "board/position.h"

extern constinit thread_local Move* sort_limit;

// Puts the five best-scored moves for side first, in order.
void sort_moves(Move* first, Move* last, int side);
