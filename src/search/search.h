// Search driver, alpha-beta and quiescence.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

// Depth units and search constants.
constexpr int ONE_PLY = 256;
constexpr int NULL_REDUCTION = 768;
constexpr int CHECK_EXTENSION = 256;
constexpr int CHECK_EXTENSION_DEPTH = 1280;
constexpr int FEW_MOVES = 10;
constexpr int FEW_MOVES_EXTENSION = 128;
constexpr float MATE_SCORE = 512.0f;
constexpr float MATE_THRESHOLD = 128.0f;
constexpr float DRAW_SCORE = 0.0f;
constexpr float TEST_WINDOW = 1.0f / 64.0f;
constexpr float SIDE_TO_MOVE_BONUS = 0.125f;
constexpr int64_t TIME_GRACE = 2000000;  // microseconds
constexpr float BOOK_MARGIN = 0.25f;
constexpr float SCORE_DROP = 0.25f;
constexpr float ROOT_BOUND = 128.0f;
constexpr int GAME_DEPTH_LIMIT = 16384;

// Results of the last search (written by the thread that ran it).
extern Move best_move;
extern Move ponder_move;
extern int32_t iteration_depth;
extern float iteration_score;
extern float previous_score;
extern Move best_line;
extern int32_t root_move_count;
extern int32_t root_move_index;
extern int64_t search_start;
extern int64_t bench_start;

// Test-suite solution: any of the listed moves counts as found.
constexpr int MAX_SOLUTIONS = 8;
extern Move solution_moves[MAX_SOLUTIONS];
extern int solution_count;  // 0 outside tests
extern int64_t solution_time;
extern uint64_t solution_nodes;

extern uint32_t poll_counter;
// Nodes after which the search stops (0 = no limit); polled with the clock,
// so a node limit needs a time_max other than 0.
extern std::atomic<uint64_t> node_limit;
inline bool node_limit_reached(uint64_t nodes) {
  const uint64_t limit = node_limit.load(std::memory_order_relaxed);
  return limit != 0 && nodes >= limit;
}

void search_root(int depth_limit);
float alpha_beta(Position& pos, int null_reduction, int verify, float alpha, float beta,
                 int depth);
float quiesce(Position& pos, float alpha, float beta);
