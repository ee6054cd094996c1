// From-scratch check of the incremental state of a position, for tests and
// debugging: cells, piece lists, keys and phase recomputed from the board.
#pragma once

#include "board/position.h"

// nullptr when everything agrees, else a short description of the first fault.
const char* position_fault(const Position& pos);
