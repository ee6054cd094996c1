// The searches' fingerprints: fixed-depth searches of the bench positions
// from fresh tables, with the engine's start-up table sizes, must report
// exactly the moves, scores and node counts stored in
// tests/data/search_signature.txt (Classic, 5 plies) and
// tests/data/search_signature_modern.txt (Modern, 9 plies).  A change that
// is meant to alter a search updates its stored file in the same commit:
//   VELTO_UPDATE_SIGNATURE=1 build/search_signature_test
// Labels: threads
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "search/modern.h"
#include "search/search.h"
#include "search_fixture.h"

namespace {


// One line per bench position, searched in turn with the caches carried over
// as a game would carry them, then the total of the nodes.
std::string compute_signature(SearchKind kind, int depth) {
  enter_private_directory();
  init_keys();
  build_eval_tables();
  allocate_tables(33554432u, 8388608u, 8388608u);
  clear_main_table();
  // Check flags compare against the marks a search leaves in the position:
  // every signature starts from none, as a fresh process does.
  std::memset(position.check_marks, 0, sizeof position.check_marks);
  forget_last_search();
  clear_modern_history();
  settings.search_kind = kind;
  settings.book_disabled = true;
  settings.post_enabled.store(false);
  game_limits.planned.store(0);
  game_limits.hard.store(0);
  std::ostringstream out;
  unsigned long long total = 0;
  for (int i = 0; i < BENCH_COUNT; ++i) {
    set_fen(BENCH_POSITIONS[i]);
    stop_search.store(false);
    run_search(depth * ONE_PLY);
    char line[160];
    std::snprintf(line, sizeof line, "%2d %-6s %+.6f nodes %llu qnodes %llu\n", i, move_to_coordinates(last_search.move),
                  last_search.score, static_cast<unsigned long long>(nodes_made),
                  static_cast<unsigned long long>(qnodes_made));
    out << line;
    total += nodes_made + qnodes_made;
  }
  out << "total " << total << "\n";
  settings.search_kind = SearchKind::classic;
  return out.str();
}

void check_signature(SearchKind kind, int depth, const char* path) {
  const std::string actual = compute_signature(kind, depth);
  if (std::getenv("VELTO_UPDATE_SIGNATURE") != nullptr) {
    std::ofstream(path) << actual;
    GTEST_SKIP() << "stored signature rewritten: " << path;
  }
  std::ifstream file(path);
  ASSERT_TRUE(file) << "no stored signature at " << path;
  std::stringstream stored;
  stored << file.rdbuf();
  EXPECT_EQ(actual, stored.str()) << "The search no longer gives the stored moves, scores or node counts. If that is "
                                     "meant, rerun with VELTO_UPDATE_SIGNATURE=1 and commit the new file with the "
                                     "reason.";
}

TEST(SearchSignature, MatchesTheStoredOne) { check_signature(SearchKind::classic, 5, VELTO_TEST_DATA "/search_signature.txt"); }

TEST(SearchSignature, ModernMatchesItsStoredOne) {
  check_signature(SearchKind::modern, 9, VELTO_TEST_DATA "/search_signature_modern.txt");
}

}  // namespace
