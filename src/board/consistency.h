// From-scratch check of the incremental state of a position, for tests and
// debugging: cells, piece lists, keys and phase recomputed from the board.
#pragma once

#include "board/position.h"

// nullptr when everything agrees, else a short description of the first fault.
const char* position_fault(const Position& pos);
// The same without the en-passant and castling-home rules, which hold for
// game positions but not always inside a search (a king that captures in the
// quiescence search keeps its rights) nor after the white and black commands
// change the side alone: what every make/unmake must keep.
const char* board_fault(const Position& pos);

// Sum of the pst values of the pieces on the board.  The running score of a
// node differs from its root's by exactly the change of this sum (with pst
// values in 1/64 pawn and moderate sizes the float sums are exact).
float pst_sum(const Position& pos);
// The running score of undo_top minus the sum of the pst values of the pieces
// on the board.  The evaluation set-up fixes it at the root; every make and
// unmake of a search must keep it unchanged.
float score_offset(const Position& pos);
// position_fault, then the running score against the root's offset.
const char* line_fault(const Position& pos, float root_offset);
