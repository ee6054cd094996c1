// Small board readings shared by the evaluation's scans.
#pragma once

#include "board/position.h"

// The cell's code as colour C reads the board: own pieces and the border
// are positive, enemy pieces negative, empty squares 0.
template <int C>
inline int view(const Cell* b) {
  return C > 0 ? b->white_view : -b->black_view;
}

// A pawn of colour BY attacks the cell.
template <int BY>
inline bool pawn_guards(const Cell* b) {
  constexpr int CODE = BY * PAWN * PIECE_CODE;
  return b[-16 * BY - 1].white_view == CODE || b[-16 * BY + 1].white_view == CODE;
}
