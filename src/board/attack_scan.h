// The one attack scan behind square_attacked and king_attacked.
#pragma once

#include "board/position.h"

// Step tables in the fixed order the generators and scans use.
inline constexpr int ROOK_STEPS[4] = {1, 16, -1, -16};
inline constexpr int BISHOP_STEPS[4] = {17, 15, -17, -15};
inline constexpr int QUEEN_STEPS[8] = {1, 16, -1, -16, 17, 15, -17, -15};
inline constexpr int KNIGHT_STEPS[8] = {33, 31, -33, -31, 18, 14, -18, -14};

// The same orders as compile-time lists: a loop over them written as a fold
// expression is unrolled with every step a constant, which the run-time
// arrays above do not give at -O2.
template <int... STEPS>
struct StepList {};
using RookStepList = StepList<1, 16, -1, -16>;
using BishopStepList = StepList<17, 15, -17, -15>;
using QueenStepList = StepList<1, 16, -1, -16, 17, 15, -17, -15>;
using KnightStepList = StepList<33, 31, -33, -31, 18, 14, -18, -14>;

// True when a piece of colour BY attacks the square.  Reads white_view only:
// on squares it is the piece code, on the border +1, which matches no code,
// so every ray stops at the border.
template <int BY>
inline bool attacked_by(const Position& pos, int square) {
  constexpr int ROOK_CODE = BY * ROOK * PIECE_CODE;
  constexpr int BISHOP_CODE = BY * BISHOP * PIECE_CODE;
  constexpr int QUEEN_CODE = BY * QUEEN * PIECE_CODE;
  constexpr int KNIGHT_CODE = BY * KNIGHT * PIECE_CODE;
  constexpr int PAWN_CODE = BY * PAWN * PIECE_CODE;
  constexpr int KING_CODE = BY * KING * PIECE_CODE;
  // A pawn of colour BY attacks from one rank behind, as BY moves.
  constexpr int PAWN_FROM_1 = -16 * BY - 1, PAWN_FROM_2 = -16 * BY + 1;
  const Cell* b = pos.board + CELL_OFFSET + square;

  for (int step : KNIGHT_STEPS)
    if (b[step].white_view == KNIGHT_CODE) return true;
  for (int step : ROOK_STEPS) {
    int v = b[step].white_view;
    if (v == KING_CODE) return true;
    int at = step;
    while (v == 0) v = b[at += step].white_view;
    if (v == ROOK_CODE || v == QUEEN_CODE) return true;
  }
  for (int step : BISHOP_STEPS) {
    int v = b[step].white_view;
    if (v == KING_CODE) return true;
    if (v == PAWN_CODE && (step == PAWN_FROM_1 || step == PAWN_FROM_2)) return true;
    int at = step;
    while (v == 0) v = b[at += step].white_view;
    if (v == BISHOP_CODE || v == QUEEN_CODE) return true;
  }
  return false;
}
