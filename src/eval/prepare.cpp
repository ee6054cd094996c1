// Root-time rebuild of the piece-square tables: blend by game phase, adjust
// to the root's pawns, kings and material, round to 1/64 and reset the
// running score.  The adjustments stay frozen for the whole search.
#include "eval/prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board/replace_file.h"
#include "eval/eval_tables.h"
#include "eval/file_pawns.h"

namespace {

// Base tables in 1/64 pawn, [rank][file] from White's side.
constexpr float ROOK_TABLE[8][8] = {
    {0, 0, 2, 3, 3, 2, 0, 0}, {0, 0, 2, 3, 3, 2, 0, 0}, {0, 0, 2, 3, 3, 2, 0, 0},
    {0, 0, 2, 3, 3, 2, 0, 0}, {0, 0, 2, 3, 3, 2, 0, 0}, {2, 3, 4, 5, 5, 4, 3, 2},
    {3, 3, 5, 6, 6, 5, 3, 3}, {3, 3, 5, 6, 6, 5, 3, 3},
};

// Row 0 is White's first rank, so the lower rows hold the advanced ranks. fill_piece_table reads
// the rows in reverse for Black, which lets one table serve both colours.
constexpr float BISHOP_TABLE[8][8] = {
    {-7, -6, -5, -5, -5, -5, -6, -7},   {-6, -3, 0, 1, 1, 0, -3, -6},
    {-5, 1, 2, 2, 2, 2, 1, -5},         {-5, 1, 3, 4, 4, 3, 1, -5},
    {-5, 2, 4, 5, 5, 4, 2, -5},         {-5, 2, 4, 4, 4, 4, 2, -5},
    {-11, -7, 2, 3, 3, 2, -7, -11},     {-15, -8, -5, -5, -5, -5, -8, -15},
};

// A reference and not a copy: a change to BISHOP_TABLE changes the knights too. The two kinds
// differ only in the base value passed to fill_piece_table and in the later adjustments.
constexpr const float (&KNIGHT_TABLE)[8][8] = BISHOP_TABLE;

constexpr float QUEEN_TABLE[8][8] = {
    {-3, -2, 1, 1, 1, 1, -2, -3}, {-2, 2, 4, 5, 5, 4, 2, -2}, {-2, -1, 3, 6, 6, 3, -1, -2},
    {-1, 3, 6, 7, 7, 6, 3, -1},   {3, 3, 6, 7, 7, 6, 3, 3},   {3, 4, 5, 7, 7, 5, 4, 3},
    {-2, 3, 5, 5, 5, 5, 3, -2},   {2, 2, 2, 3, 3, 2, 2, 2},
};

// From the third rank up, the king loses a full pawn (64/64) before the middlegame weight is
// applied.
constexpr float KING_MG_TABLE[8][8] = {
    {0, 0, -4, -4, -4, -4, 0, 0},
    {-4, -8, -32, -16, -16, -8, -4, 0},
    {-64, -64, -64, -64, -64, -64, -64, -64},
    {-64, -64, -64, -64, -64, -64, -64, -64},
    {-64, -64, -64, -64, -64, -64, -64, -64},
    {-64, -64, -64, -64, -64, -64, -64, -64},
    {-64, -64, -64, -64, -64, -64, -64, -64},
    {-64, -64, -64, -64, -64, -64, -64, -64},
};

constexpr float KING_EG_TABLE[8][8] = {
    {-16, -8, -4, -4, -4, -4, -8, -16}, {-8, -4, 0, 0, 0, 0, -4, -8},
    {-4, 0, 4, 4, 4, 4, 0, -4},         {-4, 0, 4, 6, 6, 4, 0, -4},
    {-4, 0, 6, 6, 6, 6, 0, -4},         {-4, 0, 4, 6, 6, 4, 0, -4},
    {-6, -2, 2, 2, 2, 2, -2, -6},       {-16, -8, -4, -4, -4, -4, -8, -16},
};

// The d and e files differ here (6 against 5 on the fourth rank), so the table cannot be folded
// onto four files.
constexpr float PAWN_MG_TABLE[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 2, 1, 1, 1}, {0, 0, 2, 3, 3, 2, 0, 0},
    {0, 0, 2, 6, 5, 2, 0, 0}, {0, 2, 3, 6, 5, 2, 2, 0}, {2, 3, 4, 6, 4, 3, 3, 2},
    {2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr float PAWN_EG_TABLE[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},         {1, 1, 1, 1, 1, 1, 1, 1},
    {3, 3, 3, 3, 3, 3, 3, 3},         {6, 6, 6, 6, 6, 6, 6, 6},
    {10, 10, 10, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0, 0},
};

// Material for the balance and the dead-draw test, indexed by |type|.
constexpr int MATERIAL[7] = {0, 5, 3, 9, 3, 1, 0};

// Types run from -6 to 6, Black's being negative, and the + 6 shifts them to table index 0..12.
// Black's entries hold negative values, so lowering one makes that piece better for Black; the
// adjustments below rely on this sign.
float& entry(Position& pos, int type, int rank, int file) {
  return pos.pst[type + 6][square_of(rank, file)];
}

// Keeps the phase within 0..255, since it is used directly as an index into mg_weight and
// eg_weight.
int phase_index(const Position& pos) { return std::clamp(pos.phase, 0, 255); }

// Adds file-dependent bonuses on top of the filled tables. The FilePawns arrays are indexed by
// file + 1, so f - 1 and f + 1 stay valid indices for the a and h files.
void adjust_for_pawn_files(Position& pos) {
  FilePawns fp;
  count_file_pawns(pos, fp);
  for (int file = 0; file < 8; ++file) {
    const int f = file + 1;
    // Black pawns capture towards lower ranks, so from the highest Black pawn on the neighbouring
    // files upwards none of them can ever attack a knight here. With those pawns on rank indices 4
    // and 3, indices 4 to 6 gain 1/8 pawn.
    for (int r = std::max(fp.bmax[f - 1], fp.bmax[f + 1]); r <= 6; ++r)
      entry(pos, KNIGHT, r, file) += 0.125f;
    for (int r = std::min(fp.wmin[f - 1], fp.wmin[f + 1]); r >= 1; --r)
      entry(pos, -KNIGHT, r, file) -= 0.125f;

    // With no pawn on the file, rooks of both colours gain a quarter pawn along all of it. The
    // continue also guarantees that, further down, a file without pawns of one colour has at least
    // one of the other, so its extreme rank is meaningful.
    if (fp.wcnt[f] == 0 && fp.bcnt[f] == 0) {
      for (int r = 0; r < 8; ++r) {
        entry(pos, ROOK, r, file) += 0.25f;
        entry(pos, -ROOK, r, file) -= 0.25f;
      }
      continue;
    }
    // The rearmost White pawn has no Black pawn on its file, and its neighbours' rearmost pawns
    // are further ahead, so no pawn can come up to guard it. If it stands on rank index 2, a Black
    // rook gains on indices 3 to 7 in front of it.
    if (fp.bcnt[f] == 0 && fp.wmin[f - 1] > fp.wmin[f] && fp.wmin[f + 1] > fp.wmin[f]) {
      for (int r = fp.wmin[f] + 1; r <= 7; ++r) entry(pos, -ROOK, r, file) -= 0.25f;
    }
    if (fp.wcnt[f] == 0 && fp.bmax[f - 1] < fp.bmax[f] && fp.bmax[f + 1] < fp.bmax[f]) {
      for (int r = 0; r <= fp.bmax[f] - 1; ++r) entry(pos, ROOK, r, file) += 0.25f;
    }

    // Passed White pawn: no Black pawn on this file is ahead of the rearmost White one, and none
    // on a neighbouring file is either. Level neighbours are allowed because they can no longer
    // capture it.
    if (fp.wcnt[f] > 0 && fp.bmax[f - 1] <= fp.wmin[f] && fp.bmax[f] < fp.wmin[f] &&
        fp.bmax[f + 1] <= fp.wmin[f]) {
      // The condition tests the rearmost pawn, but the bonuses are split at the foremost. Ahead of
      // it White's own pieces stand in the way and lose 1/4, while Black's minor pieces gain 1/8
      // as blockaders.
      const int p = fp.wmax[f];
      for (int r = p + 1; r <= 7; ++r) {
        entry(pos, ROOK, r, file) -= 0.25f;
        entry(pos, KNIGHT, r, file) -= 0.25f;
        entry(pos, BISHOP, r, file) -= 0.25f;
        entry(pos, -KNIGHT, r, file) -= 0.125f;
        entry(pos, -BISHOP, r, file) -= 0.125f;
      }
      // Rooks of either colour gain behind the passed pawn, White's to support it and Black's to
      // attack it.
      for (int r = 0; r <= p; ++r) {
        entry(pos, ROOK, r, file) += 0.25f;
        entry(pos, -ROOK, r, file) -= 0.25f;
      }
    }
    // The same for a Black passed pawn, with ranks and signs reversed: adding to a negative type's
    // entry costs Black, so the first three lines are penalties for Black's own blockers.
    if (fp.bcnt[f] > 0 && fp.wmin[f - 1] >= fp.bmax[f] && fp.wmin[f] > fp.bmax[f] &&
        fp.wmin[f + 1] >= fp.bmax[f]) {
      const int q = fp.bmin[f];
      for (int r = 0; r <= q - 1; ++r) {
        entry(pos, -ROOK, r, file) += 0.25f;
        entry(pos, -KNIGHT, r, file) += 0.25f;
        entry(pos, -BISHOP, r, file) += 0.25f;
        entry(pos, KNIGHT, r, file) += 0.125f;
        entry(pos, BISHOP, r, file) += 0.125f;
      }
      for (int r = q; r <= 7; ++r) {
        entry(pos, ROOK, r, file) += 0.25f;
        entry(pos, -ROOK, r, file) -= 0.25f;
      }
    }
  }
}

// A lone bishop makes its owner's pawns on its square colour worth less.
void adjust_for_lone_bishop(Position& pos, int colour) {
  const PieceList& bishops = piece_list(pos, colour * BISHOP);
  if (bishops.count != 1) return;
  // Squares with equal parity of rank + file share a colour: c1 gives (0 + 2) % 2 = 0, as does a1.
  const int parity = (rank_of(bishops.squares[0]) + file_of(bishops.squares[0])) % 2;
  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) {
      if ((r + f) % 2 != parity) continue;
      // Both pawn tables shrink by 1/32 on these squares, whichever side owns the bishop. When
      // each side has a lone bishop on the same colour, the two calls add up to 1/16.
      entry(pos, PAWN, r, f) -= 1.0f / 32;
      entry(pos, -PAWN, r, f) += 1.0f / 32;
    }
  }
}

