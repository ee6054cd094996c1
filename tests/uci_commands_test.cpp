// The UCI side in-process: what position and setoption do to the game
// position and the tables, the score forms of the thinking line, and the
// budget of a go against the XBoard clock in the same situation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "driver/analysis_commands.h"
#include "driver/clock.h"
#include "driver/console.h"
#include "driver/output.h"
#include "driver/root_choice.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "driver/uci.h"
#include "engine_setup.h"
#include "eval/caches.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

Move find_move_for_test(const char* text) {
  for (const Move* m = root_moves; m != root_moves_end; ++m)
    if (std::string(move_to_coordinates(*m)) == text) return *m;
  return Move{};
}

std::string game_fen() {
  char fen[128];
  position_to_fen(position, fen);
  return fen;
}

class UciCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    start_small_engine();
    // go and stop need the thread, even for searches that never run long.
    create_search_thread();
    testing::internal::CaptureStdout();
    start_uci();
    testing::internal::GetCapturedStdout();
  }
  void SetUp() override { testing::internal::CaptureStdout(); }
  void TearDown() override {
    // gtest writes its failure messages to the captured stream too.
    const std::string out = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(out.c_str(), stderr);
  }
};

TEST_F(UciCommands, PositionPlaysCoordinateMoves) {
  struct Case {
    const char* command;
    const char* fen;
  };
  const Case cases[] = {
      // Castling as the king's step, both sides.
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -"},
      {"position fen r3k3/8/8/8/8/8/8/4K3 b q - 0 1 moves e8c8", "2kr4/8/8/8/8/8/8/4K3 w - -"},
      // Promotion letters in lower case; under-promotion included.
      {"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n", "4N3/6k1/8/8/8/8/8/4K3 b - -"},
      {"position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q g7h6", "4Q3/8/7k/8/8/8/8/4K3 w - -"},
      // En passant from the FEN's target square.
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - -"},
      // The list stops at its first illegal move: the same move twice, a
      // king stepping into check, a move of the wrong side, taking the king.
      {"position startpos moves g1f3 g1f3 b8c6", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -"},
      {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1f2 e8d8", "4k3/8/8/8/8/8/4r3/4K3 w - -"},
      {"position startpos moves e7e5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8", "4k3/4R3/8/8/8/8/8/4K3 w - -"},
      {"position startpos moves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      // A FEN of four fields.
      {"position fen 4k3/8/8/8/8/8/8/R3K3 w Q -", "4k3/8/8/8/8/8/8/R3K3 w Q -"},
  };
  for (const Case& c : cases) {
    uci_command(c.command);
    EXPECT_EQ(game_fen(), c.fen) << c.command;
  }
}

// A position command that cannot be read names its fault and leaves the
// start position, never the old one; moves without the word moves are not
// played.
TEST_F(UciCommands, MalformedPositionSetsTheStartPosition) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  const struct {
    const char* command;
    const char* note;
  } cases[] = {
      {"position", "position wants startpos or fen"},
      {"position sideways", "position wants startpos or fen"},
      {"position fen", "no piece placement"},
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "not one king of each colour"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w KQkq -", "not one king of each colour"},
      {"position fen 8/8/4k3/8/8/3QK3/8 w - - 0 1", "fewer than 8 ranks"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq -", "more than 8 ranks"},
      {"position fen 8/8/8/4k3/8/8/3QK2/8 w - - 0 1", "a rank with fewer than 8 squares"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w KQkq - moves e2e4", "a pawn on the first or last rank"},
      {"position fen rnbqkbnr/ppxppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "a character that is no piece in the placement"},
      {"position startpos e2e4", nullptr},
  };
  for (const auto& c : cases) {
    uci_command("position startpos moves d2d4 d7d5");
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    uci_command(c.command);
    const std::string note = c.note != nullptr ? std::string("info string ") + c.note + ": the start position is set\n"
                                               : "info string moves come after the word moves, not after 'e2e4'\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), note) << c.command;
    testing::internal::CaptureStdout();
    EXPECT_EQ(game_fen(), start) << c.command;
  }
}

// The FEN's half-move count is the fifty-move rule's; without one, or with
// an EPD operation in its place, it is 0.
TEST_F(UciCommands, PositionReadsTheHalfMoveCount) {
  const struct {
    const char* command;
    int fifty;
  } cases[] = {{"position fen 8/8/8/4k3/8/8/3QK3/8 w - - 99 80", 99},
               {"position fen 8/8/8/4k3/8/8/3QK3/8 w - - 99 80 moves d2d3", 100},
               {"position fen 8/8/8/4k3/8/8/3QK3/8 w - -", 0},
               {"position fen 8/8/8/4k3/8/8/3QK3/8 w - - x 80", 0},
               {"position fen 8/8/8/4k3/8/8/3QK3/8 w - - 99999999999999999999 1", 10000}};
  for (const auto& c : cases) {
    uci_command(c.command);
    EXPECT_EQ(position.fifty, c.fifty) << c.command;
  }
  EXPECT_TRUE(set_fen("4k3/8/8/8/8/8/8/4K3 w - - 12 40 bm Kd2;"));
  EXPECT_EQ(position.fifty, 12);
  EXPECT_TRUE(set_fen("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;"));
  EXPECT_EQ(position.fifty, 0);
}

TEST_F(UciCommands, OptionsActAsTheConsoleCommands) {
  // Each size option leaves the tables as the console command does.
  const struct {
    const char* option;
    void (*console)(char**);  // hash, hashp, hasha
    const HashTable* table;
  } sizes[] = {{"Hash", main_table_size_command, &main_table},
               {"PawnHash", pawn_cache_size_command, &pawn_table},
               {"piecehash", piece_cache_size_command, &piece_tables[0]}};
  for (const auto& c : sizes) {
    std::string three = "3";
    char* args[] = {three.data(), nullptr};
    c.console(args);
    const uint32_t console_size = c.table->byte_size;
    uci_command((std::string("setoption name ") + c.option + " value 1").c_str());
    EXPECT_LT(c.table->byte_size, console_size) << c.option;
    uci_command((std::string("setoption name ") + c.option + " value 3").c_str());
    EXPECT_EQ(c.table->byte_size, console_size) << c.option;
  }
  EXPECT_EQ(piece_tables[1].byte_size, piece_tables[0].byte_size);
  // Out of range or not a number: the table stays.
  const uint32_t kept = main_table.byte_size;
  for (const char* bad : {"setoption name Hash value 0", "setoption name Hash value 2048",
                          "setoption name Hash value 1.5", "setoption name Hash value",
                          "setoption name Hash", "setoption Hash value 1", "setoption name Hashes value 1"}) {
    uci_command(bad);
    EXPECT_EQ(main_table.byte_size, kept) << bad;
  }
  uci_command("setoption name Ponder value false");
  EXPECT_FALSE(settings.ponder_enabled);
  uci_command("setoption name Ponder value maybe");
  EXPECT_FALSE(settings.ponder_enabled);
  uci_command("setoption name Ponder value true");
  EXPECT_TRUE(settings.ponder_enabled);
  uci_command("setoption name OwnBook value false");
  EXPECT_TRUE(settings.book_disabled.load());
  uci_command("setoption name OWNBOOK value True");
  EXPECT_FALSE(settings.book_disabled.load());
  allocate_table(main_table, 1 << 20);
}

TEST_F(UciCommands, MultiPvFromBothProtocols) {
  // Each setting in turn, from the UCI side or as XBoard's option command;
  // out of range or malformed keeps the value before it.
  const struct {
    bool uci;
    const char* text;
    int lines;
  } cases[] = {{true, "setoption name MultiPV value 3", 3},   {true, "setoption name multipv value 32", 32},
               {true, "setoption name MultiPV value 33", 32}, {true, "setoption name MultiPV value 0", 32},
               {true, "setoption name MultiPV value 2x", 32}, {true, "setoption name MultiPV value 1", 1},
               {false, "MultiPV=5", 5},                       {false, "MultiPV=0", 5},
               {false, "MultiPV=33", 5},                      {false, "MultiPV=", 5},
               {false, "MultiPV = 7", 5},                     {false, "Multi=7", 5},
               {false, "MultiPV=32", 32},                     {false, "MultiPV=1", 1}};
  for (const auto& c : cases) {
    if (c.uci) {
      uci_command(c.text);
    } else {
      std::string text = c.text;
      char* args[] = {text.data(), nullptr};
      option_command(args);
    }
    EXPECT_EQ(settings.multi_pv.load(), c.lines) << c.text;
  }
}

TEST_F(UciCommands, OptionsAndPositionPrintNothing) {
  uci_command("setoption name Ponder value true");
  uci_command("position startpos moves e2e4");
  uci_command("debug on");
  uci_command("register later");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
}

// What the engine cannot carry out it says, in one note naming the cause;
// the settings stay as they were.
TEST_F(UciCommands, RefusalsSayWhy) {
  const struct {
    const char* command;
    const char* note;
  } cases[] = {
      {"xboard", "info string unknown command 'xboard'\n"},
      {"setoption name Hashes value 1", "info string unknown option 'Hashes'\n"},
      {"setoption name Move Overhead value -1", "info string Move Overhead takes a number from 0 to 5000, not '-1'\n"},
      {"setoption name Hash value lots", "info string Hash takes a number from 1 to 2047, not 'lots'\n"},
      {"setoption name Ponder value maybe", "info string Ponder takes true or false, not 'maybe'\n"},
      {"setoption Hash value 1", "info string setoption wants: setoption name <name> [value <value>]\n"},
      {"go wtime soon", "info string go wtime wants a number\n"},
  };
  const uint32_t table = main_table.byte_size;
  const int overhead = settings.move_overhead_ms;
  for (const auto& c : cases) {
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    uci_command(c.command);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.note) << c.command;
    testing::internal::CaptureStdout();
  }
  EXPECT_EQ(main_table.byte_size, table);
  EXPECT_EQ(settings.move_overhead_ms.load(), overhead);
}

// Move Overhead is the fixed part of the clock's safety margin; Clear Hash
// empties the main table and the evaluation's caches.
TEST_F(UciCommands, MoveOverheadAndClearHash) {
  uci_command("setoption name Move Overhead value 250");
  EXPECT_EQ(gui_margin(0), 250000);
  EXPECT_EQ(gui_margin(2000000), 450000);
  uci_command("setoption name move overhead value 10");
  EXPECT_EQ(gui_margin(0), 10000);

  uci_command("position startpos");
  store_entry(position, 4 * ONE_PLY, 0.5f, -1.0f, 1.0f, Move{}, 0);
  HashEntry e;
  ASSERT_TRUE(probe_entry(position, e));
  std::memset(pawn_table.entries, 0xff, 64);
  uci_command("setoption name Clear Hash");
  EXPECT_FALSE(probe_entry(position, e));
  EXPECT_EQ(static_cast<const unsigned char*>(pawn_table.entries)[63], 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
}

// Mate scores count moves, as the XBoard line's +M01; the other scores are
// centipawns.
TEST_F(UciCommands, ScoreForms) {
  const struct {
    float score;
    const char* text;
  } cases[] = {{512.0f, "score mate 1 "},   {511.0f, "score mate 2 "},  {-511.0f, "score mate -1 "},
               {-509.0f, "score mate -3 "}, {0.25f, "score cp 25 "},   {-1.5f, "score cp -150 "},
               {-0.004f, "score cp 0 "},    {127.0f, "score cp 12700 "}};
  const int64_t start = now_us();
  nodes_made = 1000;
  qnodes_made = 234;
  for (const auto& c : cases) {
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    report_uci_line(5 * 256 + 255, start, c.score, "e2e4 e7e5");
    const std::string line = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(line.rfind("info depth 5 ", 0), 0u) << line;
    EXPECT_NE(line.find(c.text), std::string::npos) << c.score << ": " << line;
    EXPECT_NE(line.find(" nodes 1234 "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 14), " pv e2e4 e7e5\n") << line;
  }
}

// The info lines: seldepth and hashfull with every line, a bound named
// after its score; between new best moves the root move after the first
// second and the counts whenever the search asks.
TEST_F(UciCommands, InfoLineFields) {
  uci_command("position startpos");
  const int64_t now = now_us();
  const Move e2e4 = find_move_for_test("e2e4");
  const struct {
    SearchLine line;
    const char* head;
  } lines[] = {
      {SearchLine{6 * 256, 2.0f, now, e2e4, 0, SCORE_EXACT, 11}, "info depth 6 seldepth 11 score cp 200 time "},
      {SearchLine{6 * 256, 510.0f, now, e2e4, 0, SCORE_LOWER, 9}, "info depth 6 seldepth 9 score mate 3 lowerbound time "},
      {SearchLine{7 * 256, -509.0f, now, e2e4, 2, SCORE_UPPER, 3}, "info depth 7 seldepth 7 multipv 2 score mate -3 upperbound time "},
  };
  for (const auto& c : lines) {
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    protocol_report().line(c.line);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(out.rfind(c.head, 0), 0u) << out;
    EXPECT_NE(out.find(" hashfull "), std::string::npos) << out;
    EXPECT_NE(out.find(" pv e2e4"), std::string::npos) << out;
  }
  const struct {
    bool progress;
    int64_t started_ago;
    const char* text;  // empty: nothing printed; else the head of the line
  } calls[] = {{false, 500000, ""},
               {false, 1500000, "info depth 8 currmove e2e4 currmovenumber 3\n"},
               // The line reads the clock itself: 1500 ms and a few more.
               {true, 1500000, "info depth 8 seldepth 12 time 150"}};
  for (const auto& c : calls) {
    const SearchProgress p{8 * 256, now - c.started_ago, now, e2e4, 3, 12};
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    if (c.progress)
      protocol_report().progress(p);
    else
      protocol_report().root_move(p);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    if (*c.text == 0) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out.substr(0, std::strlen(c.text)), c.text) << out;
    }
  }
}

// A go states what the XBoard side learns from level, st and time: both
// give the search the same budget.
TEST_F(UciCommands, GoBudgetMatchesTheXBoardClock) {
  const struct {
    std::vector<std::string> level;  // empty: st 2
    int64_t increment, moves_to_go, move_time;
  } cases[] = {
      {{"0", "2", "0"}, 0, 0, NO_MOVE_TIME},        // sudden death
      {{"0", "2", "3"}, 3000000, 0, NO_MOVE_TIME},  // increment
      {{"40", "2", "0"}, 0, 40, NO_MOVE_TIME},      // moves per period
      {{"2", "2", "0"}, 0, 2, NO_MOVE_TIME},        // the last moves of a period
  };
  game_state.engine_mode = MODE_NORMAL;
  position.side = 1;
  for (const auto& c : cases) {
    game_state.move_counter = 0;
    game_clock.fixed_move_time = 0;
    game_clock.gui_time_known = false;
    std::vector<std::string> words = c.level.empty() ? std::vector<std::string>{"0", "2", "0"} : c.level;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    level_command(args.data());
    if (c.level.empty()) {
      std::string two = "2";
      char* st_args[] = {two.data(), nullptr};
      st_command(st_args);
    }
    std::string centis = "12000";
    char* time_args[] = {centis.data(), nullptr};
    time_command(time_args);
    game_clock.clock_side = 0;
    game_clock.clock_stamp = static_cast<double>(now_us());
    update_clocks();
    const uint64_t target = game_limits.planned, limit = game_limits.hard;
    const int64_t grace = game_limits.grace;

    set_gui_clock(1, 120000000, c.increment, static_cast<int>(c.moves_to_go), c.move_time, now_us());
    const std::string name = c.level.empty() ? "st 2" : "level " + words[0] + " " + words[1] + " " + words[2];
    EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), static_cast<double>(target), 2000.0) << name;
    EXPECT_NEAR(static_cast<double>(game_limits.hard.load()), static_cast<double>(limit), 2000.0) << name;
    EXPECT_NEAR(static_cast<double>(game_limits.grace.load()), static_cast<double>(grace), 2000.0) << name;
  }
}

// movetime is all of the time but the move overhead, and inside the
// clock's margin when a clock comes with it; only the opponent's clock, or
// none left, is a move at once.
TEST_F(UciCommands, MovetimeKeepsBackOnlyTheOverhead) {
  const struct {
    const char* go;
    int overhead_ms;
    int64_t hard;
  } cases[] = {
      {"go movetime 500", 10, 490000},
      {"go movetime 1000", 10, 990000},
      {"go movetime 100", 10, 90000},
      {"go movetime 1000", 300, 700000},
      {"go movetime 5", 10, MIN_MOVE_TIME},
      {"go movetime 2000 wtime 1000 btime 9000", 10, 1000000 - gui_margin(1000000)},
      {"go btime 5000", 10, MIN_MOVE_TIME},
      {"go wtime 0 btime 5000", 10, MIN_MOVE_TIME},
  };
  uci_command("setoption name OwnBook value false");
  uci_command("position startpos");
  for (const auto& c : cases) {
    settings.move_overhead_ms = c.overhead_ms;
    uci_command(c.go);
    EXPECT_NEAR(static_cast<double>(game_limits.hard.load()), static_cast<double>(c.hard), 500.0) << c.go;
    EXPECT_EQ(game_limits.planned.load(), game_limits.hard.load()) << c.go;
    uci_command("stop");
  }
  settings.move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
}

}  // namespace
