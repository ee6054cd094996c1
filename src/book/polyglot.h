// Opening books in the Polyglot format, the one most GUIs and engines read:
// 16-byte big-endian records (position key, move, weight, learn), sorted by
// key.  Velto's own book stays the default; a Polyglot book is used instead
// when the user names one.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int POLYGLOT_RANDOM_COUNT = 781;
extern const uint64_t POLYGLOT_RANDOM[POLYGLOT_RANDOM_COUNT];

// The format's key of a position: pieces, castling rights, the en-passant
// file only when a pawn of the side to move can take there, and a number
// when White is to move.
uint64_t polyglot_key(const Position& pos);

// The 16-bit move code of a generated move: to file and rank, from file and
// rank, promotion piece (1 knight .. 4 queen); castling as the king taking
// its own rook (e1h1).
uint16_t polyglot_move_code(const Position& pos, const Move& move);

// Loads the book at path in place of the one loaded before; an empty path
// unloads it.  A file that cannot be opened, is no regular file, is not a
// whole number of records, is not sorted or holds no record leaves no book
// loaded and returns false, with polyglot_problem() saying why.
bool load_polyglot_book(const char* path);
bool polyglot_book_loaded();
const char* polyglot_problem();

struct PolyglotChoice {
  Move move;
  uint16_t weight;
};
// The loaded book's legal moves in pos, in the file's order (room: at least
// MAX_MOVES); returns their number.
int polyglot_moves(Position& pos, PolyglotChoice* out);
// A book move for pos: the one of highest weight when best is set, else one
// drawn with probability in proportion to its weight (moves of weight 0 only
// when every move has weight 0).  False when the book has no legal move here.
bool probe_polyglot(Position& pos, bool best, Move& move);