// Centre pawns forward, minor pieces off the back rank; g fades with the phase.
void adjust_for_development(Position& pos, int colour, float g) {
  const int pawn = colour * PAWN;
  // The sign makes one set of lines serve both colours: += sg favours the owner and -= sg
  // penalises it.
  const float sg = colour * g;
  auto rank = [colour](int r) { return colour > 0 ? r : 7 - r; };
  for (int f = 2; f <= 5; ++f)
    for (int r = 2; r <= 5; ++r) entry(pos, pawn, rank(r), f) += sg;
  // The d and e files are covered by both loops, so d4 gains 2g. With the 2g taken off d2 below,
  // advancing d2 to d4 is worth 4g, or half a pawn at g = 0.125.
  for (int f = 3; f <= 4; ++f)
    for (int r = 3; r <= 5; ++r) entry(pos, pawn, rank(r), f) += sg;
  entry(pos, pawn, rank(1), 3) -= 2 * sg;
  entry(pos, pawn, rank(1), 4) -= 2 * sg;
  entry(pos, colour * BISHOP, rank(0), 2) -= sg;
  entry(pos, colour * BISHOP, rank(0), 5) -= sg;
  entry(pos, colour * KNIGHT, rank(0), 1) -= 2 * sg;
  entry(pos, colour * KNIGHT, rank(0), 6) -= 2 * sg;
}

