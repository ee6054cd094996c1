// Thinking on the opponent's time, and the hint.
#pragma once

#include "board/position.h"

// Thinks on the opponent's time after the engine's move, when pondering is
// on and the search's table holds the expected reply.
void start_pondering();
// The reply the principal variation expects: the main table's move for the
// game position, if it is one of the legal moves in [first, end).
bool table_reply(Move& out, const Move* first, const Move* end);
// Remembers, right after the engine's move, the reply its search expects
// (for hint).
void remember_expected_reply();
// Makes the moves of the position after the predicted move, generated when
// the ponder search started, the root moves: the opponent played that move.
void adopt_predicted_root_moves();
// Takes back the predicted move of a ponder search (stopping it first).
void take_back_prediction();
// Prints "Hint: MOVE" with the reply the engine's last search expects, while
// the game position is still the one after that search's move.
void hint_command();
