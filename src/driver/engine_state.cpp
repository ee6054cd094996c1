// Shared engine state: owned here, declared in engine_state.h.
#include "driver/engine_state.h"

#include <sys/time.h>

#include "search/constants.h"

// Holds the mode, the search hand-off flags, the time budget and the console settings that the
// main and search threads share, each with its start-up value, and supplies the microsecond clock.
// The engine starts in normal mode, with pondering enabled and no time limit.
int32_t engine_mode = MODE_NORMAL;
bool normal_announced = false;
int32_t move_counter = 0;
int32_t depth_limit = GAME_DEPTH_LIMIT;
std::atomic<bool> post_enabled{false};
bool ponder_enabled = true;

pthread_mutex_t search_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t search_wakeup = PTHREAD_COND_INITIALIZER;
std::atomic<bool> thread_ready{false};
std::atomic<bool> search_requested{false};
std::atomic<bool> search_done{false};
std::atomic<bool> stop_search{false};
bool engine_on_move = false;
bool pondering = false;
Move predicted_move{};

std::atomic<uint64_t> time_target{0};
std::atomic<uint64_t> time_max{0};
std::atomic<int64_t> time_grace{TIME_GRACE};

std::atomic<bool> logging_enabled{false};
FILE* log_file = nullptr;
std::atomic<bool> book_disabled{false};
std::atomic<bool> analysis_search{false};
int32_t debug_level = 0;

int64_t now_us() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 us give 2000005.
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}
