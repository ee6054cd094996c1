// Several lines and chosen root moves: what the protocols ask of the root
// beyond its one best move.  Only the searches the search thread runs for
// the protocols use them; bench, test suites and the book builder always
// search one line over all moves.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

// Lines shown per depth (UCI MultiPV, the XBoard option of that name).
constexpr int MULTI_PV_DEFAULT = 1;
constexpr int MULTI_PV_MAX = 32;
extern std::atomic<int> multi_pv;

// Lines of the running search and whether it honours the root moves left
// out: set by protocol_search for the search it runs, read by search_root.
extern int search_lines;
extern bool search_restrictable;

// The routine the search thread runs: search_root with the settings above.
void protocol_search(int depth_limit);

// The root moves left out of the searches of the game position as it is
// now; any change of the position (refresh_root) forgets them.  Changed by
// the main thread only while no search runs.  When analysis_only is set
// (the XBoard side) a search for a game move still considers every move.
void include_all_root_moves();
void exclude_root_move(const Move& move, bool exclude, bool analysis_only);
// Every pseudo-legal move of the game position.
void exclude_all_root_moves(bool analysis_only);
// The root limited to the chosen moves; none legal among them leaves every
// move in (an unknown or illegal move is ignored, not a reason to stop).
void limit_root_moves(const Move* chosen, int count);

// Drops the left-out moves from a root list (of the game position) and
// returns its new length; restricted tells whether any were set.
int restrict_root_moves(Move* list, int count, bool analysis, bool& restricted);
