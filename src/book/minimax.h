// Rescoring the book by negamax (minmaxbook).
#pragma once

#include <cstdint>

#include "book/book.h"
#include "search/search.h"

// Book keys of the moves scored in this run, by open addressing from
// key_low & (MINIMAX_SLOTS - 1); a slot with both key halves 0 is empty.
constexpr uint32_t MINIMAX_SLOTS = 1u << 21;

// Depth of the search that scores each book position (default, least, most).
constexpr int MINIMAX_DEPTH_PLIES = 6;
constexpr int MINIMAX_MIN_PLIES = 2;
constexpr int MINIMAX_MAX_PLIES = 32;
// A book move more than this below the search of the position it is played
// from is left out of the rescored book, so that the search plays there.
constexpr float BOOK_DROP_MARGIN = 0.25f;

// Value of the game position for the side to move: the better of its best
// book move and its own search.  Appends a record to out for every book move
// scored below it.
float minimax_book(BookRecord* out, uint32_t& records, uint32_t& endpoints);
// minmaxbook [PLIES]: rescores the book from the game position into
// "openings.tmp", its endpoint searches with the threads and the report given.
// False when the arguments were refused and nothing was done.
bool minmaxbook_command(char** args, int threads, SearchReport& report);
