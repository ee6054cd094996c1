// The Modern search's own evaluation, one pass over the pieces: each term
// is a feature count (White's less Black's) times a middlegame and an
// endgame weight, blended by the material left.  The same code fills the
// counts for the weight fitting, so the fitted weights mean exactly what the
// search computes.
#include "eval/fitted_eval.h"

#include <algorithm>
#include <cstdlib>

#include "board/attack_scan.h"
#include "eval/board_view.h"
#include "eval/position_memo.h"

namespace fitted {
namespace {

// Feature kinds by piece type (rook 1, bishop 2, queen 3, knight 4, pawn 5,
// king 6).
constexpr int KIND_PAWN = 0, KIND_KNIGHT = 1, KIND_BISHOP = 2, KIND_ROOK = 3, KIND_QUEEN = 4, KIND_KING = 5;
constexpr int KIND_OF_TYPE[7] = {-1, KIND_ROOK, KIND_BISHOP, KIND_QUEEN, KIND_KNIGHT, KIND_PAWN, KIND_KING};

// Attack units a piece brings to the enemy king's squares, by kind, plus one
// for each further square of them it reaches.
constexpr int ATTACK_UNITS[5] = {0, 2, 2, 3, 5};

// Squares next to a square or on it: indexed by (to - king) + 119.
struct NearTable {
  bool near[239] = {};
  constexpr NearTable() {
    for (int dr = -1; dr <= 1; ++dr)
      for (int df = -1; df <= 1; ++df) near[16 * dr + df + 119] = true;
  }
};
constexpr NearTable NEAR;

inline int distance(int a, int b) {
  return std::max(std::abs(rank_of(a) - rank_of(b)), std::abs(file_of(a) - file_of(b)));
}

// The counts go to a trace for the fitting, or straight into the sums.
template <bool TRACE>
struct Sum {
  int mg = 0;
  int eg = 0;
  Trace* trace = nullptr;
  void add(int feature, int count) {
    if constexpr (TRACE) {
      trace->count[feature] = static_cast<int16_t>(trace->count[feature] + count);
    } else {
      mg += count * WEIGHTS[feature].mg;
      eg += count * WEIGHTS[feature].eg;
    }
  }
};

// Pawns by file for both colours: counts, and the lowest and highest rank
// (8 and -1 on a file without one).
struct PawnFiles {
  int count[2][8] = {};
  int low[2][8];
  int high[2][8];
  PawnFiles() {
    std::fill(&low[0][0], &low[0][0] + 16, 8);
    std::fill(&high[0][0], &high[0][0] + 16, -1);
  }
};
constexpr int colour_index(int c) { return c > 0 ? 0 : 1; }

// No pawn of the other colour stands on file g ahead of rank r, as colour C
// moves.
template <int C>
inline bool no_enemy_pawn_ahead(const PawnFiles& files, int g, int r) {
  return C > 0 ? files.high[1][g] <= r : files.low[0][g] >= r;
}

struct Context {
  const Position& pos;
  PawnFiles files;
  int king[2];
  // Attack units on each king, White's first.
  int units[2] = {0, 0};
};

inline int folded_square(int square, int c) {
  const int rank = c > 0 ? rank_of(square) : 7 - rank_of(square);
  const int file = file_of(square);
  return rank * 4 + (file < 4 ? file : 7 - file);
}

template <int C, bool TRACE>
void pawn_terms(Context& x, Sum<TRACE>& s) {
  const Position& pos = x.pos;
  const int me = colour_index(C), them = colour_index(-C);
  const PieceList& pawns = piece_list(pos, C * PAWN);
  for (int i = 0; i < pawns.count; ++i) {
    const int sq = pawns.squares[i];
    const int r = rank_of(sq), f = file_of(sq);
    const int rel = C > 0 ? r : 7 - r;
    const Cell* at = pos.board + CELL_OFFSET + sq;
    s.add(MATERIAL + KIND_PAWN, C);
    s.add(PIECE_SQUARE + KIND_PAWN * 32 + folded_square(sq, C), C);
    const bool left = f > 0, right = f < 7;
    if ((!left || x.files.count[me][f - 1] == 0) && (!right || x.files.count[me][f + 1] == 0)) s.add(ISOLATED, C);
    constexpr int OWN = C * PAWN * PIECE_CODE;
    if (pawn_guards<C>(at)) s.add(SUPPORTED + rel, C);
    if (at[-1].white_view == OWN || at[1].white_view == OWN) s.add(PHALANX + rel, C);
    // Pawn threats: the two squares it takes on.
    for (const int step : {16 * C - 1, 16 * C + 1}) {
      const int v = view<C>(at + step);
      if (v < 0 && -v != PAWN * PIECE_CODE && -v != KING * PIECE_CODE) s.add(PAWN_THREAT, C);
    }
    // Passed: no enemy pawn ahead on this or a neighbouring file, no own pawn ahead.
    bool passed = C > 0 ? x.files.high[me][f] == r : x.files.low[me][f] == r;
    for (int g = std::max(f - 1, 0); passed && g <= std::min(f + 1, 7); ++g) passed = no_enemy_pawn_ahead<C>(x.files, g, r);
    if (!passed) continue;
    s.add(PASSED + rel, C);
    const int front = sq + 16 * C;
    if (view<C>(at + 16 * C) != 0) s.add(PASSED_BLOCKED + rel, C);
    s.add(PASSED_OWN_KING + std::min(distance(front, x.king[me]), 7), C);
    s.add(PASSED_ENEMY_KING + std::min(distance(front, x.king[them]), 7), C);
  }
  for (int f = 0; f < 8; ++f)
    if (x.files.count[me][f] > 1) s.add(DOUBLED, C * (x.files.count[me][f] - 1));
}

// Mobility (squares no enemy pawn guards, empty or enemy-held), attack on the
// enemy king's squares and threats of one piece.
template <int C, bool TRACE, bool SLIDES>
void piece_scan(Context& x, Sum<TRACE>& s, int kind, int square, const int* steps, int n) {
  const Position& pos = x.pos;
  const int enemy_king = x.king[colour_index(-C)];
  const Cell* const from = pos.board + CELL_OFFSET + square;
  int reach = 0, hits = 0;
  for (int k = 0; k < n; ++k) {
    const int step = steps[k];
    const Cell* to = from;
    int v;
    do {
      to += step;
      v = view<C>(to);
      if (v > 0) break;
      const int target = square + static_cast<int>(to - from);
      if (NEAR.near[target - enemy_king + 119]) ++hits;
      if (!pawn_guards<-C>(to)) ++reach;
      if (v < 0) {
        const int victim = -v / PIECE_CODE;
        if ((kind == KIND_KNIGHT || kind == KIND_BISHOP) && (victim == ROOK || victim == QUEEN)) s.add(MINOR_THREAT, C);
        if (kind == KIND_ROOK && victim == QUEEN) s.add(ROOK_THREAT, C);
      }
    } while (SLIDES && v == 0);
  }
  static constexpr int MOBILITY[5] = {0, KNIGHT_MOBILITY, BISHOP_MOBILITY, ROOK_MOBILITY, QUEEN_MOBILITY};
  static constexpr int MOST[5] = {0, 8, 13, 14, 27};
  s.add(MOBILITY[kind] + std::min(reach, MOST[kind]), C);
  if (hits > 0) x.units[colour_index(-C)] += ATTACK_UNITS[kind] + hits - 1;
}

template <int C, bool TRACE>
void piece_terms(Context& x, Sum<TRACE>& s) {
  const Position& pos = x.pos;
  const int me = colour_index(C), them = colour_index(-C);
  for (const int type : {KNIGHT, BISHOP, ROOK, QUEEN}) {
    const int kind = KIND_OF_TYPE[type];
    const PieceList& list = piece_list(pos, C * type);
    for (int i = 0; i < list.count; ++i) {
      const int sq = list.squares[i];
      s.add(MATERIAL + kind, C);
      s.add(PIECE_SQUARE + kind * 32 + folded_square(sq, C), C);
      switch (type) {
        case KNIGHT: piece_scan<C, TRACE, false>(x, s, kind, sq, KNIGHT_STEPS, 8); break;
        case BISHOP: piece_scan<C, TRACE, true>(x, s, kind, sq, BISHOP_STEPS, 4); break;
        case ROOK: piece_scan<C, TRACE, true>(x, s, kind, sq, ROOK_STEPS, 4); break;
        default: piece_scan<C, TRACE, true>(x, s, kind, sq, QUEEN_STEPS, 8); break;
      }
      if (type == KNIGHT || type == BISHOP) {
        const int r = rank_of(sq), f = file_of(sq), rel = C > 0 ? r : 7 - r;
        bool outpost = rel >= 3 && rel <= 5 && pawn_guards<C>(pos.board + CELL_OFFSET + sq);
        for (const int g : {f - 1, f + 1})
          if (outpost && g >= 0 && g <= 7) outpost = no_enemy_pawn_ahead<C>(x.files, g, r);
        if (outpost) s.add(type == KNIGHT ? KNIGHT_OUTPOST : BISHOP_OUTPOST, C);
      }
      if (type == ROOK) {
        const int f = file_of(sq);
        if (x.files.count[me][f] == 0) s.add(x.files.count[them][f] == 0 ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE, C);
      }
    }
    if (type == BISHOP && list.count >= 2) s.add(BISHOP_PAIR, C);
  }
}

template <int C, bool TRACE>
void king_terms(Context& x, Sum<TRACE>& s) {
  const Position& pos = x.pos;
  const int sq = x.king[colour_index(C)];
  s.add(PIECE_SQUARE + KIND_KING * 32 + folded_square(sq, C), C);
  const int centre = std::clamp(file_of(sq), 1, 6);
  const Cell* const at = pos.board + CELL_OFFSET + sq;
  constexpr int OWN = C * PAWN * PIECE_CODE;
  for (int f = centre - 1; f <= centre + 1; ++f) {
    const Cell* file_cell = at + (f - file_of(sq));
    if (file_cell[16 * C].white_view == OWN) s.add(SHIELD_NEAR, C);
    // Two border rows lie beyond each end of the board: never a pawn there.
    else if (file_cell[32 * C].white_view == OWN) s.add(SHIELD_FAR, C);
    else s.add(SHIELD_NONE, C);
  }
  // The attack this colour's pieces bring to the enemy king.
  const int units = x.units[colour_index(-C)];
  if (units > 0) s.add(KING_ATTACK + std::min(units, KING_ATTACK_BUCKETS - 1), C);
}

// The scale out of 64 of an advantage of colour C: none without pawns and
// without more than a minor piece's worth of material over the other side,
// half with bishops of opposite colours and nothing else.
template <int C>
int scale_for(const Position& pos) {
  const auto material = [&](int c) {
    return 5 * piece_list(pos, c * ROOK).count + 3 * piece_list(pos, c * BISHOP).count +
           9 * piece_list(pos, c * QUEEN).count + 3 * piece_list(pos, c * KNIGHT).count;
  };
  if (piece_list(pos, C * PAWN).count == 0 && material(C) - material(-C) <= 3) return material(C) <= 3 ? 0 : FULL_SCALE / 8;
  const PieceList& wb = piece_list(pos, BISHOP);
  const PieceList& bb = piece_list(pos, -BISHOP);
  if (material(1) == 3 && material(-1) == 3 && wb.count == 1 && bb.count == 1) {
    const int a = wb.squares[0], b = bb.squares[0];
    if (((rank_of(a) + file_of(a)) & 1) != ((rank_of(b) + file_of(b)) & 1)) return FULL_SCALE / 2;
  }
  return FULL_SCALE;
}

template <bool TRACE>
void evaluate_into(const Position& pos, Sum<TRACE>& s) {
  Context x{pos, PawnFiles{}, {king_square(pos, 1), king_square(pos, -1)}};
  for (const int c : {1, -1}) {
    const PieceList& pawns = piece_list(pos, c * PAWN);
    const int ci = colour_index(c);
    for (int i = 0; i < pawns.count; ++i) {
      const int r = rank_of(pawns.squares[i]), f = file_of(pawns.squares[i]);
      ++x.files.count[ci][f];
      x.files.low[ci][f] = std::min(x.files.low[ci][f], r);
      x.files.high[ci][f] = std::max(x.files.high[ci][f], r);
    }
  }
  pawn_terms<1>(x, s);
  pawn_terms<-1>(x, s);
  piece_terms<1>(x, s);
  piece_terms<-1>(x, s);
  king_terms<1>(x, s);
  king_terms<-1>(x, s);
}

}  // namespace

void trace(const Position& pos, Trace& t) {
  std::fill(t.count, t.count + FEATURES, static_cast<int16_t>(0));
  Sum<true> s;
  s.trace = &t;
  evaluate_into(pos, s);
  t.phase = std::clamp(pos.phase, 0, FULL_PHASE);
  t.white_scale = scale_for<1>(pos);
  t.black_scale = scale_for<-1>(pos);
}

int evaluate_units(const Position& pos) {
  Sum<false> s;
  evaluate_into(pos, s);
  const int phase = std::clamp(pos.phase, 0, FULL_PHASE);
  // Integer division rounds towards zero, the same for both colours.
  const int blended = (s.mg * phase + s.eg * (FULL_PHASE - phase)) / FULL_PHASE;
  const int scale = blended > 0 ? scale_for<1>(pos) : blended < 0 ? scale_for<-1>(pos) : FULL_SCALE;
  return blended * scale / FULL_SCALE;
}

}  // namespace fitted

namespace {
// Each thread remembers the values of the positions it met last.
thread_local PositionMemo<1u << 15> value_memo;
}  // namespace

float fitted_evaluate(const Position& pos) {
  return static_cast<float>(value_memo.value(pos, fitted::evaluate_units)) / 64;
}
