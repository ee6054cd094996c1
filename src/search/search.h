// Search driver, alpha-beta and quiescence; the constants and the results
// have headers of their own.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/constants.h"
#include "search/results.h"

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
