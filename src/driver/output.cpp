// Thinking lines, the game log, board diagrams and FEN text.
#include "driver/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "book/book.h"
#include "driver/settings.h"
#include "driver/uci.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"

CastlingText coordinate_castling() {
  return settings.chess960.load(std::memory_order_relaxed) ? CastlingText::king_takes_rook : CastlingText::king_step;
}

namespace {

// Letters by piece type -6..6.
constexpr char PIECE_LETTERS[] = "kpnqbr RBQNPK";

char letter_of(int type) { return PIECE_LETTERS[type + 6]; }

// Differences of now_us readings are taken as unsigned.
double elapsed_since(int64_t start) {
  return static_cast<double>(static_cast<uint64_t>(now_us() - start));
}

constexpr int LOG_NUMBERS = 10000;

// The game log: opened by the search thread as a search starts, closed by
// the input loop; log_mutex orders the two threads' views of the pointer.
FILE* log_file = nullptr;
bool book_problem_logged = false;  // under log_mutex
std::mutex log_mutex;

// Orders the thinking lines after mute_thinking_lines: once it has
// returned, no line of the dropped search reaches the GUI.
std::mutex thinking_mutex;
bool thinking_muted = false;  // under thinking_mutex

// A value that rounds to zero at the printed precision (unit) is printed as
// +0: the negated draw score -0.0 and tiny negative values would read "-0".
double signless_zero(double value, double unit) { return std::nearbyint(value / unit) == 0.0 ? 0.0 : value; }

// The UCI score of a value: mate in N moves, counted as the thinking line's
// +M01 counts them, or centipawns.
void uci_score(double s, char* out, size_t size) {
  if (s > MATE_THRESHOLD)
    std::snprintf(out, size, "mate %lld", std::llround(MATE_SCORE + 1.0 - s));
  else if (s < -MATE_THRESHOLD)
    std::snprintf(out, size, "mate %lld", -std::llround(s + MATE_SCORE));
  else
    std::snprintf(out, size, "cp %lld", std::llround(s * 100.0));
}

// XBoard's score column: centipawns, or as the protocol writes mates,
// 100000 + N for a mate in N moves and -100000 - N when mated in N (N
// counted as UCI's score mate counts it).
long long xboard_score(double s) {
  if (s > MATE_THRESHOLD) return 100000 + std::llround(MATE_SCORE + 1.0 - s);
  if (s < -MATE_THRESHOLD) return -100000 - std::llround(s + MATE_SCORE);
  // Rounded as printf rounds, halves to even.
  return static_cast<long long>(std::nearbyint(signless_zero(s * 100.0, 1.0)));
}

// XBoard's thinking line (with post) and the game log's line (with log on)
// of a line of the search.
void print_thinking(int depth, float score, double elapsed, uint64_t nodes, const char* line) {
  if (settings.post_enabled) {
    const std::lock_guard<std::mutex> lock(thinking_mutex);
    if (!thinking_muted)
      std::printf("%2d %5lld %8.0f %12lld %s\n", depth / ONE_PLY, xboard_score(score), elapsed / 10000.0,
                  static_cast<long long>(nodes), line);
  }
  const std::lock_guard<std::mutex> lock(log_mutex);
  if (settings.logging_enabled && log_file != nullptr) {
    std::fprintf(log_file, "%4.1f %s %8.1f %s\n", depth / static_cast<double>(ONE_PLY),
                 score_text(score), elapsed / 1000000.0, line);
  }
}

// The fields time, nodes, nps and hashfull of an info line, from the start
// of the search.
void uci_counts(int64_t start, char* out, size_t size) {
  const double elapsed = elapsed_since(start);
  const uint64_t nodes = searched_nodes();
  const double nps = elapsed > 0.0 ? static_cast<double>(nodes) * 1000000.0 / elapsed : 0.0;
  std::snprintf(out, size, "time %lld nodes %llu nps %lld hashfull %d", static_cast<long long>(elapsed / 1000.0),
                static_cast<unsigned long long>(nodes), static_cast<long long>(nps), main_table_permille());
}

// UCI's info line of a line of the search; rank 0: no multipv field.
void print_uci_info(const SearchLine& l, const char* pv) {
  char value[32];
  uci_score(l.score, value, sizeof value);
  char multipv[24] = "";
  if (l.rank > 0) std::snprintf(multipv, sizeof multipv, " multipv %d", l.rank);
  const char* bound = l.bound == SCORE_LOWER ? " lowerbound" : l.bound == SCORE_UPPER ? " upperbound" : "";
  char counts[128];
  uci_counts(l.start, counts, sizeof counts);
  std::printf("info depth %d seldepth %d%s score %s%s %s%s%s\n", l.depth / ONE_PLY,
              std::max(l.seldepth, l.depth / ONE_PLY), multipv, value, bound, counts, *pv != 0 ? " pv " : "", pv);
}

// Lines between the new best moves come after the first second, as GUIs
// show them.
constexpr int64_t QUIET_START = 1000000;

// One line of the search: UCI's info line, or XBoard's thinking line and
// the game log's.  Only one search reports at a time, so one buffer serves.
void report_search_line(const SearchLine& l) {
  static char line[PV_BUFFER_SIZE];
  if (uci_mode.load(std::memory_order_relaxed)) {
    pv_to_coordinates(l.first, line, coordinate_castling());
    print_uci_info(l, line);
    return;
  }
  const double elapsed = elapsed_since(l.start);
  const uint64_t nodes = searched_nodes();
  pv_to_text(l.first, line);
  print_thinking(l.depth, l.score, elapsed, nodes, line);
}

class ProtocolReport final : public SearchReport {
 public:
  void begin(const Position& pos) override {
    if (settings.logging_enabled.load(std::memory_order_relaxed)) open_log_file();
    const std::lock_guard<std::mutex> lock(log_mutex);
    if (log_file != nullptr) print_board(pos, log_file);
  }
  void note(const char* text) override {
    std::printf("%s%s\n", uci_mode.load(std::memory_order_relaxed) ? "info string " : "", text);
  }
  void line(const SearchLine& l) override { report_search_line(l); }
  void ranked(const SearchLine* lines, int count) override {
    // XBoard shows the newest line of a depth on top and takes it for the
    // principal variation: it gets the best line last.
    const bool uci = uci_mode.load(std::memory_order_relaxed);
    for (int k = 0; k < count; ++k) report_search_line(lines[uci ? k : count - 1 - k]);
  }
  // UCI: the root move being searched, and a line of the counts once a
  // second in between the lines of new best moves.
  void root_move(const SearchProgress& p) override {
    if (!uci_mode.load(std::memory_order_relaxed) || p.now - p.start < QUIET_START) return;
    std::printf("info depth %d currmove %s currmovenumber %d\n", p.depth / ONE_PLY, move_to_coordinates(p.current, coordinate_castling()),
                p.current_number);
  }
  void progress(const SearchProgress& p) override {
    if (!uci_mode.load(std::memory_order_relaxed)) return;
    char counts[128];
    uci_counts(p.start, counts, sizeof counts);
    std::printf("info depth %d seldepth %d %s\n", p.depth / ONE_PLY, std::max(p.seldepth, p.depth / ONE_PLY), counts);
  }
};

}  // namespace

