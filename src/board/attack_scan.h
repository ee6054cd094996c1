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

// The ray step from one square towards another on the same rank, file or
// diagonal, 0 when they share none; indexed by (to - from) + 119.
struct RayTable {
  int8_t step[239] = {};
  constexpr RayTable() {
    for (int s : QUEEN_STEPS)
      for (int n = 1; n < 8; ++n) step[s * n + 119] = static_cast<int8_t>(s);
  }
  constexpr int towards(int from, int to) const { return step[to - from + 119]; }
};
inline constexpr RayTable RAYS;

// The codes a ray from a square in direction STEP meets, for attackers of
// colour BY: the slider that moves along it, the queen, the adjacent king,
// and (on the two steps a pawn of BY captures along, seen from its target)
// the adjacent pawn.
template <int BY, int STEP, bool DIAGONAL>
struct RayCodes {
  static constexpr int SLIDER = BY * (DIAGONAL ? BISHOP : ROOK) * PIECE_CODE;
  static constexpr int QUEEN_CODE = BY * QUEEN * PIECE_CODE;
  static constexpr int KING_CODE = BY * KING * PIECE_CODE;
  static constexpr int PAWN_CODE = BY * PAWN * PIECE_CODE;
  // A pawn of colour BY attacks from one rank behind, as BY moves.
  static constexpr bool PAWN_STEP = STEP == -16 * BY - 1 || STEP == -16 * BY + 1;
  // The first piece on the ray attacks along it.
  static constexpr bool slides(int code) { return code == SLIDER || code == QUEEN_CODE; }
};

namespace attack_detail {

// A knight of code KNIGHT_CODE one knight jump away.
template <int KNIGHT_CODE, int... STEPS>
inline bool knight_on_any(const Cell* b, StepList<STEPS...>) {
  return ((b[STEPS].white_view == KNIGHT_CODE) || ...);
}

// One ray from the square: the adjacent king (and, for the pawn steps, the
// adjacent pawn), else the first piece on the ray if it slides this way.
template <int BY, int STEP, bool DIAGONAL>
inline bool ray_attacks(const Cell* b) {
  using Codes = RayCodes<BY, STEP, DIAGONAL>;
  int v = b[STEP].white_view;
  if (v == Codes::KING_CODE) return true;
  if constexpr (Codes::PAWN_STEP) {
    if (v == Codes::PAWN_CODE) return true;
  }
  int at = STEP;
  while (v == 0) v = b[at += STEP].white_view;
  return Codes::slides(v);
}

template <int BY, bool DIAGONAL, int... STEPS>
inline bool rays_attack(const Cell* b, StepList<STEPS...>) {
  return (ray_attacks<BY, STEPS, DIAGONAL>(b) || ...);
}

}  // namespace attack_detail

// True when a piece of colour BY attacks the square.  Reads white_view only:
// on squares it is the piece code, on the border +1, which matches no code,
// so every ray stops at the border.
template <int BY>
inline bool attacked_by(const Position& pos, int square) {
  const Cell* b = pos.board + CELL_OFFSET + square;
  return attack_detail::knight_on_any<BY * KNIGHT * PIECE_CODE>(b, KnightStepList{}) ||
         attack_detail::rays_attack<BY, false>(b, RookStepList{}) ||
         attack_detail::rays_attack<BY, true>(b, BishopStepList{});
}
