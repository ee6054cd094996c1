// The Modern search: principal variation search with the pruning, reductions
// and move ordering of today's engines, over the same board, evaluation and
// tables as the Classic one.  Chosen by SearchLimits::kind; Classic stays the
// default and is not touched by anything here.
#pragma once

#include "board/position.h"

// Searches pos (the side to move's view) to depth (1/256 ply) inside the
// window (alpha, beta); fail-soft.  HELPER: a helper thread's search.
template <bool HELPER = false>
float modern_search(Position& pos, float alpha, float beta, int depth);
extern template float modern_search<false>(Position&, float, float, int);
extern template float modern_search<true>(Position&, float, float, int);

// The search's memory of good quiet moves (killers, history) on this
// thread: halved between searches, cleared for a new game.
void age_modern_history();
void clear_modern_history();

// Searches root move list[i] with the window (alpha, beta): a null window
// after the first move, searched again with the whole window when it
// fails high.  An illegal move leaves the list (of count moves): false.
template <bool HELPER>
bool modern_root_move(Position& pos, Move* list, int i, int& count, float alpha, float beta, int depth,
                      float& value);
extern template bool modern_root_move<false>(Position&, Move*, int, int&, float, float, int, float&);
extern template bool modern_root_move<true>(Position&, Move*, int, int&, float, float, int, float&);
