// What the last search found, written by the thread that ran it, and the
// test-suite solution it looks for.
#pragma once

#include <cstdint>

#include "board/position.h"

extern Move best_move;
extern Move ponder_move;
extern int32_t iteration_depth;  // 1/256 ply
extern float iteration_score;    // pawns, for the side to move
extern float previous_score;
extern Move best_line;
extern int32_t root_move_count;
extern int32_t root_move_index;
extern int64_t search_start;  // microseconds
extern int64_t bench_start;

// Test-suite solution: any of the listed moves counts as found.
constexpr int MAX_SOLUTIONS = 8;
extern Move solution_moves[MAX_SOLUTIONS];
extern int solution_count;  // 0 outside tests
extern int64_t solution_time;
extern uint64_t solution_nodes;
