// Arbitrary bytes as the opening book: loading, the lookup of the book moves
// along a line of book play from the starting position, and the root's
// choice among them.
#include <cmath>
#include <cstring>

#include "board/attack.h"
#include "board/movegen.h"
#include "book/book.h"
#include "common.h"
#include "notation/notation.h"
#include "search/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_engine();
  if (size > 1 << 16) return 0;
  fuzz::write_file("openings.bin", data, size);
  load_book_file("openings.bin");
  // Every whole record, or none when the book is refused (unsorted) and named.
  fuzz::require(book_count == size / sizeof(BookRecord) || (book_count == 0 && *book_problem() != 0),
                "record count");

  set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  SearchLimits limits;
  limits.depth = 2 * ONE_PLY;
  limits.book = probe_book;
  static QuietReport quiet;  // its line buffer is large for a stack
  for (int ply = 0; ply < 12; ++ply) {
    Move generated[MAX_MOVES], found[MAX_MOVES];
    const Move* generated_end = generate_moves(position, generated);
    const Move* found_end = book_moves(position, found);
    fuzz::require(found_end >= found && found_end - found <= generated_end - generated,
                  "more book moves than moves");
    if (const char* fault = position_fault(position)) fuzz::fail("after book_moves:", fault);
    if (found_end == found) break;
    // The root plays one of the legal book moves within the margin of the
    // best legal one, or searches when there is none; a value that says the
    // mover is lost does not count.
    float best = -INFINITY;
    bool any = false;
    for (const Move* m = found; m < found_end; ++m) {
      make_move(position, *m);
      const bool legal = !king_attacked(position, position.side);
      unmake_move(position);
      if (legal && std::isfinite(m->score) && m->score > -MATE_THRESHOLD) {
        any = true;
        best = std::fmax(best, m->score);
      }
    }
    if (!any) break;
    stop_search = false;
    const SearchResult r = search_root(position, limits, quiet);
    bool chosen = false;
    for (const Move* m = found; m < found_end; ++m) chosen |= same_move(*m, r.move) && m->score >= best - BOOK_MARGIN;
    fuzz::require(chosen, "root did not play a qualifying book move");
    play_move(position, r.move);
    repetition_insert(position);
    refresh_root();
  }
  return 0;
}