// Lines towards the enemy king and the pawn storm in front of it; `colour` is
// the attacking side, whose tables gain.
void adjust_for_king_zone(Position& pos, int colour, float g) {
  const int king = king_square(pos, -colour);
  const int kr = rank_of(king), kf = file_of(king);
  // Keeps the three files m - 1 to m + 1 on the board: a king on the a file gives m = 1 and files
  // a to c.
  const int m = std::clamp(kf, 1, 6);
  const int ahead = -colour;  // from the king towards the attacker's side
  const float v = colour * g;
  auto rank = [colour](int r) { return colour > 0 ? r : 7 - r; };
  for (int c = m - 1; c <= m + 1; ++c) {
    // add_ray steps before it adds, so these rays begin two ranks in front of the king, and the
    // two diagonals started from kr below begin one rank in front. If kr + ahead is already off
    // the board, the ray ends without touching a table.
    add_ray(pos, c, kr + ahead, 0, ahead, colour * ROOK, colour * QUEEN, v);
    add_ray(pos, c, kr + ahead, 1, ahead, colour * BISHOP, colour * QUEEN, v);
    add_ray(pos, c, kr + ahead, -1, ahead, colour * BISHOP, colour * QUEEN, v);
    add_ray(pos, c, kr, 1, ahead, colour * BISHOP, colour * QUEEN, v);
    add_ray(pos, c, kr, -1, ahead, colour * BISHOP, colour * QUEEN, v);
    // The storm bonuses sit on fixed ranks counted from the attacker's side; only the files follow
    // the king.
    entry(pos, colour * PAWN, rank(6), c) += 4 * v;
    entry(pos, colour * PAWN, rank(5), c) += 2 * v;
    entry(pos, colour * PAWN, rank(4), c) += 2 * v;
    entry(pos, colour * PAWN, rank(3), c) += v;
  }
}

