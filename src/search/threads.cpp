// Helper threads of the parallel search.  Each helper deepens over the root
// moves on its own copy of the root position, as the main thread does, but
// prints nothing, keeps no time and plays nothing: what it finds reaches the
// main thread through the shared main table.  The helpers skip depths in
// different patterns, so that the threads do not all search the same tree in
// step but fill the table at several depths at once.
#include "search/threads.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/constants.h"
#include "search/counters.h"
#include "search/modern.h"
#include "search/node.h"

std::atomic<bool> helpers_stop{false};

namespace {

// What a helper's search writes lives here: its position (with its undo
// stack, repetition table and check marks) and its root list.  Counters and
// poll counts are the thread's own (thread_local).
struct Helper {
  int index = 0;
  pthread_t thread{};
  Position pos;
  Move list[MAX_MOVES];
  // The generation when the thread was made: a search started before the
  // thread first takes the lock is still its work.
  uint64_t first_generation = 0;
  // Its deepest completed iteration of this search (plies, 0: none), with
  // its best move and score; written and read under pool_mutex.
  int completed_plies = 0;
  Move completed_move{};
  float completed_score = 0.0f;
};

// A helper's counts as the main thread reads them, each on its own cache line.
struct alignas(64) HelperCounts {
  std::atomic<uint64_t> nodes{0};
  std::atomic<uint64_t> generated{0};
};

// Helpers live for the process (or until the thread count changes): they are
// never destroyed at exit, where they may still wait for work.
Helper* helpers[MAX_THREADS];
int helper_count = 0;
HelperCounts helper_counts[MAX_THREADS];
// The root the helpers copy when they start, written by the main thread
// before it wakes them.
Position root_snapshot;
Move root_list[MAX_MOVES];
int root_count = 0;
int root_max_depth = 0;

// Work hand-off: a new generation starts every helper once; running counts
// the helpers that have not finished it.
pthread_mutex_t pool_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t pool_wakeup = PTHREAD_COND_INITIALIZER;
pthread_cond_t pool_idle = PTHREAD_COND_INITIALIZER;
uint64_t generation = 0;
int running = 0;
bool quitting = false;
bool helpers_started = false;  // main thread only
// Threads the system let us make: a failure is not retried every search.
int thread_cap = MAX_THREADS;

constinit thread_local HelperCounts* own_counts = nullptr;

// A copy of a position whose undo pointers point into the copy's own stack.
// The limit is the search's own (the helper sets it per iteration).
void copy_position(Position& to, const Position& from) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof to);
  to.undo_top = to.undo_stack + (from.undo_top - from.undo_stack);
  to.undo_root = to.undo_stack + (from.undo_root - from.undo_stack);
  to.undo_limit = to.undo_top;
}

