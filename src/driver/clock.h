// The engine's chess clocks and the budget of each search.
#pragma once

#include <cstdint>

// Three slots indexed by side + 1: Black, no side, White.
extern int64_t control_time[3];
extern int32_t control_moves[3];
extern int64_t time_left[3];
extern int32_t moves_left[3];
extern int32_t clock_side;
extern double clock_stamp;
extern int64_t level_moves;
extern int64_t level_minutes;
extern int64_t level_seconds;

// Fixed time per move set by st, in microseconds; 0 when the level's clocks
// rule.
extern int64_t fixed_move_time;
// The GUI's reading of the engine's own clock (time command): remaining
// microseconds and the moment it arrived.  Valid until the engine has moved.
extern bool gui_time_known;
extern int64_t gui_time_left;
extern int64_t gui_time_stamp;
// Increment per move of the last level command (microseconds); used only to
// bound the budget by the GUI's clock.
extern int64_t level_increment;
// The last level command gave neither moves per period nor an increment.
extern bool level_sudden_death;

// now_us by which the running search must end so that the engine's move
// reaches the GUI in time; 0 when no clock of the GUI bounds it.
extern int64_t move_deadline;

// Budget when the engine's clock reads zero or less.
constexpr uint64_t MIN_TIME_TARGET = 10000;
constexpr uint64_t MIN_TIME_MAX = 50000;

void reset_clocks();
void update_clocks();
// As update_clocks, for a search whose time counts from search_base (a
// ponder search that becomes the engine's search).
void update_clocks_from(int64_t search_base);
// Caps the running search's hard stop (time_max plus time_grace, counted
// from search_base) so that the move reaches the GUI before its clock runs
// out.  update_clocks calls it; the ponder hand-off calls it again with the
// start of the ponder search.
void cap_budget_by_gui_clock(int64_t search_base);
// Safety margin kept on the GUI's clock for a remaining time of r us.
int64_t gui_margin(int64_t remaining);

// Budget of a search from the time still left on the clock (us) and the
// moves it must last (the coming one included, plus one); st rules over it.
void set_budget(double left, double moves);
// The clock as a GUI states it with each search (UCI): the mover's time
// left (NO_GUI_TIME when not given), increment and moves to the next
// control (0 when not given, then 40) and a fixed time per move (0 = none),
// all in microseconds.  Sets the budget of the search whose time counts
// from search_base; the clock itself runs from now.
constexpr int64_t NO_GUI_TIME = INT64_MIN;
void set_gui_clock(int side, int64_t own_time, int64_t increment, int moves_to_go,
                   int64_t move_time, int64_t search_base);

void level_command(char** args);
void st_command(char** args);
void time_command(char** args);
void otim_command(char** args);
