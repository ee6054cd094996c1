// Parts of the Modern search seen from outside: what each leaves in the
// main table, and that its off switch leaves it out.
#include <gtest/gtest.h>

#include "driver/bench.h"
#include "search/modern.h"
#include "search_fixture.h"

namespace {

class ModernParts : public testing::Test {
 protected:
  void SetUp() override {
    init_engine();
    settings.search_kind = SearchKind::modern;
  }
  void TearDown() override {
    settings.search_kind = SearchKind::classic;
    settings.modern_off = 0;
  }
  // Searches bench position i to depth plies from an empty table and
  // counts the entries written at depth 0 (and below it).
  void search_and_count(int i, int plies, uint32_t off, int& at_zero, int& below_zero) {
    settings.modern_off = off;
    reset_search_state();
    clear_main_table();
    clear_modern_history();
    ASSERT_TRUE(set_fen(BENCH_POSITIONS[i]));
    stop_search.store(false);
    run_search(plies * ONE_PLY);
    at_zero = below_zero = 0;
    const HashEntry* entries = static_cast<const HashEntry*>(main_table.entries);
    for (uint32_t k = 0; k < main_table.entry_count; ++k) {
      const HashEntry e = load_entry(entries[k]);
      if (entry_free(e)) continue;
      at_zero += e.depth == 0 ? 1 : 0;
      below_zero += e.depth < 0 ? 1 : 0;
    }
  }
};

// Quiescence results are stored at depth 0, under every full-width node's
// depth, so that no full-width probe takes them for a search of its own.
TEST_F(ModernParts, QuiescenceStoresAtDepthZeroAndOnlyWhenOn) {
  for (int i : {0, 3, 7}) {
    int at_zero = 0, below_zero = 0;
    search_and_count(i, 7, 0, at_zero, below_zero);
    EXPECT_GT(at_zero, 0) << i;
    EXPECT_EQ(below_zero, 0) << i;
    search_and_count(i, 7, MODERN_QUIESCE_TABLE, at_zero, below_zero);
    EXPECT_EQ(at_zero, 0) << i;
    EXPECT_EQ(below_zero, 0) << i;
  }
}

// A new game starts from nothing learned: after a search of another position
// the order the search learned (killers, history, counter-moves and
// follow-ups) is forgotten, so a search gives the node count of a fresh one.
TEST_F(ModernParts, NewGameForgetsTheLearnedOrder) {
  auto nodes_after_clear = [](int i) {
    reset_search_state();
    clear_modern_history();
    EXPECT_TRUE(set_fen(BENCH_POSITIONS[i]));
    stop_search.store(false);
    return run_search(8 * ONE_PLY).nodes;
  };
  const uint64_t fresh = nodes_after_clear(0);
  ASSERT_TRUE(set_fen(BENCH_POSITIONS[3]));
  run_search(9 * ONE_PLY);
  EXPECT_EQ(nodes_after_clear(0), fresh);
  // The follow-ups themselves steer the search: off, it searches another tree.
  settings.modern_off = MODERN_FOLLOW_UP;
  EXPECT_NE(nodes_after_clear(0), fresh);
}

}  // namespace
