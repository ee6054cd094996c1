// Clocks and budgets: level, st, time, update_clocks, and the budget the
// GUI's clock allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/position.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/search_thread.h"
#include "engine_setup.h"
#include "search/search.h"

namespace {

// Runs a clock command with whitespace-free arguments.
void run(void (*command)(char**), std::vector<std::string> words) {
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  command(args.data());
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_state.engine_mode = MODE_NORMAL;
    position.side = 1;
    game_state.move_counter = 0;
    game_clock.fixed_move_time = 0;
    game_clock.gui_time_known = false;
    game_clock.clock_stamp = static_cast<double>(now_us());
    // An empty game history at the start of the game.
    position.undo_top = position.undo_root = position.undo_stack;
    position.base_ply = 0;
    game_clock.game_start_ply = 0;
    testing::internal::CaptureStdout();
    run(level_command, {"40", "5", "0"});
    testing::internal::GetCapturedStdout();
  }
  uint64_t hard_stop() const { return game_limits.hard.load() + static_cast<uint64_t>(game_limits.grace.load()); }
};

TEST_F(ClockTest, LevelSetsBothSidesControls) {
  struct Case {
    const char* moves;
    const char* base;
    int64_t time;
    int32_t period;
  } cases[] = {{"40", "5", 300000000, 40},   {"0", "2", 120000000, 40},
               {"40", "0", 60000000, 40},    {"40", "5:30", 330000000, 40},
               {"40", "0:30", 90000000, 40}, {"30", "1:00", 60000000, 30}};
  for (const Case& c : cases) {
    run(level_command, {c.moves, c.base, "0"});
    for (int slot : {0, 2}) {
      EXPECT_EQ(game_clock.control_time[slot], c.time) << c.moves << " " << c.base;
      EXPECT_EQ(game_clock.control_moves[slot], c.period) << c.moves << " " << c.base;
      EXPECT_EQ(game_clock.time_left[slot], c.time);
      EXPECT_EQ(game_clock.moves_left[slot], c.period);
    }
  }
}

