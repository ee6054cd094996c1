// Pseudo-legal move generation with running scores, and the capture-only
// twin for the quiescence search.  Each generator body is written once as a
// template over the mover's colour; the colour picks the cell view, so one
// sign test tells own piece or border from enemy or empty.
#include "board/movegen.h"

#include "board/attack_scan.h"

namespace {

// All moves, or captures and queen promotions only.
enum class Gen { ALL, CAPTURES };

// The score is the whole position's score after the move, not a gain; callers build it from the
// running score and the tables.
inline Move new_move(float score, int piece, bool check, bool capture, int kind, int from,
                     int to) {
  return Move{score, static_cast<int8_t>(piece), static_cast<uint8_t>(check),
              static_cast<uint8_t>(capture), static_cast<uint8_t>(kind), from, to};
}

// Everything that depends on the mover's colour, fixed at compile time.
template <int SIDE>
struct Colour {
  static constexpr int FORWARD = 16 * SIDE;
  static constexpr int CAPTURE_1 = SIDE > 0 ? 17 : -17;
  static constexpr int CAPTURE_2 = SIDE > 0 ? 15 : -15;
  static constexpr int RIGHTS = SIDE > 0 ? WHITE_QUEENSIDE | WHITE_KINGSIDE
                                         : BLACK_QUEENSIDE | BLACK_KINGSIDE;
  static constexpr int QUEENSIDE = SIDE > 0 ? WHITE_QUEENSIDE : BLACK_QUEENSIDE;
  static constexpr int KINGSIDE = SIDE > 0 ? WHITE_KINGSIDE : BLACK_KINGSIDE;
  // Index 0 holds the stamp for the black king's surroundings, which is the one White's moves are
  // compared with.
  static constexpr int STAMP = SIDE > 0 ? 0 : 1;

  // Pawn on its seventh rank, on its second rank, able to take en passant.
  static constexpr bool promotes_from(int s) { return SIDE > 0 ? s >= 96 : s <= 31; }
  // One comparison is enough because no pawn stands behind its own second rank: White's pawns at
  // or below 31 are those on 16 to 23.
  static constexpr bool double_steps_from(int s) { return SIDE > 0 ? s <= 31 : s >= 96; }
  static constexpr bool en_passant_from(int s) { return SIDE > 0 ? s >= 64 : s <= 63; }