SearchReport& protocol_report() {
  static ProtocolReport report;
  return report;
}

void report_uci_line(int depth, int64_t start, float score, const char* pv) {
  print_uci_info(SearchLine{depth, score, start, Move{}, 0}, pv);
}

void mute_thinking_lines(bool muted) {
  const std::lock_guard<std::mutex> lock(thinking_mutex);
  thinking_muted = muted;
}

const char* score_text(float score) {
  static char text[256];
  double s = score;
  if (s < -MATE_THRESHOLD)
    std::snprintf(text, sizeof text, " -M%02.0f", s + MATE_SCORE);
  else if (s > MATE_THRESHOLD)
    std::snprintf(text, sizeof text, " +M%02.0f", MATE_SCORE + 1.0 - s);
  else
    std::snprintf(text, sizeof text, "%+2.2f", signless_zero(s, 0.01));
  return text;
}

void print_board(const Position& pos, FILE* file) {
  static const char RULE[] = "       +---+---+---+---+---+---+---+---+\n";
  std::fprintf(file, "\n%s", RULE);
  for (int rank = 7; rank >= 0; --rank) {
    std::fprintf(file, "   %2d  ", rank + 1);
    for (int file_index = 0; file_index < 8; ++file_index)
      std::fprintf(file, "| %c ", letter_of(piece_on(pos, square_of(rank, file_index))));
    std::fprintf(file, "|\n%s", RULE);
  }
  std::fprintf(file, "         a   b   c   d   e   f   g   h\n\n");
  char fen[128];
  position_to_fen(pos, fen);
  std::fprintf(file, "%s\n\n", fen);
}

