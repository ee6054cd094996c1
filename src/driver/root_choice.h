// The chosen root moves (UCI searchmoves, XBoard exclude and include): the
// moves the protocols' searches leave out.  Bench, test suites and the book
// builder always search every move.
#pragma once

#include "board/position.h"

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

// The root moves a search of the game position leaves out (none: 0):
// analysis tells whether it is an analysis.
int chosen_exclusions(bool analysis, const Move*& moves);
