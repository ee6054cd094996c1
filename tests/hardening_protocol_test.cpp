// Command sequences found by fuzzing the interpreter that made the engine
// play a move from another position than the game's: each runs with the
// real search thread, and afterwards the game position must be sound and
// hold exactly the moves expected.
// Labels: threads
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book.h"
#include "book_support.h"
#include "driver/clock.h"
#include "driver/search_thread.h"
#include "engine_setup.h"
#include "eval/eval_tables.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/node.h"
#include "search/search.h"

namespace {

constexpr const char* BK01 = "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -";

void run_line(const char* text) {
  char line[256];
  std::snprintf(line, sizeof line, "%s", text);
  split_line(line);
}

// Reacts to finished searches as the input loop does until nothing runs.
bool settle() {
  const int64_t start = now_us();
  while (now_us() - start < 60000000) {
    if (search_done) react_to_finished_search();
    if (search_is_idle() && !search_done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

uint64_t key_of_fen(const char* fen) {
  set_fen(fen);
  return position.keys[0];
}

// A book of one move, 1... e7-e5 after 1. e2-e4, so that the book walk of
// minmaxbook searches a position other than the game's.
void write_e5_book() {
  set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  Move list[MAX_MOVES];
  const auto play = [&](int from, int to) {
    Move* end = generate_moves(position, list);
    for (Move* m = list; m < end; ++m)
      if (m->from == from && m->to == to) {
        make_move(position, *m);
        const uint64_t key = book_key(position, position.side);
        position.side = -position.side;
        return key;
      }
    ADD_FAILURE() << "no move " << from << "-" << to;
    return uint64_t{0};
  };
  play(square_of(1, 4), square_of(3, 4));
  const uint64_t key = play(square_of(6, 4), square_of(4, 4));
  write_records("openings.bin", {BookRecord{static_cast<uint32_t>(key),
                                            static_cast<uint32_t>(key >> 32), 0.0f, 0}});
}

class EngineUnderCommands : public TempDirTest {
 protected:
  static void SetUpTestSuite() {
    start_small_engine();
    game_clock.clock_stamp = static_cast<double>(now_us());
    create_search_thread();
  }
  void SetUp() override {
    TempDirTest::SetUp();
    testing::internal::CaptureStdout();
    run_line("new");
    run_line("easy");
    ASSERT_TRUE(settle());
  }
  void TearDown() override {
    stop_and_wait();
    settle();
    game_state.engine_mode = MODE_NORMAL;
    load_book_file("openings.bin-none");
    // gtest writes its failure messages to the captured stream too.
    const std::string out = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(out.c_str(), stderr);
    TempDirTest::TearDown();
  }
};

// A command that sets up another position while the engine thinks: the
// stopped search's move belongs to the old position and is never played.
TEST_F(EngineUnderCommands, NewPositionDropsTheStoppedSearchesMove) {
  write_text("testsuite.epd", std::string(BK01) + " bm Qd1+; id \"BK.01\";\n");
  const std::string setboard = std::string("setboard ") + BK01;
  const std::vector<std::vector<std::string>> cases = {
      {"go", "test BK.01"},
      {"auto", "test BK.01"},
      {"auto", setboard},
  };
  for (const auto& lines : cases) {
    run_line("new");
    ASSERT_TRUE(settle());
    for (const std::string& line : lines) run_line(line.c_str());
    ASSERT_TRUE(settle());
    const uint64_t key = position.keys[0];
    const int plies = static_cast<int>(position.undo_top - position.undo_stack);
    const char* fault = position_fault(position);
    EXPECT_EQ(fault, nullptr) << lines[0] << " / " << lines[1] << ": " << fault;
    EXPECT_EQ(plies, 0) << lines[0] << " / " << lines[1];
    EXPECT_EQ(key, key_of_fen(BK01)) << lines[0] << " / " << lines[1];
    run_line("force");
  }
}

// minmaxbook's own searches leave the stopped game search's move in place:
// the engine answers 1. e4 with a legal reply of that position.
TEST_F(EngineUnderCommands, BookWalkKeepsTheGameSearchesMove) {
  write_e5_book();
  load_book_file("openings.bin");
  run_line("new");
  run_line("e2e4");
  run_line("minmaxbook");
  ASSERT_TRUE(settle());
  const char* fault = position_fault(position);
  EXPECT_EQ(fault, nullptr) << fault;
  ASSERT_EQ(position.undo_top - position.undo_stack, 2);
  EXPECT_EQ(position.side, 1);
  EXPECT_LT(position.undo_top->move.piece, 0) << "the reply is not Black's";
}


// A set-up whose side not to move stands in check: neither the engine nor
// the opponent may take the king, and the position stays as it was.
TEST_F(EngineUnderCommands, NobodyTakesAKingLeftInCheck) {
  const std::vector<std::vector<std::string>> cases = {
      {"setboard Kk6/8/8/8/8/8/8/8 w", "go"},
      {"setboard Kk6/8/8/8/8/8/8/8 w", "auto"},
      {"setboard Kk6/8/8/8/8/8/8/8 w", "force", "a8b8"},
  };
  for (const auto& lines : cases) {
    for (const std::string& line : lines) run_line(line.c_str());
    ASSERT_TRUE(settle());
    EXPECT_EQ(piece_list(position, -KING).count, 1) << lines.back();
    EXPECT_EQ(position.undo_top, position.undo_stack) << lines.back();
    run_line("new");
    ASSERT_TRUE(settle());
  }
}


// white and black while the engine thinks: the stopped search's move was
// chosen for the other side and is not played.
TEST_F(EngineUnderCommands, SideChangeDropsTheStoppedSearchesMove) {
  const struct {
    const char* setup;
    int setup_plies;  // game moves the set-up line makes itself
    const char* change;
    int side;
  } cases[] = {{"go", 0, "black", -1}, {"auto", 0, "black", -1}, {"g1f3", 1, "white", 1}};
  for (const auto& c : cases) {
    run_line("new");
    ASSERT_TRUE(settle());
    // Read before the search starts: a running search moves undo_top itself.
    const auto plies = position.undo_top - position.undo_stack + c.setup_plies;
    run_line(c.setup);
    run_line(c.change);
    ASSERT_TRUE(settle());
    EXPECT_EQ(position.undo_top - position.undo_stack, plies) << c.setup << " / " << c.change;
    EXPECT_EQ(position.side, c.side) << c.setup << " / " << c.change;
    EXPECT_EQ(position_fault(position), nullptr) << c.setup << " / " << c.change;
    run_line("force");
  }
}


// A capture tree that takes seconds once held up every stop: quiesce now
// ends at the next capture when a stop is asked for or the clock has run out.
TEST_F(EngineUnderCommands, CaptureSearchEndsOnAStopAndOnTheClock) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pn2/3PN1p1/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R w KQkq -";
  const auto nodes = [&](bool stop, uint64_t limit) {
    set_fen(fen);
    position.undo_limit = position.undo_top + 64;  // as a search sets it
    stop_search = stop;
    game_limits.hard = limit;
    running_search = RunningSearch{&game_limits, now_us() - 10000000};  // a search begun ten seconds ago
    game_limits.grace = 0;
    const uint64_t before = qnodes_made;
    quiesce(position, -MATE_SCORE, MATE_SCORE);
    const uint64_t made = qnodes_made - before;
    stop_search = false;
    game_limits.hard = 0;
    game_limits.grace = TIME_GRACE;
    EXPECT_EQ(position_fault(position), nullptr);
    return made;
  };
  const uint64_t whole = nodes(false, 0);
  ASSERT_GT(whole, 5000u) << "the fixture no longer has a large capture tree";
  EXPECT_LT(nodes(true, 0), 100u);
  EXPECT_LT(nodes(false, 1), 2000u);
}

}  // namespace
