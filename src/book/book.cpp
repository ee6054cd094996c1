// The opening book: "openings.bin" read once, looked up by binary search.
#include "book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/movegen.h"
#include "board/replace_file.h"
#include "search/constants.h"

BookRecord* book;
uint32_t book_count;

namespace {

bool book_loaded = false;
// The book beside the installed binary, used when the working folder has none.
char installed_book[4096] = "";

uint32_t read_u32_le(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The record with the given key, or none.  Signed bounds: an empty book
// has no last index.
const BookRecord* find_record(uint64_t key) {
  int64_t lo = 0, hi = static_cast<int64_t>(book_count) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const uint64_t k = record_key(book[mid]);
    if (key < k)
      hi = mid - 1;
    else if (key > k)
      lo = mid + 1;
    else
      return &book[mid];
  }
  return nullptr;
}

}  // namespace

namespace {

// Why the last load gave an empty book, until it has been reported.
char book_note[200] = "";
bool book_note_pending = false;

void refuse_book(const char* path, const char* why) {
  std::snprintf(book_note, sizeof book_note, "%s %s: playing without a book", path, why);
  book_note_pending = true;
}

// Keys in ascending order, as the binary search needs; equal keys do no harm.
bool keys_sorted() {
  for (uint32_t k = 1; k < book_count; ++k)
    if (record_key(book[k]) < record_key(book[k - 1])) return false;
  return true;
}

}  // namespace

FILE* open_regular_file(const char* path, const char* mode, int& error, long long& size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info;
  FILE* file = nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (file = fdopen(fd, mode)) == nullptr) {
    close(fd);
    error = NOT_A_REGULAR_FILE;
    return nullptr;
  }
  error = 0;
  size = static_cast<long long>(info.st_size);
  return file;
}

void load_book_file(const char* path) {
  std::free(book);
  book = nullptr;
  book_count = 0;
  book_note[0] = 0;
  book_note_pending = false;
  // Opened without blocking, and only a regular file is read: a FIFO or a
  // device of that name must not hold up start-up.
  int error = 0;
  long long size = 0;
  FILE* file = open_regular_file(path, "rb", error, size);
  if (file == nullptr) {
    if (error == NOT_A_REGULAR_FILE)
      refuse_book(path, "is not a regular file");
    else if (error != ENOENT)
      refuse_book(path, std::strerror(error));  // a missing file is an empty book
    return;
  }
  // A cut last record is left out; the whole ones before it still count.
  constexpr long long RECORD = sizeof(BookRecord);
  if (size % RECORD != 0) {
    std::snprintf(book_note, sizeof book_note, "%s ends in %lld bytes that are no whole 16-byte record%s", path,
                  size % RECORD, size < RECORD ? ": playing without a book" : ", left out");
    book_note_pending = true;
  }
  if (static_cast<uint64_t>(size) / sizeof(BookRecord) > UINT32_MAX) {
    std::fclose(file);
    refuse_book(path, "holds more records than a book can");
    return;
  }
  const uint64_t records = static_cast<uint64_t>(size) / sizeof(BookRecord);
  if (records == 0) {
    std::fclose(file);
    return;
  }
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(records * sizeof(BookRecord)));
  if (bytes == nullptr) {
    std::fclose(file);
    refuse_book(path, "does not fit in memory");
    return;
  }
  const size_t got = std::fread(bytes, 1, records * sizeof(BookRecord), file) / sizeof(BookRecord);
  std::fclose(file);
  if (got != records) {
    std::free(bytes);
    refuse_book(path, "cannot be read whole");
    return;
  }
  // Decoded in place: the file is little-endian whatever the host.
  book = reinterpret_cast<BookRecord*>(bytes);
  for (size_t k = 0; k < got; ++k) {
    const unsigned char* p = bytes + k * sizeof(BookRecord);
    BookRecord r;
    r.key_low = read_u32_le(p);
    r.key_high = read_u32_le(p + 4);
    const uint32_t value_bits = read_u32_le(p + 8);
    std::memcpy(&r.value, &value_bits, sizeof r.value);
    r.reserved = read_u32_le(p + 12);
    book[k] = r;
  }
  book_count = static_cast<uint32_t>(got);
  if (!keys_sorted()) {
    std::free(book);
    book = nullptr;
    book_count = 0;
    refuse_book(path, "is not sorted by key");
  }
}

