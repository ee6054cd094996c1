// The engine's chess clocks, the budget of each search and the commands
// that set time controls.
#include "driver/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "driver/game.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "search/search.h"

GameClock game_clock;


namespace {

// Keeps command arguments far from the 64-bit limits of the products below.
constexpr int64_t ARGUMENT_LIMIT = 1000000000;
// The hard stop never takes more than this many fair shares.
constexpr int64_t HARD_SHARES = 3;
// The search runs past its planned time to finish the root move it is on,
// and on to the hard stop while its score falls: at 40 moves in a minute,
// moves took 1.6 times their plan on average.  Planning seven tenths of the
// share spends about the share.
constexpr int64_t PLAN_TENTHS = 7;
// The engine's own clock still pictures the GUI's when it is this close.
constexpr int64_t AGREEMENT_SLACK = 1000000;
// What a move takes beyond the search's stop, at least: the search's
// start-up, printing the move and the GUI's reading of it.
constexpr int64_t MOVE_RESPONSE = 10000;
// Behind an adapter (UCI through polyglot) on a busy machine, the move's
// way to the GUI took up to 41 ms beyond the stop: a long move keeps a tenth
// of a second in hand.
constexpr int64_t STOP_LEAD_MOST = 100000;
// Kept for the last move of a period by the moves before it.
constexpr int64_t LAST_MOVE_RESERVE = 250000;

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
  game_clock.control_time[0] = microseconds;
  game_clock.control_time[2] = microseconds;
}

void set_both_control_moves(int64_t moves) {
  game_clock.control_moves[0] = static_cast<int32_t>(moves);
  game_clock.control_moves[2] = static_cast<int32_t>(moves);
}

int64_t clamp_clock(int64_t t) { return std::clamp(t, -CLOCK_CEILING, CLOCK_CEILING); }

// Moves to the GUI's next control, the coming one included; 0 when the
// game has none.
int gui_moves_to_go() {
  if (game_clock.gui_period_moves <= 0) return 0;
  // The mover's own moves before this one, as XBoard numbers them.
  const int64_t plies = static_cast<int64_t>(position.base_ply) + game_history_plies() - game_clock.game_start_ply;
  const int64_t played = std::max<int64_t>(plies, 0) / 2;
  return static_cast<int>(game_clock.gui_period_moves - played % game_clock.gui_period_moves);
}

// The GUI's clock now, as it last stated it.
int64_t gui_remaining(int64_t now) { return game_clock.gui_time_left - (now - game_clock.gui_time_stamp); }

void set_search_limits(int64_t target, int64_t hard, int64_t grace) {
  game_limits.planned = static_cast<uint64_t>(std::max<int64_t>(1, target));
  game_limits.hard = static_cast<uint64_t>(std::max<int64_t>(1, hard));
  game_limits.grace = grace;
}

