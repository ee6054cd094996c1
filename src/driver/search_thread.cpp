// The search thread: one search per request, the mutex held throughout, so
// a successful try-lock proves that no search touches the position.
#include "driver/search_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "board/position.h"
#include "book/book.h"
#include "driver/book_file.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/output.h"
#include "driver/root_choice.h"
#include "driver/settings.h"
#include "driver/uci.h"
#include "search/search.h"

SearchLimits game_limits;
SearchResult last_search;
std::atomic<bool> search_done{false};
void (*search_function)(int, bool) = protocol_search;
std::atomic<int32_t> search_depth_limit{GAME_DEPTH_LIMIT};
std::atomic<int64_t> search_requested_at{0};
Position searched_snapshot;
Position unpredicted_snapshot;
bool uci_analysis_requested = false;
bool uci_book_allowed = true;
bool uci_single_move_stop = true;

namespace {

constexpr int64_t UCI_PROGRESS_INTERVAL = 1000000;

// The hand-off: the search thread holds search_mutex for as long as it
// searches, so a successful try-lock proves that no search touches the
// position.  search_wakeup wakes the thread for a request; search_idle wakes
// whoever waits for the thread to be ready or a search to end.
pthread_mutex_t search_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t search_wakeup = PTHREAD_COND_INITIALIZER;
pthread_cond_t search_idle = PTHREAD_COND_INITIALIZER;
bool thread_ready = false;                  // under search_mutex
std::atomic<bool> search_requested{false};  // set by start_search, cleared when the search begins

int32_t searched_side = 1;
int search_wake_fd = -1;
int wake_write_fd = -1;
bool first_search_pending = true;
int searched_history = 0;
// Set by start_search for the search it requests, read by the thread.
std::atomic<bool> analysis_requested{false};
std::atomic<bool> book_requested{true};
std::atomic<bool> single_move_stop_requested{true};

void signal_finished_search() {
  if (wake_write_fd < 0) return;
  char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost.
  ssize_t written = write(wake_write_fd, &byte, 1);
  (void)written;
}

}  // namespace

void search_game_position(int depth, bool analysis, bool protocol) {
  // No position of the GUI's to search: no move, no line.
  if (game_state.position_refused) {
    last_search = SearchResult{};
    return;
  }
  SearchLimits& limits = game_limits;
  limits.depth = depth;
  limits.analysis = analysis;
  limits.book = settings.book_disabled.load() ? nullptr : game_book_move;
  limits.threads = settings.threads.load();
  limits.kind = settings.search_kind.load();
  limits.modern_off = settings.modern_off.load();
  limits.lines = 1;
  limits.excluded = nullptr;
  limits.excluded_count = 0;
  limits.single_move_stop = true;
  limits.progress_interval = 0;
  if (protocol) {
    // A UCI GUI shows the counts at least once a second.
    if (uci_mode.load()) limits.progress_interval = UCI_PROGRESS_INTERVAL;
    if (!book_requested.load()) limits.book = nullptr;
    limits.single_move_stop = !analysis && single_move_stop_requested.load();
    limits.lines = std::clamp(settings.multi_pv.load(), 1, MULTI_PV_MAX);
    limits.excluded_count = chosen_exclusions(analysis, limits.excluded);
  }
  // A level weakens game moves on a clock only; the record's own node limit
  // comes back afterwards.
  const uint64_t asked_nodes = limits.nodes.load();
  set_level(limits, analysis || limits.hard.load() == 0 ? 0 : settings.strength.load());
  last_search = search_root(position, limits, protocol_report());
  limits.nodes = asked_nodes;
}

void protocol_search(int depth, bool analysis) { search_game_position(depth, analysis, true); }

void nudge_search_thread() { pthread_cond_broadcast(&search_wakeup); }

void* search_thread_main(void*) {
  pthread_mutex_lock(&search_mutex);
  reset_clocks();
  game_clock.clock_side = 0;
  thread_ready = true;
  pthread_cond_broadcast(&search_idle);
  for (;;) {
    // A spurious wake-up finds no request and waits again.
    while (!search_requested.load()) pthread_cond_wait(&search_wakeup, &search_mutex);
    search_requested = false;
    search_function(search_depth_limit.load(), analysis_requested.load());
    search_done = true;
    signal_finished_search();
    pthread_cond_broadcast(&search_idle);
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
  // Until the thread runs and waits for work.
  pthread_mutex_lock(&search_mutex);
  while (!thread_ready) pthread_cond_wait(&search_idle, &search_mutex);
  pthread_mutex_unlock(&search_mutex);
}

int search_wake_descriptor() { return search_wake_fd; }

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
  // The rooks the rights name, so that the snapshot's FEN writes them.
  std::memcpy(snapshot.castle_rook, position.castle_rook, sizeof snapshot.castle_rook);
  snapshot.shredder_castling = position.shredder_castling;
}

bool search_is_idle() {
  if (search_requested.load()) return false;
  if (pthread_mutex_trylock(&search_mutex) != 0) return false;
  pthread_mutex_unlock(&search_mutex);
  return true;
}

void wait_until_idle() {
  // Holding the mutex, the thread waits for work; a request it has not yet
  // taken is still to run, and its end is announced on search_idle.
  pthread_mutex_lock(&search_mutex);
  while (search_requested.load()) pthread_cond_wait(&search_idle, &search_mutex);
  pthread_mutex_unlock(&search_mutex);
}

void stop_and_wait() {
  if (search_is_idle()) return;
  stop_search = true;
  wait_until_idle();
}

void stop_and_drop() {
  if (search_is_idle()) return;
  mute_thinking_lines(true);
  stop_and_wait();
  mute_thinking_lines(false);
}

bool start_search() {
  if (search_requested.load()) return false;
  // Holding the mutex proves the thread is waiting, so the request cannot
  // slip in between its test of the flag and its wait.
  if (pthread_mutex_trylock(&search_mutex) != 0) return false;
  searched_side = position.side;
  searched_history = static_cast<int>(position.undo_top - position.undo_stack);
  take_snapshot(searched_snapshot);
  analysis_requested = uci_mode.load() ? uci_analysis_requested : game_state.engine_mode == MODE_ANALYZE;
  book_requested = !uci_mode.load() || uci_book_allowed;
  single_move_stop_requested = !uci_mode.load() || uci_single_move_stop;
  // A UCI GUI states the clock with every search; there is no period to start.
  if (first_search_pending && !uci_mode.load()) {
    // The process's first search starts from a full control period.
    // An unlimited search (analysis) stays unlimited.
    first_search_pending = false;
    bool unlimited = game_limits.planned.load() == 0 && game_limits.hard.load() == 0;
    reset_clocks();
    game_clock.clock_side = 0;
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
