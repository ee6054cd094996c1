// make_move and unmake_move, built from the four primitives.  Neither
// changes `side`: it names the mover on the way in and on the way back.
#include "board/position.h"

namespace {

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
  UndoEntry* entry = ++pos.undo_top;
  entry->move = move;
  entry->ep_square = pos.ep_square;
  entry->castling = pos.castling;
  entry->fifty = pos.fifty;
  pos.ep_square = 0;

  const int side = pos.side;
  const int from = move.from;
  const int to = move.to;
  int captured;
  switch (move.kind) {
    case KIND_DOUBLE_STEP:
      captured = move_piece(pos, from, to);
      pos.ep_square = to;
      break;
    case KIND_KING_RIGHTS:
      captured = move_piece(pos, from, to);
      pos.castling &= ~both_rights(side);
      break;
    case KIND_CASTLE_KING:
      move_piece(pos, from + 3, from + 1);
      captured = move_piece(pos, from, to);
      pos.castling &= ~both_rights(side);
      break;
    case KIND_CASTLE_QUEEN:
      move_piece(pos, from, to);
      move_piece(pos, from - 4, from - 1);
      captured = 0;
      pos.castling &= ~both_rights(side);
      break;
    case KIND_ROOK_RIGHTS:
      captured = move_piece(pos, from, to);
      pos.castling &= ~(corner_right(from) & both_rights(side));
      break;
    case KIND_PROMOTE_QUEEN:
    case KIND_PROMOTE_KNIGHT:
    case KIND_PROMOTE_BISHOP:
    case KIND_PROMOTE_ROOK:
      remove_piece(pos, from);
      captured = put_piece(pos, to, promoted_type(move.kind, side));
      break;
    case KIND_EN_PASSANT:
      move_piece(pos, from, to);
      remove_piece(pos, to - 16 * side);
      captured = 0;
      break;
    default:
      captured = move_piece(pos, from, to);
      break;
  }
  // A rook taken on its corner takes its owner's right with it; otherwise a
  // second rook reaching that corner later could castle.
  if (captured == -side * ROOK) pos.castling &= ~(corner_right(to) & both_rights(-side));
  entry->captured = captured;
  if (captured != 0 || move.piece == PAWN || move.piece == -PAWN)
    pos.fifty = 0;
  else
    ++pos.fifty;
}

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
      if (captured != 0)
        put_piece(pos, to, captured);
      else
        remove_piece(pos, to);
      put_piece(pos, from, side * PAWN);
      break;
    case KIND_EN_PASSANT:
      put_piece(pos, to - 16 * side, -side * PAWN);
      move_piece(pos, to, from);
      break;
    case KIND_CASTLE_QUEEN:
      move_piece(pos, from - 1, from - 4);
      move_piece(pos, to, from);
      break;
    case KIND_CASTLE_KING:
      move_piece(pos, from + 1, from + 3);
      move_piece(pos, to, from);
      break;
    default:
      unmove_piece(pos, to, from, captured);
      break;
  }
  pos.ep_square = entry->ep_square;
  pos.castling = entry->castling;
  pos.fifty = entry->fifty;
  --pos.undo_top;
}
