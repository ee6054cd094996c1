// minmaxbook: a book scored by searching the positions where it ends and
// backing the values up the book tree by negamax (makebook: makebook.cpp).
#include "book/minimax.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "notation/notation.h"
#include "search/search.h"

namespace {

BookRecord minimax_table[MINIMAX_SLOTS];
// The endpoint searches: no clock, no book, the threads and the report the
// command was given (none: quiet, as for the tests' own walks).
QuietReport quiet_report;
SearchReport* endpoint_report = &quiet_report;
int endpoint_threads = 1;

constexpr uint32_t SLOT_MASK = MINIMAX_SLOTS - 1;
// One slot stays empty so that every probe ends.
constexpr uint32_t TABLE_ROOM = MINIMAX_SLOTS - 1;

// Room the endpoint search needs on the undo stack above the walk.
constexpr int SEARCH_UNDO_ROOM = 128;

uint32_t table_used = 0;
uint32_t record_room = 0;
bool walk_refused = false;
int search_plies = MINIMAX_DEPTH_PLIES;
// Per record of the run: 1 once it is within BOOK_DROP_MARGIN of the search
// of a position it is played from.
std::vector<uint8_t> record_kept;
constexpr uint32_t NO_RECORD = UINT32_MAX;

bool slot_empty(const BookRecord& r) { return r.key_low == 0 && r.key_high == 0; }

// The slot holding key, or the empty slot where it would go.
BookRecord& table_slot(uint64_t key) {
  uint32_t i = static_cast<uint32_t>(key) & SLOT_MASK;
  while (!slot_empty(minimax_table[i]) && record_key(minimax_table[i]) != key) i = (i + 1) & SLOT_MASK;
  return minimax_table[i];
}

void clear_minimax_table() {
  std::memset(minimax_table, 0, sizeof minimax_table);
  table_used = 0;
}

// The position's value for the side to move by a search to the given depth.
// A side without a legal move is mated in check and stalemated (a draw)
// otherwise; a single legal move ends the search after two plies, so the
// position after it is searched instead.
float search_value(int plies) {
  stop_search = false;
  SearchLimits limits;
  limits.depth = plies * ONE_PLY;
  limits.threads = endpoint_threads;
  const SearchResult found = search_root(position, limits, *endpoint_report);
  float score = found.score;
  if (found.root_moves == 0 && !king_attacked(position, position.side)) score = DRAW_SCORE;
  if (found.root_moves == 1 && plies > 2 && std::fabs(score) < MATE_THRESHOLD) {
    const Move only = found.move;
    play_move(position, only);
    if (!repetition_insert(position)) {
      score = DRAW_SCORE;
    } else {
      score = -search_value(plies - 1);
      repetition_remove(position);
    }
    take_back_move(position);
  }
  refresh_root();
  return score;
}

}  // namespace