// Settles the budget of the coming search, whose time counts from
// search_base.  The design's budget (in time_target, time_max and
// time_grace already) is kept where its clock pictures the GUI's (a period
// of moves, no increment, the same moves and about the same time left) and
// its planned and hard stops fit inside the GUI's fair share and hard
// stop; otherwise the GUI's clock decides.
void settle_budget(bool design_agrees, int moves_to_go, int64_t increment, int64_t search_base) {
  game_clock.move_deadline = 0;
  // Force and analysis run no player's clock.
  if (game_clock.clock_side == 0) return;
  const int64_t now = now_us();
  // Time of the coming move already spent when the search counts from an
  // earlier base (a ponder search that became the engine's search).
  const int64_t spent = std::max<int64_t>(0, now - search_base);
  int64_t hard = 0;
  if (game_clock.fixed_move_time > 0) {
    // st: the time per move is the whole budget, and the GUI's clock bounds it.
    int64_t usable = game_clock.fixed_move_time - gui_margin(game_clock.fixed_move_time);
    if (game_clock.gui_time_known) {
      const int64_t remaining = gui_remaining(now);
      usable = std::min(usable, remaining - gui_margin(remaining));
    }
    hard = std::max(MIN_MOVE_TIME, spent + usable);
    hard -= stop_lead(hard);
    set_search_limits(hard, hard, 0);
  } else if (game_clock.gui_time_known) {
    // The GUI's clock runs from now: pondering before it was the
    // opponent's time.
    const MoveBudget gui = gui_move_budget(gui_remaining(now), moves_to_go, increment);
    const int64_t gui_target = spent + gui.target;
    const int64_t gui_share = spent + gui.share;
    const int64_t gui_hard = spent + gui.hard - stop_lead(gui.hard);
    const int64_t grace = game_limits.grace.load();
    const int64_t planned = static_cast<int64_t>(std::min<uint64_t>(game_limits.planned.load(), CLOCK_CEILING)) + grace;
    const int64_t most = static_cast<int64_t>(std::min<uint64_t>(game_limits.hard.load(), CLOCK_CEILING)) + grace;
    const bool fits = design_agrees && increment <= 0 && moves_to_go > 0 && planned <= gui_share &&
                      most <= gui_hard;
    if (fits) {
      hard = most;
    } else {
      hard = gui_hard;
      set_search_limits(std::min(gui_target, hard), hard, 0);
    }
  } else {
    return;
  }
  // The search counts from its own start, which can come later than the
  // base on a loaded machine; the input loop stops it at the end anyway.
  game_clock.move_deadline = std::max<int64_t>(search_base + hard, 1);
}

}  // namespace

int64_t gui_margin(int64_t remaining) {
  // The user's overhead covers printing the move and its way to the GUI;
  // the tenth of the clock, the search's reaction to its stop on a loaded
  // machine.
  return int64_t{settings.move_overhead_ms.load()} * 1000 + std::clamp<int64_t>(remaining / 10, 0, 1000000);
}

int64_t stop_lead(int64_t hard) {
  // The margin holds the move overhead already: a short move keeps only its
  // tenth, so that even a clock of a tenth of a second still searches.
  return std::clamp<int64_t>(std::min(hard / 10, STOP_LEAD_MOST), 0, std::max<int64_t>(0, hard - MIN_MOVE_TIME));
}

MoveBudget gui_move_budget(int64_t remaining, int moves_to_go, int64_t increment) {
  // Before a control the earlier moves leave enough on the clock that the
  // last one may still use half of it above the margin's floor.
  const int64_t keep = moves_to_go > 1 ? LAST_MOVE_RESERVE : 0;
  const int64_t usable = remaining - gui_margin(remaining) - keep;
  // Too little to spare for even the quickest search: move at once.
  if (usable < MOVE_RESPONSE + MIN_MOVE_TIME) return {MIN_MOVE_TIME, MIN_MOVE_TIME, MIN_MOVE_TIME};
  const int64_t moves = moves_to_go > 0 ? moves_to_go : SUDDEN_DEATH_MOVES;
  // With more moves to come, however large the increment, one move takes
  // at most half of what is left: the clock keeps a cushion.
  const int64_t most = moves == 1 ? usable : usable / 2;
  const int64_t share = std::clamp<int64_t>(usable / moves + std::max<int64_t>(increment, 0),
                                            std::min(MIN_MOVE_TIME, most), most);
  const int64_t hard = std::min({usable, HARD_SHARES * share, share + (usable - share) / 2});
  // The last move before a control plans all it may use.
  const int64_t plan = moves == 1 ? share : std::max(MIN_MOVE_TIME, share * PLAN_TENTHS / 10);
  return {share, plan, hard};
}

void reset_clocks() {
  for (int i = 0; i < 3; ++i) {
    game_clock.time_left[i] = game_clock.control_time[i];
    game_clock.moves_left[i] = game_clock.control_moves[i];
  }
  game_clock.clock_side = 0;
}

void forget_gui_clock() { game_clock.gui_time_known = false; }

void start_game_count() { game_clock.game_start_ply = position.base_ply - (position.side < 0 ? 1 : 0); }

void update_clocks() { update_clocks_from(now_us()); }

