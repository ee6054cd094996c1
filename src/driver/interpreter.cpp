// The command interpreter of the XBoard protocol and the console, and the
// handling of the opponent's moves.
#include "driver/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "book/makebook.h"
#include "book/minimax.h"
#include "driver/analysis_commands.h"
#include "driver/bench.h"
#include "driver/clock.h"
#include "driver/console.h"
#include "driver/game.h"
#include "driver/output.h"
#include "driver/perft.h"
#include "driver/ponder.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "driver/version.h"
#include "notation/notation.h"
#include "search/search.h"

namespace {

constexpr int FEN_TEXT_LIMIT = 1023;
constexpr int MAX_PLIES_SETTING = 1000000;
// analyze leaves the sd limit of the console searches at 32 plies.
constexpr int32_t ANALYSIS_DEPTH_LIMIT = 32 * ONE_PLY;

void print_line(const char* text) { std::printf("%s\n", text); }

bool is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

void print_features() {
  static const char* const FIRST[] = {
      "feature ping=1",    "feature setboard=1", "feature playother=0", "feature time=1",
      "feature draw=0",    "feature sigint=0",   "feature sigterm=0",   "feature reuse=1",
      "feature analyze=1", "feature colors=1",   "feature ics=0"};
  for (const char* line : FIRST) print_line(line);
  std::printf("feature myname=\"Velto %s by Tavelor %s\"\n", VELTO_VERSION, VELTO_BUILD);
  print_line("feature variants=\"normal,fischerandom\"");
  print_line("feature name=1");
  print_line("feature smp=1");
  print_line("feature memory=1");
  print_analysis_features();
  print_line("feature done=1\n");
}

// new and setboard: a running search is dropped, never played, and the log
// is closed only once the search no longer writes to it.
void drop_search_for_new_position() {
  if (!search_is_idle()) {
    game_state.engine_on_move = false;
    stop_and_drop();
  }
  // Its result belongs to the old position; autoplay would play it even
  // without engine_on_move.
  search_done = false;
  game_state.pondering = false;
  close_log_file();
  forget_gui_clock();
}

void setboard_command(char** args) {
  drop_search_for_new_position();
  if (args[0] == nullptr) {
    print_line("\nusage: setboard <fen-board-position>\n");
    return;
  }
  char fen[FEN_TEXT_LIMIT + 1];
  int length = 0;
  for (int i = 0; i < 6 && args[i] != nullptr; ++i) {
    if (i > 0 && length < FEN_TEXT_LIMIT) fen[length++] = ' ';
    for (const char* c = args[i]; *c != 0 && length < FEN_TEXT_LIMIT; ++c) fen[length++] = *c;
  }
  fen[length] = 0;
  const bool refused = !set_game_fen(fen);
  game_state.position_refused = refused;
  start_game_count();
  reset_clocks();
  // A refused text leaves the starting position; a position whose side not
  // to move stands in check is kept, but the engine will not play in it.
  // XBoard shows this line in a dialog.
  if (refused || king_attacked(position, -position.side)) print_line("tellusererror Illegal position");
  // Analysis goes on with the new position.
  if (game_state.engine_mode == MODE_ANALYZE) start_search();
}

void go_command() {
  take_back_prediction();
  game_state.engine_mode = MODE_NORMAL;
  if (!game_state.normal_announced) {
    print_line("\nnormal mode on\n");
    game_state.normal_announced = true;
  }
  game_state.engine_on_move = true;
  update_clocks();
  start_search();
}

// Move now: only a search for the engine's own move is cut short, and its
// best move so far is played by the input loop right after this line.
void move_now_command() {
  const bool own_move = (game_state.engine_mode == MODE_NORMAL && game_state.engine_on_move) || game_state.engine_mode == MODE_AUTOPLAY;
  if (!own_move || game_state.pondering || search_is_idle()) return;
  stop_and_wait();
}

// undo (one ply) and remove (two): the moves are simply retracted, clocks
// untouched.  A search is stopped and its move dropped; analysis goes on
// with the position reached.
void take_back_command(const char* word, int plies) {
  if (game_history_plies() - (game_state.pondering ? 1 : 0) < plies) {
    std::printf("Error (no moves to take back): %s\n", word);
    return;
  }
  game_state.engine_on_move = false;
  stop_and_drop();
  release_position();
  search_done = false;
  retract_moves(position, plies);
  refresh_root();
  if (game_state.engine_mode == MODE_ANALYZE) start_search();
}

void board_command() {
  // A running search owns the position: print the game position as it was
  // when the search (or, while pondering, the prediction) began.
  if (search_is_idle())
    print_board(position, stdout);
  else
    print_board(game_state.pondering ? unpredicted_snapshot : searched_snapshot, stdout);
}

void force_command() {
  game_state.engine_mode = MODE_FORCE;
  print_line("\nforce mode on\n");
  game_state.engine_on_move = false;
  game_clock.clock_side = 0;
  take_back_prediction();
  stop_and_wait();
  update_clocks();
}

void analyze_command() {
  take_back_prediction();
  // A search for a game move gives way: its deadline and a book move have
  // no place in analysis, which runs until exit or another command.
  if (game_state.engine_mode != MODE_ANALYZE) {
    game_state.engine_on_move = false;
    stop_and_wait();
    search_done = false;
  }
  game_state.engine_mode = MODE_ANALYZE;
  set_unlimited_budget();
  game_clock.clock_side = 0;
  settings.depth_limit = ANALYSIS_DEPTH_LIMIT;
  print_line("\nanalysis mode on \n");
  start_search();
}

void quit_or_exit(bool quit) {
  if (quit || game_state.engine_mode == MODE_NORMAL) quit_engine();
  // Leaving analysis: its result is never played as a move.
  if (game_state.engine_mode == MODE_ANALYZE) game_state.engine_on_move = false;
  game_state.engine_mode = MODE_NORMAL;
  print_line("\nanalysis mode off \n");
  stop_and_wait();
}

void sd_command(char** args) {
  char* end = nullptr;
  long plies = args[0] != nullptr ? std::strtol(args[0], &end, 10) : -1;
  if (args[0] == nullptr || end == args[0] || plies < 0 || plies > MAX_PLIES_SETTING) {
    print_line("\nusage: sd <plies>\n");
    return;
  }
  settings.depth_limit = static_cast<int32_t>(plies) * ONE_PLY;
  std::printf("\ndepth set to %d\n\n", static_cast<int>(plies));
}

void set_side(int side) {
  release_position();
  // A stopped search chose a move for the other side to move; played now it
  // would move a piece of the wrong colour.
  search_done = false;
  position.side = side;
}

}  // namespace

