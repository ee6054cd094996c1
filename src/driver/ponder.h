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
// The moves of the position after the predicted move, generated when the
// ponder search starts: root_moves once the opponent plays that move.
extern Move predicted_root_moves[MAX_MOVES];
extern Move* predicted_root_moves_end;
// Takes back the predicted move of a ponder search (stopping it first).
void take_back_prediction();
// Prints "Hint: MOVE" with the reply the engine's last search expects, while
// the game position is still the one after that search's move.
void hint_command();
