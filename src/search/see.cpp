// The exchange on one square, played out on the mailbox: the first piece
// of each ray from the square and the knights around it are found once;
// each capture by the least valuable of them uncovers what stood behind it.
#include "search/see.h"

#include <algorithm>

#include "board/attack_scan.h"

namespace {

inline int type_of(int piece) { return piece > 0 ? piece : -piece; }

// The pieces that can take on the target: the first piece of each ray from
// it (a taker uncovers the next one, a slider behind it) and the knights.
struct Takers {
  const Cell* b;
  int target;
  int ray_square[8];
  int ray_code[8];  // 0: the ray ends at the border
  int knight_square[8];
  int knight_code[8];
  int knights = 0;

  // The ray's next piece beyond square sq, skipping the squares left empty.
  void advance(int k, int sq, int skip1, int skip2) {
    const int step = QUEEN_STEPS[k];
    int v;
    do {
      sq += step;
      v = b[sq].white_view;
    } while (v == 0 || sq == skip1 || sq == skip2);
    ray_square[k] = sq;
    ray_code[k] = v == 1 ? 0 : v;
  }

  // The least valuable taker of colour by: its type (0: none), and it leaves
  // the board, uncovering what stood behind it.
  int take_least(int by) {
    int best = 0, best_value = 1 << 30, where = -1;
    for (int k = 0; k < 8; ++k) {
      const int v = ray_code[k];
      if (v == 0 || (v > 0) != (by > 0)) continue;
      const int type = type_of(v / PIECE_CODE);
      const int step = QUEEN_STEPS[k];
      const bool adjacent = ray_square[k] == target + step;
      bool takes;
      if (type == PAWN) takes = adjacent && (step == -16 * by - 1 || step == -16 * by + 1);
      else if (type == KING) takes = adjacent;
      else takes = type == QUEEN || type == (k >= 4 ? BISHOP : ROOK);
      if (takes && SEE_VALUE[type] < best_value) {
        best = type;
        best_value = SEE_VALUE[type];
        where = k;
      }
    }
    if (best != PAWN) {
      for (int n = 0; n < knights; ++n) {
        if (knight_code[n] != by * KNIGHT * PIECE_CODE || SEE_VALUE[KNIGHT] >= best_value) continue;
        knight_code[n] = knight_code[--knights];
        knight_square[n] = knight_square[knights];
        return KNIGHT;
      }
    }
    if (best != 0) advance(where, ray_square[where], -1000, -1000);
    return best;
  }
};

}  // namespace

// gain[k]: what the side making the k-th capture has won if the exchange
// ends there; each side then chooses between stopping and going on.
int see(const Position& pos, const Move& m) {
  int gain[40];
  const int target = m.to;
  const int mover = m.piece > 0 ? 1 : -1;
  int captured = m.kind == KIND_EN_PASSANT ? PAWN : type_of(piece_on(pos, target));
  int on_square = type_of(m.piece);
  gain[0] = SEE_VALUE[captured];
  if (const int promoted = promotion_type(m.kind)) {
    on_square = promoted;
    gain[0] += SEE_VALUE[promoted] - SEE_VALUE[PAWN];
  }
  Takers takers;
  takers.b = pos.board + CELL_OFFSET;
  takers.target = target;
  // The mover's square is empty now; en passant empties the taken pawn's.
  const int taken_square = m.kind == KIND_EN_PASSANT ? target - 16 * mover : -1000;
  for (int k = 0; k < 8; ++k) takers.advance(k, target, m.from, taken_square);
  for (int step : KNIGHT_STEPS) {
    const int sq = target + step;
    const int v = takers.b[sq].white_view;
    if ((v == KNIGHT * PIECE_CODE || v == -KNIGHT * PIECE_CODE) && sq != m.from) {
      takers.knight_square[takers.knights] = sq;
      takers.knight_code[takers.knights++] = v;
    }
  }
  int by = -mover;
  int d = 0;
  while (d < 38) {
    const int attacker = takers.take_least(by);
    if (attacker == 0) break;
    ++d;
    // The piece on the square is taken; what the taker stands to gain.
    // A king takes only as the last capture: the king's huge value settles it.
    gain[d] = SEE_VALUE[on_square] - gain[d - 1];
    on_square = attacker;
    by = -by;
  }
  while (d > 0) {
    gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    --d;
  }
  return gain[0];
}