// The helper's iterative deepening: every root move with the window
// (best so far, ROOT_BOUND), the best moved to the front, as the main
// thread does, until the main thread stops it or the depth limit.
// Helper i skips a depth d when ((d + SKIP_PHASE[k]) / SKIP_SIZE[k]) is odd,
// k = (i - 1) mod 20: half the helpers search every other depth, others two
// or three depths on, two off, in shifted phases.
constexpr int SKIP_PATTERNS = 20;
constexpr int SKIP_SIZE[SKIP_PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SKIP_PHASE[SKIP_PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool skips_depth(int index, int plies) {
  const int k = (index - 1) % SKIP_PATTERNS;
  return ((plies + SKIP_PHASE[k]) / SKIP_SIZE[k]) % 2 != 0;
}

void publish_iteration(Helper& h, int plies, const Move& move, float score) {
  pthread_mutex_lock(&pool_mutex);
  h.completed_plies = plies;
  h.completed_move = move;
  h.completed_score = score;
  pthread_mutex_unlock(&pool_mutex);
}

void helper_search(Helper& h) {
  reset_counters();
  copy_position(h.pos, root_snapshot);
  std::memcpy(h.list, root_list, sizeof(Move) * static_cast<size_t>(root_count));
  Position& pos = h.pos;
  Move* const list = h.list;
  int count = root_count;
  const bool modern = running_search.limits->kind == SearchKind::modern;
  if (modern) age_modern_history();
  for (int depth = FIRST_ITERATION_DEPTH; depth <= root_max_depth; depth += ONE_PLY) {
    if (skips_depth(h.index, depth / ONE_PLY)) continue;
    pos.undo_limit = pos.undo_top + SEARCH_PLY_LIMIT;
    float best = -MATE_SCORE;
    float best_so_far = -ROOT_BOUND;
    for (int i = 0; i < count;) {
      const Move m = list[i];
      float v;
      const bool legal = modern ? modern_root_move<true>(pos, list, i, count, best_so_far, ROOT_BOUND, depth, v)
                                : search_root_move<true>(pos, list, i, count, best_so_far, depth, v);
      if (!legal) continue;
      if (search_stopped<true>()) {
        publish_helper_nodes();
        return;
      }
      if (v > best) {
        best = v;
        for (int k = i; k > 0; --k) list[k] = list[k - 1];
        list[0] = m;
        if (v > best_so_far) best_so_far = v;
      }
      ++i;
    }
    if (count > 0) publish_iteration(h, depth / ONE_PLY, list[0], best);
    publish_helper_nodes();
    // A mate ends the deepening, as it ends the main thread's: further
    // iterations would only feed the table mate values one move shorter
    // each time (a mate score shrinks by one per move it is backed up).
    if (std::fabs(std::trunc(best)) > MATE_THRESHOLD) break;
  }
}

void* helper_main(void* argument) {
  Helper& h = *static_cast<Helper*>(argument);
  own_counts = &helper_counts[h.index];
  pthread_mutex_lock(&pool_mutex);
  uint64_t seen = h.first_generation;
  for (;;) {
    while (!quitting && generation == seen) pthread_cond_wait(&pool_wakeup, &pool_mutex);
    if (quitting) break;
    seen = generation;
    pthread_mutex_unlock(&pool_mutex);
    helper_search(h);
    pthread_mutex_lock(&pool_mutex);
    if (--running == 0) pthread_cond_broadcast(&pool_idle);
  }
  pthread_mutex_unlock(&pool_mutex);
  return nullptr;
}

void end_helpers() {
  pthread_mutex_lock(&pool_mutex);
  quitting = true;
  pthread_cond_broadcast(&pool_wakeup);
  pthread_mutex_unlock(&pool_mutex);
  for (int i = 0; i < helper_count; ++i) {
    pthread_join(helpers[i]->thread, nullptr);
    delete helpers[i];
    helpers[i] = nullptr;
  }
  helper_count = 0;
  pthread_mutex_lock(&pool_mutex);
  quitting = false;
  pthread_mutex_unlock(&pool_mutex);
}

}  // namespace

void publish_helper_nodes() {
  if (own_counts == nullptr) return;
  own_counts->nodes.store(nodes_made + qnodes_made, std::memory_order_relaxed);
  own_counts->generated.store(moves_generated + captures_generated, std::memory_order_relaxed);
}

void apply_search_threads(int wanted, SearchReport& report) {
  const int count = std::clamp(wanted, 1, thread_cap);
  if (count - 1 == helper_count) return;
  end_helpers();
  for (int i = 0; i < count - 1; ++i) {
    Helper* h = new Helper;
    h->index = i + 1;  // the main thread is thread 0
    pthread_mutex_lock(&pool_mutex);
    h->first_generation = generation;
    pthread_mutex_unlock(&pool_mutex);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The search recurses with a move list per ply: the main search thread's room.
    pthread_attr_setstacksize(&attributes, size_t{8} << 20);
    const int failed = pthread_create(&h->thread, &attributes, helper_main, h);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
      // Fewer threads than asked, but a working engine.
      delete h;
      char text[64];
      std::snprintf(text, sizeof text, "cannot create search thread %d: using %d", i + 2, i + 1);
      report.note(text);
      thread_cap = i + 1;
      return;
    }
    helpers[helper_count++] = h;
  }
}

void start_helpers(const Position& pos, const Move* list, int count, int max_depth) {
  if (helper_count == 0) return;
  copy_position(root_snapshot, pos);
  std::memcpy(root_list, list, sizeof(Move) * static_cast<size_t>(count));
  root_count = count;
  root_max_depth = max_depth;
  helpers_stop = false;
  pthread_mutex_lock(&pool_mutex);
  // A helper may not wake before the main thread asks for its result: what
  // it completed in the last search must not be taken for this one's.
  for (int i = 0; i < helper_count; ++i) helpers[i]->completed_plies = 0;
  running = helper_count;
  ++generation;
  pthread_cond_broadcast(&pool_wakeup);
  pthread_mutex_unlock(&pool_mutex);
  helpers_started = true;
}

void stop_helpers() {
  if (!helpers_started) return;
  helpers_stop = true;
  pthread_mutex_lock(&pool_mutex);
  while (running > 0) pthread_cond_wait(&pool_idle, &pool_mutex);
  pthread_mutex_unlock(&pool_mutex);
  helpers_started = false;
}

bool deeper_helper_result(int plies, float score, Move& move, float& helper_score, int& helper_plies) {
  if (!helpers_started) return false;
  bool found = false;
  pthread_mutex_lock(&pool_mutex);
  for (int i = 0; i < helper_count; ++i) {
    const Helper& h = *helpers[i];
    if (h.completed_plies > plies && h.completed_score > score) {
      plies = h.completed_plies;
      score = h.completed_score;
      move = h.completed_move;
      found = true;
    }
  }
  pthread_mutex_unlock(&pool_mutex);
  if (found) {
    helper_score = score;
    helper_plies = plies;
  }
  return found;
}

void clear_helper_counts() {
  for (int i = 0; i < helper_count; ++i) {
    helper_counts[i + 1].nodes.store(0, std::memory_order_relaxed);
    helper_counts[i + 1].generated.store(0, std::memory_order_relaxed);
  }
}

uint64_t helper_nodes() {
  uint64_t sum = 0;
  for (int i = 1; i <= helper_count; ++i) sum += helper_counts[i].nodes.load(std::memory_order_relaxed);
  return sum;
}

uint64_t helper_generated() {
  uint64_t sum = 0;
  for (int i = 1; i <= helper_count; ++i) sum += helper_counts[i].generated.load(std::memory_order_relaxed);
  return sum;
}
