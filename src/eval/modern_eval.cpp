// Modern-only evaluation terms, recomputed at every node: piece mobility,
// blended between middlegame and endgame weights by the material left.
#include "eval/modern_eval.h"

#include <algorithm>

#include "board/attack_scan.h"
#include "eval/board_view.h"
#include "eval/evaluate.h"
#include "eval/position_memo.h"

namespace {

// Non-pawn material of both colours at the start (Position::phase).
constexpr int FULL_PHASE = 62;

struct Blend {
  int mg = 0;
  int eg = 0;
};

// Mobility in 1/64 pawn per reachable square, counted from a typical number
// of squares so that an average piece scores about nothing.
struct MobilityWeight {
  int mg, eg, typical;
};
constexpr MobilityWeight KNIGHT_MOBILITY{4, 4, 4};
constexpr MobilityWeight BISHOP_MOBILITY{4, 4, 6};
constexpr MobilityWeight ROOK_MOBILITY{2, 4, 6};
constexpr MobilityWeight QUEEN_MOBILITY{1, 2, 12};

// Squares a piece of colour C can go to that no enemy pawn guards: empty
// ones and enemy-occupied ones.
template <int C>
inline int jump_count(const Cell* from, const int* steps, int n) {
  int count = 0;
  for (int k = 0; k < n; ++k) {
    const Cell* to = from + steps[k];
    const int v = view<C>(to);
    if (v <= 0 && !pawn_guards<-C>(to)) ++count;
  }
  return count;
}
template <int C>
inline int slide_count(const Cell* from, const int* steps, int n) {
  int count = 0;
  for (int k = 0; k < n; ++k) {
    const int step = steps[k];
    const Cell* to = from + step;
    int v = view<C>(to);
    while (v == 0) {
      if (!pawn_guards<-C>(to)) ++count;
      to += step;
      v = view<C>(to);
    }
    if (v < 0 && !pawn_guards<-C>(to)) ++count;
  }
  return count;
}

template <int C>
inline void add_mobility(const Position& pos, Blend& s, int type, const MobilityWeight& w, bool slides,
                         const int* steps, int n) {
  const PieceList& list = piece_list(pos, C * type);
  for (int i = 0; i < list.count; ++i) {
    const Cell* from = pos.board + CELL_OFFSET + list.squares[i];
    const int count = slides ? slide_count<C>(from, steps, n) : jump_count<C>(from, steps, n);
    s.mg += C * w.mg * (count - w.typical);
    s.eg += C * w.eg * (count - w.typical);
  }
}

template <int C>
inline void mobility(const Position& pos, Blend& s) {
  add_mobility<C>(pos, s, KNIGHT, KNIGHT_MOBILITY, false, KNIGHT_STEPS, 8);
  add_mobility<C>(pos, s, BISHOP, BISHOP_MOBILITY, true, BISHOP_STEPS, 4);
  add_mobility<C>(pos, s, ROOK, ROOK_MOBILITY, true, ROOK_STEPS, 4);
  add_mobility<C>(pos, s, QUEEN, QUEEN_MOBILITY, true, QUEEN_STEPS, 8);
}

int compute_terms(const Position& pos) {
  Blend s;
  mobility<1>(pos, s);
  mobility<-1>(pos, s);
  const int phase = std::clamp(pos.phase, 0, FULL_PHASE);
  // Integer division rounds towards zero, the same for both colours.
  return (s.mg * phase + s.eg * (FULL_PHASE - phase)) / FULL_PHASE;
}

// Each thread remembers the terms of the positions it met last.
thread_local PositionMemo<1u << 14> terms_memo;

}  // namespace

float modern_terms(const Position& pos) { return static_cast<float>(terms_memo.value(pos, compute_terms)) / 64; }

float modern_evaluate(const Position& pos) { return evaluate(pos) + modern_terms(pos); }
