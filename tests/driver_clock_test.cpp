// Clocks and budgets: level, st, time, update_clocks and the cap that keeps
// the engine from losing on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/position.h"
#include "driver/clock.h"
#include "driver/engine_state.h"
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
    engine_mode = MODE_NORMAL;
    position.side = 1;
    move_counter = 0;
    fixed_move_time = 0;
    gui_time_known = false;
    clock_stamp = static_cast<double>(now_us());
    testing::internal::CaptureStdout();
    run(level_command, {"40", "5", "0"});
    testing::internal::GetCapturedStdout();
  }
  uint64_t hard_stop() const { return time_max.load() + static_cast<uint64_t>(time_grace.load()); }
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
      EXPECT_EQ(control_time[slot], c.time) << c.moves << " " << c.base;
      EXPECT_EQ(control_moves[slot], c.period) << c.moves << " " << c.base;
      EXPECT_EQ(time_left[slot], c.time);
      EXPECT_EQ(moves_left[slot], c.period);
    }
  }
}

TEST_F(ClockTest, LevelUsageClearsOnlyTheLevelValues) {
  testing::internal::CaptureStdout();
  run(level_command, {"40"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nusage: level <moves> <time> <increment>\n\n");
  EXPECT_EQ(level_moves, 0);
  EXPECT_EQ(level_minutes, 0);
  EXPECT_EQ(level_seconds, -1);
  EXPECT_EQ(control_time[2], 300000000);
}

TEST_F(ClockTest, BudgetFollowsTheFormula) {
  update_clocks();  // White's clock starts with 300 s for 40 moves
  EXPECT_EQ(clock_side, 1);
  EXPECT_EQ(time_target.load(), 300000000u / 82);
  EXPECT_EQ(time_max.load(), 600000000u / 41);
  EXPECT_EQ(time_grace.load(), TIME_GRACE);
}

TEST_F(ClockTest, PeriodEndAddsTheControlTime) {
  update_clocks();
  moves_left[2] = 1;
  int64_t before = time_left[2];
  position.side = -1;
  update_clocks();  // White's move ends its period
  EXPECT_EQ(moves_left[2], 40);
  EXPECT_GT(time_left[2], before + 300000000 - 1000000);
  EXPECT_LE(time_left[2], before + 300000000);
}

TEST_F(ClockTest, ForceModeChargesNoPlayer) {
  engine_mode = MODE_FORCE;
  update_clocks();
  EXPECT_EQ(clock_side, 0);
  int64_t white = time_left[2], black = time_left[0];
  for (int i = 0; i < 5; ++i) {
    position.side = -position.side;
    update_clocks();
  }
  EXPECT_EQ(time_left[2], white);
  EXPECT_EQ(time_left[0], black);
}

TEST_F(ClockTest, EmptyClockStillGivesAPositiveBudget) {
  struct Case {
    int64_t left;
    int32_t moves;
  } cases[] = {{0, 10}, {-5000000, 10}, {300000000, -1}, {300000000, -40}, {-1, -1}};
  for (const Case& c : cases) {
    clock_side = 0;
    time_left[2] = c.left;
    moves_left[2] = c.moves;
    update_clocks();
    EXPECT_GT(time_target.load(), 0u) << c.left << " " << c.moves;
    EXPECT_GT(time_max.load(), 0u);
    EXPECT_LE(time_max.load(), 600000000u);
  }
}

TEST_F(ClockTest, TimeCommandRules) {
  // Low time: the level's minute count becomes seconds.
  run(time_command, {"7999"});
  EXPECT_EQ(move_counter, 1);
  EXPECT_EQ(control_time[0], 5000000);
  EXPECT_EQ(control_time[2], 5000000);
  EXPECT_EQ(time_left[2], 5000000);
  // Later periods: 0.6 of the level base, with the level's moves.
  move_counter = 100;
  run(time_command, {"100000"});
  EXPECT_EQ(control_time[2], 180000000);
  EXPECT_EQ(control_moves[2], 40);
  // A base with seconds counts them too.
  run(level_command, {"40", "0:30", "0"});
  move_counter = 100;
  run(time_command, {"100000"});
  EXPECT_EQ(control_time[2], 36000000 + 18000000);
}

TEST_F(ClockTest, StIsSecondsPerMoveAndTimeLeavesIt) {
  run(st_command, {"2"});
  run(time_command, {"200"});
  EXPECT_EQ(control_time[2], 300000000);  // time's rules do not fire under st
  update_clocks();
  EXPECT_GT(time_max.load(), 1000000u);
  // (the microseconds between the two clock readings of update_clocks aside)
  EXPECT_LE(hard_stop(), 2000000u - static_cast<uint64_t>(gui_margin(2000000)) + 1000u);
  EXPECT_EQ(time_target.load(), time_max.load());
  // st 0 counts as one second.
  run(st_command, {"0"});
  EXPECT_EQ(fixed_move_time, 1000000);
  // level returns to the level's clocks.
  run(level_command, {"40", "5", "0"});
  gui_time_known = false;
  update_clocks();
  EXPECT_EQ(time_max.load(), 600000000u / 41);
}

TEST_F(ClockTest, GuiClockCapsTheHardStop) {
  struct Case {
    const char* centiseconds;
  } cases[] = {{"100000"}, {"1000"}, {"50"}, {"1"}, {"0"}, {"-300"}};
  for (const Case& c : cases) {
    run(level_command, {"40", "5", "0"});
    run(time_command, {c.centiseconds});
    clock_side = 0;
    update_clocks();
    int64_t remaining = std::atoll(c.centiseconds) * 10000;
    EXPECT_GT(time_max.load(), 0u) << c.centiseconds;
    EXPECT_GT(time_target.load(), 0u) << c.centiseconds;
    EXPECT_LE(time_target.load(), time_max.load());
    EXPECT_LE(static_cast<int64_t>(hard_stop()),
              std::max<int64_t>(2, std::min(remaining - gui_margin(remaining), remaining / 20)))
        << c.centiseconds;
  }
}

TEST_F(ClockTest, MoveShareOfTheGuiClockByControl) {
  struct Case {
    const char* moves;
    const char* base;
    const char* increment;
    uint64_t most;  // microseconds for one move with 30 s on the clock
  } cases[] = {{"0", "0:30", "0", 30000000 / 40},
               {"0", "0:30", "2", 30000000 / 20 + 2000000},
               {"40", "0:30", "0", 30000000 / 20}};
  for (const Case& c : cases) {
    run(level_command, {c.moves, c.base, c.increment});
    run(time_command, {"3000"});
    clock_side = 0;
    update_clocks();
    int64_t now = now_us();
    EXPECT_LE(hard_stop(), c.most + 1000u) << c.moves << " " << c.base << " " << c.increment;
    // The input loop stops the search at this moment at the latest.
    EXPECT_LE(move_deadline, now + static_cast<int64_t>(c.most) + 1000);
    EXPECT_GT(move_deadline, now);
  }
  engine_mode = MODE_FORCE;
  update_clocks();
  EXPECT_EQ(move_deadline, 0);
}

TEST_F(ClockTest, PonderTimeCountsForTheRunningSearch) {
  run(time_command, {"100"});  // 1 s left
  int64_t began = now_us() - 1000000;
  update_clocks_from(began);
  // The search began a second ago: the cap leaves it that second plus this
  // move's share of the GUI's clock, counted from now.
  EXPECT_GT(hard_stop(), 1000000u);
  EXPECT_LE(hard_stop(), 1000000u + 1000000u / 20 + 1000u);  // microseconds of slack
}

TEST_F(ClockTest, ArgumentsOutOfRangeStaySafe) {
  testing::internal::CaptureStdout();
  run(level_command, {"99999999999999999999", "99999999999999999999:99999999999999", "0"});
  run(st_command, {"-4"});
  run(time_command, {"abc"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nusage: st <seconds per move>\n\n\nusage: time <centiseconds>\n\n");
  EXPECT_GT(control_time[2], 0);
  EXPECT_EQ(move_counter, 0);
}

}  // namespace
