// makebook: the moves of PGN opening lines as a book of unscored records.
#include "book/makebook.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/movegen.h"
#include "book/book.h"
#include "notation/notation.h"

namespace {

// The PGN movetext reader.
enum class PgnToken { Move, Result, Tag, End };

constexpr size_t TOKEN_SIZE = 64;

struct PgnReader {
  FILE* file;
  int variation_depth = 0;
  bool too_long = false;  // the last token was cut to the buffer
  int line = 1;           // file line of the next character
  int token_line = 1;     // file line where the last token started
  int variation_line = 0;  // where the outermost open variation began
};

// Whether an input line arrived since the command began: the caller's poll,
// true from then on.
bool no_input() { return false; }
bool (*input_arrived)() = no_input;

// An input line typed meanwhile ends the reading as the end of the file
// would (input_arrived tells them apart).
int read_char(PgnReader& reader) {
  if (input_arrived()) return EOF;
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

// A comment, variation or tag still open at the end of the file has
// swallowed the rest of it; said with the line where it began.
void report_unclosed(const char* what, int line) {
  if (!input_arrived()) std::printf("line %d: %s not closed, the rest of the file is skipped\n", line, what);
}

void skip_to(PgnReader& reader, int end) {
  int c;
  while ((c = read_char(reader)) != EOF && c != end) {
  }
}

void skip_comment(PgnReader& reader) {
  const int start = reader.line;
  int c;
  while ((c = read_char(reader)) != EOF && c != '}') {
  }
  if (c == EOF) report_unclosed("comment {", start);
}

void skip_tag(PgnReader& reader) {
  const int start = reader.line;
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
  report_unclosed("tag [", start);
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
    if (c == EOF) {
      if (reader.variation_depth > 0) report_unclosed("variation (", reader.variation_line);
      return PgnToken::End;
    }
    if (std::isspace(c)) continue;
    if (c == '{') {
      skip_comment(reader);
      continue;
    }
    if (c == ';') {
      skip_to(reader, '\n');
      continue;
    }
    if (c == '(') {
      if (reader.variation_depth++ == 0) reader.variation_line = reader.line;
      continue;
    }
    if (c == ')') {
      if (reader.variation_depth > 0) --reader.variation_depth;
      continue;
    }
    if (c == '}' || c == ']') continue;
    if (c == '[') {
      // A tag section ends an open variation: the next game begins.
      if (reader.variation_depth > 0)
        std::printf("line %d: variation ( not closed before the tag on line %d\n", reader.variation_line,
                    reader.line);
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
  for (; line.plies > 0; --line.plies) take_back_move(position);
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

void makebook_command(char** args, bool (*input_poll)()) {
  input_arrived = input_poll != nullptr ? input_poll : no_input;
  if (args == nullptr || args[0] == nullptr || args[0][0] == 0) {
    std::printf("usage: makebook <file> [plies]\n");
    return;
  }
  int max_plies = 0;
  if (!read_plies(args, max_plies)) {
    std::printf("makebook: plies must be a number from 1 to %d\n", MAKEBOOK_MAX_PLIES);
    return;
  }
  // Opened without blocking: a FIFO, a device or a folder is refused, not
  // waited on or read for ever.
  int error = 0;
  long long size = 0;
  FILE* file = open_regular_file(args[0], "r", error, size);
  if (file == nullptr) {
    if (error == NOT_A_REGULAR_FILE)
      std::printf("makebook: %s is not a regular file, nothing read\n", args[0]);
    else
      std::printf("file %s not found\n", args[0]);
    return;
  }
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

  // An earlier openings.tmp is kept unless this run has a book to give.
  if (input_arrived()) {
    std::printf("makebook stopped by input at line %d of %s, nothing written\n", reader.line, args[0]);
    return;
  }
  if (keys.empty()) {
    std::printf("makebook: no book moves in %s (%d lines, %d skipped), nothing written\n", args[0], lines,
                skipped);
    return;
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<BookRecord> records;
  records.reserve(keys.size());
  for (uint64_t key : keys) records.push_back(book_record(key, 0.0f));
  if (write_book_file(records.data(), records.size()))
    std::printf("makebook: %d lines, %d skipped, %zu records written to %s\n", lines, skipped,
                records.size(), BOOK_OUTPUT_FILE);
}