  static int view(const Cell* b, int s) { return SIDE > 0 ? b[s].white_view : b[s].black_view; }
  // Border cells count as own pieces in the mover's view, so one test stops a move both at a
  // friend and at the edge.
  static constexpr bool own_or_border(int v) { return SIDE > 0 ? v > 0 : v < 0; }
  static constexpr bool enemy(int v) { return SIDE > 0 ? v < 0 : v > 0; }
};

// The shared reads of one generator call.
struct Context {
  const Position& pos;
  const Cell* board;  // indexed by square number
  float running;      // score of the current position
  uint32_t stamp;     // the mover's check stamp
  // Type 0 reads the all-zero table 6, so subtracting the value of an empty target changes
  // nothing.
  float value(int type, int square) const { return pos.pst[type + 6][square]; }
  bool checks(int type, int square) const {
    // Marks left under another stamp do not match, so the table need not be wiped. The lookup
    // knows only piece type and target, so a check discovered by leaving the old square does not
    // show.
    return pos.check_marks[type + 6][square + CELL_OFFSET] == stamp;
  }
};

// Codes are exact multiples of 512, so the shift also works for Black: -2560 >> 9 is -5, a black
// pawn.
inline int type_of_code(int code) { return code >> 9; }

// One ray of a slider: quiet moves up to the first occupied cell, then the
// capture when that cell holds an enemy.
template <int SIDE, Gen GEN, int PIECE, int STEP>
inline Move* ray_moves(const Context& c, Move* out, int kind, int from, float base) {
  using C = Colour<SIDE>;
  int to = from + STEP;
  int v;
  // The border is nonzero, so the loop ends without a bounds test. A white rook on a1 with its own
  // pawn on a3 passes 16, then stops at 32, where the view is 2560: one quiet move and no capture.
  while ((v = C::view(c.board, to)) == 0) {
    if constexpr (GEN == Gen::ALL)
      *out++ = new_move(base + c.value(PIECE, to), PIECE, c.checks(PIECE, to), false, kind, from,
                        to);
    to += STEP;
  }
  // The victim's value is taken off at the target square. Values are from White's point of view
  // for both colours, so the same formula serves White and Black.
  if (C::enemy(v))
    *out++ = new_move(base + c.value(PIECE, to) - c.value(type_of_code(v), to), PIECE,
                      c.checks(PIECE, to), true, kind, from, to);
  return out;
}

// PIECE is the signed type and selects list, value table and check table alike. An empty list
// returns `out` unchanged.
template <int SIDE, Gen GEN, int PIECE, int... STEPS>
Move* slider_moves(const Context& c, Move* out, int kind, StepList<STEPS...>) {
  const PieceList& list = piece_list(c.pos, PIECE);
  for (int i = list.count - 1; i >= 0; --i) {
    const int from = list.squares[i];
    // The piece is lifted off once here; each ray then only adds its value on the target square.
    const float base = c.running - c.value(PIECE, from);
    // The rays in the list's order, left to right.
    ((out = ray_moves<SIDE, GEN, PIECE, STEPS>(c, out, kind, from, base)), ...);
  }
  return out;
}

template <int SIDE, Gen GEN, int PIECE, int STEP>
inline Move* leap_move(const Context& c, Move* out, int kind, int from, float base) {
  using C = Colour<SIDE>;
  const int to = from + STEP;
  const int v = C::view(c.board, to);
  // With ALL an empty or enemy target passes, with CAPTURES only an enemy one. A knight jumping
  // from h1 (7) by 18 lands on 25, a border cell, and is dropped as own.
  if (GEN == Gen::ALL ? C::own_or_border(v) : !C::enemy(v)) return out;
  *out++ = new_move(base + c.value(PIECE, to) - c.value(type_of_code(v), to), PIECE,
                    c.checks(PIECE, to), v != 0, kind, from, to);
  return out;
}

// Handles one piece on a given square, so the knight loop and the single king can share it.
template <int SIDE, Gen GEN, int PIECE, int... STEPS>
Move* leaper_moves(const Context& c, Move* out, int kind, int from, StepList<STEPS...>) {
  const float base = c.running - c.value(PIECE, from);
  ((out = leap_move<SIDE, GEN, PIECE, STEPS>(c, out, kind, from, base)), ...);
  return out;
}

// One castling by the general rule: every square the king or the rook
// passes or lands on empty but for the two of them, and no square of the
// king's way (its own square and target included) attacked.  The standard
// game is the case of the rooks in the corners and the king on e1 or e8.
template <int SIDE, bool KINGSIDE>
inline Move* castle_move(const Context& c, Move* out, int king_from, float base) {
  constexpr int I = right_index(SIDE, KINGSIDE);
  constexpr int KING_TO = castle_king_target(I), ROOK_TO = castle_rook_target(I);
  const Position& pos = c.pos;
  const int king = SIDE * KING, rook = SIDE * ROOK;
  const int rook_from = pos.castle_rook[I];
  if (c.board[rook_from].white_view != rook * PIECE_CODE) return out;
  const int low = KINGSIDE ? (king_from < ROOK_TO ? king_from : ROOK_TO) : (rook_from < KING_TO ? rook_from : KING_TO);
  const int high = KINGSIDE ? (rook_from > KING_TO ? rook_from : KING_TO) : (king_from > ROOK_TO ? king_from : ROOK_TO);
  for (int s = low; s <= high; ++s)
    if (c.board[s].white_view != 0 && s != king_from && s != rook_from) return out;
  const int step = KING_TO >= king_from ? 1 : -1;
  for (int s = king_from;; s += step) {
    if (attacked_by<-SIDE>(pos, s)) return out;
    if (s == KING_TO) break;
  }
  // The rook's check is not seen: castling is looked up in the king's table.
  *out++ = new_move(base + c.value(rook, ROOK_TO) + c.value(king, KING_TO) - c.value(rook, rook_from), king,
                    c.checks(king, KING_TO), false, KINGSIDE ? KIND_CASTLE_KING : KIND_CASTLE_QUEEN, king_from,
                    KING_TO);
  return out;
}

template <int SIDE>
Move* castling_moves(const Context& c, Move* out, int king_from) {
  using C = Colour<SIDE>;
  const float base = c.running - c.value(SIDE * KING, king_from);
  if (c.pos.castling & C::QUEENSIDE) out = castle_move<SIDE, false>(c, out, king_from, base);
  if (c.pos.castling & C::KINGSIDE) out = castle_move<SIDE, true>(c, out, king_from, base);
  return out;
}

// Queen, rook, knight, bishop: the order every promotion group is written in.
template <int SIDE, Gen GEN>
Move* promotions(const Context& c, Move* out, int from, int to, float base, int taken) {
  // The move keeps the pawn as its piece, and the new piece is given by the kind alone. make_move
  // relies on this to reset the fifty counter when a promotion takes nothing.
  constexpr int PAWN_TYPE = SIDE * PAWN;
  const bool check = c.checks(PAWN_TYPE, to);
  const bool capture = taken != 0;
  // A promotion by pushing passes 0 as `taken`, which makes this 0.
  const float lost = c.value(taken, to);
  *out++ = new_move(base + c.value(SIDE * QUEEN, to) - lost, PAWN_TYPE, check, capture,
                    KIND_PROMOTE_QUEEN, from, to);
  // In the capture generator a pawn yields just the queen, even when it promotes by a plain push.
  if constexpr (GEN == Gen::ALL) {
    *out++ = new_move(base + c.value(SIDE * ROOK, to) - lost, PAWN_TYPE, check, capture,
                      KIND_PROMOTE_ROOK, from, to);
    *out++ = new_move(base + c.value(SIDE * KNIGHT, to) - lost, PAWN_TYPE, check, capture,
                      KIND_PROMOTE_KNIGHT, from, to);
    *out++ = new_move(base + c.value(SIDE * BISHOP, to) - lost, PAWN_TYPE, check, capture,
                      KIND_PROMOTE_BISHOP, from, to);
  }
  return out;
}

// Pawns about to promote are finished in their own branch and skip the rest of the loop, so no
// plain move to the last rank is ever written.
template <int SIDE, Gen GEN>
Move* pawn_moves(const Context& c, Move* out) {
  using C = Colour<SIDE>;
  constexpr int PAWN_TYPE = SIDE * PAWN;
  const PieceList& list = piece_list(c.pos, PAWN_TYPE);
  for (int i = list.count - 1; i >= 0; --i) {
    const int from = list.squares[i];
    const float base = c.running - c.value(PAWN_TYPE, from);
    const int push = from + C::FORWARD;
    const int left = from + C::CAPTURE_1, right = from + C::CAPTURE_2;
    // A pawn on the edge file looks into a border cell, which is not an enemy, so no file test is
    // needed: from h4 (55) White's +17 gives 72.
    const int v_left = C::view(c.board, left), v_right = C::view(c.board, right);
    if (C::promotes_from(from)) {
      if (C::enemy(v_left)) out = promotions<SIDE, GEN>(c, out, from, left, base, type_of_code(v_left));
      if (C::enemy(v_right))
        out = promotions<SIDE, GEN>(c, out, from, right, base, type_of_code(v_right));
      // A push needs an empty square, whereas the diagonals need an enemy; this one is tried in
      // both modes.
      if (C::view(c.board, push) == 0) out = promotions<SIDE, GEN>(c, out, from, push, base, 0);
      continue;
    }
    if constexpr (GEN == Gen::ALL) {
      if (c.board[push].white_view == 0) {
        *out++ = new_move(base + c.value(PAWN_TYPE, push), PAWN_TYPE, c.checks(PAWN_TYPE, push),
                          false, KIND_PLAIN, from, push);
        const int jump = push + C::FORWARD;
        // Nested inside the single push, so a pawn cannot jump over a piece: e2 (20) needs both 36
        // and 52 empty. The separate kind makes make_move record the en passant square.
        if (C::double_steps_from(from) && c.board[jump].white_view == 0)
          *out++ = new_move(base + c.value(PAWN_TYPE, jump), PAWN_TYPE,
                            c.checks(PAWN_TYPE, jump), false, KIND_DOUBLE_STEP, from, jump);
      }
    }
    if (C::enemy(v_left))
      *out++ = new_move(base + c.value(PAWN_TYPE, left) - c.value(type_of_code(v_left), left),
                        PAWN_TYPE, c.checks(PAWN_TYPE, left), true, KIND_PLAIN, from, left);
    if (C::enemy(v_right))
      *out++ = new_move(base + c.value(PAWN_TYPE, right) - c.value(type_of_code(v_right), right),
                        PAWN_TYPE, c.checks(PAWN_TYPE, right), true, KIND_PLAIN, from, right);
    if constexpr (GEN == Gen::ALL) {
      // The field holds the square of the pawn that moved, not the one it passed over, so the
      // taker must stand directly beside it.
      const int ep = c.pos.ep_square;
      if (C::en_passant_from(from) && (ep == from + 1 || ep == from - 1)) {
        // The target needs no emptiness test, since the double step has just crossed it. The
        // victim's value is subtracted at `ep`, where it stands, not at `to`.
        const int to = ep + C::FORWARD;
        *out++ = new_move(base + c.value(PAWN_TYPE, to) - c.value(-PAWN_TYPE, ep), PAWN_TYPE,
                          c.checks(PAWN_TYPE, to), true, KIND_EN_PASSANT, from, to);
      }
    }
  }
  return out;
}

template <int SIDE, Gen GEN>
Move* generate(const Position& pos, Move* out) {
  using C = Colour<SIDE>;
  // The running score comes from the last move made, or from the base entry at the root, so that
  // entry must hold the score of the current position.
  const Context c{pos, pos.board + CELL_OFFSET, pos.undo_top->move.score,
                  pos.check_stamp[C::STAMP]};
  // Rook and king moves while a right is held tell make_move to update it;
  // captures in the quiescence search never do.
  const bool rights = GEN == Gen::ALL && (pos.castling & C::RIGHTS) != 0;
  // The order of the calls fixes the order of the list: rooks, bishops, queens, knights, king,
  // castling, pawns. Each call continues at the end the previous one returned.
  out = slider_moves<SIDE, GEN, SIDE * ROOK>(c, out, rights ? KIND_ROOK_RIGHTS : KIND_PLAIN,
                                             RookStepList{});
  out = slider_moves<SIDE, GEN, SIDE * BISHOP>(c, out, KIND_PLAIN, BishopStepList{});
  out = slider_moves<SIDE, GEN, SIDE * QUEEN>(c, out, KIND_PLAIN, QueenStepList{});
  const PieceList& knights = piece_list(pos, SIDE * KNIGHT);
  for (int i = knights.count - 1; i >= 0; --i)
    out = leaper_moves<SIDE, GEN, SIDE * KNIGHT>(c, out, KIND_PLAIN, knights.squares[i],
                                                 KnightStepList{});
  // Read without looking at the count, so the mover must have a king on the board.
  const int king_from = piece_list(pos, SIDE * KING).squares[0];
  out = leaper_moves<SIDE, GEN, SIDE * KING>(c, out, rights ? KIND_KING_RIGHTS : KIND_PLAIN,
                                             king_from, QueenStepList{});
  if (rights) out = castling_moves<SIDE>(c, out, king_from);
  return pawn_moves<SIDE, GEN>(c, out);
}

}  // namespace

// The colour is tested once here; below this point it is a template argument. The returned end
// pointer is the only length, as no terminator is written.
Move* generate_moves(Position& pos, Move* out) {
  return pos.side > 0 ? generate<1, Gen::ALL>(pos, out) : generate<-1, Gen::ALL>(pos, out);
}

Move* generate_captures(Position& pos, Move* out) {
  return pos.side > 0 ? generate<1, Gen::CAPTURES>(pos, out)
                      : generate<-1, Gen::CAPTURES>(pos, out);
}

// The colour names the attacker and is independent of `pos.side`, so either side's attacks can be
// asked for at any time.
int square_attacked(const Position& pos, int square, int colour) {
  return colour > 0 ? attacked_by<1>(pos, square) : attacked_by<-1>(pos, square);
}
