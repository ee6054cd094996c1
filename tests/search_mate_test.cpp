// Forced mates, stalemate and the positions without a move to play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search_fixture.h"

namespace {

std::string coordinate(const Move& m) { return move_to_coordinates(m); }

struct MateCase {
  const char* name;
  const char* fen;  // the en-passant field names the pawn that just moved
  int moves;        // mate in this many moves of the side to move
  std::vector<std::string> solutions;  // every first move that mates that fast
};

// Mate distances and solution sets checked with an independent engine.
// The deepening stops at the first iteration that sees a mate, and checks
// are extended, so a longer mate by checks can be seen first; the rows are
// positions where the fastest mate is also the first one seen.
const MateCase MATES[] = {
    {"back_rank_white", "6k1/5ppp/8/8/8/8/8/R5K1 w - -", 1, {"a1a8"}},
    {"back_rank_black", "r5k1/8/8/8/8/8/5PPP/6K1 b - -", 1, {"a8a1"}},
    {"promotion_white", "k7/2P5/1K6/8/8/8/8/8 w - -", 1, {"c7c8q", "c7c8r"}},
    {"promotion_black", "8/8/8/8/8/1k6/2p5/K7 b - -", 1, {"c2c1q", "c2c1r"}},
    {"castling_white", "8/8/8/8/5pp1/2N1pkp1/8/4K2R w K -", 1, {"e1g1"}},
    {"castling_black", "4k2r/8/2n1PKP1/5PP1/8/8/8/8 b k -", 1, {"e8g8"}},
    {"en_passant_white", "8/5N2/8/R4Ppk/4B3/5K2/5B2/8 w - g5", 1, {"f5g6"}},
    {"en_passant_black", "8/5b2/5k2/4b3/r4pPK/8/5n2/8 b - g4", 1, {"f4g3"}},
    {"stalemate_trap", "k7/1r6/1K6/8/8/8/8/7Q w - -", 1, {"h1b7"}},
    {"two_white", "1k6/8/2K5/8/8/8/8/7R w - -", 2, {"h1a1"}},
    {"two_black", "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - -", 2, {"g2g1"}},
    {"three_white", "3k4/8/8/3K4/8/8/8/7R w - -", 3, {"d5d6"}},
    {"three_black", "7r/8/8/8/3k4/8/8/3K4 b - -", 3, {"d4d3"}},
    {"four_white", "8/8/8/8/8/1k6/8/K5RR w - -", 4, {"g1c1", "g1g4", "h1h4"}},
    {"four_black", "k5rr/8/1K6/8/8/8/8/8 b - -", 4, {"g8c8", "g8g5", "h8h5"}},
};

class Mates : public ::testing::TestWithParam<MateCase> {};

TEST_P(Mates, FindsTheFastestMateWithItsScore) {
  const MateCase& c = GetParam();
  init_engine();
  ASSERT_TRUE(set_fen(c.fen));
  run_search(12 * ONE_PLY);
  const std::string played = coordinate(last_search.move);
  EXPECT_NE(std::find(c.solutions.begin(), c.solutions.end(), played), c.solutions.end())
      << "played " << played;
  // Mate in n for the side to move scores 513 - n at the root.
  EXPECT_EQ(last_search.score, 513.0f - static_cast<float>(c.moves));
  // A mate score ends the deepening at the end of its iteration.
  EXPECT_LE(last_search.depth, (2 * c.moves + 1) * ONE_PLY);
}

INSTANTIATE_TEST_SUITE_P(Table, Mates, ::testing::ValuesIn(MATES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct NoMoveCase {
  const char* name;
  const char* fen;
  float score;  // last_search.score after the search
};

// Checkmated and stalemated roots have no move to play (a stalemate scores
// the draw it is, not the mate every iteration starts from); neither has an
// illegal position (the side not to move in check), which is not searched.
const NoMoveCase NO_MOVES[] = {
    {"mated", "k7/1Q6/1K6/8/8/8/8/8 b - -", -MATE_SCORE},
    {"stalemated", "k7/2Q5/1K6/8/8/8/8/8 b - -", DRAW_SCORE},
    {"side_not_to_move_in_check", "k7/8/1K6/8/8/8/8/R7 w - -", 0.0f},  // unsearched: as no search left it
};

class NoMove : public ::testing::TestWithParam<NoMoveCase> {};

TEST_P(NoMove, ReturnsTheNullMove) {
  const NoMoveCase& c = GetParam();
  init_engine();
  ASSERT_TRUE(set_fen(c.fen));
  last_search.move.from = 1;
  last_search.move.to = 2;
  forget_last_search();
  run_search(6 * ONE_PLY);
  EXPECT_TRUE(is_null(last_search.move));
  EXPECT_EQ(last_search.score, c.score);
}

INSTANTIATE_TEST_SUITE_P(Table, NoMove, ::testing::ValuesIn(NO_MOVES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Mates, BeingMatedScoresMinusFiveHundredTwelvePlusTheDistance) {
  init_engine();
  // Black's only move Kc8 is met by Ra8 mate.
  ASSERT_TRUE(set_fen("1k6/8/2K5/8/8/8/8/R7 b - -"));
  run_search(8 * ONE_PLY);
  EXPECT_FALSE(is_null(last_search.move));
  EXPECT_EQ(last_search.score, -(MATE_SCORE - 1.0f));  // mated in one: -511
}

TEST(SearchDriver, SingleLegalMoveStopsAfterTheFirstIteration) {
  init_engine();
  // The black king's only move is a8-b8.
  ASSERT_TRUE(set_fen("k7/8/1K6/8/8/8/8/1R6 b - -"));
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_EQ(coordinate(last_search.move), "a8b8");
  EXPECT_EQ(last_search.root_moves, 1);
  EXPECT_EQ(last_search.depth, 2 * ONE_PLY);
}

TEST(SearchDriver, DepthLimitsGiveTheDocumentedIterationDepth) {
  init_engine();
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/4P3/4K3 w - -"));
  run_search(300);  // below two plies: no iteration at all
  EXPECT_EQ(last_search.depth, 511);
  EXPECT_EQ(nodes_made, 0u);
  EXPECT_FALSE(is_null(last_search.move));  // still a move to play
  run_search(4 * ONE_PLY);  // completed depth plus 255 units
  EXPECT_EQ(last_search.depth, 4 * ONE_PLY + 255);
  EXPECT_GT(nodes_made, 0u);
}

}  // namespace
