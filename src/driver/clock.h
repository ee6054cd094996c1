// The engine's chess clocks and the budget of each search.
#pragma once

#include <cstdint>

// The clocks as the engine keeps them and the GUI's readings of them:
// changed by the input loop (and by the search thread as a search starts).
struct GameClock {
  // Three slots indexed by side + 1: Black, no side, White.
  int64_t control_time[3]{300000000, 1000000000000000, 300000000};
  int32_t control_moves[3]{40, 1, 40};
  int64_t time_left[3]{};
  int32_t moves_left[3]{};
  int32_t clock_side = 0;
  double clock_stamp = 0.0;
  int64_t level_moves = 0;
  int64_t level_minutes = 0;
  int64_t level_seconds = -1;

  // Fixed time per move set by st, in microseconds; 0 when the level's clocks
  // rule.
  int64_t fixed_move_time = 0;
  // The GUI's reading of the engine's own clock (time command): remaining
  // microseconds and the moment it arrived.  Valid until the engine has moved.
  bool gui_time_known = false;
  int64_t gui_time_left = 0;
  int64_t gui_time_stamp = 0;
  // Increment per move of the last level command (microseconds).
  int64_t level_increment = 0;
  // Moves per period of the GUI's control as the last level command gave it;
  // 0 when the whole game is one period (sudden death or increments only).
  int64_t gui_period_moves = 40;
  // The game position's ply count (base_ply and its history) when the game
  // began (new, setboard), less the plies of the side to move then: XBoard
  // counts the periods from the set-up position's move 1, and after a start
  // with Black to move White's first move is its move 2, so White's periods
  // end one move of its own earlier.  The moves played since (in any mode,
  // less those undo and remove took back) place the end of the period.
  int32_t game_start_ply = 0;

  // now_us by which the running search must end so that the engine's move
  // reaches the GUI in time; 0 when no clock of the GUI bounds it.
  int64_t move_deadline = 0;
};
extern GameClock game_clock;

// Budget when the engine's clock reads zero or less.
constexpr uint64_t MIN_TIME_TARGET = 10000;
constexpr uint64_t MIN_TIME_MAX = 50000;
// The smallest budget of a move on the GUI's clock: a move at once.
constexpr int64_t MIN_MOVE_TIME = 1000;
// Where the GUI's clock has no next control, the game is taken to last this
// many more moves: each move gets a share of what is left, so the clock
// shrinks geometrically and never runs out.
constexpr int SUDDEN_DEATH_MOVES = 30;
// Ceiling of every clock slot: the no-side slot gains its huge period at
// every update and must neither run out nor overflow.
constexpr int64_t CLOCK_CEILING = INT64_MAX / 4;

// move_time of set_gui_clock when the GUI gave none.
constexpr int64_t NO_MOVE_TIME = -1;

// The budget one move gets from the GUI's clock.  Both times count from the
// moment the engine is on move, in microseconds.
struct MoveBudget {
  int64_t share;   // the fair share
  int64_t target;  // planned: seven tenths of the share, all of it for the last move
  int64_t hard;    // the move must be on the GUI's clock by then
};

// Safety margin kept on the GUI's clock for a remaining time of r us.
int64_t gui_margin(int64_t remaining);
// The fair share of the GUI's clock: what is left after the safety margin,
// over the moves to the next control (moves_to_go, this one included; 0 or
// less: no control comes, SUDDEN_DEATH_MOVES are assumed), plus the
// increment; never more than what is left, nor more than half of it while
// more moves are to come.  Before a control, a quarter second more stays
// for the last move of the period.  The plan is seven tenths of the share
// (the search overruns its plan), all of it for the last move before a
// control.  The hard stop lies at three shares at most and takes at most
// half of what the share leaves for the later moves.
MoveBudget gui_move_budget(int64_t remaining, int moves_to_go, int64_t increment);
// The search's own stop lies this much before the hard stop, so that the
// move is printed and read by the GUI by then.  A hard stop too close for
// that is a move at once (MIN_MOVE_TIME).
int64_t stop_lead(int64_t hard);

void reset_clocks();
void update_clocks();
// As update_clocks, for a search whose time counts from search_base (a
// ponder search that becomes the engine's search).
void update_clocks_from(int64_t search_base);
// Forgets the GUI's clock of the last game (new, setboard).
void forget_gui_clock();
// The game position is the start of a new game (new, setboard): the moves
// to the GUI's controls count from it.
void start_game_count();

// No time limit for the next search: no planned time, no hard stop.
void clear_time_limits();
// The budget of a search that runs until it is stopped or reaches its depth
// (analysis, pondering, no clock at all): no time limit, the normal grace,
// no move deadline.
void set_unlimited_budget();

// Budget of a search from the time still left on the clock (us) and the
// moves it must last (the coming one included, plus one); st rules over it.
void set_budget(double left, double moves);
// The clock as a GUI states it with each search (UCI): the mover's time
// left (NO_GUI_TIME when not given), increment and moves to the next
// control (0 when not given), and a fixed time per move (NO_MOVE_TIME when
// not given; 0 asks for a move at once), all in microseconds.  Sets the
// budget of the search whose time counts from search_base; the clock itself
// runs from now.
constexpr int64_t NO_GUI_TIME = INT64_MIN;
void set_gui_clock(int side, int64_t own_time, int64_t increment, int moves_to_go,
                   int64_t move_time, int64_t search_base);

void level_command(char** args);
void st_command(char** args);
void time_command(char** args);
void otim_command(char** args);
