// The hand-off between the main thread and the search thread: requests,
// stops and restarts in quick succession, with a scripted search that works
// on the game position like the real one (so ThreadSanitizer sees any
// change of the position under a running search), and then the commands
// and the ponder hand-off with the real search.
// Labels: threads
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/position.h"
#include "driver/clock.h"
#include "driver/interpreter.h"
#include "driver/search_thread.h"
#include "engine_setup.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

std::atomic<int> searches_begun{0};
std::atomic<int> searches_ended{0};
std::atomic<int> stopped_by_flag{0};
// How long a scripted search runs without a stop (microseconds).
std::atomic<int64_t> scripted_length{2000000};

// Reads and changes the position as a search does, until stopped.
void scripted_search(int, bool) {
  ++searches_begun;
  int64_t start = now_us();
  uint64_t key = position.keys[0];
  Move first = root_moves[0];
  last_search.move = Move{};
  while (!stop_search.load() && now_us() - start < scripted_length.load()) {
    if (root_moves_end > root_moves) {
      make_move(position, first);
      unmake_move(position);
    }
  }
  if (stop_search.load()) ++stopped_by_flag;
  if (position.keys[0] != key) ADD_FAILURE() << "position changed under the search";
  Move legal;
  if (first_legal_root_move(legal)) last_search.move = legal;
  ++searches_ended;
}

void run_line(const char* text) {
  char line[256];
  std::snprintf(line, sizeof line, "%s", text);
  split_line(line);
}

// What the input loop does between bytes: react to a finished search.
void react_if_done() {
  if (search_done) react_to_finished_search();
}

// Waits (reacting as the loop does) until the search thread is idle and no
// result is pending; false on a time-out.
bool settle(int64_t limit_us = 30000000) {
  int64_t start = now_us();
  for (;;) {
    react_if_done();
    if (search_is_idle() && !search_done) return true;
    if (now_us() - start > limit_us) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Read only while no search owns the position.
int game_plies() { return static_cast<int>(position.undo_top - position.undo_stack); }

// The keys of the positions reached by the game's moves (the set-up itself
// is not entered), read by taking the moves back and making them again.
std::set<uint64_t> game_path_keys() {
  std::vector<Move> moves;
  std::set<uint64_t> keys;
  while (position.undo_top > position.undo_stack) {
    keys.insert(position.keys[0]);
    moves.push_back(position.undo_top->move);
    position.side = -position.side;
    unmake_move(position);
  }
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    make_move(position, *m);
    position.side = -position.side;
  }
  return keys;
}

std::set<uint64_t> repetition_keys() {
  std::set<uint64_t> keys;
  for (uint64_t slot : position.repetition)
    if (slot != 0) keys.insert(slot);
  return keys;
}

class ThreadHandoff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set-ups write eval.csv into the working directory: keep it private.
    static char dir[] = "/tmp/velto_thread_XXXXXX";
    if (mkdtemp(dir) != nullptr && chdir(dir) == 0) private_dir = dir;
    start_small_engine();
    game_clock.clock_stamp = static_cast<double>(now_us());
    create_search_thread();
  }
  static void TearDownTestSuite() {
    if (private_dir.empty()) return;
    std::remove((private_dir + "/eval.csv").c_str());
    rmdir(private_dir.c_str());
  }
  static inline std::string private_dir;
  void SetUp() override {
    search_function = scripted_search;
    scripted_length = 2000000;
    run_line("new");
    run_line("easy");
    ASSERT_TRUE(settle());
  }
  void TearDown() override {
    stop_and_wait();
    settle();
    search_function = protocol_search;
    game_state.engine_mode = MODE_NORMAL;
  }
};

TEST_F(ThreadHandoff, StartedSearchIsBusyAtOnceAndStops) {
  for (int i = 0; i < 200; ++i) {
    int begun = searches_begun, stopped = stopped_by_flag;
    start_search();
    EXPECT_FALSE(search_is_idle());
    stop_and_wait();  // also when the thread has not yet taken the request
    EXPECT_TRUE(search_is_idle());
    EXPECT_TRUE(search_done.load());
    EXPECT_EQ(searches_begun, begun + 1);
    EXPECT_EQ(stopped_by_flag, stopped + 1) << "a stop was lost at round " << i;
    search_done = false;
  }
}

TEST_F(ThreadHandoff, StartWhileRunningStartsNothing) {
  int begun = searches_begun;
  start_search();
  start_search();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  start_search();
  stop_and_wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(searches_begun, begun + 1);
  EXPECT_TRUE(search_is_idle());
}

TEST_F(ThreadHandoff, SpuriousWakeupStartsNothing) {
  int begun = searches_begun;
  for (int i = 0; i < 20; ++i) nudge_search_thread();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(searches_begun, begun);
  EXPECT_TRUE(search_is_idle());
}

TEST_F(ThreadHandoff, StopWhileIdleChangesNothing) {
  stop_search = false;
  stop_and_wait();
  EXPECT_FALSE(stop_search.load());
}

