// King-attack test and the check-square marks read by the generators.
#include "search/attack.h"

#include "board/attack_scan.h"

namespace {

// Marks, around the king of colour KING_SIDE, every square from which a piece
// of the other colour would give check; stops at the first real attacker.
template <int KING_SIDE>
int mark_around(Position& pos) {
  constexpr int BY = -KING_SIDE;
  constexpr int ROOK_CODE = BY * ROOK * PIECE_CODE;
  constexpr int BISHOP_CODE = BY * BISHOP * PIECE_CODE;
  constexpr int QUEEN_CODE = BY * QUEEN * PIECE_CODE;
  constexpr int KNIGHT_CODE = BY * KNIGHT * PIECE_CODE;
  constexpr int PAWN_CODE = BY * PAWN * PIECE_CODE;
  constexpr int KING_CODE = BY * KING * PIECE_CODE;
  constexpr int PAWN_FROM_1 = -16 * BY - 1, PAWN_FROM_2 = -16 * BY + 1;

  const uint32_t stamp = pos.check_stamp[BY > 0 ? 0 : 1] += 2;
  const int king = king_square(pos, KING_SIDE);
  const Cell* b = pos.board + CELL_OFFSET + king;
  // Mark tables shifted like b: index 0 is the king's cell.
  auto marks = [&](int type) { return pos.check_marks[BY * type + 6] + CELL_OFFSET + king; };
  uint32_t* const knight_marks = marks(KNIGHT);
  uint32_t* const rook_marks = marks(ROOK);
  uint32_t* const bishop_marks = marks(BISHOP);
  uint32_t* const queen_marks = marks(QUEEN);
  uint32_t* const pawn_marks = marks(PAWN);

  for (int step : KNIGHT_STEPS) {
    if (b[step].white_view == KNIGHT_CODE) return 1;
    knight_marks[step] = stamp;
  }
  // The first piece on a ray is marked too: capturing it gives check.
  for (int step : ROOK_STEPS) {
    int at = step;
    int v = b[at].white_view;
    if (v == KING_CODE) return 1;
    while (v == 0) {
      rook_marks[at] = queen_marks[at] = stamp;
      v = b[at += step].white_view;
    }
    if (v == ROOK_CODE || v == QUEEN_CODE) return 1;
    rook_marks[at] = queen_marks[at] = stamp;
  }
  for (int step : BISHOP_STEPS) {
    int at = step;
    int v = b[at].white_view;
    if (v == KING_CODE) return 1;
    if (step == PAWN_FROM_1 || step == PAWN_FROM_2) {
      if (v == PAWN_CODE) return 1;
      pawn_marks[at] = stamp;  // a push and a capture arriving here both check
    }
    while (v == 0) {
      bishop_marks[at] = queen_marks[at] = stamp;
      v = b[at += step].white_view;
    }
    if (v == BISHOP_CODE || v == QUEEN_CODE) return 1;
    bishop_marks[at] = queen_marks[at] = stamp;
  }
  return 0;
}

}  // namespace

int mark_check_squares(Position& pos) {
  return pos.side > 0 ? mark_around<1>(pos) : mark_around<-1>(pos);
}