TEST_F(ClockTest, LevelUsageClearsOnlyTheLevelValues) {
  testing::internal::CaptureStdout();
  run(level_command, {"40"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nusage: level <moves> <time> <increment>\n\n");
  EXPECT_EQ(game_clock.level_moves, 0);
  EXPECT_EQ(game_clock.level_minutes, 0);
  EXPECT_EQ(game_clock.level_seconds, -1);
  EXPECT_EQ(game_clock.control_time[2], 300000000);
}

TEST_F(ClockTest, BudgetFollowsTheFormula) {
  update_clocks();  // White's clock starts with 300 s for 40 moves
  EXPECT_EQ(game_clock.clock_side, 1);
  EXPECT_EQ(game_limits.planned.load(), 300000000u / 82);
  EXPECT_EQ(game_limits.hard.load(), 600000000u / 41);
  EXPECT_EQ(game_limits.grace.load(), TIME_GRACE);
}

TEST_F(ClockTest, PeriodEndAddsTheControlTime) {
  update_clocks();
  game_clock.moves_left[2] = 1;
  int64_t before = game_clock.time_left[2];
  position.side = -1;
  update_clocks();  // White's move ends its period
  EXPECT_EQ(game_clock.moves_left[2], 40);
  EXPECT_GT(game_clock.time_left[2], before + 300000000 - 1000000);
  EXPECT_LE(game_clock.time_left[2], before + 300000000);
}

TEST_F(ClockTest, ForceModeChargesNoPlayer) {
  game_state.engine_mode = MODE_FORCE;
  update_clocks();
  EXPECT_EQ(game_clock.clock_side, 0);
  int64_t white = game_clock.time_left[2], black = game_clock.time_left[0];
  for (int i = 0; i < 5; ++i) {
    position.side = -position.side;
    update_clocks();
  }
  EXPECT_EQ(game_clock.time_left[2], white);
  EXPECT_EQ(game_clock.time_left[0], black);
}

TEST_F(ClockTest, EmptyClockStillGivesAPositiveBudget) {
  struct Case {
    int64_t left;
    int32_t moves;
  } cases[] = {{0, 10}, {-5000000, 10}, {300000000, -1}, {300000000, -40}, {-1, -1}};
  for (const Case& c : cases) {
    game_clock.clock_side = 0;
    game_clock.time_left[2] = c.left;
    game_clock.moves_left[2] = c.moves;
    update_clocks();
    EXPECT_GT(game_limits.planned.load(), 0u) << c.left << " " << c.moves;
    EXPECT_GT(game_limits.hard.load(), 0u);
    EXPECT_LE(game_limits.hard.load(), 600000000u);
  }
}

TEST_F(ClockTest, TimeCommandRules) {
  // Low time: the level's minute count becomes seconds.
  run(time_command, {"7999"});
  EXPECT_EQ(game_state.move_counter, 1);
  EXPECT_EQ(game_clock.control_time[0], 5000000);
  EXPECT_EQ(game_clock.control_time[2], 5000000);
  EXPECT_EQ(game_clock.time_left[2], 5000000);
  // Later periods: 0.6 of the level base, with the level's moves.
  game_state.move_counter = 100;
  run(time_command, {"100000"});
  EXPECT_EQ(game_clock.control_time[2], 180000000);
  EXPECT_EQ(game_clock.control_moves[2], 40);
  // A base with seconds counts them too.
  run(level_command, {"40", "0:30", "0"});
  game_state.move_counter = 100;
  run(time_command, {"100000"});
  EXPECT_EQ(game_clock.control_time[2], 36000000 + 18000000);
}

TEST_F(ClockTest, StIsSecondsPerMoveAndTimeLeavesIt) {
  run(st_command, {"2"});
  run(time_command, {"200"});
  EXPECT_EQ(game_clock.control_time[2], 300000000);  // time's rules do not fire under st
  update_clocks();
  EXPECT_GT(game_limits.hard.load(), 1000000u);
  // (the microseconds between the two clock readings of update_clocks aside)
  EXPECT_LE(hard_stop(), 2000000u - static_cast<uint64_t>(gui_margin(2000000)) + 1000u);
  EXPECT_EQ(game_limits.planned.load(), game_limits.hard.load());
  // st 0 counts as one second.
  run(st_command, {"0"});
  EXPECT_EQ(game_clock.fixed_move_time, 1000000);
  // level returns to the level's clocks.
  run(level_command, {"40", "5", "0"});
  game_clock.gui_time_known = false;
  update_clocks();
  EXPECT_EQ(game_limits.hard.load(), 600000000u / 41);
}

// The budget of one move from the GUI's clock alone, at the edges.
// The stop's lead is a tenth of the move: a short move on a small clock
// still searches most of its time.
TEST(GuiMoveBudget, StopLeadIsATenth) {
  const struct {
    int64_t hard, lead;
  } cases[] = {{8000, 800}, {100000, 10000}, {5000000, 100000}, {MIN_MOVE_TIME, 0}, {1500, 150}};
  for (const auto& c : cases) EXPECT_EQ(stop_lead(c.hard), c.lead) << c.hard;
}

TEST(GuiMoveBudget, Edges) {
  constexpr int64_t S = 1000000;
  struct Case {
    const char* name;
    int64_t remaining;
    int moves_to_go;
    int64_t increment;
    int64_t target, hard;  // target -1: only the invariants
  } cases[] = {
      {"first of 40, 1 min", 60 * S, 40, 0, 58740000 / 40 * 7 / 10, 3 * (58740000 / 40)},
      {"last move of a period", 60 * S, 1, 0, 58990000, 58990000},
      {"second to last", 5 * S, 2, 0, 2120000 * 7 / 10, 3180000},
      {"second to last, 1 s", 1 * S, 2, 0, 320000 * 7 / 10, 480000},
      {"second to last, 0.5 s", 500000, 2, 0, 95000 * 7 / 10, 142500},
      {"sudden death", 60 * S, 0, 0, 58990000 / 30 * 7 / 10, 3 * (58990000 / 30)},
      {"no control, negative count", 60 * S, -3, 0, 58990000 / 30 * 7 / 10, 3 * (58990000 / 30)},
      {"increment", 60 * S, 0, 1 * S, (58990000 / 30 + S) * 7 / 10, 3 * (58990000 / 30 + S)},
      {"increment larger than the clock", 1 * S, 0, 5 * S, 445000 * 7 / 10, 667500},
      {"increment, last move", 1 * S, 1, 5 * S, 890000, 890000},
      {"negative increment", 60 * S, 0, -5 * S, 58990000 / 30 * 7 / 10, 3 * (58990000 / 30)},
      {"tiny: 150 ms", 150000, 40, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"tiny: 150 ms, sudden death", 150000, 0, 0, 125000 / 30 * 7 / 10, 3 * (125000 / 30)},
      {"tiny: 100 ms", 100000, 40, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"tiny: 100 ms, sudden death", 100000, 0, 0, 80000 / 30 * 7 / 10, 3 * (80000 / 30)},
      {"tiny: 120 ms", 120000, 40, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"tiny: 1 ms", 1000, 1, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"zero", 0, 1, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"negative", -5 * S, 40, 0, MIN_MOVE_TIME, MIN_MOVE_TIME},
      {"huge clock", 10000000000000, 40, 0, -1, -1},
      {"huge clock, last move", 10000000000000, 1, 0, 10000000000000 - 1010000, 10000000000000 - 1010000},
      {"huge increment", 10 * S, 0, 1000000000000, 4495000 * 7 / 10, 6742500},
      {"many moves to go", 60 * S, 1000000, 0, MIN_MOVE_TIME, 3 * MIN_MOVE_TIME},
  };
  for (const Case& c : cases) {
    const MoveBudget b = gui_move_budget(c.remaining, c.moves_to_go, c.increment);
    if (c.target >= 0) {
      EXPECT_EQ(b.target, c.target) << c.name;
      EXPECT_EQ(b.hard, c.hard) << c.name;
    }
    EXPECT_GE(b.target, MIN_MOVE_TIME) << c.name;
    EXPECT_LE(b.target, b.share) << c.name;
    EXPECT_LE(b.share, b.hard) << c.name;
    // The safety margin stays on the clock whenever there is more than it.
    if (c.remaining - gui_margin(c.remaining) >= MIN_MOVE_TIME) {
      EXPECT_LE(b.hard, c.remaining - gui_margin(c.remaining)) << c.name;
    }
    // The last move before a control may use at least half of the clock.
    if (c.moves_to_go == 1 && c.remaining >= S) {
      EXPECT_GE(b.hard, c.remaining / 2) << c.name;
    }
    // And the move before it, even stopped at its hard stop, leaves it that.
    if (c.moves_to_go == 2 && c.increment == 0) {
      const int64_t left = c.remaining - b.hard;
      EXPECT_GE(gui_move_budget(left, 1, 0).hard, left / 2) << c.name;
    }
  }
}

// A game at 40 moves in 1 min as XBoard plays it: the low-time rule makes
// the engine's own clock a 1 s period, so the GUI's clock decides every
// move, and the last move of each period may use most of what is left.
TEST_F(ClockTest, XBoardPeriodFollowsTheGuiClock) {
  run(level_command, {"40", "1", "0"});
  int64_t clock = 60000000;
  for (int move = 1; move <= 80; ++move) {
    // Both sides' moves so far (the history's plies before the move).
    position.base_ply = 2 * (move - 1);
    run(time_command, {std::to_string(clock / 10000)});
    game_clock.clock_side = 0;
    update_clocks();
    const int to_go = 40 - (move - 1) % 40;
    // The GUI shows centiseconds.
    const MoveBudget gui = gui_move_budget(clock / 10000 * 10000, to_go, 0);
    EXPECT_EQ(game_limits.grace.load(), 0) << move;
    const int64_t hard = gui.hard - stop_lead(gui.hard);
    EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), static_cast<double>(std::min(gui.target, hard)), 2000.0)
        << move;
    EXPECT_NEAR(static_cast<double>(hard_stop()), static_cast<double>(hard), 2000.0) << move;
    EXPECT_GT(game_clock.move_deadline, 0);
    // Spend the target, as a search does; a new period adds its minute.
    clock -= static_cast<int64_t>(game_limits.planned.load());
    if (to_go == 1) {
      EXPECT_GE(hard_stop(), static_cast<uint64_t>(clock + static_cast<int64_t>(game_limits.planned.load())) / 2);
      EXPECT_LT(clock, 60000000 / 4) << "a period ends with most of its time used";
      clock += 60000000;
    }
  }
}

