// The search thread and the hand-off to it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/search.h"

// The limits of the game position's searches: the clock writes their time
// and node budget (also while a search runs), the search thread the rest
// before each search.
extern SearchLimits game_limits;
// What the last search of the game position found; read once it is idle.
extern SearchResult last_search;
// Set when a search of the thread has finished, cleared by whoever takes
// its result.
extern std::atomic<bool> search_done;

void* search_thread_main(void*);
// Starts the search thread and returns once it waits for work.
void create_search_thread();
// True when no search runs and none has been requested.
bool search_is_idle();
// Stops a running or requested search and waits until the thread is idle.
void stop_and_wait();
// stop_and_wait for a search whose position is gone (take-backs, a new
// position, a prediction taken back): none of its thinking lines is printed
// after this is called, also not the one a stopped search ends with.
void stop_and_drop();
// Waits, without stopping it, until the running search has ended.
void wait_until_idle();
// Requests one search of the game position; does nothing while one runs.
// False when no request was made (a search runs, or the thread held the
// mutex for a moment, as on a spurious wake-up).
bool start_search();

// A search of the game position under game_limits with the user's
// settings, printed as the protocol in use prints them, its result in
// last_search.  protocol: the protocols' several lines and chosen root
// moves (the searches the thread runs); else one line over all moves.
void search_game_position(int depth, bool analysis, bool protocol);
// The routine each search of the thread runs (protocol_search unless tests
// put a scripted search here), and the protocols' own: search_game_position
// with their several lines and chosen root moves.
extern void (*search_function)(int depth, bool analysis);
void protocol_search(int depth, bool analysis);
// Wakes the search thread without a request, as a spurious wake-up does.
void nudge_search_thread();
// Depth limit of the searches the thread runs, 1/256 ply (GAME_DEPTH_LIMIT
// unless a UCI go names a depth).
extern std::atomic<int32_t> search_depth_limit;
// now_us when the last search was requested: the origin of its time limits.
extern std::atomic<int64_t> search_requested_at;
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
// Whether the next UCI search may answer from the book: a game move on the
// clock may, a search the GUI shapes (chosen moves, several lines, a depth,
// node or mate limit) may not.  The XBoard side always asks the book.
extern bool uci_book_allowed;
// Whether the next UCI search of a single legal move stops after its first
// iteration, as a move on the clock does; a depth, node or mate limit and
// go infinite search it to the depth for its score, as XBoard's analysis does.
extern bool uci_single_move_stop;
// Read end of a pipe that receives one byte after every finished search, so
// the input loop wakes at once; -1 before the thread exists.
int search_wake_descriptor();
// Empties the wake pipe.
void drain_search_wake();
