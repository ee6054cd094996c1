// The engine's chess clocks, the budget of each search and the commands
// that set time controls.
#include "driver/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "driver/engine_state.h"
#include "driver/search_thread.h"
#include "search/search.h"

int64_t control_time[3]{300000000, 1000000000000000, 300000000};
int32_t control_moves[3]{40, 1, 40};
int64_t time_left[3];
int32_t moves_left[3];
int32_t clock_side = 0;
double clock_stamp = 0.0;
int64_t level_moves = 0;
int64_t level_minutes = 0;
int64_t level_seconds = -1;

int64_t fixed_move_time = 0;
bool gui_time_known = false;
int64_t gui_time_left = 0;
int64_t gui_time_stamp = 0;
int64_t level_increment = 0;
bool level_sudden_death = false;
int64_t move_deadline = 0;

namespace {

// Keeps command arguments far from the 64-bit limits of the products below.
constexpr int64_t ARGUMENT_LIMIT = 1000000000;

// Reads a leading decimal integer; false when there is none.
bool read_integer(const char* text, int64_t& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  value = std::clamp<long long>(v, -ARGUMENT_LIMIT, ARGUMENT_LIMIT);
  return true;
}

void set_both_control_times(int64_t microseconds) {
  control_time[0] = microseconds;
  control_time[2] = microseconds;
}

void set_both_control_moves(int64_t moves) {
  control_moves[0] = static_cast<int32_t>(moves);
  control_moves[2] = static_cast<int32_t>(moves);
}

// The hard stop of the search is base + time_max + time_grace; make it no
// later than base + allowed, shrinking the grace with it.
void limit_hard_stop(int64_t allowed) {
  uint64_t target = time_target.load();
  uint64_t limit = time_max.load();
  if (limit != 0 && allowed > 0 &&
      limit + static_cast<uint64_t>(time_grace.load()) <= static_cast<uint64_t>(allowed))
    return;
  if (allowed < 2) allowed = 2;
  int64_t grace = std::min<int64_t>(TIME_GRACE, allowed / 8);
  uint64_t new_max = static_cast<uint64_t>(std::max<int64_t>(1, allowed - grace));
  time_grace = grace;
  time_max = new_max;
  time_target = std::clamp<uint64_t>(target, 1, new_max);
}

}  // namespace

int64_t gui_margin(int64_t remaining) {
  // Covers the search's reaction to its stop, printing the move and the
  // GUI's reading of it, on a loaded machine.
  return 100000 + std::clamp<int64_t>(remaining / 10, 0, 1000000);
}

void reset_clocks() {
  for (int i = 0; i < 3; ++i) {
    time_left[i] = control_time[i];
    moves_left[i] = control_moves[i];
  }
  clock_side = 0;
}

void cap_budget_by_gui_clock(int64_t search_base) {
  move_deadline = 0;
  // Force and analysis run no player's clock.
  if (clock_side == 0) return;
  int64_t now = now_us();
  int64_t end = INT64_MAX;
  if (fixed_move_time > 0) {
    // st: the per-move time is the whole budget.
    end = now + fixed_move_time - gui_margin(fixed_move_time);
  }
  if (gui_time_known) {
    int64_t remaining = gui_time_left - (now - gui_time_stamp);
    int64_t usable = remaining - gui_margin(remaining);
    // Outside st one move takes at most a share of the clock (plus the
    // increment): a twentieth, or a fortieth in sudden death, where every
    // later move must still be paid for from what is left.
    if (fixed_move_time == 0) {
      int64_t share = level_sudden_death ? remaining / 40 : remaining / 20 + level_increment;
      usable = std::min(usable, share);
    }
    end = std::min(end, now + usable);
  }
  if (end == INT64_MAX) return;
  limit_hard_stop(end - search_base);
  // The search counts from its own start, which can come later than the
  // base on a loaded machine; the input loop stops it at the end anyway.
  move_deadline = std::max<int64_t>(end, 1);
}

void update_clocks() { update_clocks_from(now_us()); }

void update_clocks_from(int64_t search_base) {
  double t = static_cast<double>(now_us());
  int i = clock_side + 1;
  if (--moves_left[i] == 0) {
    time_left[i] += control_time[i];
    moves_left[i] = control_moves[i];
  }
  time_left[i] = static_cast<int64_t>(static_cast<double>(time_left[i]) + clock_stamp - t);
  // A running search negates the position's side as it goes.
  int side = game_side();
  clock_side = (engine_mode == MODE_NORMAL || engine_mode == MODE_AUTOPLAY) ? side : 0;
  clock_stamp = t;

  int j = clock_side + 1;
  set_budget(static_cast<double>(time_left[j]), static_cast<double>(moves_left[j]) + 1.0);
  cap_budget_by_gui_clock(search_base);
}