// After a start with Black to move, XBoard counts White's first move as its
// move 2, so White's period ends at its own move 39; Black's at its 40th.
TEST_F(ClockTest, PeriodsCountFromTheStartPositionsSide) {
  for (const int side : {1, -1}) {
    run(level_command, {"40", "1", "0"});
    // The game began with Black to move at move 1.
    position.side = -1;
    position.base_ply = 1;
    start_game_count();
    position.side = side;
    const int last = side == 1 ? 39 : 40;
    for (int move = 1; move <= last; ++move) {
      // The plies before the mover's own move number `move`: Black's first
      // one, then two a move.
      position.base_ply = side == 1 ? 2 * move : 2 * move - 1;
      run(time_command, {"3000"});
      game_clock.clock_side = 0;
      update_clocks();
    }
    const MoveBudget gui = gui_move_budget(30000000, 1, 0);
    const int64_t hard = gui.hard - stop_lead(gui.hard);
    EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), static_cast<double>(std::min(gui.target, hard)), 2000.0)
        << side;
  }
}

// Where the engine's own clock pictures the GUI's and its budget fits, the
// design's budget stays; where the clocks disagree or an increment comes,
// the GUI's clock decides.
TEST_F(ClockTest, DesignBudgetWhereItFits) {
  struct Case {
    const char* moves;
    const char* base;
    const char* increment;
    int64_t own_clock;  // the engine's own time_left for White, 0: as set
    bool design;
  } cases[] = {{"40", "5", "0", 0, true},
               {"40", "5", "0", 100000000, false},  // the clocks disagree
               {"40", "5", "2", 0, false},          // increment
               {"0", "5", "0", 0, false}};          // sudden death
  for (const Case& c : cases) {
    run(level_command, {c.moves, c.base, c.increment});
    run(time_command, {"30000"});
    if (c.own_clock != 0) game_clock.time_left[2] = c.own_clock;
    game_clock.clock_side = 0;
    update_clocks();
    const std::string name = std::string(c.moves) + " " + c.base + " " + c.increment;
    if (c.design) {
      EXPECT_EQ(game_limits.planned.load(), 300000000u / 82) << name;
      EXPECT_EQ(game_limits.hard.load(), 600000000u / 41) << name;
      EXPECT_EQ(game_limits.grace.load(), TIME_GRACE) << name;
    } else {
      EXPECT_EQ(game_limits.grace.load(), 0) << name;
      const int64_t increment = std::atoll(c.increment) * 1000000;
      const MoveBudget gui = gui_move_budget(300000000, std::atoi(c.moves) == 0 ? 0 : 40, increment);
      EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), static_cast<double>(gui.target), 2000.0) << name;
    }
  }
  game_state.engine_mode = MODE_FORCE;
  update_clocks();
  EXPECT_EQ(game_clock.move_deadline, 0);
}

