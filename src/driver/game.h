// Process start-up, the new-game routine and the input loop.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int MODE_FORCE = 0;
constexpr int MODE_ANALYZE = 1;
constexpr int MODE_NORMAL = 2;
constexpr int MODE_AUTOPLAY = 3;

// Where the game stands for the XBoard side (the UCI side uses the mode and
// the on-move flag too): changed by the input loop only.
struct GameState {
  int32_t engine_mode = MODE_NORMAL;
  bool normal_announced = false;
  int32_t move_counter = 0;  // time commands seen, the clock's count of moves
  bool engine_on_move = false;
  bool pondering = false;
  Move predicted_move{};  // the reply a ponder search assumes
  // setboard refused its text: the starting position it fell back to is not
  // the GUI's board, so the engine neither searches nor takes moves in it
  // until new or a setboard it accepts.
  bool position_refused = false;
};
extern GameState game_state;

// Starting position, book load, evaluation set-up and its self-check.
void new_game();
// FEN set-up of the game position; a refused text gives a new game (the
// starting position) and false.
bool set_game_fen(const char* text);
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
