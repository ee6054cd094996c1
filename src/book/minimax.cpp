// The book builders: makebook turns opening lines into a book of unscored
// moves, minmaxbook scores a book by searching the positions where it ends
// and backing the values up the book tree by negamax.
#include "book/minimax.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/keys.h"
#include "board/movegen.h"
#include "driver/engine_state.h"
#include "driver/notation.h"
#include "driver/search_thread.h"
#include "search/attack.h"
#include "search/search.h"

BookRecord minimax_table[MINIMAX_SLOTS];

namespace {

constexpr const char* OUTPUT_FILE = "openings.tmp";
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

uint64_t key_of(const BookRecord& r) { return (uint64_t{r.key_high} << 32) | r.key_low; }

BookRecord record_of(uint64_t key, float value) {
  return {static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), value, 0};
}

bool slot_empty(const BookRecord& r) { return r.key_low == 0 && r.key_high == 0; }

// The slot holding key, or the empty slot where it would go.
BookRecord& table_slot(uint64_t key) {
  uint32_t i = static_cast<uint32_t>(key) & SLOT_MASK;
  while (!slot_empty(minimax_table[i]) && key_of(minimax_table[i]) != key) i = (i + 1) & SLOT_MASK;
  return minimax_table[i];
}

void clear_minimax_table() {
  std::memset(minimax_table, 0, sizeof minimax_table);
  table_used = 0;
}

bool write_book_file(const BookRecord* records, size_t count) {
  FILE* file = std::fopen(OUTPUT_FILE, "wb");
  if (file == nullptr) {
    std::printf("cannot open %s for writing, nothing written\n", OUTPUT_FILE);
    return false;
  }
  size_t written = count == 0 ? 0 : std::fwrite(records, sizeof(BookRecord), count, file);
  bool ok = std::fclose(file) == 0 && written == count;
  if (!ok) std::printf("writing %s failed\n", OUTPUT_FILE);
  return ok;
}

// The position's value for the side to move by a search to the given depth.
// A side without a legal move is mated in check and stalemated (a draw)
// otherwise; a single legal move ends the search after two plies, so the
// position after it is searched instead.
float search_value(int plies) {
  stop_search = false;
  search_root(plies * ONE_PLY);
  float score = iteration_score;
  if (root_move_count == 0 && !king_attacked(position, position.side)) score = DRAW_SCORE;
  if (root_move_count == 1 && plies > 2 && std::fabs(score) < MATE_THRESHOLD) {
    const Move only = best_move;
    make_move(position, only);
    if (repetition_insert(position)) {
      score = DRAW_SCORE;
    } else {
      position.side = -position.side;
      score = -search_value(plies - 1);
      position.side = -position.side;
      repetition_remove(position);
    }
    unmake_move(position);
  }
  refresh_root();
  return score;
}

// ---- PGN movetext -------------------------------------------------------

enum class PgnToken { Move, Result, Tag, End };

constexpr size_t TOKEN_SIZE = 64;

struct PgnReader {
  FILE* file;
  int variation_depth = 0;
  bool too_long = false;  // the last token was cut to the buffer
  int line = 1;           // file line of the next character
  int token_line = 1;     // file line where the last token started
};

int read_char(PgnReader& reader) {
  const int c = std::getc(reader.file);
  if (c == '\n') ++reader.line;
  return c;
}

void unread_char(PgnReader& reader, int c) {
  if (c == '\n') --reader.line;
  std::ungetc(c, reader.file);
}

bool is_delimiter(int c) {
  return c == EOF || std::isspace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' ||
         c == ']' || c == ';';
}

void skip_to(PgnReader& reader, int end) {
  int c;
  while ((c = read_char(reader)) != EOF && c != end) {
  }
}

void skip_tag(PgnReader& reader) {
  bool quoted = false;
  int c;
  while ((c = read_char(reader)) != EOF) {
    if (quoted && c == '\\') {
      read_char(reader);
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ']' && !quoted) {
      return;
    }
  }
}

bool is_result(const char* t) {
  return !std::strcmp(t, "1-0") || !std::strcmp(t, "0-1") || !std::strcmp(t, "1/2-1/2") ||
         !std::strcmp(t, "*");
}

// The next move text, result or tag section; comments, variations, move
// numbers and annotation glyphs are skipped.  A text longer than the token
// buffer is cut, and marked too long.
PgnToken next_token(PgnReader& reader, char* token) {
  for (;;) {
    int c = read_char(reader);
    if (c == EOF) return PgnToken::End;
    if (std::isspace(c)) continue;
    if (c == '{') {
      skip_to(reader, '}');
      continue;
    }
    if (c == ';') {
      skip_to(reader, '\n');
      continue;
    }
    if (c == '(') {
      ++reader.variation_depth;
      continue;
    }
    if (c == ')') {
      if (reader.variation_depth > 0) --reader.variation_depth;
      continue;
    }
    if (c == '}' || c == ']') continue;
    if (c == '[') {
      skip_tag(reader);
      reader.variation_depth = 0;
      return PgnToken::Tag;
    }
    // The first character is no delimiter (those are handled above), so
    // every token consumes at least one character.
    size_t n = 0;
    reader.too_long = false;
    reader.token_line = reader.line;
    do {
      if (n + 1 < TOKEN_SIZE) token[n++] = static_cast<char>(c);
      else reader.too_long = true;
      c = read_char(reader);
    } while (!is_delimiter(c));
    if (c != EOF) unread_char(reader, c);
    token[n] = 0;
    if (reader.variation_depth > 0 || token[0] == '$') continue;
    if (!reader.too_long && is_result(token)) return PgnToken::Result;
    // A move number, alone ("12.", "12...") or glued to its move ("12.Nf3").
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    if (digits > 0 && (token[digits] == '.' || token[digits] == 0)) {
      size_t dots = digits;
      while (token[dots] == '.') ++dots;
      std::memmove(token, token + dots, std::strlen(token + dots) + 1);
      if (token[0] == 0) continue;
    }
    return PgnToken::Move;
  }
}