// Writes twelve blocks of eight lines, types -6 to 6 without 0, with the eighth rank first and
// values separated by spaces. If the replacement cannot be opened it returns quietly and the
// evaluation is unaffected.
void write_eval_csv(const Position& pos) {
  ReplacementFile out;
  if (!open_replacement(out, "eval.csv")) return;
  std::FILE* file = out.file;
  for (int type = -6; type <= 6; ++type) {
    if (type == 0) continue;
    for (int r = 7; r >= 0; --r) {
      for (int f = 0; f < 8; ++f) {
        // Adding +0.0 turns a negative zero into "0.000000".
        std::fprintf(file, f == 0 ? "%f" : " %f", pos.pst[type + 6][square_of(r, f)] + 0.0f);
      }
      std::fputc('\n', file);
    }
  }
  finish_replacement(out);
}

}  // namespace

// Overwrites both colours' entries, so it has to run before any adjustment. Black's value is the
// negated White value of the rank-mirrored square: with weights 1 and 0, a bishop on d1 gets 3 -
// 5/64 and a Black one on d8 gets -3 + 5/64.
void fill_piece_table(Position& pos, int kind, const float mg[8][8], const float eg[8][8],
                      float v) {
  const float m = mg_weight[phase_index(pos)];
  const float e = eg_weight[phase_index(pos)];
  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) {
      entry(pos, kind, r, f) = v + (m * mg[r][f] + e * eg[r][f]) / 64;
      entry(pos, -kind, r, f) = -v - (e * eg[7 - r][f] + m * mg[7 - r][f]) / 64;
    }
  }
}

void add_ray(Position& pos, int x, int y, int dx, int dy, int t1, int t2, float v) {
  for (x += dx, y += dy; x >= 0 && x < 8 && y >= 0 && y < 8; x += dx, y += dy) {
    entry(pos, t1, y, x) += v;
    entry(pos, t2, y, x) += v / 2;
    // Tested after the additions, so the pawn's own square still gets the full value. With v =
    // 0.125 and a pawn on the second square, t1 gains 0.125, 0.125, then 0.0625. Other pieces do
    // not weaken the ray.
    if (std::abs(piece_on(pos, square_of(y, x))) == PAWN) v /= 2;
  }
}

void set_king_edge_tables(Position& pos, float a, float b) {
  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) {
      const int c = std::abs(7 - 2 * f) + std::abs(7 - 2 * r);
      entry(pos, KING, r, f) = a * c / 128;
      entry(pos, -KING, r, f) = b * c / 128;
    }
  }
}

