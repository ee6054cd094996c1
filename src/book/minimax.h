// Rescoring the book by negamax (minmaxbook) and building one from PGN (makebook).
#pragma once

#include <cstdint>

#include "book/book.h"

// Book keys of the moves scored in this run, by open addressing from
// key_low & (MINIMAX_SLOTS - 1); a slot with both key halves 0 is empty.
constexpr uint32_t MINIMAX_SLOTS = 1u << 21;
extern BookRecord minimax_table[MINIMAX_SLOTS];

// Depth of the search that scores each endpoint of the book tree.
constexpr int MINIMAX_DEPTH_PLIES = 6;
// Plies of each opening line that makebook enters, and the most it accepts.
constexpr int MAKEBOOK_PLIES = 16;
constexpr int MAKEBOOK_MAX_PLIES = 512;

// Value of the game position for the side to move; appends a record to out
// for every book move scored below it.
float minimax_book(BookRecord* out, uint32_t& records, uint32_t& endpoints);
void minmaxbook_command();
// makebook FILE [PLIES]: the moves of the PGN lines in FILE as a book with
// value 0 in "openings.tmp".
void makebook_command(char** args);