// One opening line being entered: the moves made so far and their keys.
struct LineState {
  int plies = 0;
  bool open = false;
  bool failed = false;
  std::vector<uint64_t> keys;
};

void start_line(LineState& line) {
  line.plies = 0;
  line.open = true;
  line.failed = false;
  line.keys.clear();
}

void take_back_line(LineState& line) {
  for (; line.plies > 0; --line.plies) {
    position.side = -position.side;
    unmake_move(position);
  }
}

// file_line: where the move's text starts in the file.
void enter_move(LineState& line, const char* text, bool too_long, int file_line, int max_plies) {
  if (line.failed || line.plies >= max_plies) return;
  Move list[MAX_MOVES];
  Move* end = generate_moves(position, list);
  Move move;
  if (too_long || !parse_san(text, &move, list, end)) {
    std::printf("line %d skipped: no legal move \"%s%s\" at ply %d\n", file_line, text,
                too_long ? "..." : "", line.plies + 1);
    line.failed = true;
    return;
  }
  make_move(position, move);
  line.keys.push_back(book_key(position, position.side));
  position.side = -position.side;
  ++line.plies;
}

bool read_plies(char** args, int& plies) {
  plies = MAKEBOOK_PLIES;
  if (args[1] == nullptr || args[1][0] == 0) return true;
  char* end = nullptr;
  long n = std::strtol(args[1], &end, 10);
  if (*end != 0 || n < 1 || n > MAKEBOOK_MAX_PLIES) return false;
  plies = static_cast<int>(n);
  return true;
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
    if (repetition_insert(position)) {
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
        out[records] = record_of(key, value);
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

void minmaxbook_command(char** args) {
  int plies = MINIMAX_DEPTH_PLIES;
  if (args != nullptr && args[0] != nullptr && args[0][0] != 0) {
    char* end = nullptr;
    const long n = std::strtol(args[0], &end, 10);
    if (*end != 0 || n < MINIMAX_MIN_PLIES || n > MINIMAX_MAX_PLIES) {
      std::printf("minmaxbook: plies must be a number from %d to %d\n", MINIMAX_MIN_PLIES,
                  MINIMAX_MAX_PLIES);
      return;
    }
    plies = static_cast<int>(n);
  }
  stop_and_wait();
  load_book();
  clear_minimax_table();
  walk_refused = false;
  search_plies = plies;
  record_room = 2 * book_count;
  std::vector<BookRecord> out(record_room);
  record_kept.assign(record_room, 0);
  uint32_t records = 0;
  uint32_t endpoints = 0;
  time_target = 0;
  time_max = 0;
  book_disabled = true;

  // The endpoint searches overwrite best_move; a game search stopped for
  // this command still owes its move, which the input loop plays afterwards.
  const Move game_best_move = best_move;
  minimax_book(out.data(), records, endpoints);
  best_move = game_best_move;
  // The last endpoint's refresh left its moves as the game's root moves.
  refresh_root();
  if (walk_refused) return;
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
            [](const BookRecord& a, const BookRecord& b) { return key_of(a) < key_of(b); });
  write_book_file(out.data(), kept);
}

void makebook_command(char** args) {
  if (args == nullptr || args[0] == nullptr || args[0][0] == 0) {
    std::printf("usage: makebook <file> [plies]\n");
    return;
  }
  int max_plies = 0;
  if (!read_plies(args, max_plies)) {
    std::printf("makebook: plies must be a number from 1 to %d\n", MAKEBOOK_MAX_PLIES);
    return;
  }
  FILE* file = std::fopen(args[0], "r");
  if (file == nullptr) {
    std::printf("file %s not found\n", args[0]);
    return;
  }
  stop_and_wait();
  // The lines are played on the game position, which is put back afterwards.
  static Position saved;
  saved = position;
  set_fen(START_FEN);

  PgnReader reader{file};
  LineState line;
  std::vector<uint64_t> keys;
  int lines = 0;
  int skipped = 0;
  char token[TOKEN_SIZE];
  auto finish_line = [&] {
    if (!line.open) return;
    if (line.failed) ++skipped;
    else keys.insert(keys.end(), line.keys.begin(), line.keys.end());
    take_back_line(line);
    line.open = false;
  };
  for (PgnToken t; (t = next_token(reader, token)) != PgnToken::End;) {
    // A tag section after a line's moves starts the next line.
    if (t == PgnToken::Tag && line.open && (line.plies > 0 || line.failed)) finish_line();
    if (!line.open) {
      start_line(line);
      ++lines;
    }
    if (t == PgnToken::Move) enter_move(line, token, reader.too_long, reader.token_line, max_plies);
    if (t == PgnToken::Result) finish_line();
  }
  finish_line();
  std::fclose(file);
  position = saved;
  refresh_root();

  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<BookRecord> records;
  records.reserve(keys.size());
  for (uint64_t key : keys) records.push_back(record_of(key, 0.0f));
  if (write_book_file(records.data(), records.size()))
    std::printf("makebook: %d lines, %d skipped, %zu records written to %s\n", lines, skipped,
                records.size(), OUTPUT_FILE);
}
