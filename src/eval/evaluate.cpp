// Per-node evaluation: pawn structure, king shelter, king attack and bishop
// pair, in integers of 1/64 pawn, each part cached under the key that covers
// its inputs.
#include "eval/evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eval/eval_tables.h"
#include "eval/file_pawns.h"

namespace {

// Indexed by the number of own pawns on the file, so a single pawn costs nothing and three cost
// 48.
constexpr int DOUBLED_PENALTY[8] = {0, 0, -12, -48, -96, -160, -224, -288};
// This table and the next two are indexed by the ranks left to promotion: a white pawn on rank
// index 6 and a black one on 1 both read entry 1, worth 92.
constexpr int PASSED_BONUS[8] = {0, 92, 72, 54, 38, 24, 24, 0};
constexpr int CONNECTED_BONUS[8] = {0, 64, 32, 16, 0, 0, 0, 0};
constexpr int KING_SUPPORT_BONUS[8] = {0, 16, 16, 16, 8, 0, 0, 0};
// Indexed by the rank counted from White's side for both colours.
constexpr int CANDIDATE_BONUS[8] = {0, 0, 36, 27, 18, 0, 0, 0};

constexpr int WEAK_PAWN = 8;
constexpr int FULL_PAWN_SET = 8;
constexpr int BISHOP_PAIR = 16;
// It cannot be -1, because file 0 compares its left neighbour, file - 1, with the last passer's
// file.
constexpr int NO_PASSER = -2;  // never a neighbour of a real file

int pawn_structure(const Position& pos, const FilePawns& fp) {
  const int wk = king_square(pos, 1), bk = king_square(pos, -1);
  const int wkr = rank_of(wk), wkf = file_of(wk);
  const int bkr = rank_of(bk), bkf = file_of(bk);
  int s = 0;
  int white_passer = NO_PASSER, black_passer = NO_PASSER;

  for (int file = 0; file < 8; ++file) {
    const int f = file + 1;
    if (fp.wcnt[f] > 0) {
      s += DOUBLED_PENALTY[fp.wcnt[f]];
      // The rearmost pawn is weak when no own pawn beside or behind it on a neighbouring file can
      // support it. An empty file holds 7 in wmin, so an isolated pawn passes the same test. It
      // costs 8 more if Black has no pawn on the file.
      if (fp.wmin[f - 1] > fp.wmin[f] && fp.wmin[f + 1] > fp.wmin[f]) {
        s -= WEAK_PAWN;
        if (fp.bcnt[f] == 0) s -= WEAK_PAWN;
      }
      const int top = fp.wmax[f];
      if (top > fp.bmax[f]) {
        // An enemy pawn level with this one can no longer stop it, hence <= here but a strict test
        // on the pawn's own file.
        if (fp.bmax[f - 1] <= top && fp.bmax[f + 1] <= top) {
          const int d = 7 - top;
          s += PASSED_BONUS[d];
          // Files run from left to right, so a connected pair is credited once, at its right-hand
          // pawn and by that pawn's distance.
          if (white_passer == file - 1) s += CONNECTED_BONUS[d];
          if (std::abs(wkf - file) <= 1 && wkr >= top) s += KING_SUPPORT_BONUS[d];
          white_passer = file;
        } else {
          int sentries = (fp.bmax[f + 1] > top) + (fp.bmax[f - 1] > top);
          // A supporter stands at least two ranks below the enemy pawn on its file. With top 3, an
          // enemy pawn on rank 5 and an own pawn on rank 2 of the same neighbouring file, one
          // sentry meets one supporter and the bonus is 27.
          int supporters = (fp.wmin[f + 1] < fp.bmax[f + 1] - 1) +
                           (fp.wmin[f - 1] < fp.bmax[f - 1] - 1);
          if (sentries <= supporters) s += CANDIDATE_BONUS[top];
        }
      }
    }
    if (fp.bcnt[f] > 0) {
      s -= DOUBLED_PENALTY[fp.bcnt[f]];
      if (fp.bmax[f - 1] < fp.bmax[f] && fp.bmax[f + 1] < fp.bmax[f]) {
        s += WEAK_PAWN;
        if (fp.wcnt[f] == 0) s += WEAK_PAWN;
      }
      const int top = fp.bmin[f];
      if (top < fp.wmin[f]) {
        if (fp.wmin[f - 1] >= top && fp.wmin[f + 1] >= top) {
          const int d = top;
          s -= PASSED_BONUS[d];
          if (black_passer == file - 1) s -= CONNECTED_BONUS[d];
          if (std::abs(bkf - file) <= 1 && bkr <= top) s -= KING_SUPPORT_BONUS[d];
          black_passer = file;
        } else {
          // One rank looser than White's test: a blocked pair counts.
          int sentries = (fp.wmin[f + 1] < top) + (fp.wmin[f - 1] < top);
          // Needs pawns of both colours on the file: the empty-file values 0 and 7 make the
          // comparison fail.
          int supporters = (fp.bmax[f + 1] >= fp.wmin[f + 1]) +
                           (fp.bmax[f - 1] >= fp.wmin[f - 1]);
          if (sentries <= supporters) s -= CANDIDATE_BONUS[top];
        }
      }
    }
  }
  // Credited to White whichever side still has all eight.
  if (piece_list(pos, PAWN).count == FULL_PAWN_SET || piece_list(pos, -PAWN).count == FULL_PAWN_SET)
    s += WEAK_PAWN;
  return s;
}

// Shelter of the king of `colour`, from that side's point of view (negative
// is exposed).  Black's W is the negated result for colour -1.
int king_shelter(const Position& pos, const FilePawns& fp, int colour) {
  const int pawn = colour * PAWN, rook = colour * ROOK;
  const int back = colour > 0 ? 0 : 7;
  const int* own_count = colour > 0 ? fp.wcnt : fp.bcnt;
  const int* enemy_count = colour > 0 ? fp.bcnt : fp.wcnt;
  auto pawns_on = [&](int rank, int first_file) {
    int n = 0;
    for (int f = first_file; f < first_file + 3; ++f) n += piece_on(pos, square_of(rank, f)) == pawn;
    return n;
  };
  const int near = back + colour, far = back + 2 * colour;

  const int rights = pos.castling >> (colour > 0 ? 0 : 2);
  // While a castling right is left, the wings' pawns are rated instead of the king's square. Three
  // pawns on the near rank give 6 and so 0; one of them a step further up gives 5 and so -10.
  if (rights & 3) {
    const int k = 2 * pawns_on(near, 5) + pawns_on(far, 5);
    const int q = 2 * pawns_on(near, 0) + pawns_on(far, 0);
    return (k >= q && (rights & 2)) ? 10 * (k - 6) : 10 * (q - 6);
  }

  const int king = king_square(pos, colour);
  const int kf = file_of(king);
  auto rook_on = [&](int file) { return piece_on(pos, square_of(back, file)) == rook; };
  auto has_pawn = [&](int file) { return own_count[file + 1] > 0; };
  bool boxed = false;
  if (rank_of(king) == back) {
    // A rook between the king and the corner, behind a pawn of its own file, counts as shut in.
    switch (kf) {
      case 6: boxed = rook_on(7) && has_pawn(7); break;
      case 5: boxed = (rook_on(7) && has_pawn(7)) || (rook_on(6) && has_pawn(6)); break;
      case 1: boxed = rook_on(0) && has_pawn(0); break;
      case 2: boxed = (rook_on(0) && has_pawn(0)) || (rook_on(1) && has_pawn(1)); break;
      default: break;
    }
  }
  int v = own_count[kf + 1] > 0 ? -60 : -100;
  if (boxed) v -= 32;
  if (enemy_count[kf + 1] == 0) v -= 20;
  // Kings on files 3 and 4 get no credit for pawns. A king on file 6 behind three near pawns, with
  // an enemy pawn on its file, gets -60 + 120 = 60.
  if (kf <= 2) v += 40 * pawns_on(near, 0) + 20 * pawns_on(far, 0);
  if (kf >= 5) v += 40 * pawns_on(near, 5) + 20 * pawns_on(far, 5);
  return v;
}

// Bishop pair and attack on the enemy king for `colour`, signed for White.
void attack_terms(const Position& pos, int colour, int16_t& pair, int16_t& attack) {
  const int target = king_square(pos, -colour);
  int sum = 0;
  for (int t = ROOK; t <= KNIGHT; ++t) {
    const PieceList& list = piece_list(pos, colour * t);
    // Piece types run from 1 to 4 in the order of the proximity kinds, hence t - 1. Square
    // differences lie within -119..119, so the index stays in 17..255.
    for (int i = 0; i < list.count; ++i) sum += proximity[t - 1][136 + list.squares[i] - target];
  }
  pair = static_cast<int16_t>(piece_list(pos, colour * BISHOP).count >= 2 ? colour * BISHOP_PAIR : 0);
  // The sum is capped at the curve's last entry. The curve is negative for a weak attack: a sum of
  // 0 gives -95 for White and +95 for Black, a sum of 16 gives 0.
  attack = static_cast<int16_t>(colour * king_attack_curve[std::min(sum, 63)]);
}

uint32_t high_word(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// Inlined into evaluate, twice: a call costs more than the probe.
[[gnu::always_inline]] inline AttackEntry attack_entry(const Position& pos, int colour) {
  const uint64_t key = pos.keys[colour > 0 ? 2 : 3];
  AttackEntry& slot = attack_slot(pos, colour);
  AttackEntry e = load_attack_entry(slot);
  // A hit skips attack_terms, so anything added there must also be covered by this key.
  if (e.check != high_word(key)) {
    attack_terms(pos, colour, e.bishop_pair, e.attack);
    e.check = high_word(key);
    save_attack_entry(slot, e);
  }
  return e;
}

}  // namespace

float evaluate(const Position& pos) {
  const uint64_t pawn_key = pos.keys[1];
  PawnEntry& slot = pawn_slot(pos);
  PawnEntry pe = load_pawn_entry(slot);
  if (pe.check != high_word(pawn_key)) {
    FilePawns fp;
    // Counted only on a miss, once for the structure and both shelters.
    count_file_pawns(pos, fp);
    pe.structure = static_cast<int16_t>(pawn_structure(pos, fp));
    pe.white_shelter = static_cast<int16_t>(king_shelter(pos, fp, 1));
    pe.black_shelter = static_cast<int16_t>(-king_shelter(pos, fp, -1));
    pe.check = high_word(pawn_key);
    save_pawn_entry(slot, pe);
  }
  const AttackEntry white = attack_entry(pos, 1);
  const AttackEntry black = attack_entry(pos, -1);

  const int s = pe.structure, v = pe.white_shelter, w = pe.black_shelter;
  const int a_w = white.attack, a_b = black.attack;
  // Extended precision keeps exact halves such as 119.5 for rint.
  const long double weight = mg_weight[std::clamp(pos.phase, 0, 255)];
  // Each attack is scaled by the shelter it meets: an exposed black king makes w positive and
  // raises White's factor above 300 / 240, an exposed white king makes v negative and does the
  // same for Black.
  long double total = static_cast<long double>(s + white.bishop_pair + black.bishop_pair) +
                      static_cast<long double>(v + w) * weight +
                      static_cast<long double>(a_w * (w + 300)) / 240 -
                      static_cast<long double>(a_b * (v - 300)) / 240;
  // Rounding comes before the division, so the result is a whole number of 64ths; a half goes to
  // the even neighbour in the default rounding mode, 119.5 to 120.
  return static_cast<float>(std::rint(total)) / 64;
}
