// The search thread: one search per request, the mutex held throughout, so
// a successful try-lock proves that no search touches the position.
#include "driver/search_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/clock.h"
#include "board/position.h"
#include "driver/engine_state.h"
#include "driver/uci.h"
#include "search/root_choice.h"
#include "search/search.h"

void (*search_function)(int) = protocol_search;
std::atomic<int32_t> search_depth_limit{GAME_DEPTH_LIMIT};
std::atomic<int64_t> search_requested_at{0};
int search_wake_fd = -1;
int32_t searched_side = 1;
Position searched_snapshot;
Position unpredicted_snapshot;
bool uci_analysis_requested = false;

namespace {

int wake_write_fd = -1;
bool first_search_pending = true;
int searched_history = 0;
// Set by start_search for the search it requests, read by the thread.
std::atomic<bool> analysis_requested{false};

void signal_finished_search() {
  if (wake_write_fd < 0) return;
  char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost.
  ssize_t written = write(wake_write_fd, &byte, 1);
  (void)written;
}

}  // namespace

void* search_thread_main(void*) {
  pthread_mutex_lock(&search_mutex);
  reset_clocks();
  clock_side = 0;
  thread_ready = true;
  for (;;) {
    // A spurious wake-up finds no request and waits again.
    while (!search_requested.load()) pthread_cond_wait(&search_wakeup, &search_mutex);
    search_requested = false;
    analysis_search = analysis_requested.load();
    search_function(search_depth_limit.load());
    // Searches run directly by the console commands are no analysis.
    analysis_search = false;
    search_done = true;
    signal_finished_search();
  }
  return nullptr;
}

void create_search_thread() {
  int fds[2];
  if (search_wake_fd < 0 && pipe(fds) == 0) {
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    search_wake_fd = fds[0];
    wake_write_fd = fds[1];
  }
  pthread_t thread;
  if (pthread_create(&thread, nullptr, search_thread_main, nullptr) != 0) {
    std::printf("cannot create the search thread\n");
    std::exit(1);
  }
  pthread_detach(thread);
  // Busy waits, as at start-up: until the thread runs, then until it waits for work.
  while (!thread_ready) {
  }
  while (!search_is_idle()) {
  }
}

void drain_search_wake() {
  if (search_wake_fd < 0) return;
  char buffer[64];
  while (read(search_wake_fd, buffer, sizeof buffer) > 0) {
  }
}

int game_side() { return search_is_idle() ? position.side : searched_side; }

int game_history_plies() {
  return search_is_idle() ? static_cast<int>(position.undo_top - position.undo_stack)
                          : searched_history;
}

void take_snapshot(Position& snapshot) {
  std::memcpy(snapshot.board, position.board, sizeof snapshot.board);
  snapshot.side = position.side;
  snapshot.castling = position.castling;
  snapshot.ep_square = position.ep_square;
}

bool search_is_idle() {
  if (search_requested.load()) return false;
  if (pthread_mutex_trylock(&search_mutex) != 0) return false;
  pthread_mutex_unlock(&search_mutex);
  return true;
}

void stop_and_wait() {
  if (search_is_idle()) return;
  stop_search = true;
  // The mutex is free either while the thread has not yet taken a request or
  // once the search has ended; only the second means idle.
  for (;;) {
    pthread_mutex_lock(&search_mutex);
    bool pending = search_requested.load();
    pthread_mutex_unlock(&search_mutex);
    if (!pending) return;
    sched_yield();
  }
}

bool start_search() {
  if (search_requested.load()) return false;
  // Holding the mutex proves the thread is waiting, so the request cannot
  // slip in between its test of the flag and its wait.
  if (pthread_mutex_trylock(&search_mutex) != 0) return false;
  searched_side = position.side;
  searched_history = static_cast<int>(position.undo_top - position.undo_stack);
  take_snapshot(searched_snapshot);
  analysis_requested = uci_mode.load() ? uci_analysis_requested : engine_mode == MODE_ANALYZE;
  // A UCI GUI states the clock with every search; there is no period to start.
  if (first_search_pending && !uci_mode.load()) {
    // The process's first search starts from a full control period.
    // An unlimited search (analysis) stays unlimited.
    first_search_pending = false;
    bool unlimited = time_target.load() == 0 && time_max.load() == 0;
    reset_clocks();
    clock_side = 0;
    update_clocks();
    if (unlimited) clear_time_limits();
  }
  stop_search = false;
  search_done = false;
  search_requested_at = now_us();
  search_requested = true;
  pthread_mutex_unlock(&search_mutex);
  pthread_cond_signal(&search_wakeup);
  return true;
}
