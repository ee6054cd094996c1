// The search thread and the hand-off to it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

void* search_thread_main(void*);
// Starts the search thread and returns once it waits for work.
void create_search_thread();
// True when no search runs and none has been requested.
bool search_is_idle();
// Stops a running or requested search and waits until the thread is idle.
void stop_and_wait();
// Requests one search of the game position; does nothing while one runs.
// False when no request was made (a search runs, or the thread held the
// mutex for a moment, as on a spurious wake-up).
bool start_search();

// The routine each search runs (protocol_search, that is search_root with
// the protocols' lines and root moves, with the game depth limit);
// tests put a scripted search here.
extern void (*search_function)(int depth_limit);
// Depth limit of the searches the thread runs, 1/256 ply (GAME_DEPTH_LIMIT
// unless a UCI go names a depth).
extern std::atomic<int32_t> search_depth_limit;
// now_us when the last search was requested: the origin of its time limits.
extern std::atomic<int64_t> search_requested_at;
// Side to move of the game position when the last search was requested;
// read in place of the position while a search owns it.
extern int32_t searched_side;
// The game position's side to move, safe to read while a search runs.
int game_side();
// Moves in the game position's history (a pending prediction included),
// safe to read while a search runs.
int game_history_plies();
// The game position as the last search found it at its start, and as it was
// before a predicted move was made for pondering: board, side, castling and
// en-passant square only, for printing while a search owns the position.
extern Position searched_snapshot;
extern Position unpredicted_snapshot;
void take_snapshot(Position& snapshot);
// Whether the next search analyses (UCI go infinite; on the XBoard side
// analysis mode decides): an analysis never takes a book move.
extern bool uci_analysis_requested;
// Read end of a pipe that receives one byte after every finished search, so
// the input loop wakes at once; -1 before the thread exists.
extern int search_wake_fd;
// Empties the wake pipe.
void drain_search_wake();
