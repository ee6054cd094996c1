// King-attack test and the check-square marks read by the generators.
#include "board/attack.h"

#include "board/attack_scan.h"

namespace {

// The mark tables of one attacker colour, shifted so that index 0 is the
// king's cell, and the stamp being written.
struct MarkTables {
  uint32_t* knight;
  uint32_t* rook;
  uint32_t* bishop;
  uint32_t* queen;
  uint32_t* pawn;
  uint32_t stamp;
};

// One knight jump: true at a knight, else the square is marked.
template <int KNIGHT_CODE, int STEP>
inline bool mark_jump(const Cell* b, const MarkTables& t) {
  if (b[STEP].white_view == KNIGHT_CODE) return true;
  t.knight[STEP] = t.stamp;
  return false;
}

template <int KNIGHT_CODE, int... STEPS>
inline bool mark_knights(const Cell* b, const MarkTables& t, StepList<STEPS...>) {
  return (mark_jump<KNIGHT_CODE, STEPS>(b, t) || ...);
}

// One ray: its empty squares and the first piece on it are marked (capturing
// that piece gives check too); true when the first piece attacks the king.
template <int BY, int STEP, bool DIAGONAL>
inline bool mark_ray(const Cell* b, const MarkTables& t) {
  using Codes = RayCodes<BY, STEP, DIAGONAL>;
  uint32_t* const slider = DIAGONAL ? t.bishop : t.rook;
  int at = STEP;
  int v = b[at].white_view;
  if (v == Codes::KING_CODE) return true;
  if constexpr (Codes::PAWN_STEP) {
    if (v == Codes::PAWN_CODE) return true;
    t.pawn[at] = t.stamp;  // a push and a capture arriving here both check
  }
  // The ray walk of the scan, marking as it goes.
  while (v == 0) {
    slider[at] = t.queen[at] = t.stamp;
    v = b[at += STEP].white_view;
  }
  if (Codes::slides(v)) return true;
  slider[at] = t.queen[at] = t.stamp;
  return false;
}

template <int BY, bool DIAGONAL, int... STEPS>
inline bool mark_rays(const Cell* b, const MarkTables& t, StepList<STEPS...>) {
  return (mark_ray<BY, STEPS, DIAGONAL>(b, t) || ...);
}

// Marks, around the king of colour KING_SIDE, every square from which a piece
// of the other colour would give check; stops at the first real attacker.
template <int KING_SIDE>
int mark_around(Position& pos) {
  constexpr int BY = -KING_SIDE;
  const uint32_t stamp = pos.check_stamp[BY > 0 ? 0 : 1] += 2;
  const int king = king_square(pos, KING_SIDE);
  const Cell* b = pos.board + CELL_OFFSET + king;
  auto marks = [&](int type) { return pos.check_marks[BY * type + 6] + CELL_OFFSET + king; };
  const MarkTables t{marks(KNIGHT), marks(ROOK), marks(BISHOP), marks(QUEEN), marks(PAWN), stamp};
  return mark_knights<BY * KNIGHT * PIECE_CODE>(b, t, KnightStepList{}) ||
         mark_rays<BY, false>(b, t, RookStepList{}) || mark_rays<BY, true>(b, t, BishopStepList{});
}

}  // namespace

int mark_check_squares(Position& pos) {
  return pos.side > 0 ? mark_around<1>(pos) : mark_around<-1>(pos);
}