char* position_to_fen(const Position& pos, char* buffer) {
  char* out = buffer;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file_index = 0; file_index < 8; ++file_index) {
      int type = piece_on(pos, square_of(rank, file_index));
      if (type == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) *out++ = static_cast<char>('0' + empty);
      empty = 0;
      *out++ = letter_of(type);
    }
    if (empty > 0) *out++ = static_cast<char>('0' + empty);
    if (rank > 0) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = pos.side > 0 ? 'w' : 'b';
  *out++ = ' ';
  if (pos.castling == 0) *out++ = '-';
  // K, Q, k, q for the outermost rooks (the standard game, X-FEN); the
  // rook's file letter for an inner rook, or for every right when the set-up
  // used Shredder-FEN.
  constexpr int ORDER[4] = {right_index(1, true), right_index(1, false), right_index(-1, true),
                            right_index(-1, false)};
  for (int i : ORDER) {
    if (!(pos.castling & (1 << i))) continue;
    const bool white = i < 2;
    char letter;
    if (!pos.shredder_castling && castle_rook_outermost(pos, i))
      letter = (i & 1) ? 'K' : 'Q';
    else
      letter = static_cast<char>('A' + file_of(pos.castle_rook[i]));
    *out++ = white ? letter : static_cast<char>(letter - 'A' + 'a');
  }
  *out++ = ' ';
  if (pos.ep_square == 0) {
    *out++ = '-';
  } else {
    // The pawn's own square, as the engine stores it.
    *out++ = static_cast<char>('a' + file_of(pos.ep_square));
    *out++ = static_cast<char>('1' + rank_of(pos.ep_square));
  }
  *out = 0;
  return out;
}

bool log_file_open() {
  const std::lock_guard<std::mutex> lock(log_mutex);
  return log_file != nullptr;
}

FILE* replace_log_file(FILE* file) {
  const std::lock_guard<std::mutex> lock(log_mutex);
  FILE* previous = log_file;
  log_file = file;
  return previous;
}

void open_log_file() {
  const std::lock_guard<std::mutex> lock(log_mutex);
  if (!settings.logging_enabled || log_file != nullptr) return;
  char name[32];
  for (int number = 0; number < LOG_NUMBERS; ++number) {
    std::snprintf(name, sizeof name, "velto%04d.log", number);
    // Created exclusively: an existing file or link is never written.
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;  // any other failure: no log for this search
    }
    log_file = fdopen(fd, "w");
    if (log_file == nullptr) {
      close(fd);
      return;
    }
    // A book that could not be used is named once in the logs too, in the first
    // one opened.
    if (!book_problem_logged && *book_problem() != 0) {
      std::fprintf(log_file, "# %s\n", book_problem());
      book_problem_logged = true;
    }
    return;
  }
}

void close_log_file() {
  const std::lock_guard<std::mutex> lock(log_mutex);
  if (log_file == nullptr) return;
  std::fclose(log_file);
  log_file = nullptr;
}
