// STUB: replaced by the driver subsystem.
#include "driver/clock.h"
int64_t control_time[3]{300000000, 1000000000000000, 300000000};
int32_t control_moves[3]{40, 1, 40};
int64_t time_left[3];
int32_t moves_left[3];
int32_t clock_side;
double clock_stamp;
int64_t level_moves, level_minutes, level_seconds = -1;
void reset_clocks() {}
void update_clocks() {}
void level_command(char**) {}
void st_command(char**) {}
void time_command(char**) {}
void otim_command(char**) {}