float minimax_book(BookRecord* out, uint32_t& records, uint32_t& endpoints) {
  load_book();
  // A book line without end would run the walk off the undo stack.
  if (position.undo_top - position.undo_stack >= UNDO_ENTRIES - SEARCH_UNDO_ROOM) {
    std::printf("\nbook line longer than %d plies, too long to score; nothing written\n",
                UNDO_ENTRIES - SEARCH_UNDO_ROOM);
    walk_refused = true;
    return 0;
  }
  Move list[MAX_MOVES];
  Move* end = book_moves(position, list);
  if (end == list) {
    ++endpoints;
    std::printf("\nprevious: %u, now %u, endpoints %u\n", book_count, records, endpoints);
    return search_value(search_plies);
  }
  // Each book move's value and its record (NO_RECORD for a repetition).
  struct Scored {
    float value;
    uint32_t record;
  };
  Scored scored[MAX_MOVES];
  int scored_count = 0;
  float best = -MATE_THRESHOLD;
  for (Move* m = list; m < end && !walk_refused; ++m) {
    make_move(position, *m);
    if (king_attacked(position, position.side)) {
      unmake_move(position);
      continue;
    }
    uint64_t key = book_key(position, position.side);
    BookRecord& known = table_slot(key);
    if (!slot_empty(known)) {
      scored[scored_count++] = {known.value, known.reserved};
      best = std::max(best, known.value);
      unmake_move(position);
      continue;
    }
    if (!repetition_insert(position)) {
      scored[scored_count++] = {DRAW_SCORE, NO_RECORD};
      best = std::max(best, DRAW_SCORE);
      unmake_move(position);
      continue;
    }
    position.side = -position.side;
    float value = -minimax_book(out, records, endpoints);
    position.side = -position.side;
    if (!walk_refused) {
      // The walk below may have filled the slot found before it.
      BookRecord& slot = table_slot(key);
      if (table_used == TABLE_ROOM) {
        std::printf("\nbook walk reaches more than %u moves, too many to score; nothing written\n",
                    TABLE_ROOM);
        walk_refused = true;
      } else {
        out[records] = book_record(key, value);
        slot = out[records];
        slot.reserved = records;  // the table remembers where the record went
        record_kept[records] = 0;
        scored[scored_count++] = {value, records};
        ++records;
        ++table_used;
        if (records >= record_room) {
          std::printf("\nbook full\n");
          std::fflush(stdout);
          std::exit(4);
        }
        best = std::max(best, value);
      }
    }
    repetition_remove(position);
    unmake_move(position);
  }
  if (walk_refused) return 0;
  // The move the search would play instead of the book's.
  const float searched = search_value(search_plies);
  // A record reached from several positions stays when it is good enough in
  // any of them.
  for (int k = 0; k < scored_count; ++k)
    if (scored[k].record != NO_RECORD && scored[k].value >= searched - BOOK_DROP_MARGIN)
      record_kept[scored[k].record] = 1;
  return std::max(best, searched);
}

bool minmaxbook_command(char** args, int threads, SearchReport& report) {
  int plies = MINIMAX_DEPTH_PLIES;
  if (args != nullptr && args[0] != nullptr && args[0][0] != 0) {
    char* end = nullptr;
    const long n = std::strtol(args[0], &end, 10);
    if (*end != 0 || n < MINIMAX_MIN_PLIES || n > MINIMAX_MAX_PLIES) {
      std::printf("minmaxbook: plies must be a number from %d to %d\n", MINIMAX_MIN_PLIES,
                  MINIMAX_MAX_PLIES);
      return false;
    }
    plies = static_cast<int>(n);
  }
  load_book();
  clear_minimax_table();
  walk_refused = false;
  search_plies = plies;
  record_room = 2 * book_count;
  std::vector<BookRecord> out(record_room);
  record_kept.assign(record_room, 0);
  uint32_t records = 0;
  uint32_t endpoints = 0;
  endpoint_threads = threads;
  endpoint_report = &report;
  minimax_book(out.data(), records, endpoints);
  endpoint_threads = 1;
  endpoint_report = &quiet_report;
  // The last endpoint's refresh left its moves as the game's root moves.
  refresh_root();
  if (walk_refused) return true;
  uint32_t kept = 0, lost = 0;
  for (uint32_t i = 0; i < records; ++i) {
    if (record_kept[i]) {
      out[kept] = out[i];
      out[kept++].reserved = 0;
    } else if (out[i].value <= -MATE_THRESHOLD) {
      ++lost;
    }
  }
  std::printf("previous: %u, now %u\n", book_count, kept);
  std::printf("dropped %u book moves more than %.2f below the search of their position, %u of them lost\n",
              records - kept, static_cast<double>(BOOK_DROP_MARGIN), lost);
  std::sort(out.begin(), out.begin() + kept,
            [](const BookRecord& a, const BookRecord& b) { return record_key(a) < record_key(b); });
  write_book_file(out.data(), kept);
  return true;
}
