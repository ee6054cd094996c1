// The parallel search in process: entries torn by two writers are never
// used, several threads play a legal move and count all their work, stops
// reach every thread, and one thread stays the deterministic search.
// Labels: threads
#include <gtest/gtest.h>

#include <cstring>

#include "board/attack.h"
#include "board/movegen.h"
#include "board/position.h"
#include "driver/bench.h"
#include "driver/clock.h"
#include "eval/evaluate.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/threads.h"
#include "search_fixture.h"

namespace {

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine();
    settings.book_disabled = true;
    settings.post_enabled.store(false);
    clear_time_limits();
    stop_search.store(false);
  }
  void TearDown() override {
    settings.search_kind = SearchKind::classic;
    set_search_threads(1);
    stop_search.store(false);
  }
  static bool legal_in(const char* fen, const Move& m) {
    EXPECT_TRUE(set_fen(fen));
    return !is_null(m) && is_legal_move(position, m);
  }
};

// A reader that sees part of one store and part of another gets a check
// word that matches neither position.
TEST_F(Threads, TornEntriesFailTheirCheck) {
  HashEntry a{}, b{};
  a.check = 0x11111111;
  a.score = 64;
  a.depth = 4 * ONE_PLY;
  a.from = 0x14;
  a.to = 0x34;
  b = a;
  b.check = 0x22222222;
  b.score = -640;
  b.depth = 9 * ONE_PLY;
  HashEntry slot;
  save_entry(slot, a);
  EXPECT_EQ(load_entry(slot).check, a.check);
  HashEntry torn = slot;  // a's check word with b's score and depth
  torn.score = b.score;
  torn.depth = b.depth;
  const uint32_t check = load_entry(torn).check;
  EXPECT_NE(check, a.check);
  EXPECT_NE(check, b.check);

  // Two stores of one position that differ in the same bit of two fields:
  // a plain XOR of the fields would let the mix pass.
  HashEntry c = a, d = a;
  c.score = 0x10;
  c.from = 0x01;
  d.score = 0x11;
  d.from = 0x00;
  save_entry(slot, c);
  HashEntry mixed = slot;  // c's check word, d's score and from
  mixed.score = d.score;
  mixed.from = d.from;
  EXPECT_NE(load_entry(mixed).check, c.check);

  PawnEntry p{0x33333333, 40, -12, 7, 0}, q{0x44444444, -8, 60, -60, 0};
  PawnEntry pawn_slot_copy;
  save_pawn_entry(pawn_slot_copy, p);
  EXPECT_EQ(load_pawn_entry(pawn_slot_copy).check, p.check);
  pawn_slot_copy.white_shelter = q.white_shelter;
  EXPECT_NE(load_pawn_entry(pawn_slot_copy).check, p.check);
  EXPECT_NE(load_pawn_entry(pawn_slot_copy).check, q.check);
}

TEST_F(Threads, CountIsClampedToWhatTheEngineRuns) {
  struct Case {
    int asked, kept;
  };
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{4, 4}, Case{MAX_THREADS, MAX_THREADS},
                        Case{1000, MAX_THREADS}}) {
    set_search_threads(c.asked);
    EXPECT_EQ(settings.threads.load(), c.kept) << c.asked;
  }
}

// Fixed-depth searches with four threads, one after another as in a game:
// each plays a legal move of its own position, the helpers' nodes are in
// the total, and a search that ends by itself leaves stop_search as it was.
TEST_F(Threads, SeveralThreadsPlayLegalMovesAndCountEveryThread) {
  set_search_threads(4);
  for (int i : {1, 13, 16, 27}) {
    ASSERT_TRUE(set_fen(BENCH_POSITIONS[i]));
    stop_search.store(false);
    run_search(6 * ONE_PLY);
    EXPECT_FALSE(stop_search.load()) << i;
    EXPECT_GT(helper_nodes(), 0u) << i;
    EXPECT_EQ(searched_nodes(), nodes_made + qnodes_made + helper_nodes());
    EXPECT_GT(generated_nodes(), moves_generated + captures_generated);
    EXPECT_TRUE(legal_in(BENCH_POSITIONS[i], last_search.move)) << i;
  }
  // A search that ends before the helpers have woken (one legal move) plays
  // its own move, never what a helper found in the search before.
  const char* single_reply = "R6k/5K2/8/8/8/8/8/8 b - -";
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(set_fen(BENCH_POSITIONS[1]));
    run_search(5 * ONE_PLY);
    ASSERT_TRUE(set_fen(single_reply));
    run_search(GAME_DEPTH_LIMIT);
    ASSERT_TRUE(legal_in(single_reply, last_search.move)) << "round " << round;
  }
  // Back to one thread: no helper is left counting.
  set_search_threads(1);
  ASSERT_TRUE(set_fen(BENCH_POSITIONS[1]));
  run_search(4 * ONE_PLY);
  EXPECT_EQ(helper_nodes(), 0u);
}

