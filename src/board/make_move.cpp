// make_move and unmake_move, built from the four primitives.  Neither
// changes `side`: it names the mover on the way in and on the way back.
#include <cassert>

#include "board/board_ops.h"
#include "board/consistency.h"
#include "board/position.h"

namespace {

// The masks are cleared by complement: for White this gives 1 | 2 = 3, so `&= ~3` leaves Black's
// bits 4 and 8 alone.
constexpr int both_rights(int side) {
  return side > 0 ? WHITE_QUEENSIDE | WHITE_KINGSIDE : BLACK_QUEENSIDE | BLACK_KINGSIDE;
}

// The right that belongs to a rook on this corner square, 0 elsewhere.
constexpr int corner_right(int square) {
  switch (square) {
    case square_of(0, 0): return WHITE_QUEENSIDE;
    case square_of(0, 7): return WHITE_KINGSIDE;
    case square_of(7, 0): return BLACK_QUEENSIDE;
    case square_of(7, 7): return BLACK_KINGSIDE;
    default: return 0;
  }
}

// The side supplies the sign, so a black knight promotion gives -4. KIND_PROMOTE_ROOK has no case
// here and takes the default, so callers must pass a promotion kind.
constexpr int promoted_type(int kind, int side) {
  switch (kind) {
    case KIND_PROMOTE_QUEEN: return side * QUEEN;
    case KIND_PROMOTE_KNIGHT: return side * KNIGHT;
    case KIND_PROMOTE_BISHOP: return side * BISHOP;
    default: return side * ROOK;
  }
}

}  // namespace

void make_move(Position& pos, const Move& move) {
  // Stepping up before writing keeps entry 0, the base entry, intact.
  UndoEntry* entry = ++pos.undo_top;
  // The score stored with the move is what the generators later read as the running score of the
  // new position.
  entry->move = move;
  entry->ep_square = pos.ep_square;
  entry->castling = pos.castling;
  entry->fifty = pos.fifty;
  // The right to take en passant lasts one ply, so every move clears it and only a double step
  // sets it again.
  pos.ep_square = 0;

  const int side = pos.side;
  const int from = move.from;
  const int to = move.to;
  int captured;
  switch (move.kind) {
    case KIND_DOUBLE_STEP:
      captured = board_ops::move(pos, from, to);
      pos.ep_square = to;
      break;
    case KIND_KING_RIGHTS:
      captured = board_ops::move(pos, from, to);
      pos.castling &= ~both_rights(side);
      break;
    case KIND_CASTLE_KING:
      // For White the rook goes from 7 to 5, then the king from 4 to 6.
      board_ops::move(pos, from + 3, from + 1);
      captured = board_ops::move(pos, from, to);
      pos.castling &= ~both_rights(side);
      break;
    case KIND_CASTLE_QUEEN:
      board_ops::move(pos, from, to);
      board_ops::move(pos, from - 4, from - 1);
      captured = 0;
      pos.castling &= ~both_rights(side);
      break;
    case KIND_ROOK_RIGHTS:
      captured = board_ops::move(pos, from, to);
      // The side mask protects the opponent: a white rook leaving h8 gives corner_right(119) = 8,
      // and 8 & 3 = 0, so Black keeps the right.
      pos.castling &= ~(corner_right(from) & both_rights(side));
      break;
    case KIND_PROMOTE_QUEEN:
    case KIND_PROMOTE_KNIGHT:
    case KIND_PROMOTE_BISHOP:
    case KIND_PROMOTE_ROOK:
      board_ops::remove(pos, from);
      captured = board_ops::put(pos, to, promoted_type(move.kind, side));
      break;
    case KIND_EN_PASSANT:
      board_ops::move(pos, from, to);
      // The pawn taken stands one rank behind the target: White going from 68 to 83 removes the
      // pawn on 67.
      board_ops::remove(pos, to - 16 * side);
      captured = 0;
      break;
    default:
      captured = board_ops::move(pos, from, to);
      break;
  }
  // A rook taken on its corner takes its owner's right with it; otherwise a
  // second rook reaching that corner later could castle.
  if (captured == -side * ROOK) pos.castling &= ~(corner_right(to) & both_rights(-side));
  entry->captured = captured;
  // En passant leaves `captured` at 0, so the pawn test is what resets the counter there, as it
  // does for a promotion without capture.
  if (captured != 0 || move.piece == PAWN || move.piece == -PAWN)
    pos.fifty = 0;
  else
    ++pos.fifty;
}

// The side must name the player whose move is taken back, so a caller that flipped it after
// make_move flips it again first, as unmake_into does.
void unmake_move(Position& pos) {
  const UndoEntry* entry = pos.undo_top;
  const int side = pos.side;
  const int from = entry->move.from;
  const int to = entry->move.to;
  const int captured = entry->captured;
  switch (entry->move.kind) {
    case KIND_PROMOTE_QUEEN:
    case KIND_PROMOTE_KNIGHT:
    case KIND_PROMOTE_BISHOP:
    case KIND_PROMOTE_ROOK:
      // The captured piece replaces the promoted one; when nothing was taken the square has to be
      // emptied instead.
      if (captured != 0)
        board_ops::put(pos, to, captured);
      else
        board_ops::remove(pos, to);
      board_ops::put(pos, from, side * PAWN);
      break;
    case KIND_EN_PASSANT:
      board_ops::put(pos, to - 16 * side, -side * PAWN);
      board_ops::move(pos, to, from);
      break;
    case KIND_CASTLE_QUEEN:
      board_ops::move(pos, from - 1, from - 4);
      board_ops::move(pos, to, from);
      break;
    case KIND_CASTLE_KING:
      board_ops::move(pos, from + 1, from + 3);
      board_ops::move(pos, to, from);
      break;
    default:
      // Double steps and the rights kinds moved one piece like a plain move; their extra effects
      // are undone by the saved fields below.
      board_ops::unmove(pos, to, from, captured);
      break;
  }
  pos.ep_square = entry->ep_square;
  pos.castling = entry->castling;
  pos.fifty = entry->fifty;
  --pos.undo_top;
#ifndef NDEBUG
  // Debug builds recompute everything the primitives keep incrementally.
  assert(board_fault(pos) == nullptr);
#endif
}
