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
// The end of the process for quit and for the end of standard input.
[[noreturn]] void quit_engine();
// Start-up and the input loop; never returns.
[[noreturn]] void engine_main(int argc, char** argv);
