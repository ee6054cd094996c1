// The engine's own console commands.
#include "driver/console.h"

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "book/minimax.h"
#include "book/polyglot.h"
#include "driver/book_file.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/interpreter.h"
#include "driver/output.h"
#include "driver/ponder.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "eval/evaluate.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

// Handlers for typed console commands: each one checks its words, changes shared state or starts
// work, and reports by printing. Numbers go through strtol or strtod, and the end pointer tells
// whether the word counted as one; a refused word prints a message and leaves the settings as they
// were. The three table commands share one routine, which releases the position before the table
// is replaced. Autoplay hands its work to start_search, while the search command calls search_root
// itself and prints the result once it returns.
void print_line(const char* text) { std::printf("%s\n", text); }

// The last entry carries its own newline, so the printed list ends with an empty line.
constexpr const char* HELP_LINES[] = {
    "new                 reset board to start position, set computer to black",
    "setboard <position> set board to a specific position, set computer to black",
    "                    position must be given in fen notation",
    "stat                printf some more or less useful statistics in html format",
    "log                 log the game in a file velto000.log",
    "nolog               disable logging",
    "test <match>        load the position from a file testsuite.epd, where",
    "                    the id or c0 tag contains <match>",
    "book                use opening book",
    "nobook              don't use opening book",
    "quit                end program",
    "hash <float>        set main transposition table to <float> MBytes",
    "hashp <float>       set pawn position cache to <float> MByte",
    "hasha <float>       set piece position cache to <float> MByte",
    "level <moves> <time> <increment> set time control to <moves> moves in <time>,",
    "                    with additional <increment> seconds per move. time in",
    "                    seconds or in minutes:seconds",
    "easy                don't use the opponent thinking time",
    "hard                use it",
    "post                printf main variations during search",
    "nopost              dont't do so",
    "analyze             analyze position, don't move",
    "move/go             set computer on turn and begin thinking",
    "bench               do a short benchmark\n",
};

// Table sizes are accepted from 0 up to, not including, 2048 MiB: the byte
// count must fit the unsigned 32-bit request.
constexpr double HASH_LIMIT_MIB = 2048.0;

// Sets bytes only on success. The whole word must be a number: 1.5 gives 1572864 bytes, while 64MB
// is refused because parsing stops at the M. A value just under the limit can round up to
// 2147483648, which still fits 32 bits.
bool read_table_size(const char* text, uint32_t& bytes) {
  if (text == nullptr || *text == 0) return false;
  char* end = nullptr;
  double mib = std::strtod(text, &end);
  if (*end != 0 || !std::isfinite(mib) || !(mib >= 0.0) || !(mib < HASH_LIMIT_MIB)) return false;
  bytes = static_cast<uint32_t>(std::llround(mib * 1048576.0));
  return true;
}

// Keeps the product with ONE_PLY small: in units of 1/256 ply, 1000 plies are 256000, well inside
// int32_t.
constexpr int MAX_SEARCH_PLIES = 1000;

}  // namespace

void help_command() {
  std::printf("\n");
  for (const char* line : HELP_LINES) print_line(line);
}

void log_command() {
  settings.logging_enabled = true;
  print_line("\nlogging printf on\n");
}

void nolog_command() {
  if (settings.logging_enabled && log_file_open()) {
    // The search writes to the file; it must not be closed under it.
    stop_and_wait();
    close_log_file();
  }
  settings.logging_enabled = false;
  print_line("\nlogging printf off\n");
}

void debug_command(char** args) {
  if (args[0] == nullptr || *args[0] == 0) {
    print_line("\ndebug takes one parameter\n");
    return;
  }
  char* end = nullptr;
  long level = std::strtol(args[0], &end, 10);
  if (end == args[0]) {
    print_line("\ndebug: wrong parameter\n");
    return;
  }
  if (level > INT32_MAX) level = INT32_MAX;
  if (level < INT32_MIN) level = INT32_MIN;
  settings.debug_level = static_cast<int32_t>(level);
}

void book_command() {
  settings.book_disabled = false;
  print_line("\nusing opening book\n");
}

void nobook_command() {
  settings.book_disabled = true;
  print_line("\nnot using opening book\n");
}

