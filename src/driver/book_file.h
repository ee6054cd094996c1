// The book the game plays from: Velto's own ("openings.bin"), or a Polyglot
// book the user names (BookFile), from which the highest weight or a draw by
// weight is played (BestBookMove).
#pragma once

#include "board/position.h"

// The game's book move for pos, false when the position is to be searched:
// the named Polyglot book when one is loaded, Velto's own book otherwise.
bool game_book_move(Position& pos, Move& move);

// Names the Polyglot book of the next searches; "" goes back to Velto's own
// book.  A book that cannot be used is named with the reason (an info string
// over UCI, a "# " line otherwise) and Velto's own book is played instead.
// Only while no search runs.
void set_book_file(const char* path);
