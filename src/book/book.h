// The opening book "openings.bin" and its lookup.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>

#include "board/position.h"

struct BookRecord {
  uint32_t key_low;
  uint32_t key_high;
  float value;
  uint32_t reserved;
};
static_assert(sizeof(BookRecord) == 16);

extern BookRecord* book;
extern uint32_t book_count;

// Opens path for reading only when it is a regular file, without ever
// waiting on a FIFO or a device of that name: null otherwise, with error the
// open's errno or NOT_A_REGULAR_FILE; size is the file's length in bytes.
constexpr int NOT_A_REGULAR_FILE = -1;
FILE* open_regular_file(const char* path, const char* mode, int& error, long long& size);
// Loads "openings.bin" the first time it is called; later calls do nothing.
// The working folder's file comes first; when there is none, the one in the
// folder given to set_book_folder (where the engine is installed).  A
// missing file is an empty book.
void load_book();
void set_book_folder(const char* folder);
// Replaces the book in memory by the file at path (empty when it cannot be
// read).  Used by load_book and by tools and tests that need another file.
// A file that is there but unreadable, no regular file, of a size that is no
// whole number of records or not sorted gives an empty book and a note.
void load_book_file(const char* path);
// The note of the last load ("" when the book was read or is missing), and
// its one report, once the protocol is known: an info string over UCI, a
// "# " line otherwise.
const char* book_problem();
void report_book_problem(bool uci);
// Book key of the position after a move made by side s.
inline uint64_t book_key(const Position& pos, int mover) {
  return pos.keys[0] ^ static_cast<uint64_t>(static_cast<int64_t>(mover));
}
Move* book_moves(Position& pos, Move* list);

// The builders' output, in the book's format: makebook and minmaxbook write
// "openings.tmp", which replaces "openings.bin" by hand.
constexpr const char* BOOK_OUTPUT_FILE = "openings.tmp";
inline uint64_t record_key(const BookRecord& r) { return static_cast<uint64_t>(r.key_high) << 32 | r.key_low; }
inline BookRecord book_record(uint64_t key, float value) {
  return {static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), value, 0};
}
// Writes the records to BOOK_OUTPUT_FILE; false, with the reason printed,
// when that fails.
bool write_book_file(const BookRecord* records, size_t count);
// True when the position is one the book leads to: a book move of the side
// not to move ends in it.
bool book_reaches(const Position& pos);

// The root's book move for a game move, in the set-up position or one the
// book leads to: a legal book move whose value is finite and does not say
// the mover is lost, drawn uniformly among those within BOOK_MARGIN of the
// best.  False when there is none, and the position is to be searched.
// After a move out of the book a book move is only a way back into it,
// which the builder never weighed against what the position offers.
bool probe_book(Position& pos, Move& move);