TEST_F(ClockTest, PonderTimeAndTheGuiClock) {
  // A ponder search that began a second ago becomes the engine's search:
  // the GUI's clock runs from now, so the move still gets its whole share.
  run(level_command, {"0", "1", "0"});
  run(time_command, {"3000"});  // 30 s, sudden death
  game_clock.clock_side = 0;
  const int64_t began = now_us() - 1000000;
  update_clocks_from(began);
  const MoveBudget gui = gui_move_budget(30000000, 0, 0);
  EXPECT_NEAR(static_cast<double>(hard_stop()), 1000000.0 + static_cast<double>(gui.hard - stop_lead(gui.hard)),
              2000.0);
  EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), 1000000.0 + static_cast<double>(gui.target), 2000.0);
  EXPECT_NEAR(static_cast<double>(game_clock.move_deadline), static_cast<double>(began) + static_cast<double>(hard_stop()),
              2000.0);
  // Where the design's budget stays, it counts from the ponder start.
  run(level_command, {"40", "5", "0"});
  run(time_command, {"30000"});
  game_clock.clock_side = 0;
  update_clocks_from(now_us() - 1000000);
  EXPECT_EQ(game_limits.hard.load(), 600000000u / 41);
  EXPECT_EQ(game_limits.grace.load(), TIME_GRACE);
}

