// Move texts in both directions.
#pragma once

#include "board/position.h"

const char* move_to_text(const Move& move);
// move_to_text of a move of the game position, with '+' exactly when it
// gives check there; makes and unmakes it, so only while no search runs.
const char* game_move_text(const Move& move);
int parse_move(const char* text, Move* out, const Move* first, const Move* end);
// Standard algebraic reading for files (EPD bm, PGN): matched against the
// legal moves of the position.
int parse_san(const char* text, Move* out, const Move* first, const Move* end);
// Promotion kind of a letter (Q, N, B, R in either case), -1 for others.
int promotion_kind_of_letter(char c);
void pv_to_text(const Move& first_move, char* buffer);
// The same line as pv_to_text in coordinate notation (e2e4 e7e8q e1g1).
void pv_to_coordinates(const Move& first_move, char* buffer);
// Coordinate text of a move; "0000" for the null move.
const char* move_to_coordinates(const Move& move);

constexpr int PV_BUFFER_SIZE = 131072;
