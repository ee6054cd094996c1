// Mode, flags and time budget shared between the main thread and the search
// thread.  Flags read across threads are atomics; a late view only delays.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "board/position.h"

// Version and build texts of the banner and the protocol's myname feature.
constexpr const char* VELTO_VERSION = "0.4.9 QM";
constexpr const char* VELTO_BUILD = "[15-01-10]";

constexpr int MODE_FORCE = 0;
constexpr int MODE_ANALYZE = 1;
constexpr int MODE_NORMAL = 2;
constexpr int MODE_AUTOPLAY = 3;

extern int32_t engine_mode;
extern bool normal_announced;
extern int32_t move_counter;
extern int32_t depth_limit;   // benchmark searches, 1/256 ply
extern std::atomic<bool> post_enabled;
extern bool ponder_enabled;

// Hand-off between the threads.
extern pthread_mutex_t search_mutex;
extern pthread_cond_t search_wakeup;
extern std::atomic<bool> thread_ready;
extern std::atomic<bool> search_requested;  // set by start_search, cleared when the search begins
extern std::atomic<bool> search_done;
extern std::atomic<bool> stop_search;
extern bool engine_on_move;
extern bool pondering;
extern Move predicted_move;

// Budget of the next search in microseconds; 0 = no limit.
extern std::atomic<uint64_t> time_target;
extern std::atomic<uint64_t> time_max;

// Console settings.
extern std::atomic<bool> logging_enabled;
extern FILE* log_file;
extern std::atomic<bool> book_disabled;
// Set by the search thread while it runs an analysis, which never plays
// from the book.
extern std::atomic<bool> analysis_search;
extern int32_t debug_level;

// Wall-clock microseconds.
int64_t now_us();

// Grace added to every time limit of the search, in microseconds (normally
// TIME_GRACE); the clock shrinks it when the GUI's remaining time is short.
extern std::atomic<int64_t> time_grace;