namespace {

// A size accepted in MiB builds the table (after stopping the search) and
// reports it; anything else prints the usage line.
void table_size_command(char** args, const char* command, void (*allocate)(uint32_t), const HashTable& shown,
                        const char* what, const char* each) {
  uint32_t bytes = 0;
  if (!read_table_size(args[0], bytes)) {
    std::printf("\nusage: %s <hashsize in MByte>\n\n", command);
    return;
  }
  release_position_for(command);
  allocate(bytes);
  std::printf("\n%s set to %d MBytes, %d k Entrys%s\n\n", what, static_cast<int>(shown.byte_size >> 20),
              static_cast<int>(shown.entry_count >> 10), each);
}

}  // namespace

void main_table_size_command(char** args) {
  table_size_command(args, "hash", allocate_main_table, main_table,
                     "main hashtable", "");
}

void pawn_cache_size_command(char** args) {
  table_size_command(args, "hashp", [](uint32_t bytes) { allocate_table(pawn_table, bytes); }, pawn_table,
                     "pawn hashtable", "");
}

void piece_cache_size_command(char** args) {
  table_size_command(args, "hasha", allocate_piece_tables, piece_tables[0], "piece hashtables", " each");
}

namespace {

// Requests stay below 2048 MiB, as the size commands' do.
uint32_t table_request(uint64_t bytes) {
  constexpr uint64_t MOST = (2048ull << 20) - 1;
  return static_cast<uint32_t>(bytes < MOST ? bytes : MOST);
}

// Most megabytes memory takes; XBoard's own limit lies far below.
constexpr long MEMORY_LIMIT_MIB = 1000000;

}  // namespace

void memory_command(char** args) {
  // XBoard's memory N: N MB for all the tables together.  The main table
  // gains most from room, so it takes the largest size it can have within
  // three quarters; the pawn cache and the two piece caches share the rest
  // in equal thirds.  Each table holds the largest power of two of entries
  // that fits its part, so together they never exceed N.
  char* end = nullptr;
  errno = 0;
  const long mib = args[0] != nullptr ? std::strtol(args[0], &end, 10) : 0;
  if (args[0] == nullptr || end == args[0] || *end != 0 || mib < 1 || errno == ERANGE) {
    print_line("\nusage: memory <MBytes for all tables>\n");
    return;
  }
  const uint64_t total = static_cast<uint64_t>(mib < MEMORY_LIMIT_MIB ? mib : MEMORY_LIMIT_MIB) << 20;
  release_position();
  allocate_main_table(table_request(total / 4 * 3));
  const uint64_t rest = total > main_table.byte_size ? total - main_table.byte_size : 0;
  allocate_table(pawn_table, table_request(rest / 3));
  allocate_piece_tables(table_request(rest / 3));
  // A "# " line is no command for XBoard.
  std::printf("# memory %ld MBytes: main hashtable %.2f, pawn hashtable %.2f, piece hashtables %.2f MBytes each\n", mib,
              main_table.byte_size / 1048576.0, pawn_table.byte_size / 1048576.0, piece_tables[0].byte_size / 1048576.0);
}

void cores_command(char** args) {
  // XBoard's cores: the most threads the engine may use.  More than Velto
  // can run is taken as its most; it applies from the next search on.
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would look like a huge
  // count.
  errno = 0;
  const long count = args[0] != nullptr ? std::strtol(args[0], &end, 10) : 0;
  // The null test must come first: without a word strtol is not called and end stays null.
  // Negative overflow gives LONG_MIN and fails the count test.
  if (args[0] == nullptr || end == args[0] || *end != 0 || count < 1) {
    print_line("\nusage: cores <threads, 1 to 64>\n");
    return;
  }
  // The comparison is made in long, before narrowing, so a huge count cannot wrap to a small one.
  set_search_threads(errno == ERANGE || count > MAX_THREADS ? MAX_THREADS : static_cast<int>(count));
}

void search_type_command(char** args) {
  const char* word = args[0] != nullptr ? args[0] : "";
  if (std::strcmp(word, "classic") == 0 || std::strcmp(word, "Classic") == 0) {
    settings.search_kind = SearchKind::classic;
  } else if (std::strcmp(word, "modern") == 0 || std::strcmp(word, "Modern") == 0) {
    settings.search_kind = SearchKind::modern;
  } else {
    print_line("\nusage: searchtype classic|modern\n");
    return;
  }
  std::printf("\nsearch type %s\n\n", settings.search_kind.load() == SearchKind::modern ? "modern" : "classic");
}

