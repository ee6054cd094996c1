// The XBoard commands that shape an analysis.  A running analysis starts
// afresh with the new setting; a search for a game move is never changed.
#include "driver/analysis_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/game.h"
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

}  // namespace

void print_analysis_features() {
  std::printf("feature option=\"MultiPV -spin %d 1 %d\"\n", settings.multi_pv.load(), MULTI_PV_MAX);
  std::printf("feature exclude=1\n");
}

void option_command(char** args) {
  // NAME may hold blanks: the words up to the '=' and its value.
  std::string text;
  for (char** a = args; *a != nullptr; ++a) text += (text.empty() ? "" : " ") + std::string(*a);
  const size_t equals = text.find('=');
  if (equals == std::string::npos || text.compare(0, equals, "MultiPV") != 0) return;
  const char* value = text.c_str() + equals + 1;
  char* end = nullptr;
  errno = 0;
  const long lines = std::strtol(value, &end, 10);
  if (end == value || *end != 0 || errno != 0 || lines < 1 || lines > MULTI_PV_MAX) return;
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
