// The game's book: Velto's own or a named Polyglot book.
#include "driver/book_file.h"

#include <cstdio>

#include "book/book.h"
#include "book/polyglot.h"
#include "driver/settings.h"
#include "driver/uci.h"

bool game_book_move(Position& pos, Move& move) {
  // Books hold the standard game: a Chess960 set-up whose castling rooks
  // stand elsewhere never asks them.
  if (pos.rights_key[15] != 0) return false;
  if (polyglot_book_loaded()) return probe_polyglot(pos, settings.best_book_move.load(), move);
  return probe_book(pos, move);
}

void set_book_file(const char* path) {
  if (load_polyglot_book(path)) return;
  if (uci_mode.load())
    std::printf("info string %s: Velto's own book is used\n", polyglot_problem());
  else
    std::printf("\n# %s: Velto's own book is used\n", polyglot_problem());
}
