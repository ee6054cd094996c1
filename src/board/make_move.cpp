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

// King and rook of a castling go from their squares to their targets (or
// back), both at once: in Chess960 a target may be the other's square.
// Each keeps its place in its list, as a plain move does.
inline void castle_pieces(Position& pos, int side, int king_from, int king_to, int rook_from, int rook_to) {
  const int king = side * KING, rook = side * ROOK;
  board_ops::list_replace(piece_list(pos, king), king_from, king_to);
  board_ops::list_replace(piece_list(pos, rook), rook_from, rook_to);
  board_ops::toggle_keys(pos, key_table[king + 6][king_from], key_table[king + 6][king_to]);
  board_ops::toggle_keys(pos, key_table[rook + 6][rook_from], key_table[rook + 6][rook_to]);
  board_ops::set_cell(pos, king_from, 0);
  board_ops::set_cell(pos, rook_from, 0);
  board_ops::set_cell(pos, king_to, king);
  board_ops::set_cell(pos, rook_to, rook);
}

// Which right a castling move uses (its rook's slot in castle_rook).
inline int castle_index(const Move& move, int side) { return right_index(side, move.kind == KIND_CASTLE_KING); }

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
      captured = board_ops::move(pos, from, to);
      pos.ep_square = to;
      break;
    case KIND_KING_RIGHTS:
      captured = board_ops::move(pos, from, to);
      pos.castling &= ~both_rights(side);
      break;
    case KIND_CASTLE_KING:
    case KIND_CASTLE_QUEEN: {
      const int i = castle_index(move, side);
      castle_pieces(pos, side, from, to, pos.castle_rook[i], castle_rook_target(i));
      captured = 0;
      pos.castling &= ~both_rights(side);
      break;
    }
    case KIND_ROOK_RIGHTS:
      captured = board_ops::move(pos, from, to);
      pos.castling &= ~(pos.rook_rights[from] & both_rights(side));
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
      board_ops::remove(pos, to - 16 * side);
      captured = 0;
      break;
    default:
      captured = board_ops::move(pos, from, to);
      break;
  }
  // A rook taken on its corner takes its owner's right with it; otherwise a
  // second rook reaching that corner later could castle.
  if (captured == -side * ROOK) pos.castling &= ~(pos.rook_rights[to] & both_rights(-side));
  // Rights lost take their part out of the main key (none in the standard game).
  if (pos.castling != entry->castling) pos.keys[0] ^= pos.rights_key[entry->castling] ^ pos.rights_key[pos.castling];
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
    case KIND_CASTLE_KING: {
      const int i = castle_index(entry->move, side);
      castle_pieces(pos, side, to, from, castle_rook_target(i), pos.castle_rook[i]);
      break;
    }
    default:
      board_ops::unmove(pos, to, from, captured);
      break;
  }
  if (pos.castling != entry->castling) pos.keys[0] ^= pos.rights_key[pos.castling] ^ pos.rights_key[entry->castling];
  pos.ep_square = entry->ep_square;
  pos.castling = entry->castling;
  pos.fifty = entry->fifty;
  --pos.undo_top;
#ifndef NDEBUG
  // Debug builds recompute everything the primitives keep incrementally.
  assert(board_fault(pos) == nullptr);
#endif
}
