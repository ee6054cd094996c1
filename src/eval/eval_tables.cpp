// Start-up curves (phase blend, king-attack saturation) and the proximity
// tables of attacking pieces to a king.
#include "eval/eval_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "board/position.h"
#include "eval/prepare.h"

// Fills the lookup tables for scoring: two phase weights, a saturating king-attack curve, and
// closeness scores by the offset between a piece and a king. build_eval_tables does it all, and
// finishes the knight distance grid before the proximity loop, which sums cells of that grid.
// Until it has run, the tables hold zeros, so it must come before any evaluation.
float mg_weight[256];
float eg_weight[256];
int32_t king_attack_curve[64];
int32_t proximity[4][256];

namespace {

constexpr int WINDOW = 6;               // knight grid covers offsets -6..6
constexpr int GRID = 2 * WINDOW + 1;
constexpr int UNREACHED = 999;

int knight_grid[GRID][GRID];

int grid_at(int dr, int df) {
  if (dr < -WINDOW || dr > WINDOW || df < -WINDOW || df > WINDOW) return UNREACHED;
  return knight_grid[dr + WINDOW][df + WINDOW];
}

// Breadth-first by passes: a pass only grows from cells of distance exactly c,
// so a cell set in this pass cannot spread again until the next one.
void build_knight_distances() {
  constexpr int jumps[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2},
                               {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
  for (auto& row : knight_grid) std::fill(std::begin(row), std::end(row), UNREACHED);
  knight_grid[WINDOW][WINDOW] = 0;
  for (int c = 0; c <= 9; ++c) {
    for (int dr = -WINDOW; dr <= WINDOW; ++dr) {
      for (int df = -WINDOW; df <= WINDOW; ++df) {
        int& cell = knight_grid[dr + WINDOW][df + WINDOW];
        if (cell != UNREACHED) continue;
        for (const auto& j : jumps) {
          // A jump off the grid reads 999, which no pass number matches.
          if (grid_at(dr + j[0], df + j[1]) == c) {
            cell = c + 1;
            break;
          }
        }
      }
    }
  }
}

int clamp_to(int x, int lo, int hi) { return std::min(std::max(x, lo), hi); }

}  // namespace

void build_eval_tables() {
  for (int j = -30; j <= 225; ++j) {
    double x = std::erf(j * 0.333);
    mg_weight[j + 30] = static_cast<float>((x + 1) * 0.5);
    eg_weight[j + 30] = static_cast<float>(x * (-0.5) + 0.5);
  }

  for (int i = -16; i <= 47; ++i)
    king_attack_curve[i + 16] = static_cast<int32_t>(std::lrint(std::erf(i * 0.121) * 96 + 0.5));

  build_knight_distances();
  for (auto& table : proximity) std::fill(std::begin(table), std::end(table), 0);
  for (int dr = -7; dr <= 7; ++dr) {
    for (int df = -7; df <= 7; ++df) {
      int m = std::max(std::abs(dr), std::abs(df));
      int n = std::min(std::abs(dr), std::abs(df));
      int u = std::max(2 * m - 8, 0) + (m - n);
      int v = std::max(2 * m - 9, 0) + 2 * n;
      int s = 0;
      for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) s += grid_at(dr + a, df + b);
      int index = 136 + 16 * dr + df;
      proximity[0][index] = clamp_to(5 - v, 0, 4);
      proximity[1][index] = clamp_to(5 - u, 0, 4);
      proximity[2][index] = clamp_to(std::max(6 - v, 6 - u), 0, 5);
      proximity[3][index] = clamp_to(8 - s / 4, 0, 4);
    }
  }
  // The game position's refresh prepares the evaluation from now on.
  set_root_preparation([](Position& pos) { prepare_evaluation(pos); });
}