void update_clocks_from(int64_t search_base) {
  double t = static_cast<double>(now_us());
  int i = game_clock.clock_side + 1;
  if (--game_clock.moves_left[i] == 0) {
    // Saturating: the no-side slot gains 10^15 us at every update.
    game_clock.time_left[i] = clamp_clock(clamp_clock(game_clock.time_left[i]) + game_clock.control_time[i]);
    game_clock.moves_left[i] = game_clock.control_moves[i];
  }
  game_clock.time_left[i] = clamp_clock(static_cast<int64_t>(
      std::clamp(static_cast<double>(game_clock.time_left[i]) + game_clock.clock_stamp - t, -static_cast<double>(CLOCK_CEILING),
                 static_cast<double>(CLOCK_CEILING))));
  // A running search negates the position's side as it goes.
  int side = game_side();
  game_clock.clock_side = (game_state.engine_mode == MODE_NORMAL || game_state.engine_mode == MODE_AUTOPLAY) ? side : 0;
  game_clock.clock_stamp = t;

  int j = game_clock.clock_side + 1;
  set_budget(static_cast<double>(game_clock.time_left[j]), static_cast<double>(game_clock.moves_left[j]) + 1.0);
  const int moves_to_go = gui_moves_to_go();
  bool agrees = false;
  if (game_clock.gui_time_known && moves_to_go > 0) {
    const int64_t remaining = gui_remaining(now_us());
    const int64_t slack = std::max(AGREEMENT_SLACK, std::abs(remaining) / 10);
    agrees = game_clock.moves_left[j] == moves_to_go && std::abs(game_clock.time_left[j] - remaining) <= slack;
  }
  settle_budget(agrees, moves_to_go, game_clock.level_increment, search_base);
}

void set_gui_clock(int side, int64_t own_time, int64_t increment, int moves_to_go,
                   int64_t move_time, int64_t search_base) {
  int64_t now = now_us();
  game_clock.clock_side = side;
  game_clock.fixed_move_time = std::max<int64_t>(move_time, 0);
  game_clock.gui_time_known = own_time != NO_GUI_TIME;
  game_clock.gui_time_left = game_clock.gui_time_known ? own_time : 0;
  game_clock.gui_time_stamp = now;
  game_clock.level_increment = std::max<int64_t>(increment, 0);
  if (move_time == 0) {
    // movetime 0: a move at once.
    set_search_limits(MIN_MOVE_TIME, MIN_MOVE_TIME, 0);
    game_clock.move_deadline = search_base + MIN_MOVE_TIME;
    return;
  }
  if (move_time > 0) {
    // movetime: all of it but the move overhead, inside the clock's margin
    // when the clock is given too.  The time runs from now (a ponder hit
    // comes after the search's start).
    const int64_t spent = std::max<int64_t>(0, now - search_base);
    int64_t usable = move_time - int64_t{settings.move_overhead_ms.load()} * 1000;
    if (game_clock.gui_time_known) usable = std::min(usable, own_time - gui_margin(own_time));
    const int64_t hard = spent + std::max(MIN_MOVE_TIME, usable);
    set_search_limits(hard, hard, 0);
    game_clock.move_deadline = search_base + hard;
    return;
  }
  if (!game_clock.gui_time_known && game_clock.fixed_move_time == 0) {
    // Neither clock nor time per move: the search runs to its depth.
    set_unlimited_budget();
    return;
  }
  // The design's budget on the GUI's clock: its picture of the clock is the
  // GUI's own, so it agrees wherever a number of moves to go is given.
  double moves = moves_to_go > 0 ? moves_to_go : 40;
  set_budget(static_cast<double>(game_clock.gui_time_left), moves + 1.0);
  settle_budget(moves_to_go > 0, moves_to_go, game_clock.level_increment, search_base);
}

