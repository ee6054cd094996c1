// Process start-up, the new-game routine and the input loop.
#pragma once

#include "board/position.h"

// Starting position, book load, evaluation set-up and its self-check.
void new_game();
// Splits a line at spaces and hands the words to interpret_words.
void split_line(char* line);
// Plays or drops the result of a finished search (input loop, step 3).
void react_to_finished_search();
// The engine's first legal move in root_moves; false when there is none.
bool first_legal_root_move(Move& out);
// Thinks on the opponent's time after the engine's move, when pondering is
// on and the search's table holds the expected reply.
void start_pondering();
// The reply the principal variation expects: the main table's move for the
// game position, if it is one of the legal moves in [first, end).
bool table_reply(Move& out, const Move* first, const Move* end);
// The moves of the position after the predicted move, generated when the
// ponder search starts: root_moves once the opponent plays that move.
extern Move predicted_root_moves[MAX_MOVES];
extern Move* predicted_root_moves_end;
// Takes back the predicted move of a ponder search (stopping it first).
void take_back_prediction();
// Prints "Hint: MOVE" with the reply the engine's last search expects, while
// the game position is still the one after that search's move.
void hint_command();
// The end of the process for quit and for the end of standard input.
[[noreturn]] void quit_engine();
// Start-up and the input loop; never returns.
[[noreturn]] void engine_main(int argc, char** argv);