const char* book_problem() { return book_note; }

void report_book_problem(bool uci) {
  if (!book_note_pending) return;
  book_note_pending = false;
  // "# " lines are no command for XBoard.
  if (uci)
    std::printf("info string %s\n", book_note);
  else
    std::printf("\n# %s\n", book_note);
}

void set_book_folder(const char* folder) {
  const int length = std::snprintf(installed_book, sizeof installed_book, "%s/openings.bin", folder);
  if (length < 0 || length >= static_cast<int>(sizeof installed_book)) installed_book[0] = 0;
}

void load_book() {
  if (book_loaded) return;
  book_loaded = true;
  struct stat info;
  const bool here = lstat("openings.bin", &info) == 0 || errno != ENOENT;
  load_book_file(here || installed_book[0] == 0 ? "openings.bin" : installed_book);
}

bool book_reaches(const Position& pos) { return find_record(book_key(pos, -pos.side)) != nullptr; }

Move* book_moves(Position& pos, Move* list) {
  Move* const end = generate_moves(pos, list);
  Move* kept = list;
  for (Move* m = list; m != end; ++m) {
    make_move(pos, *m);
    const BookRecord* r = find_record(book_key(pos, pos.side));
    unmake_move(pos);
    // A record whose value is no finite number is ignored.
    if (r != nullptr && std::isfinite(r->value)) {
      *kept = *m;
      kept->score = r->value;
      ++kept;
    }
  }
  return kept;
}

bool write_book_file(const BookRecord* records, size_t count) {
  ReplacementFile out;
  if (!open_replacement(out, BOOK_OUTPUT_FILE)) {
    std::printf("cannot open %s for writing, nothing written\n", BOOK_OUTPUT_FILE);
    return false;
  }
  const size_t written = count == 0 ? 0 : std::fwrite(records, sizeof(BookRecord), count, out.file);
  if (!finish_replacement(out, written == count)) {
    // Also where the name is taken by a folder: the old file stays as it was.
    std::printf("cannot open %s for writing, nothing written\n", BOOK_OUTPUT_FILE);
    return false;
  }
  return true;
}

namespace {

// Book moves of the root that are legal and have a finite value that does not
// say the mover is lost; returns their number.  The generator's check flags
// compare against marks left by an earlier search, so each kept move gets its
// true flag for the move text.
int legal_book_moves(Position& pos, Move* list) {
  Move* const end = book_moves(pos, list);
  Move* kept = list;
  for (Move* m = list; m != end; ++m) {
    make_move(pos, *m);
    const bool leaves_king_attacked = king_attacked(pos, pos.side) != 0;
    m->gives_check = static_cast<uint8_t>(king_attacked(pos, -pos.side));
    unmake_move(pos);
    if (!leaves_king_attacked && std::isfinite(m->score) && m->score > -MATE_THRESHOLD) *kept++ = *m;
  }
  return static_cast<int>(kept - list);
}

// A uniformly drawn book move within BOOK_MARGIN of the best book value.
Move choose_book_move(const Move* list, int count) {
  float best = list[0].score;
  for (int k = 1; k < count; ++k) best = std::fmax(best, list[k].score);
  for (;;) {
    const Move& m = list[std::rand() % count];
    if (m.score >= best - BOOK_MARGIN) return m;
  }
}

}  // namespace

bool probe_book(Position& pos, Move& move) {
  if (pos.undo_top != &pos.undo_stack[0] && !book_reaches(pos)) return false;
  Move list[MAX_MOVES];
  const int count = legal_book_moves(pos, list);
  if (count == 0) return false;
  move = choose_book_move(list, count);
  return true;
}