// One thread is the designed search: the same counts twice from the same
// state of the tables and check marks, with any number of threads used in
// between.
TEST_F(Threads, OneThreadStaysDeterministic) {
  auto counts = [] {
    allocate_tables(1 << 20, 1 << 18, 1 << 18);
    EXPECT_TRUE(set_fen(BENCH_POSITIONS[5]));
    std::memset(position.check_marks, 0, sizeof position.check_marks);
    run_search(5 * ONE_PLY);
    return searched_nodes();
  };
  set_search_threads(1);
  const uint64_t before = counts();
  set_search_threads(3);
  ASSERT_TRUE(set_fen(BENCH_POSITIONS[5]));
  run_search(5 * ONE_PLY);
  set_search_threads(1);
  EXPECT_EQ(counts(), before);
}

// A won endgame whose mate the threads find within a second: the mate is
// reported as a mate, never decayed through the table into a plain 128.
TEST_F(Threads, MatesStayMates) {
  set_search_threads(4);
  const char* krk = "8/8/8/4k3/8/8/8/R3K3 w - -";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(set_fen(krk));
    stop_search.store(false);
    game_limits.grace.store(0);
    game_limits.hard.store(3000000);
    run_search(GAME_DEPTH_LIMIT);
    EXPECT_NE(last_search.score, ROOT_BOUND) << "round " << round;
    EXPECT_TRUE(legal_in(krk, last_search.move));
  }
  clear_time_limits();
  game_limits.grace.store(TIME_GRACE);
}

// A clock stop and a stop from outside end the helpers with the main thread.
TEST_F(Threads, StopsReachEveryThread) {
  set_search_threads(4);
  ASSERT_TRUE(set_fen(BENCH_POSITIONS[13]));
  game_limits.grace.store(0);
  game_limits.planned.store(0);
  game_limits.hard.store(200000);
  const int64_t start = now_us();
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_LT(now_us() - start, 2000000);
  EXPECT_TRUE(legal_in(BENCH_POSITIONS[13], last_search.move));

  clear_time_limits();
  stop_search.store(true);  // a stop given before the search begins its iterations
  ASSERT_TRUE(set_fen(BENCH_POSITIONS[13]));
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_TRUE(legal_in(BENCH_POSITIONS[13], last_search.move));
  game_limits.grace.store(TIME_GRACE);
}

// The Modern search with four threads: legal moves, helpers at work, a mate
// reported as a mate, and a clock stop that ends every thread.
TEST_F(Threads, ModernSearchWithFourThreads) {
  settings.search_kind = SearchKind::modern;
  set_search_threads(4);
  for (int i : {1, 13, 16, 27}) {
    ASSERT_TRUE(set_fen(BENCH_POSITIONS[i]));
    stop_search.store(false);
    run_search(9 * ONE_PLY);
    EXPECT_GT(helper_nodes(), 0u) << i;
    EXPECT_TRUE(legal_in(BENCH_POSITIONS[i], last_search.move)) << i;
  }
  // A mate behind a capture on the back rank, to a depth rather than a
  // clock, so a slow sanitizer build finds it too.
  const char* back_rank = "r5k1/5ppp/8/8/8/8/5PPP/RR4K1 w - -";
  ASSERT_TRUE(set_fen(back_rank));
  run_search(6 * ONE_PLY);
  EXPECT_GT(last_search.score, MATE_THRESHOLD);
  EXPECT_TRUE(legal_in(back_rank, last_search.move));

  ASSERT_TRUE(set_fen(BENCH_POSITIONS[13]));
  game_limits.grace.store(0);
  game_limits.hard.store(200000);
  const int64_t start = now_us();
  run_search(GAME_DEPTH_LIMIT);
  EXPECT_LT(now_us() - start, 2000000);
  EXPECT_TRUE(legal_in(BENCH_POSITIONS[13], last_search.move));
  clear_time_limits();
  game_limits.grace.store(TIME_GRACE);
}

}  // namespace