// The order matters: fill the tables, adjust them, round them, and only then sum the score. The
// dead-draw return comes before the first table write and leaves the score at zero.
int prepare_evaluation(Position& pos) {
  float& score = pos.undo_top->move.score;
  score = 0.0f;

  int white = 0, black = 0;
  for (int t = ROOK; t <= PAWN; ++t) {
    white += MATERIAL[t] * piece_list(pos, t).count;
    black += MATERIAL[t] * piece_list(pos, -t).count;
  }
  const int total = white + black, diff = white - black;
  auto present = [&pos](int t) { return piece_list(pos, t).count + piece_list(pos, -t).count > 0; };
  const bool pawns = present(PAWN);
  const bool minor = present(BISHOP) || present(KNIGHT);

  // Kings count nothing, so these are bare kings, a single minor piece, or one minor piece each.
  // The minor test tells a lone piece from three pawns, which also total 3.
  if (total == 0 || (total == 3 && minor) || (total == 6 && diff == 0 && !pawns)) return 1;

  fill_piece_table(pos, ROOK, ROOK_TABLE, ROOK_TABLE, 5.0f);
  fill_piece_table(pos, BISHOP, BISHOP_TABLE, BISHOP_TABLE, 3.0f);
  fill_piece_table(pos, KNIGHT, KNIGHT_TABLE, KNIGHT_TABLE, 2.75f);
  fill_piece_table(pos, QUEEN, QUEEN_TABLE, QUEEN_TABLE, 9.0f);
  fill_piece_table(pos, KING, KING_MG_TABLE, KING_EG_TABLE, 0.0f);
  fill_piece_table(pos, PAWN, PAWN_MG_TABLE, PAWN_EG_TABLE, 0.875f);

  if (!pawns) {
    // A total and a difference of 6 mean one side owns all the material, so the bishop and knight
    // belong to the same side and its bishop list is not empty.
    if (total == 6 && std::abs(diff) == 6 && present(BISHOP) && present(KNIGHT)) {
      // King, bishop and knight against king: drive the lone king towards a
      // corner of the bishop's colour.
      const int strong = diff > 0 ? 1 : -1;
      const int bishop = piece_list(pos, strong * BISHOP).squares[0];
      const int w = 2 - (file_of(bishop) ^ rank_of(bishop));
      for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
          const int edge = std::abs(7 - 2 * l) + std::abs(7 - 2 * k);
          if (strong > 0) {
            entry(pos, KING, k, l) = static_cast<float>(std::abs(l + k * w) * 3) / 128;
            entry(pos, -KING, k, l) = static_cast<float>(-edge) / 128;
          } else {
            entry(pos, -KING, k, l) = static_cast<float>(std::abs(l + k * w)) / 128;
            entry(pos, KING, k, l) = static_cast<float>(-3 * edge) / 128;
          }
        }
      }
    } else if (diff > 0) {
      // Positive values favour White, so the Black king costs its side more the nearer it is to a
      // corner: 6/128 in the centre, 42/128 in the corner. White's own king is drawn to the centre
      // at a third of that strength.
      set_king_edge_tables(pos, -1.0f, 3.0f);
    } else {
      set_king_edge_tables(pos, -3.0f, 1.0f);
    }
  } else {
    adjust_for_pawn_files(pos);
    adjust_for_lone_bishop(pos, -1);
    adjust_for_lone_bishop(pos, 1);
    // Fixed from the root's phase and shared by both colours, so the development and king-zone
    // terms shrink as the middlegame weight does.
    const float g = 0.125f * mg_weight[phase_index(pos)];
    adjust_for_development(pos, -1, g);
    adjust_for_development(pos, 1, g);
    adjust_for_king_zone(pos, 1, g);   // around the black king
    adjust_for_king_zone(pos, -1, g);  // around the white king
  }

  if (diff != 0) {
    // Rewards the side ahead for trading pieces: its pieces become worth c less and the opponent's
    // c more. A lead of 1 gives c = 0.125, 2 or more gives 0.25, and swapping a pair of knights
    // then gains the leader 2c, half a pawn.
    const float c = std::clamp(diff * 0.125f, -0.25f, 0.25f);
    for (int t = -KNIGHT; t <= KNIGHT; ++t) {
      if (t == 0) continue;
      for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) entry(pos, t, r, f) -= c;
      // Cancels the shift for the pieces now on the board, so the root score stays put and only
      // later captures show the effect.
      score += c * static_cast<float>(piece_list(pos, t).count);
    }
  }

  for (int t = -6; t <= 6; ++t) {
    if (t == 0) continue;
    for (int r = 0; r < 8; ++r) {
      for (int f = 0; f < 8; ++f) {
        float& x = entry(pos, t, r, f);
        // Multiples of 1/64 of this size are exact in a float, so adding and subtracting entries
        // builds up no rounding error. This must come before the sum below, or the score would not
        // match the tables.
        x = std::rint(x * 64) / 64;
      }
    }
  }

  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) {
      const int t = piece_on(pos, square_of(r, f));
      if (t != 0) score += entry(pos, t, r, f);
    }
  }

  write_eval_csv(pos);
  return 0;
}

// A difference is not necessarily an error: the adjustments depend on the root's pawns, kings and
// material, so an asymmetrical position gives asymmetrical tables.
void check_pst_symmetry(const Position& pos) {
  for (int t = 1; t <= 6; ++t) {
    for (int f = 0; f < 8; ++f) {
      for (int r = 0; r < 8; ++r) {
        const float white = pos.pst[t + 6][square_of(r, f)];
        const float mirrored = -pos.pst[-t + 6][square_of(7 - r, f)];
        // Written as a negated equality so that a NaN entry is printed as well.
        if (!(white == mirrored))
          std::printf("%c%c %f!=%f\n", 'a' + f, '1' + r, white, mirrored);
      }
    }
  }
}
