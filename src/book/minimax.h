// Rescoring the book by negamax (minmaxbook) and building one from PGN (makebook).
#pragma once

#include "book/book.h"

constexpr uint32_t MINIMAX_SLOTS = 1u << 21;
extern BookRecord minimax_table[MINIMAX_SLOTS];

void minmaxbook_command();
void makebook_command(char** args);