void set_budget(double left, double moves) {
  game_limits.grace = TIME_GRACE;
  if (game_clock.fixed_move_time > 0) {
    game_limits.planned = UINT64_MAX / 4;
    game_limits.hard = UINT64_MAX / 4;
  } else if (left <= 0.0) {
    // A lost or never-set control: a small budget, never "no limit".
    game_limits.planned = MIN_TIME_TARGET;
    game_limits.hard = MIN_TIME_MAX;
  } else {
    if (moves < 1.0) moves = 1.0;
    game_limits.planned = std::max<uint64_t>(1, static_cast<uint64_t>(left / (2.0 * moves)));
    game_limits.hard = std::max<uint64_t>(1, static_cast<uint64_t>(2.0 * left / moves));
  }
}

void level_command(char** args) {
  game_clock.level_seconds = -1;
  game_clock.level_minutes = 0;
  game_clock.level_moves = 0;
  if (args[0] == nullptr || args[1] == nullptr) {
    std::printf("\nusage: level <moves> <time> <increment>\n\n");
    return;
  }
  long long moves = 0, minutes = 0, seconds = -1;
  std::sscanf(args[0], "%lld", &moves);
  std::sscanf(args[1], "%lld:%lld", &minutes, &seconds);
  game_clock.level_moves = std::clamp<long long>(moves, -ARGUMENT_LIMIT, ARGUMENT_LIMIT);
  game_clock.level_minutes = std::clamp<long long>(minutes, -ARGUMENT_LIMIT, ARGUMENT_LIMIT);
  game_clock.level_seconds = std::clamp<long long>(seconds, -1, ARGUMENT_LIMIT);
  if (game_clock.level_moves == 0) game_clock.level_moves = 40;
  if (game_clock.level_minutes == 0) game_clock.level_minutes = 1;
  int64_t base = game_clock.level_minutes * 60000000;
  if (game_clock.level_seconds >= 0) base += game_clock.level_seconds * 1000000;
  set_both_control_times(base);
  set_both_control_moves(game_clock.level_moves);
  int64_t increment = 0;
  game_clock.level_increment = 0;
  if (args[2] != nullptr && read_integer(args[2], increment) && increment > 0)
    game_clock.level_increment = increment * 1000000;
  // The GUI's periods, before moves 0 became 40 above: 0 is one period for
  // the whole game.
  game_clock.gui_period_moves = std::clamp<long long>(moves, 0, ARGUMENT_LIMIT);
  game_clock.fixed_move_time = 0;
  reset_clocks();
}

void st_command(char** args) {
  int64_t n = 0;
  if (!read_integer(args[0], n) || n < 0) {
    std::printf("\nusage: st <seconds per move>\n\n");
    return;
  }
  if (n == 0) n = 1;
  game_clock.fixed_move_time = n * 1000000;
}

void time_command(char** args) {
  int64_t t = 0;
  if (!read_integer(args[0], t)) {
    std::printf("\nusage: time <centiseconds>\n\n");
    return;
  }
  ++game_state.move_counter;
  game_clock.gui_time_left = t * 10000;
  game_clock.gui_time_stamp = now_us();
  game_clock.gui_time_known = true;
  // Under st the GUI sends time before every move; the per-move time stays.
  if (game_clock.fixed_move_time > 0) return;
  if (t < 8000) {
    set_both_control_times(game_clock.level_minutes * 1000000);
    reset_clocks();
  }
  int64_t h = game_state.move_counter / 2;
  int64_t m = game_clock.level_moves;
  bool later_period = false;
  for (int k = 1; k <= 6; ++k) later_period = later_period || h > k * m;
  if (later_period) {
    // 0.6 of the level's base; a base with a seconds part counts it too.
    int64_t base = game_clock.level_minutes * 36000000;
    if (game_clock.level_seconds >= 0) base += game_clock.level_seconds * 600000;
    set_both_control_times(base);
    set_both_control_moves(m);
    reset_clocks();
  }
}

void otim_command(char**) {}

void clear_time_limits() {
  game_limits.planned = 0;
  game_limits.hard = 0;
}

void set_unlimited_budget() {
  clear_time_limits();
  game_limits.grace = TIME_GRACE;
  game_clock.move_deadline = 0;
}
