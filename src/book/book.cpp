// The opening book: "openings.bin" read once, looked up by binary search.
#include "book/book.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/movegen.h"
#include "board/replace_file.h"

BookRecord* book;
uint32_t book_count;

namespace {

bool book_loaded = false;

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

void load_book_file(const char* path) {
  std::free(book);
  book = nullptr;
  book_count = 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return;
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || info.st_size < static_cast<off_t>(sizeof(BookRecord))) {
    std::fclose(file);
    return;
  }
  // Only complete records count, whatever the size or a short read says.
  const uint64_t wanted = static_cast<uint64_t>(info.st_size) / sizeof(BookRecord);
  const uint64_t records = wanted > UINT32_MAX ? UINT32_MAX : wanted;
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(records * sizeof(BookRecord)));
  if (bytes == nullptr) {
    std::fclose(file);
    return;
  }
  const size_t got = std::fread(bytes, 1, records * sizeof(BookRecord), file) / sizeof(BookRecord);
  std::fclose(file);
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
}

void load_book() {
  if (book_loaded) return;
  book_loaded = true;
  load_book_file("openings.bin");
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