void book_file_command(char** args) {
  std::string path;
  for (char** word = args; *word != nullptr; ++word) path += (path.empty() ? "" : " ") + std::string(*word);
  release_position_for("bookfile");
  set_book_file(path.c_str());
  if (path.empty())
    std::printf("\nbook: Velto's own\n\n");
  else if (polyglot_book_loaded())
    std::printf("\nbook: %s\n\n", path.c_str());
}

void best_book_move_command(char** args) {
  const char* word = args[0] != nullptr ? args[0] : "";
  if (std::strcmp(word, "on") != 0 && std::strcmp(word, "off") != 0) {
    print_line("\nusage: bestbookmove on|off\n");
    return;
  }
  release_position_for("bestbookmove");
  settings.best_book_move = std::strcmp(word, "on") == 0;
  std::printf("\nbest book move %s\n\n", word);
}

void strength_command(char** args) {
  char* end = nullptr;
  const long elo = args[0] != nullptr ? std::strtol(args[0], &end, 10) : -1;
  if (args[0] == nullptr || end == args[0] || *end != 0 || (elo != 0 && (elo < LEVEL_MIN_ELO || elo > LEVEL_MAX_ELO))) {
    std::printf("\nusage: strength <Elo, %d to %d, or 0 for full strength>\n\n", LEVEL_MIN_ELO, LEVEL_MAX_ELO);
    return;
  }
  settings.strength = static_cast<int>(elo);
  if (elo == 0)
    std::printf("\nstrength full\n\n");
  else
    std::printf("\nstrength %ld\n\n", elo);
}

void modern_off_command(char** args) {
  uint32_t off = 0;
  for (char** word = args; *word != nullptr; ++word) {
    if (std::strcmp(*word, "none") == 0) continue;
    uint32_t bit = 0;
    for (const ModernPartName& part : MODERN_PARTS)
      if (std::strcmp(*word, part.name) == 0) bit = part.bit;
    if (bit == 0) {
      std::printf("\nmodernoff: no part %s (parts:", *word);
      for (const ModernPartName& part : MODERN_PARTS) std::printf(" %s", part.name);
      std::printf(")\n\n");
      return;
    }
    off |= bit;
  }
  settings.modern_off = off;
  std::printf("\nmodern parts left out:");
  for (const ModernPartName& part : MODERN_PARTS)
    if (off & part.bit) std::printf(" %s", part.name);
  std::printf("%s\n\n", off == 0 ? " none" : "");
}

void auto_command() {
  take_back_prediction();
  game_state.engine_mode = MODE_AUTOPLAY;
  print_line("\nautoplay mode on\n");
  game_state.engine_on_move = true;
  update_clocks();
  start_search();
}

void eval_command() {
  float positional = evaluate(position);
  // The running part is read from the newest undo entry, not computed here; the printed eval is
  // the sum of both parts.
  float running = position.undo_top->move.score;
  std::printf("eval %+.6f positional %+.6f running %+.6f\n",
              static_cast<double>(positional + running), static_cast<double>(positional),
              static_cast<double>(running));
}

void search_command(char** args) {
  int32_t limit = settings.depth_limit;
  if (args[0] != nullptr && *args[0] != 0) {
    char* end = nullptr;
    long plies = std::strtol(args[0], &end, 10);
    if (*end != 0 || plies < 0 || plies > MAX_SEARCH_PLIES) {
      print_line("\nusage: search [plies]\n");
      return;
    }
    limit = static_cast<int32_t>(plies) * ONE_PLY;
  }
  // A console search has no clock; it runs to its depth.
  clear_time_limits();
  stop_search = false;
  search_game_position(limit, false, false);
  if (is_null(last_search.move))
    print_line("search found no move");
  else
    std::printf("move %s\n", game_move_text(last_search.move));
}

void minmaxbook_console_command(char** args) {
  // The rescoring searches have no clock, and the book stays off afterwards:
  // the rescored book replaces it only by hand.
  if (!minmaxbook_command(args, settings.threads.load(), protocol_report())) return;
  clear_time_limits();
  settings.book_disabled = true;
}