void release_position() {
  take_back_prediction();
  stop_and_wait();
  game_limits.grace = TIME_GRACE;
}

void release_position_for(const char* command) {
  const bool own_search = game_state.engine_mode == MODE_ANALYZE || ((game_state.engine_mode == MODE_NORMAL || game_state.engine_mode == MODE_AUTOPLAY) &&
                                                          game_state.engine_on_move && !game_state.pondering);
  const bool stopping = own_search && !search_is_idle();
  release_position();
  // A "# " line is no command for XBoard.
  if (stopping) std::printf("# %s stopped the %s\n", command, game_state.engine_mode == MODE_ANALYZE ? "analysis" : "search");
}

void apply_user_move(const char* text) {
  Move move;
  // After a refused setboard no move is one of the GUI's position.
  if (game_state.position_refused || !parse_move(text, &move, root_moves, root_moves_end)) {
    std::printf("\nillegal move: %s\n", text);
    return;
  }
  if (game_state.pondering) {
    if (same_move(move, game_state.predicted_move)) {
      // The expected reply: the ponder search becomes the engine's search.
      // The running search owns the position; the history is compacted
      // after the engine's move.
      game_state.pondering = false;
      game_state.engine_on_move = true;
      // The search goes on with the move made, so root_moves cannot be
      // regenerated; the list made when the prediction was made serves.
      adopt_predicted_root_moves();
      if (search_is_idle()) {
        compact_history(position);
        update_clocks();
        start_search();
      } else {
        // Its time counts from its own start.
        update_clocks_from(search_requested_at.load());
      }
      return;
    }
    take_back_prediction();
  }
  // After white or black the list can be the other side's.
  if (move.piece * game_side() <= 0) {
    std::printf("\nillegal move: %s\n", text);
    return;
  }
  // The engine is on move while its search runs, and also once it has
  // ended but its move is not yet played (the input loop plays it after
  // this line).
  if (game_state.engine_mode == MODE_NORMAL && (!search_is_idle() || (search_done && game_state.engine_on_move))) return;
  bool was_searching = !search_is_idle();
  // An analysis goes on with the move made: the stopped one's lines are of
  // the position before it.
  if (game_state.engine_mode == MODE_ANALYZE)
    stop_and_drop();
  else
    stop_and_wait();
  // Taking the king is no move either: nothing could be searched after it.
  if (!is_playable_move(position, move)) {
    std::printf("\nillegal move: %s\n", text);
    if (was_searching) start_search();
    return;
  }
  play_on_game_path(position, move);
  refresh_root();
  update_clocks();
  game_state.engine_on_move = true;
  if (game_state.engine_mode != MODE_FORCE) start_search();
}

