// Weakened levels: legal moves with both searches, a choice that varies more
// as the level falls, a node budget that grows with the level, and full
// strength untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "board/attack.h"
#include "driver/bench.h"
#include "notation/notation.h"
#include "search_fixture.h"

namespace {

class Levels : public testing::Test {
 protected:
  void SetUp() override {
    init_engine();
    // A game move on a clock: the level's budget, not the clock, ends it.
    game_limits.planned.store(0);
    game_limits.hard.store(3000000);
    game_limits.grace.store(0);
  }
  void TearDown() override {
    settings.strength = 0;
    settings.search_kind = SearchKind::classic;
    game_limits.hard.store(0);
    game_limits.grace.store(TIME_GRACE);
  }
};

TEST_F(Levels, EveryLevelPlaysLegalMovesWithBothSearches) {
  for (SearchKind kind : {SearchKind::classic, SearchKind::modern}) {
    settings.search_kind = kind;
    for (int elo : {LEVEL_MIN_ELO, 1600, LEVEL_MAX_ELO}) {
      settings.strength = elo;
      for (int i = 0; i < BENCH_COUNT; i += 4) {
        ASSERT_TRUE(set_fen(BENCH_POSITIONS[i]));
        stop_search.store(false);
        run_search(GAME_DEPTH_LIMIT);
        ASSERT_FALSE(is_null(last_search.move)) << elo << " " << i;
        ASSERT_TRUE(set_fen(BENCH_POSITIONS[i]));
        EXPECT_TRUE(is_legal_move(position, last_search.move)) << elo << " " << i;
      }
    }
  }
}

TEST_F(Levels, LowerLevelsSearchLessAndChooseMoreWidely) {
  const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  auto play = [&](int elo, int rounds, uint64_t& most_nodes) {
    settings.strength = elo;
    std::set<std::string> moves;
    most_nodes = 0;
    std::srand(11);
    for (int k = 0; k < rounds; ++k) {
      EXPECT_TRUE(set_fen(fen));
      stop_search.store(false);
      run_search(GAME_DEPTH_LIMIT);
      moves.insert(move_to_coordinates(last_search.move));
      most_nodes = std::max(most_nodes, last_search.nodes);
    }
    return moves.size();
  };
  uint64_t low_nodes = 0, high_nodes = 0;
  const size_t low = play(LEVEL_MIN_ELO, 24, low_nodes);
  const size_t high = play(LEVEL_MAX_ELO, 24, high_nodes);
  EXPECT_GE(low, 2u);
  EXPECT_LE(high, low);
  EXPECT_LT(low_nodes * 20, high_nodes);
  // The game record's own node limit is back after a level's search.
  EXPECT_EQ(game_limits.nodes.load(), 0u);
}

}  // namespace