TEST_F(ThreadHandoff, CommandsRightAfterAStartKeepThePosition) {
  const char* sequences[][3] = {
      {"analyze", "exit", nullptr},     {"analyze", "force", nullptr},
      {"analyze", "new", nullptr},      {"go", "new", nullptr},
      {"go", "setboard 8/8/8/4k3/8/8/8/4K2R w K -", nullptr},
      {"go", "force", nullptr},         {"go", "hash 1", nullptr},
      {"analyze", "e2e4", "exit"},      {"auto", "force", nullptr},
      {"go", "white", nullptr},
  };
  for (auto& sequence : sequences) {
    run_line("new");
    ASSERT_TRUE(settle());
    for (const char* line : sequence)
      if (line != nullptr) run_line(line);
    run_line("force");
    ASSERT_TRUE(settle()) << sequence[0] << " / " << sequence[1];
    // The engine answers at once and the position is whole.
    EXPECT_TRUE(search_is_idle());
    EXPECT_EQ(position.piece_lists[KING + 6].count, 1);
    EXPECT_EQ(position.piece_lists[-KING + 6].count, 1);
  }
}

TEST_F(ThreadHandoff, ExitFromAnalysisPlaysNoMove) {
  run_line("analyze");
  run_line("exit");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 0);
  EXPECT_EQ(game_state.engine_mode, MODE_NORMAL);
}

TEST_F(ThreadHandoff, MovesWhileThinking) {
  // Normal mode: a move entered while the engine thinks is ignored.
  scripted_length = 200000;
  run_line("go");
  run_line("e7e5");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 1);  // only the engine's move
  // Analysis: a move stops the search, is made, and analysis goes on; an
  // illegal one changes nothing and the stopped analysis runs again.
  scripted_length = 2000000;
  run_line("setboard 4k3/4r3/8/8/8/8/4B3/4K3 w - -");
  int begun = searches_begun;
  run_line("analyze");
  run_line("e2d3");
  EXPECT_FALSE(search_is_idle());
  run_line("e1d1");
  EXPECT_FALSE(search_is_idle());
  run_line("exit");
  ASSERT_TRUE(settle());
  EXPECT_EQ(searches_begun, begun + 3);
  EXPECT_EQ(game_plies(), 1);
}

TEST_F(ThreadHandoff, StoppedSearchStillYieldsAMove) {
  // hash while thinking stops the search; the loop plays what it has.
  run_line("go");
  run_line("hash 1");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 1);
  EXPECT_EQ(position.side, -1);
}

TEST_F(ThreadHandoff, MoveNowStopsOnlyASearchForTheEnginesOwnMove) {
  // Nothing runs: ? starts nothing, in normal and in force mode.
  int begun = searches_begun;
  run_line("?");
  run_line("force");
  run_line("?");
  ASSERT_TRUE(settle());
  EXPECT_EQ(searches_begun, begun);
  EXPECT_EQ(game_state.engine_mode, MODE_FORCE);
  // The engine's own move: stopped, and the move found so far is played.
  run_line("go");
  int stopped = stopped_by_flag;
  run_line("?");
  EXPECT_EQ(stopped_by_flag, stopped + 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 1);
  // Just after the engine's move: no move for the other side.
  begun = searches_begun;
  run_line("?");
  ASSERT_TRUE(settle());
  EXPECT_EQ(searches_begun, begun);
  EXPECT_EQ(game_plies(), 1);
  // Analysis goes on.
  run_line("analyze");
  run_line("?");
  EXPECT_FALSE(search_is_idle());
  EXPECT_EQ(stopped_by_flag, stopped + 1);
  run_line("exit");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 1);
}

TEST_F(ThreadHandoff, TakeBacksStopTheSearchAndAnalysisGoesOn) {
  run_line("force");
  run_line("e2e4 e7e5");
  // A search for the engine's move is stopped and its move dropped.
  run_line("go");
  run_line("undo");
  EXPECT_TRUE(search_is_idle());
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 1);
  EXPECT_EQ(position.side, -1);
  EXPECT_FALSE(game_state.engine_on_move);
  // Analysis analyses the position reached; a refused take-back leaves it
  // running.
  int begun = searches_begun;
  run_line("analyze");
  run_line("e7e5");
  run_line("remove");
  EXPECT_FALSE(search_is_idle());
  run_line("remove");
  EXPECT_FALSE(search_is_idle());
  run_line("exit");
  ASSERT_TRUE(settle());
  EXPECT_EQ(searches_begun, begun + 3);
  EXPECT_EQ(game_plies(), 0);
  EXPECT_EQ(position.side, 1);
}

TEST_F(ThreadHandoff, BoardWhileThinkingShowsTheGamePosition) {
  run_line("force");
  run_line("e2e4");
  run_line("go");
  testing::internal::CaptureStdout();
  run_line("board");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4"), std::string::npos)
      << out;
  EXPECT_NE(out.find("    4  |   |   |   |   | P |   |   |   |"), std::string::npos) << out;
  run_line("force");
  ASSERT_TRUE(settle());
}