namespace {

void nothing(char**) {}

void new_command(char**) {
  drop_search_for_new_position();
  // The protocol names the variant after new; without one it is normal chess.
  settings.chess960 = false;
  new_game();
  game_state.position_refused = false;
  start_game_count();
  reset_clocks();
  game_state.engine_mode = MODE_NORMAL;
}

void xboard_command(char**) {
  print_line("\nfeature done=0");
  std::printf("\n");
}

void ping_command(char** args) { std::printf("\npong %s\n", args[0] != nullptr ? args[0] : ""); }

// fischerandom is Chess960: the next setboard reads its castling rights and
// castling goes out as O-O and O-O-O.  new goes back to normal.
void variant_command(char** args) {
  if (args[0] != nullptr && is(args[0], "fischerandom"))
    settings.chess960 = true;
  else if (args[0] != nullptr && is(args[0], "normal"))
    settings.chess960 = false;
  else
    print_line("Error: (unsupported variant)\n");
}

void name_command(char** args) {
  std::printf("\nopponent's name is %s\n\n", args[0] != nullptr ? args[0] : "");
}

void result_command(char**) {
  // A ponder search works on a position that will never arise.
  take_back_prediction();
  game_state.engine_mode = MODE_FORCE;
}

void set_pondering(bool on) {
  settings.ponder_enabled = on;
  print_line(on ? "\nponder on\n" : "\nponder off\n");
}

void set_post(bool on) {
  settings.post_enabled = on;
  print_line(on ? "\npost on\n" : "\npost off\n");
}

constexpr bool RUNS_ON = true, ENDS_LINE = false;
constexpr bool RELEASES = true, KEEPS = false;

// Adding a command is adding a row.  The README's command tables and the
// help text are checked against these rows by a test.
constexpr CommandRow COMMANDS[] = {
    {"xboard", xboard_command, RUNS_ON, KEEPS},
    {"protover", [](char**) { print_features(); }, ENDS_LINE, KEEPS},
    {"new", new_command, ENDS_LINE, KEEPS},
    {"setboard", setboard_command, ENDS_LINE, KEEPS},
    {"go", [](char**) { go_command(); }, RUNS_ON, KEEPS},
    {"?", [](char**) { move_now_command(); }, RUNS_ON, KEEPS},
    {"undo", [](char**) { take_back_command("undo", 1); }, ENDS_LINE, KEEPS},
    {"remove", [](char**) { take_back_command("remove", 2); }, ENDS_LINE, KEEPS},
    {"hint", [](char**) { hint_command(); }, ENDS_LINE, KEEPS},
    {"force", [](char**) { force_command(); }, ENDS_LINE, KEEPS},
    {"white", [](char**) { set_side(1); }, ENDS_LINE, KEEPS},
    {"black", [](char**) { set_side(-1); }, ENDS_LINE, KEEPS},
    {"analyze", [](char**) { analyze_command(); }, RUNS_ON, KEEPS},
    {"exit", [](char**) { quit_or_exit(false); }, ENDS_LINE, KEEPS},
    {"quit", [](char**) { quit_or_exit(true); }, ENDS_LINE, KEEPS},
    {"level", level_command, ENDS_LINE, KEEPS},
    {"st", st_command, ENDS_LINE, KEEPS},
    {"time", time_command, ENDS_LINE, KEEPS},
    {"otim", otim_command, ENDS_LINE, KEEPS},
    {"post", [](char**) { set_post(true); }, ENDS_LINE, KEEPS},
    {"nopost", [](char**) { set_post(false); }, ENDS_LINE, KEEPS},
    {"hard", [](char**) { set_pondering(true); }, ENDS_LINE, KEEPS},
    {"easy", [](char**) { set_pondering(false); }, ENDS_LINE, KEEPS},
    {"sd", sd_command, ENDS_LINE, KEEPS},
    {"option", option_command, ENDS_LINE, KEEPS},
    {"exclude", [](char** args) { exclude_command(args, true); }, ENDS_LINE, KEEPS},
    {"include", [](char** args) { exclude_command(args, false); }, ENDS_LINE, KEEPS},
    {"ping", ping_command, ENDS_LINE, KEEPS},
    {"name", name_command, ENDS_LINE, KEEPS},
    {"variant", variant_command, ENDS_LINE, KEEPS},
    {"result", result_command, ENDS_LINE, KEEPS},
    {"random", nothing, RUNS_ON, KEEPS},
    {"computer", nothing, RUNS_ON, KEEPS},
    // The feature name after accepted and rejected is passed over.
    {"accepted", nothing, RUNS_ON, KEEPS, 1},
    {"rejected", nothing, RUNS_ON, KEEPS, 1},
    {".", nothing, RUNS_ON, KEEPS},
    // The engine's own console commands.
    {"help", [](char**) { help_command(); }, ENDS_LINE, KEEPS},
    {"h", [](char**) { help_command(); }, ENDS_LINE, KEEPS},
    {"log", [](char**) { log_command(); }, ENDS_LINE, KEEPS},
    {"nolog", [](char**) { nolog_command(); }, ENDS_LINE, KEEPS},
    {"book", [](char**) { book_command(); }, ENDS_LINE, KEEPS},
    {"nobook", [](char**) { nobook_command(); }, ENDS_LINE, KEEPS},
    // The table commands release the position only for a size they accept.
    {"hash", main_table_size_command, ENDS_LINE, KEEPS},
    {"hashp", pawn_cache_size_command, ENDS_LINE, KEEPS},
    {"hasha", piece_cache_size_command, ENDS_LINE, KEEPS},
    {"cores", cores_command, ENDS_LINE, KEEPS},
    {"searchtype", search_type_command, RUNS_ON, KEEPS, 1},
    {"modernoff", modern_off_command, ENDS_LINE, KEEPS},
    {"strength", strength_command, RUNS_ON, KEEPS, 1},
    {"bookfile", book_file_command, ENDS_LINE, KEEPS},
    {"bestbookmove", best_book_move_command, ENDS_LINE, KEEPS},
    {"memory", memory_command, ENDS_LINE, KEEPS},
    {"auto", [](char**) { auto_command(); }, ENDS_LINE, KEEPS},
    {"board", [](char**) { board_command(); }, ENDS_LINE, KEEPS},
    {"debug", debug_command, ENDS_LINE, KEEPS},
    {"eval", [](char**) { eval_command(); }, ENDS_LINE, RELEASES},
    {"search", search_command, ENDS_LINE, RELEASES},
    {"perft", perft_command, ENDS_LINE, RELEASES},
    {"divide", divide_command, ENDS_LINE, RELEASES},
    {"test", test_command, ENDS_LINE, RELEASES},
    {"bench", [](char**) { bench_command(); }, ENDS_LINE, RELEASES},
    {"benchsearch", benchsearch_command, ENDS_LINE, RELEASES},
    {"makebook", [](char** args) {
       const InputWatch watch;
       makebook_command(args, input_arrived);
     }, ENDS_LINE, RELEASES},
    {"minmaxbook", minmaxbook_console_command, ENDS_LINE, RELEASES},
};

const CommandRow* find_command(const char* word) {
  for (const CommandRow& row : COMMANDS)
    if (is(word, row.name)) return &row;
  return nullptr;
}

// A word of up to this many characters that is no command is read as a move.
constexpr size_t LONGEST_MOVE_WORD = 6;

}  // namespace

std::span<const CommandRow> command_rows() { return COMMANDS; }

void interpret_words(char** words) {
  std::printf("\n");
  for (char** w = words; *w != nullptr; ++w) {
    char* word = *w;
    while (*word == '-') ++word;
    char** args = w + 1;
    if (const CommandRow* row = find_command(word)) {
      if (row->releases_position) release_position_for(row->name);
      row->run(args);
      if (!row->runs_on) return;
      for (int k = 0; k < row->argument_words && *(w + 1) != nullptr; ++k) ++w;
    } else if (*word == 0) {
      // empty word
    } else if (std::strlen(word) > LONGEST_MOVE_WORD) {
      std::printf("\n%s: unknown command\n\n", word);
    } else {
      ++game_state.move_counter;
      apply_user_move(word);
    }
  }
}