// The moves to the GUI's control are the game's own: moves entered in force
// mode (a loaded game, Edit Game) count, and undo and remove take theirs
// back, whether or not time commands came with the moves.  At 40 moves in
// 1 min, 36 moves each and three removes leave White at its move 34, with
// 7 moves to the control.
TEST_F(ClockTest, PeriodsCountTheGamesOwnMoves) {
  start_small_engine();
  const auto line = [](const std::string& text) {
    std::string words = text;
    split_line(words.data());
  };
  struct Case {
    const char* name;
    bool time_before_white_moves;  // as a GUI sends them in a game
    int removes;
    int to_go;
  } cases[] = {{"force-mode moves", false, 0, 4},
               {"force-mode moves, then removes", false, 3, 7},
               {"moves with time commands, then removes", true, 3, 7},
               {"moves, removes and undos", true, 2, 6}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    line("new");
    run(level_command, {"40", "1", "0"});
    line("force");
    const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int ply = 0; ply < 72; ++ply) {
      if (c.time_before_white_moves && ply % 2 == 0) run(time_command, {"3000"});
      line(shuffle[ply % 4]);
    }
    for (int k = 0; k < c.removes; ++k) line("remove");
    if (c.to_go == 6) {
      // Two plies taken back one at a time and played again.
      line("undo");
      line("undo");
      line("f3g1");
      line("f6g8");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("illegal"), std::string::npos) << c.name;
    ASSERT_EQ(position.side, 1) << c.name;
    game_state.engine_mode = MODE_NORMAL;
    run(time_command, {"3000"});
    game_clock.clock_side = 0;
    update_clocks();
    const MoveBudget gui = gui_move_budget(30000000, c.to_go, 0);
    const int64_t hard = gui.hard - stop_lead(gui.hard);
    EXPECT_NEAR(static_cast<double>(game_limits.planned.load()), static_cast<double>(std::min(gui.target, hard)), 2000.0)
        << c.name;
  }
}

TEST_F(ClockTest, NoSideClockNeverRunsOutNorOverflows) {
  game_state.engine_mode = MODE_FORCE;
  for (int i = 0; i < 20000; ++i) update_clocks();
  EXPECT_GT(game_clock.time_left[1], 1000000000000000);
  EXPECT_LE(game_clock.time_left[1], CLOCK_CEILING);
  EXPECT_GT(game_limits.planned.load(), 1000000000000u);
}

TEST_F(ClockTest, ArgumentsOutOfRangeStaySafe) {
  testing::internal::CaptureStdout();
  run(level_command, {"99999999999999999999", "99999999999999999999:99999999999999", "0"});
  run(st_command, {"-4"});
  run(time_command, {"abc"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nusage: st <seconds per move>\n\n\nusage: time <centiseconds>\n\n");
  EXPECT_GT(game_clock.control_time[2], 0);
  EXPECT_EQ(game_state.move_counter, 0);
}

}  // namespace