void set_gui_clock(int side, int64_t own_time, int64_t increment, int moves_to_go,
                   int64_t move_time, int64_t search_base) {
  int64_t now = now_us();
  clock_side = side;
  fixed_move_time = std::max<int64_t>(move_time, 0);
  gui_time_known = own_time != NO_GUI_TIME;
  gui_time_left = gui_time_known ? own_time : 0;
  gui_time_stamp = now;
  level_increment = std::max<int64_t>(increment, 0);
  level_sudden_death = moves_to_go <= 0 && level_increment == 0;
  if (!gui_time_known && fixed_move_time == 0) {
    // Neither clock nor time per move: the search runs to its depth.
    time_target = 0;
    time_max = 0;
    time_grace = TIME_GRACE;
    move_deadline = 0;
    return;
  }
  double moves = moves_to_go > 0 ? moves_to_go : 40;
  set_budget(static_cast<double>(gui_time_left), moves + 1.0);
  cap_budget_by_gui_clock(search_base);
}

void set_budget(double left, double moves) {
  time_grace = TIME_GRACE;
  if (fixed_move_time > 0) {
    time_target = UINT64_MAX / 4;
    time_max = UINT64_MAX / 4;
  } else if (left <= 0.0) {
    // A lost or never-set control: a small budget, never "no limit".
    time_target = MIN_TIME_TARGET;
    time_max = MIN_TIME_MAX;
  } else {
    if (moves < 1.0) moves = 1.0;
    time_target = std::max<uint64_t>(1, static_cast<uint64_t>(left / (2.0 * moves)));
    time_max = std::max<uint64_t>(1, static_cast<uint64_t>(2.0 * left / moves));
  }
}

void level_command(char** args) {
  level_seconds = -1;
  level_minutes = 0;
  level_moves = 0;
  if (args[0] == nullptr || args[1] == nullptr) {
    std::printf("\nusage: level <moves> <time> <increment>\n\n");
    return;
  }
  long long moves = 0, minutes = 0, seconds = -1;
  std::sscanf(args[0], "%lld", &moves);
  std::sscanf(args[1], "%lld:%lld", &minutes, &seconds);
  level_moves = std::clamp<long long>(moves, -ARGUMENT_LIMIT, ARGUMENT_LIMIT);
  level_minutes = std::clamp<long long>(minutes, -ARGUMENT_LIMIT, ARGUMENT_LIMIT);
  level_seconds = std::clamp<long long>(seconds, -1, ARGUMENT_LIMIT);
  if (level_moves == 0) level_moves = 40;
  if (level_minutes == 0) level_minutes = 1;
  int64_t base = level_minutes * 60000000;
  if (level_seconds >= 0) base += level_seconds * 1000000;
  set_both_control_times(base);
  set_both_control_moves(level_moves);
  int64_t increment = 0;
  level_increment = 0;
  if (args[2] != nullptr && read_integer(args[2], increment) && increment > 0)
    level_increment = increment * 1000000;
  level_sudden_death = moves == 0 && level_increment == 0;
  fixed_move_time = 0;
  reset_clocks();
}

void st_command(char** args) {
  int64_t n = 0;
  if (!read_integer(args[0], n) || n < 0) {
    std::printf("\nusage: st <seconds per move>\n\n");
    return;
  }
  if (n == 0) n = 1;
  fixed_move_time = n * 1000000;
}

void time_command(char** args) {
  int64_t t = 0;
  if (!read_integer(args[0], t)) {
    std::printf("\nusage: time <centiseconds>\n\n");
    return;
  }
  ++move_counter;
  gui_time_left = t * 10000;
  gui_time_stamp = now_us();
  gui_time_known = true;
  // Under st the GUI sends time before every move; the per-move time stays.
  if (fixed_move_time > 0) return;
  if (t < 8000) {
    set_both_control_times(level_minutes * 1000000);
    reset_clocks();
  }
  int64_t h = move_counter / 2;
  int64_t m = level_moves;
  bool later_period = false;
  for (int k = 1; k <= 6; ++k) later_period = later_period || h > k * m;
  if (later_period) {
    // 0.6 of the level's base; a base with a seconds part counts it too.
    int64_t base = level_minutes * 36000000;
    if (level_seconds >= 0) base += level_seconds * 600000;
    set_both_control_times(base);
    set_both_control_moves(m);
    reset_clocks();
  }
}

void otim_command(char**) {}
