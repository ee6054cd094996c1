// Arbitrary bytes as the PGN file of makebook: the game position comes back
// unchanged, and a book is written only when the lines give moves: sorted,
// without duplicates, all values 0.
#include <cstring>
#include <vector>

#include "book/book.h"
#include "book/makebook.h"
#include "common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_engine();
  if (size > 1 << 16) return 0;
  fuzz::write_file("lines.pgn", data, size);
  std::remove("openings.tmp");
  set_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  const uint64_t key = position.keys[0];
  char name[] = "lines.pgn";
  char plies[] = "40";
  char* args[] = {name, plies, nullptr};
  makebook_command(args);
  fuzz::require(position.keys[0] == key && position.side == -1 && position.castling == 15,
                "makebook changed the game position");
  if (const char* fault = position_fault(position)) fuzz::fail("after makebook:", fault);

  FILE* f = std::fopen("openings.tmp", "rb");
  if (f == nullptr) return 0;  // no book moves: nothing written
  std::vector<BookRecord> records;
  BookRecord r;
  while (std::fread(&r, sizeof r, 1, f) == 1) records.push_back(r);
  std::fclose(f);
  fuzz::require(!records.empty(), "an empty book written");
  for (size_t i = 0; i < records.size(); ++i) {
    fuzz::require(records[i].value == 0.0f && records[i].reserved == 0, "record not zero-valued");
    if (i > 0) {
      const uint64_t a = record_key(records[i - 1]);
      const uint64_t b = record_key(records[i]);
      fuzz::require(a < b, "records not sorted and unique");
    }
  }
  return 0;
}