// The ponder hand-off with the real search, one second per move.
class ThreadPonder : public ThreadHandoff {
 protected:
  void SetUp() override {
    ThreadHandoff::SetUp();
    search_function = protocol_search;
    run_line("st 1");
    run_line("hard");
    run_line("nobook");
  }
  // Lets the engine (White) move and waits until it ponders.
  std::string engine_moves_and_ponders() {
    run_line("go");
    int64_t start = now_us();
    while (!game_state.pondering && now_us() - start < 20000000) {
      react_if_done();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(game_state.pondering);
    return std::string(move_to_coordinates(game_state.predicted_move));
  }
  static std::string coordinates(const Move& m) { return move_to_coordinates(m); }
};

// Reacts as the loop does until the engine has played the move it owes.
bool wait_for_engine_move() {
  int64_t start = now_us();
  while (game_state.engine_on_move) {
    react_if_done();
    if (now_us() - start > 20000000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST_F(ThreadPonder, ExpectedReplyTurnsThePonderSearchIntoTheEngines) {
  engine_moves_and_ponders();
  std::string predicted = coordinates(game_state.predicted_move);
  run_line(predicted.c_str());
  EXPECT_FALSE(game_state.pondering);
  EXPECT_TRUE(game_state.engine_on_move);
  ASSERT_TRUE(wait_for_engine_move());
  run_line("force");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 3);
  EXPECT_EQ(coordinates(position.undo_top[-1].move), predicted);
}

TEST_F(ThreadPonder, OtherReplyTakesThePredictionBack) {
  engine_moves_and_ponders();
  std::string predicted = coordinates(game_state.predicted_move);
  const char* other = predicted == "a7a6" ? "h7h6" : "a7a6";
  run_line(other);
  EXPECT_FALSE(game_state.pondering);
  ASSERT_TRUE(wait_for_engine_move());
  run_line("force");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 3);
  EXPECT_EQ(coordinates(position.undo_top[-1].move), other);
  // The prediction's position left the repetition table with its move.
  EXPECT_EQ(repetition_keys(), game_path_keys());
}

TEST_F(ThreadPonder, CommandsTakeThePredictionBack) {
  const char* commands[] = {"force", "go", "analyze", "hash 1", "white", "eval", "perft 1",
                            "result 1-0"};
  for (const char* command : commands) {
    run_line("new");
    ASSERT_TRUE(settle());
    engine_moves_and_ponders();
    run_line(command);
    EXPECT_FALSE(game_state.pondering) << command;
    run_line("force");
    ASSERT_TRUE(settle()) << command;
    EXPECT_EQ(game_plies(), 1) << command;
  }
}

// A command that drops the ponder search leaves no thinking line of it
// after the command (the stopped search's own last line included): XBoard
// would read it against the position the command made ("Impossible move").
// A thinking line: depth, score, time and nodes, numbers all, then the line.
bool has_thinking_line(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    long long depth, score, time, nodes;
    if (fields >> depth >> score >> time >> nodes && fields.peek() == ' ') return true;
  }
  return false;
}

TEST_F(ThreadPonder, DroppedPonderSearchPrintsNoFurtherLine) {
  for (const char* command : {"remove", "undo", "new", "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -", "force"}) {
    run_line("new");
    run_line("post");
    // The engine answers as Black and ponders, so remove has two moves to
    // take back.
    run_line("e2e4");
    ASSERT_TRUE(wait_for_engine_move()) << command;
    const int64_t start = now_us();
    while (!game_state.pondering && now_us() - start < 20000000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(game_state.pondering) << command;
    // Deep enough that the next line of the ponder search is a while away.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testing::internal::CaptureStdout();
    std::printf("MARK\n");
    run_line(command);
    const std::string out = testing::internal::GetCapturedStdout();
    run_line("nopost");
    EXPECT_FALSE(game_state.pondering) << command;
    const std::string after = out.substr(out.find("MARK\n") + 5);
    EXPECT_FALSE(has_thinking_line(after)) << command << ": " << after;
    ASSERT_TRUE(settle()) << command;
    run_line("force");
    ASSERT_TRUE(settle()) << command;
  }
}

TEST_F(ThreadPonder, HintBoardAndTakeBacksWhilePondering) {
  // The engine plays White and thinks on the reply it expects: hint names
  // it, board shows the game position without it.
  const std::string predicted = engine_moves_and_ponders();
  testing::internal::CaptureStdout();
  run_line("hint");
  run_line("board");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Hint: " + predicted + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" b KQkq "), std::string::npos) << out;
  // undo takes back the prediction and the engine's move.
  run_line("undo");
  EXPECT_FALSE(game_state.pondering);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 0);
  // The opponent moves first; remove takes back both moves, and the game
  // goes on from there.
  run_line("e2e4");
  ASSERT_TRUE(wait_for_engine_move());
  int64_t start = now_us();
  while (!game_state.pondering && now_us() - start < 20000000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  run_line("remove");
  EXPECT_FALSE(game_state.pondering);
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 0);
  EXPECT_EQ(position.side, 1);
  testing::internal::CaptureStdout();
  run_line("hint");
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\n") << "a hint for a position the engine did not search";
  run_line("d2d4");
  ASSERT_TRUE(wait_for_engine_move());
  run_line("force");
  ASSERT_TRUE(settle());
  EXPECT_EQ(game_plies(), 2);
}

}  // namespace
