// Search driver, alpha-beta and quiescence; the constants and the results
// have headers of their own.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/constants.h"
#include "search/counters.h"
#include "search/results.h"

extern constinit thread_local uint32_t poll_counter;
// Nodes after which the search stops (0 = no limit), all threads together;
// polled with the clock, so a node limit needs a time_max other than 0.
extern std::atomic<uint64_t> node_limit;
inline bool node_limit_reached() {
  const uint64_t limit = node_limit.load(std::memory_order_relaxed);
  return limit != 0 && searched_nodes() >= limit;
}

void search_root(int depth_limit);
// HELPER: the search of a helper thread (search/threads.h), which leaves the
// clock to the main thread and stops with it.
template <bool HELPER = false>
float alpha_beta(Position& pos, int null_reduction, int verify, float alpha, float beta,
                 int depth);
template <bool HELPER = false>
float quiesce(Position& pos, float alpha, float beta);
extern template float alpha_beta<false>(Position&, int, int, float, float, int);
extern template float alpha_beta<true>(Position&, int, int, float, float, int);
extern template float quiesce<false>(Position&, float, float);
extern template float quiesce<true>(Position&, float, float);
