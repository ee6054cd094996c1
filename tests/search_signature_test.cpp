// The search's fingerprint: fixed-depth searches of the bench positions in a
// fresh process, with the engine's start-up table sizes, must report exactly
// the moves, scores and node counts stored in tests/data/search_signature.txt.
// A change that is meant to alter the search updates the stored file in the
// same commit:
//   VELTO_UPDATE_SIGNATURE=1 build/search_signature_test
// Labels: threads
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/keys.h"
#include "board/position.h"
#include "driver/bench.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search_fixture.h"

namespace {

constexpr int SIGNATURE_DEPTH = 5;
const char* const STORED = VELTO_TEST_DATA "/search_signature.txt";

// One line per bench position, searched in turn with the caches carried over
// as a game would carry them, then the total of the nodes.
std::string compute_signature() {
  enter_private_directory();
  init_keys();
  build_eval_tables();
  allocate_tables(33554432u, 8388608u, 8388608u);
  settings.book_disabled = true;
  settings.post_enabled.store(false);
  game_limits.planned.store(0);
  game_limits.hard.store(0);
  std::ostringstream out;
  unsigned long long total = 0;
  for (int i = 0; i < BENCH_COUNT; ++i) {
    set_fen(BENCH_POSITIONS[i]);
    stop_search.store(false);
    run_search(SIGNATURE_DEPTH * ONE_PLY);
    char line[160];
    std::snprintf(line, sizeof line, "%2d %-6s %+.6f nodes %llu qnodes %llu\n", i, move_to_coordinates(last_search.move),
                  last_search.score, static_cast<unsigned long long>(nodes_made),
                  static_cast<unsigned long long>(qnodes_made));
    out << line;
    total += nodes_made + qnodes_made;
  }
  out << "total " << total << "\n";
  return out.str();
}

TEST(SearchSignature, MatchesTheStoredOne) {
  const std::string actual = compute_signature();
  if (std::getenv("VELTO_UPDATE_SIGNATURE") != nullptr) {
    std::ofstream(STORED) << actual;
    GTEST_SKIP() << "stored signature rewritten: " << STORED;
  }
  std::ifstream file(STORED);
  ASSERT_TRUE(file) << "no stored signature at " << STORED;
  std::stringstream stored;
  stored << file.rdbuf();
  EXPECT_EQ(actual, stored.str()) << "The search no longer gives the stored moves, scores or node counts. If that is "
                                     "meant, rerun with VELTO_UPDATE_SIGNATURE=1 and commit the new file with the "
                                     "reason.";
}

}  // namespace
