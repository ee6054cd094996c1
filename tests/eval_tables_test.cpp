/*
 * Pins the evaluation's precomputed tables to known values: the middle-game and endgame phase
 * weights, the king attack curve and the piece proximity tables. The suite builds the tables once
 * and every test then only reads these shared globals, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "eval/eval_tables.h"

namespace {

class EvalTables : public ::testing::Test {
 protected:
  // gtest calls this once before the suite's first test, so a test picked out by a filter still
  // finds the tables built.
  static void SetUpTestSuite() { build_eval_tables(); }
};

// The centre 136 is row 8, column 8 of a 16 x 16 table, so offsets of -7 to 7 land on indices 17
// to 255 without wrapping into a neighbouring row.
int prox(int kind, int dr, int df) { return proximity[kind][136 + 16 * dr + df]; }

TEST_F(EvalTables, PhaseWeightsFollowTheErrorFunctionStep) {
  struct Case {
    int phase;
    float mg;
  };
  const Case cases[] = {{30, 0.5f},      {26, 0.029801f}, {34, 0.970199f}, {23, 0.000489f},
                        {37, 0.999511f}, {62, 1.0f},      {0, 0.0f}};
  // The expected values are rounded to six decimals, hence a tolerance of half a unit in the
  // sixth.
  for (const Case& c : cases) EXPECT_NEAR(mg_weight[c.phase], c.mg, 5e-7) << "phase " << c.phase;
  EXPECT_EQ(mg_weight[30], 0.5f);
  EXPECT_EQ(eg_weight[30], 0.5f);
  EXPECT_EQ(mg_weight[62], 1.0f);
  EXPECT_EQ(eg_weight[62], 0.0f);
  EXPECT_EQ(eg_weight[0], 1.0f);
  for (int p = 0; p < 256; ++p) {
    EXPECT_NEAR(mg_weight[p] + eg_weight[p], 1.0f, 1e-7) << "phase " << p;
    // Phase 0 has no predecessor to compare with.
    if (p > 0) {
      EXPECT_GE(mg_weight[p], mg_weight[p - 1]) << "phase " << p;
    }
  }
}

TEST_F(EvalTables, KingAttackCurveSaturatesAtBothEnds) {
  const int expected[32] = {-95, -95, -94, -93, -92, -90, -87, -84, -79, -73, -66,
                            -58, -48, -37, -25, -13, 0,   14,  26,  38,  49,  59,
                            67,  74,  80,  85,  88,  91,  93,  94,  95,  96};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(king_attack_curve[i], expected[i]) << "sum " << i;
  // Sums past 31 must hold the top value rather than run on.
  for (int i = 32; i < 64; ++i) EXPECT_EQ(king_attack_curve[i], 96) << "sum " << i;
}

TEST_F(EvalTables, ProximityMatchesTheQuadrantTables) {
  // Rows dr = 0..7, columns df = 0..7; kinds rook, bishop, queen, knight.
  const int expected[4][8][8] = {
      {{4, 4, 4, 4, 4, 4, 2, 0}, {4, 3, 3, 3, 3, 2, 0, 0}, {4, 3, 1, 1, 1, 0, 0, 0},
       {4, 3, 1, 0, 0, 0, 0, 0}, {4, 3, 1, 0, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0, 0},
       {2, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{4, 4, 3, 2, 1, 0, 0, 0}, {4, 4, 4, 3, 2, 0, 0, 0}, {3, 4, 4, 4, 3, 0, 0, 0},
       {2, 3, 4, 4, 4, 1, 0, 0}, {1, 2, 3, 4, 4, 2, 0, 0}, {0, 0, 0, 1, 2, 3, 0, 0},
       {0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{5, 5, 5, 5, 5, 5, 3, 1}, {5, 5, 5, 4, 4, 3, 1, 0}, {5, 5, 5, 5, 4, 1, 0, 0},
       {5, 4, 5, 5, 5, 2, 0, 0}, {5, 4, 4, 5, 5, 3, 0, 0}, {5, 3, 1, 2, 3, 4, 1, 0},
       {3, 1, 0, 0, 0, 1, 2, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {{3, 4, 4, 4, 2, 1, 0, 0}, {4, 4, 3, 3, 2, 1, 0, 0}, {4, 3, 3, 3, 2, 1, 0, 0},
       {4, 3, 3, 2, 2, 1, 0, 0}, {2, 2, 2, 2, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (int k = 0; k < 4; ++k) {
    for (int dr = -7; dr <= 7; ++dr) {
      for (int df = -7; df <= 7; ++df) {
        // One quadrant serves all four: rook offset -2,3 reads index 107 and expects row 2, column
        // 3, which is 1.
        EXPECT_EQ(prox(k, dr, df), expected[k][std::abs(dr)][std::abs(df)])
            << "kind " << k << " offset " << dr << "," << df;
      }
    }
  }
}

TEST_F(EvalTables, ProximityStorageOutsideTheOffsetsStaysZero) {
  // Row 0 and column 0 of each 16 x 16 table are never offsets.
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(proximity[k][i], 0) << k << " row 0 col " << i;
      EXPECT_EQ(proximity[k][16 * i], 0) << k << " col 0 row " << i;
    }
  }
}

}  // namespace
