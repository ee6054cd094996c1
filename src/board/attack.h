// King-attack tests and the check-square marks read by the generators.
#pragma once

#include "board/attack_scan.h"
#include "board/position.h"

// 1 if the king of colour (> 0 White, else Black) is attacked.
inline int king_attacked(const Position& pos, int colour) {
  return colour > 0 ? attacked_by<-1>(pos, king_square(pos, 1))
                    : attacked_by<1>(pos, king_square(pos, -1));
}

// king_attacked(pos, side) for the position just after side made m, given
// whether side's king was attacked before it.  A king that was safe can only
// be exposed by a king move, by en passant (two squares empty at once) or
// along the line through the square the mover left; that one line is scanned.
inline int king_attacked_after(const Position& pos, int side, const Move& m, bool was_in_check) {
  if (was_in_check || m.piece == side * KING || m.kind == KIND_EN_PASSANT)
    return king_attacked(pos, side);
  const int king = king_square(pos, side);
  const int step = RAYS.towards(king, m.from);
  if (step == 0) return 0;
  const Cell* b = pos.board + CELL_OFFSET;
  int at = king + step;
  while (b[at].white_view == 0) at += step;
  const int v = b[at].white_view;
  const bool diagonal = step == 15 || step == 17 || step == -15 || step == -17;
  return v == -side * QUEEN * PIECE_CODE || v == -side * (diagonal ? BISHOP : ROOK) * PIECE_CODE;
}

// A generated move of the side to move is legal when it leaves that side's
// king unattacked; the move is made and taken back.
inline bool is_legal_move(Position& pos, const Move& m) {
  make_move(pos, m);
  const bool legal = !king_attacked(pos, pos.side);
  unmake_move(pos);
  return legal;
}

// The same for a move typed or sent by the user: taking the king (possible
// only from a set-up with the other side in check) is no move either.
inline bool is_playable_move(Position& pos, const Move& m) {
  make_move(pos, m);
  const bool legal = !king_attacked(pos, pos.side) && pos.undo_top->captured != -pos.side * KING;
  unmake_move(pos);
  return legal;
}

// Stamps the squares from which enemy pieces would attack the king of the
// side to move; returns 1 as soon as that king is found attacked.
int mark_check_squares(Position& pos);
