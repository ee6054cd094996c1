// STUB: replaced by the search subsystem.
#include "search/search.h"
Move best_move, ponder_move, best_line;
int32_t iteration_depth;
float iteration_score, previous_score;
int32_t root_move_count, root_move_index;
int64_t search_start, bench_start;
Move solution_moves[MAX_SOLUTIONS];
int solution_count;
int64_t solution_time;
uint64_t solution_nodes;
uint32_t poll_counter;
void search_root(int) {}
