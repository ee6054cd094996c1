// The parallel search: helper threads search the main thread's root beside
// it and share the main table and the evaluation caches with it, so the main
// thread finds deeper results there.  The main thread alone decides the move,
// reports and keeps time; with one thread there are no helpers at all.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/search.h"

// Threads a search may use, the main thread included.
constexpr int MAX_THREADS = 64;
// Set by the main thread when it is done with its helpers' work.
extern std::atomic<bool> helpers_stop;

// The stop a search obeys: the main thread's search stop_search (the clock,
// the GUI), a helper's also its main thread's end.
template <bool HELPER>
inline bool search_stopped() {
  if constexpr (HELPER)
    return stop_search.load(std::memory_order_relaxed) || helpers_stop.load(std::memory_order_relaxed);
  else
    return stop_search.load(std::memory_order_relaxed);
}

// A helper publishes its counts every this many alpha_beta nodes (a mask).
constexpr uint32_t HELPER_PUBLISH_NODES = 1023;
// Called on a helper thread: its counters, where the main thread sums them.
void publish_helper_nodes();

// Ends or starts helper threads so that wanted threads (clamped to
// 1..MAX_THREADS) search; called by search_root as it starts, while
// no helper runs.
// A thread that cannot be made is noted through report.
void apply_search_threads(int wanted, SearchReport& report);

// Starts the helpers on the root pos with its root moves list[0..count),
// to at most max_depth; they run until stop_helpers.  A no-op with one thread.
void start_helpers(const Position& pos, const Move* list, int count, int max_depth);
// Stops the helpers of the running search and waits until they are idle.
void stop_helpers();
// The result of a helper of the running search whose deepest completed
// iteration goes beyond plies and scores above score (the deepest such, then
// the best): its move, score and depth.  False when there is none.
bool deeper_helper_result(int plies, float score, Move& move, float& helper_score, int& helper_plies);
// Zeroes the helpers' published counts; at the start of every search.
void clear_helper_counts();
// The helpers' counts in the current (or last) search: moves made in
// alpha_beta and quiesce, and moves and captures generated.
uint64_t helper_nodes();
uint64_t helper_generated();
