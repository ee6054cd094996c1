// Recomputes what the primitives keep incrementally and compares.
#include "board/consistency.h"

#include "board/board_ops.h"
#include "board/keys.h"

// Rebuilds the piece lists' agreement with the cells, the hash words and the phase from the board
// alone, and returns at the first mismatch. Later checks lean on earlier ones: cells are proved
// sound before piece types index the key table, and lists before the board is compared with them.
// position_fault adds the game-only rules on top, and line_fault the running score.
const char* board_fault(const Position& pos) {
  for (int c = 0; c < BOARD_CELLS; ++c) {
    const int square = c - CELL_OFFSET;
    const Cell& cl = pos.board[c];
    const bool inside = square >= 0 && square < 128 && on_board(square);
    if (!inside) {
      if (cl.white_view != 1 || cl.black_view != -1) return "border cell changed";
      continue;
    }
    if (cl.white_view != cl.black_view) return "cell halves differ";
    // The remainder is tested first because division truncates: with a code step of 512, a cell of
    // 700 would otherwise pass as type 1.
    if (cl.white_view % PIECE_CODE != 0 || cl.white_view / PIECE_CODE < -KING ||
        cl.white_view / PIECE_CODE > KING)
      return "cell holds no piece code";
  }

  int seen[128] = {};
  for (int type = -KING; type <= KING; ++type) {
    const PieceList& list = piece_list(pos, type);
    // Checked before the loop below, which trusts the count as its bound on squares.
    if (list.count < 0 || list.count > 15) return "list count out of range";
    if (type == 0 && list.count != 0) return "empty-square list not empty";
    for (int i = 0; i < list.count; ++i) {
      const int s = list.squares[i];
      if (s < 0 || s >= 128 || !on_board(s)) return "listed square off the board";
      if (piece_on(pos, s) != type) return "listed square holds another type";
      if (seen[s]++) return "square listed twice";
    }
  }
  uint64_t keys[4] = {};
  int phase = 0;
  for (int s = 0; s < 128; ++s) {
    if (!on_board(s)) continue;
    const int type = piece_on(pos, s);
    if (type == 0) continue;
    // The list loop proved that each listed square holds its type; this is the converse, so a
    // piece missing from its list is caught too.
    if (!seen[s]) return "occupied square not listed";
    for (int w = 0; w < 4; ++w) keys[w] ^= key_table[type + 6][s][w];
    phase += board_ops::PHASE_WEIGHT_OF_TYPE[type < 0 ? -type : type];
  }
  // The main key also holds the part of the rights held (Chess960 rooks).
  if (pos.castling < 0 || pos.castling > 15) return "castling rights out of range";
  keys[0] ^= pos.rights_key[pos.castling];
  for (int w = 0; w < 4; ++w)
    if (keys[w] != pos.keys[w]) return "hash word differs from the board";
  if (phase != pos.phase) return "phase differs from the board";

  if (piece_list(pos, KING).count != 1 || piece_list(pos, -KING).count != 1)
    return "not one king per side";
  if (pos.side != 1 && pos.side != -1) return "side is not +1 or -1";
  // undo_top must point at a real entry, so one past the end is refused as well.
  if (pos.undo_top < pos.undo_stack || pos.undo_top >= pos.undo_stack + UNDO_ENTRIES)
    return "undo_top outside the stack";
  return nullptr;
}

const char* position_fault(const Position& pos) {
  if (const char* fault = board_fault(pos)) return fault;
  // 0 means no en-passant pawn; otherwise the field holds the pawn's own square, not the one it
  // skipped.
  if (pos.ep_square != 0 && (!on_board(pos.ep_square) || pos.ep_square >= 128 ||
                             piece_on(pos, pos.ep_square) != -pos.side * PAWN))
    return "en-passant square holds no pawn of the side not to move";
  for (int i = 0; i < 4; ++i) {
    // Bits 0 and 1 are White's, 2 and 3 Black's, odd ones kingside: bit 3 needs a black rook on
    // rank index 7, on a higher file than its king.
    if (!(pos.castling & (1 << i))) continue;
    const int colour = i < 2 ? 1 : -1;
    const int rook = pos.castle_rook[i];
    const int king = king_square(pos, colour);
    const bool kingside = (i & 1) != 0;
    if (rook < 0 || rook >= 128 || !on_board(rook) || piece_on(pos, rook) != colour * ROOK ||
        rank_of(rook) != (colour > 0 ? 0 : 7) || rank_of(king) != rank_of(rook) ||
        (kingside ? file_of(king) >= file_of(rook) : file_of(king) <= file_of(rook)))
      return "castling right without king and rook at home";
  }
  return nullptr;
}

float pst_sum(const Position& pos) {
  float sum = 0;
  for (int s = 0; s < 128; ++s)
    if (on_board(s)) sum += pos.pst[piece_on(pos, s) + 6][s];
  return sum;
}

// With score 0.5 and sum 0.25 the offset is 0.25; a move adding 0.125 to both leaves it there.
float score_offset(const Position& pos) { return pos.undo_top->move.score - pst_sum(pos); }

const char* line_fault(const Position& pos, float root_offset) {
  // Must come first: it vouches for undo_top and the piece types that score_offset then uses
  // unchecked.
  if (const char* fault = position_fault(pos)) return fault;
  // pst entries are multiples of 1/64 pawn, so the sums are exact.
  if (score_offset(pos) != root_offset) return "running score drifted from the board";
  return nullptr;
}
