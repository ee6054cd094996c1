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

void reset_clocks();
void update_clocks();

void level_command(char** args);
void st_command(char** args);
void time_command(char** args);
void otim_command(char** args);
