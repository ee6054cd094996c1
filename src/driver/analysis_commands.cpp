// The XBoard options (the engine settings dialog) and the commands that
// shape an analysis.  A running analysis starts afresh with a new number of
// lines or moves; a search for a game move is never changed.
#include "driver/analysis_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/book_file.h"
#include "driver/game.h"
#include "driver/interpreter.h"
#include "driver/root_choice.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "notation/notation.h"

namespace {

// Stops an analysis before its setting changes; true when it must be
// started again afterwards.
bool pause_analysis() {
  if (game_state.engine_mode != MODE_ANALYZE) return false;
  stop_and_wait();
  // The stopped analysis has no move to play.
  search_done = false;
  return true;
}

// The level the LimitStrength option turns on (its Strength slider).
int xboard_elo = LEVEL_MAX_ELO;
std::string book_file;  // the BookFile option as last given

// An integer option value; false when it is none or outside [low, high].
bool read_value(const char* value, long low, long high, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(value, &end, 10);
  return end != value && *end == 0 && errno == 0 && out >= low && out <= high;
}

}  // namespace

void print_analysis_features() {
  std::printf("feature option=\"MultiPV -spin %d 1 %d\"\n", settings.multi_pv.load(), MULTI_PV_MAX);
  const bool modern = settings.search_kind.load() == SearchKind::modern;
  std::printf("feature option=\"Search -combo %sClassic /// %sModern\"\n", modern ? "" : "*", modern ? "*" : "");
  std::printf("feature option=\"BookFile -file %s\"\n", book_file.c_str());
  std::printf("feature option=\"BestBookMove -check %d\"\n", settings.best_book_move.load() ? 1 : 0);
  std::printf("feature option=\"LimitStrength -check %d\"\n", settings.strength.load() != 0 ? 1 : 0);
  std::printf("feature option=\"Strength -slider %d %d %d\"\n",
              settings.strength.load() != 0 ? settings.strength.load() : xboard_elo, LEVEL_MIN_ELO, LEVEL_MAX_ELO);
  std::printf("feature exclude=1\n");
}

void option_command(char** args) {
  // NAME may hold blanks: the words up to the '=' and its value.
  std::string text;
  for (char** a = args; *a != nullptr; ++a) text += (text.empty() ? "" : " ") + std::string(*a);
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return;
  const std::string name = text.substr(0, equals);
  const char* value = text.c_str() + equals + 1;
  long number = 0;
  // The settings below are read when a search starts.
  if (name == "Search") {
    if (std::strcmp(value, "Classic") == 0) settings.search_kind = SearchKind::classic;
    if (std::strcmp(value, "Modern") == 0) settings.search_kind = SearchKind::modern;
    return;
  }
  if (name == "BookFile") {
    // The book is never replaced under a running search.
    release_position();
    book_file = value;
    set_book_file(value);
    return;
  }
  if (name == "BestBookMove" || name == "LimitStrength") {
    if (!read_value(value, 0, 1, number)) return;
    if (name == "BestBookMove")
      settings.best_book_move = number == 1;
    else
      settings.strength = number == 1 ? xboard_elo : 0;
    return;
  }
  if (name == "Strength") {
    if (!read_value(value, LEVEL_MIN_ELO, LEVEL_MAX_ELO, number)) return;
    xboard_elo = static_cast<int>(number);
    if (settings.strength.load() != 0) settings.strength = xboard_elo;
    return;
  }
  if (name != "MultiPV") return;
  long lines = 0;
  if (!read_value(value, 1, MULTI_PV_MAX, lines)) return;
  if (lines == settings.multi_pv.load()) return;
  const bool resume = pause_analysis();
  settings.multi_pv = static_cast<int>(lines);
  if (resume) start_search();
}

void exclude_command(char** args, bool exclude) {
  if (args[0] == nullptr) return;
  // The left-out moves are read by the search as it starts: they change
  // only while no search runs.  Outside analysis they are kept for the
  // position, for an analysis of it; a game search ignores them.
  if (game_state.engine_mode != MODE_ANALYZE && !search_is_idle()) return;
  Move move;
  const bool all = std::strcmp(args[0], "all") == 0;
  if (!all && !parse_move(args[0], &move, root_moves, root_moves_end)) return;
  const bool resume = pause_analysis();
  if (all && exclude)
    exclude_all_root_moves(true);
  else if (all)
    include_all_root_moves();
  else
    exclude_root_move(move, exclude, true);
  if (resume) start_search();
}
