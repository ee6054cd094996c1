// The UCI protocol: commands, options, the go parameters and the bestmove
// owed for every go.
#include "driver/uci.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "book/book.h"
#include "driver/output.h"
#include "driver/book_file.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/ponder.h"
#include "driver/root_choice.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "driver/version.h"
#include "eval/caches.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/threads.h"

std::atomic<bool> uci_mode{false};

namespace {

using Words = std::vector<std::string>;

// Table sizes stay below 2048 MiB: the byte count must fit 32 bits.
constexpr long long TABLE_MIB_MAX = 2047;
// Keeps times in ms far from the limits of the products in microseconds.
constexpr long long TIME_MS_LIMIT = 1000000000;
constexpr long long MOVES_TO_GO_LIMIT = 1000000;
constexpr long long NODES_LIMIT = 1000000000000000;
constexpr int DEPTH_PLIES_LIMIT = GAME_DEPTH_LIMIT / ONE_PLY;
constexpr int FEWEST_PLIES = 2;
// A limit polled with the clock but never reached by time.
constexpr uint64_t NO_TIME_LIMIT = UINT64_MAX / 4;

enum class GoKind { TIMED, INFINITE, PONDER };

struct GoRequest {
  int64_t time[2] = {NO_GUI_TIME, NO_GUI_TIME};  // Black, White (us)
  int64_t increment[2] = {0, 0};
  int moves_to_go = 0;
  int64_t move_time = NO_MOVE_TIME;
  int depth = 0;
  int mate = 0;  // moves
  uint64_t nodes = 0;
  bool infinite = false;
  bool ponder = false;
  // searchmoves: the texts as given, read as moves once no search runs.
  std::vector<std::string> search_moves;
};

// The go whose bestmove is still owed, and its state.
GoRequest current_go;
GoKind go_kind = GoKind::TIMED;
int go_side = 1;
bool bestmove_owed = false;
bool search_running = false;
bool result_ready = false;
char result_text[8];
char ponder_text[8];
// UCI_Elo: the level UCI_LimitStrength turns on.
int uci_elo = LEVEL_MAX_ELO;

// The pending input line.  A line ends at LF, CR or CR LF; one longer than
// UCI_LINE_LIMIT is refused whole, so input never piles up without bound.
constexpr size_t UCI_LINE_LIMIT = 1 << 20;
std::string input;
bool input_after_cr = false;
bool input_refused = false;

bool same_word(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    char x = a[k], y = b[k];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A whole-word decimal integer, clamped into [low, high].
bool read_number(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != 0 || end == text.c_str()) return false;
  if (errno == ERANGE) v = v < 0 ? low : high;
  value = v < low ? low : v > high ? high : v;
  return true;
}

void print_identity() {
  std::printf("id name Velto %s\n", VELTO_VERSION);
  std::printf("id author Tavelor\n");
  std::printf("option name Hash type spin default %u min 1 max %lld\n", MAIN_TABLE_MIB, TABLE_MIB_MAX);
  // The GUI turns pondering on when it means to send go ponder.
  std::printf("option name Ponder type check default false\n");
  std::printf("option name OwnBook type check default true\n");
  std::printf("option name PawnHash type spin default %u min 1 max %lld\n", PAWN_TABLE_MIB, TABLE_MIB_MAX);
  std::printf("option name PieceHash type spin default %u min 1 max %lld\n", PIECE_TABLE_MIB,
              TABLE_MIB_MAX);
  std::printf("option name MultiPV type spin default %d min 1 max %d\n", MULTI_PV_DEFAULT, MULTI_PV_MAX);
  std::printf("option name Threads type spin default 1 min 1 max %d\n", MAX_THREADS);
  std::printf("option name Move Overhead type spin default %d min 0 max %d\n", MOVE_OVERHEAD_DEFAULT,
              MOVE_OVERHEAD_MAX);
  std::printf("option name Clear Hash type button\n");
  std::printf("option name Search type type combo default Classic var Classic var Modern\n");
  std::printf("option name BookFile type string default <empty>\n");
  std::printf("option name BestBookMove type check default false\n");
  std::printf("option name UCI_LimitStrength type check default false\n");
  std::printf("option name UCI_Elo type spin default %d min %d max %d\n", LEVEL_MAX_ELO, LEVEL_MIN_ELO,
              LEVEL_MAX_ELO);
  std::printf("option name UCI_Chess960 type check default false\n");
  std::printf("uciok\n");
}

// --- The result of a go ---

void send_bestmove() {
  if (ponder_text[0] != 0)
    std::printf("bestmove %s ponder %s\n", result_text, ponder_text);
  else
    std::printf("bestmove %s\n", result_text);
  bestmove_owed = false;
  result_ready = false;
  game_state.engine_on_move = false;
}

// The move to send and the reply to ponder on, once the search is idle.
void collect_result() {
  wait_until_idle();
  search_done = false;
  search_running = false;
  result_ready = true;
  Move move = last_search.move;
  // A search stopped before its first root move was done still owes a move.
  if (is_null(move)) first_legal_root_move(move);
  std::snprintf(result_text, sizeof result_text, "%s", move_to_coordinates(move, coordinate_castling()));
  ponder_text[0] = 0;
  if (is_null(move)) return;
  play_move(position, move);
  Move replies[MAX_MOVES];
  Move* const end = generate_moves(position, replies);
  Move reply;
  if (table_reply(reply, replies, end))
    std::snprintf(ponder_text, sizeof ponder_text, "%s", move_to_coordinates(reply, coordinate_castling()));
  take_back_move(position);
}

// Ends the go still owed a bestmove, as stop does.
void finish_go() {
  if (!bestmove_owed) return;
  if (search_running) {
    stop_and_wait();
    collect_result();
  }
  send_bestmove();
}

// --- position ---

// The legal move of the game position with this coordinate text.
bool find_move(const std::string& text, Move& out) {
  if (text.size() < 4 || text.size() > 5) return false;
  Move list[MAX_MOVES];
  Move* const end = generate_moves(position, list);
  for (const Move* m = list; m < end; ++m) {
    if (m->piece * position.side <= 0 || !same_word(text, move_to_coordinates(*m, coordinate_castling()))) continue;
    if (!is_playable_move(position, *m)) return false;
    out = *m;
    return true;
  }
  return false;
}

void position_command(const Words& w) {
  std::string fen;
  size_t k = 2;
  const char* fault = nullptr;
  if (w.size() >= 2 && same_word(w[1], "startpos")) {
    fen = START_FEN;
  } else if (w.size() >= 2 && same_word(w[1], "fen")) {
    for (; k < w.size() && !same_word(w[k], "moves"); ++k) {
      if (!fen.empty()) fen += ' ';
      fen += w[k];
    }
    fault = fen_fault(fen.c_str(), settings.chess960.load());
  } else {
    fault = "position wants startpos or fen";
  }
  finish_go();
  if (fault != nullptr) {
    // Whatever was meant, the old position is not it.
    std::printf("info string %s: the start position is set\n", fault);
    set_game_fen(START_FEN);
    return;
  }
  set_game_fen(fen.c_str());
  if (k < w.size() && !same_word(w[k], "moves")) {
    std::printf("info string moves come after the word moves, not after '%.64s'\n", w[k].c_str());
    return;
  }
  // A move that is not legal ends the list: the position is the one before it.
  // The root is refreshed once, at the end: the evaluation set-up of every
  // position on the way would cost a GUI's clock dearly in long games.
  Move move;
  bool played = false;
  for (++k; k < w.size(); ++k) {
    if (!find_move(w[k], move)) {
      std::printf("info string illegal move '%.64s': the moves from it on are not played\n", w[k].c_str());
      break;
    }
    play_on_game_path(position, move);
    played = true;
  }
  if (played) refresh_root();
}

// --- go, stop, ponderhit ---

// The words of go that are no move of searchmoves.
bool is_go_word(const std::string& word) {
  for (const char* name : {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate",
                           "infinite", "ponder", "searchmoves"})
    if (same_word(word, name)) return true;
  return false;
}

// The legal moves named by searchmoves; the root is limited to them.
void limit_to_search_moves(const GoRequest& go) {
  Move chosen[MAX_MOVES];
  int count = 0;
  for (const std::string& text : go.search_moves) {
    Move m;
    if (count < MAX_MOVES && find_move(text, m)) chosen[count++] = m;
  }
  limit_root_moves(chosen, count);
}

bool read_go(const Words& w, GoRequest& go) {
  for (size_t k = 1; k < w.size(); ++k) {
    const std::string& word = w[k];
    const bool has_value = k + 1 < w.size();
    long long v = 0;
    auto number = [&](long long low, long long high) {
      if (!has_value || !read_number(w[k + 1], low, high, v)) {
        std::printf("info string go %s wants a number\n", word.c_str());
        return false;
      }
      ++k;
      return true;
    };
    if (same_word(word, "wtime") || same_word(word, "btime")) {
      if (!number(-TIME_MS_LIMIT, TIME_MS_LIMIT)) return false;
      go.time[same_word(word, "wtime") ? 1 : 0] = v * 1000;
    } else if (same_word(word, "winc") || same_word(word, "binc")) {
      if (!number(-TIME_MS_LIMIT, TIME_MS_LIMIT)) return false;
      go.increment[same_word(word, "winc") ? 1 : 0] = v * 1000;
    } else if (same_word(word, "movestogo")) {
      if (!number(0, MOVES_TO_GO_LIMIT)) return false;
      go.moves_to_go = static_cast<int>(v);
    } else if (same_word(word, "movetime")) {
      if (!number(0, TIME_MS_LIMIT)) return false;
      go.move_time = v * 1000;
    } else if (same_word(word, "depth")) {
      // The first iteration searches two plies; no search is shallower.
      if (!number(FEWEST_PLIES, DEPTH_PLIES_LIMIT)) return false;
      go.depth = static_cast<int>(v);
    } else if (same_word(word, "nodes")) {
      // nodes 0 is the smallest search there is, not an unlimited one.
      if (!number(1, NODES_LIMIT)) return false;
      go.nodes = static_cast<uint64_t>(v);
    } else if (same_word(word, "mate")) {
      if (!number(1, DEPTH_PLIES_LIMIT)) return false;
      go.mate = static_cast<int>(v);
    } else if (same_word(word, "infinite")) {
      go.infinite = true;
    } else if (same_word(word, "ponder")) {
      go.ponder = true;
    } else if (same_word(word, "searchmoves")) {
      for (; k + 1 < w.size() && !is_go_word(w[k + 1]); ++k) go.search_moves.push_back(w[k + 1]);
    }
    // Anything else is passed over.
  }
  return true;
}

// The budget of a timed search whose time counts from search_base.
void set_timed_budget(int64_t search_base) {
  const int i = go_side > 0 ? 1 : 0;
  // Only the opponent's clock given: the mover's reads zero, a move at once.
  int64_t own = current_go.time[i];
  if (own == NO_GUI_TIME && current_go.time[1 - i] != NO_GUI_TIME) own = 0;
  set_gui_clock(go_side, own, current_go.increment[i], current_go.moves_to_go, current_go.move_time, search_base);
  // The node limit and the lines of progress are polled with the clock.
  if (game_limits.hard.load() == 0) game_limits.hard = NO_TIME_LIMIT;
}

void go_command(const Words& w) {
  GoRequest go;
  if (!read_go(w, go)) return;
  finish_go();
  current_go = go;
  go_side = position.side;
  // Every go states its root moves: without searchmoves, all of them.
  limit_to_search_moves(go);
  go_kind = go.ponder ? GoKind::PONDER : go.infinite ? GoKind::INFINITE : GoKind::TIMED;
  bestmove_owed = true;
  Move any;
  if (!first_legal_root_move(any)) {
    // Mate, stalemate or no game position: nothing to search.
    std::snprintf(result_text, sizeof result_text, "0000");
    ponder_text[0] = 0;
    result_ready = true;
    if (go_kind == GoKind::TIMED) send_bestmove();
    return;
  }
  game_limits.nodes = go.nodes;
  // A mate in N moves lies within 2N - 1 plies; two more allow for the
  // pruning.  The search stops at the first mate it finds.
  int plies = go.depth > 0 ? go.depth : DEPTH_PLIES_LIMIT;
  if (go.mate > 0 && go.depth == 0) plies = std::min(2 * go.mate + 1, DEPTH_PLIES_LIMIT);
  search_depth_limit = plies * ONE_PLY;
  // Only a timed search is bounded by the input loop's deadline.  The XBoard
  // side's pondering flag stays off: it would take back a predicted move.
  game_state.engine_on_move = go_kind == GoKind::TIMED;
  if (go_kind == GoKind::TIMED)
    set_timed_budget(now_us());
  else
    set_unlimited_budget();
  // The node limit and the lines of progress are polled with the clock.
  if (game_limits.hard.load() == 0) game_limits.hard = NO_TIME_LIMIT;
  search_running = true;
  // go infinite analyses: never a book move.
  uci_analysis_requested = go_kind == GoKind::INFINITE;
  // The book answers only a move on the clock; a search the GUI shapes
  // (chosen moves, several lines, a depth, node or mate limit) is searched.
  uci_book_allowed = go.search_moves.empty() && settings.multi_pv.load() <= 1 && go.depth == 0 &&
                     go.nodes == 0 && go.mate == 0;
  // A single legal move on the clock is played after two plies; a limit the
  // GUI sets asks for its score at that depth.
  uci_single_move_stop = go_kind != GoKind::INFINITE && go.depth == 0 && go.nodes == 0 && go.mate == 0;
  // The thread is idle, so a refused request only met it holding the mutex
  // for a moment; a lost request would leave the GUI waiting for ever.
  while (!start_search()) sched_yield();
}

void ponderhit_command() {
  if (!bestmove_owed || go_kind != GoKind::PONDER) return;
  go_kind = GoKind::TIMED;
  game_state.engine_on_move = true;
  if (result_ready) {
    send_bestmove();
    return;
  }
  // The time spent pondering counts for the search, as a hit does in XBoard.
  set_timed_budget(search_requested_at.load());
}

// --- setoption ---

bool read_check(const std::string& value, bool& out) {
  if (same_word(value, "true")) {
    out = true;
    return true;
  }
  if (same_word(value, "false")) {
    out = false;
    return true;
  }
  return false;
}

// The main table and the evaluation's caches as a fresh process has them.
void clear_tables() {
  clear_main_table();
  for (HashTable* t : {&pawn_table, &piece_tables[0], &piece_tables[1]})
    if (t->entries != nullptr) std::memset(t->entries, 0, static_cast<size_t>(t->entry_count) * t->entry_size);
}

// A spin option's value, or a note saying why it is refused.
bool read_spin(const std::string& name, const std::string& value, long long low, long long high, long long& out) {
  if (read_number(value, low - 1, high + 1, out) && out >= low && out <= high) return true;
  std::printf("info string %s takes a number from %lld to %lld, not '%.64s'\n", name.c_str(), low, high,
              value.c_str());
  return false;
}

void setoption_command(const Words& w) {
  if (w.size() < 3 || !same_word(w[1], "name")) {
    std::printf("info string setoption wants: setoption name <name> [value <value>]\n");
    return;
  }
  std::string name, value;
  size_t k = 2;
  for (; k < w.size() && !same_word(w[k], "value"); ++k) name += (name.empty() ? "" : " ") + w[k];
  for (++k; k < w.size(); ++k) value += (value.empty() ? "" : " ") + w[k];

  long long number = 0;
  bool on = false;
  if (same_word(name, "Hash") || same_word(name, "PawnHash") || same_word(name, "PieceHash")) {
    // Out of range is malformed: the size stays as it is.
    if (!read_spin(name, value, 1, TABLE_MIB_MAX, number)) return;
    // A table is never replaced under a running search.
    finish_go();
    const uint32_t bytes = static_cast<uint32_t>(number) << 20;
    if (same_word(name, "Hash")) {
      allocate_main_table(bytes);
    } else if (same_word(name, "PawnHash")) {
      allocate_table(pawn_table, bytes);
    } else {
      allocate_piece_tables(bytes);
    }
  } else if (same_word(name, "MultiPV")) {
    // Read when a search starts.
    if (read_spin(name, value, 1, MULTI_PV_MAX, number)) settings.multi_pv = static_cast<int>(number);
  } else if (same_word(name, "Threads")) {
    // Taken up by the next search.
    if (read_spin(name, value, 1, MAX_THREADS, number)) set_search_threads(static_cast<int>(number));
  } else if (same_word(name, "Move Overhead")) {
    // Read by the clock rule at the next go.
    if (read_spin(name, value, 0, MOVE_OVERHEAD_MAX, number)) settings.move_overhead_ms = static_cast<int>(number);
  } else if (same_word(name, "Clear Hash")) {
    finish_go();
    clear_tables();
  } else if (same_word(name, "Search type")) {
    if (same_word(value, "Classic"))
      settings.search_kind = SearchKind::classic;
    else if (same_word(value, "Modern"))
      settings.search_kind = SearchKind::modern;
    else
      std::printf("info string Search type is Classic or Modern, not '%.64s'\n", value.c_str());
  } else if (same_word(name, "BookFile")) {
    // The book is never replaced under a running search.
    finish_go();
    set_book_file(same_word(value, "<empty>") ? "" : value.c_str());
  } else if (same_word(name, "UCI_Elo")) {
    if (read_spin(name, value, LEVEL_MIN_ELO, LEVEL_MAX_ELO, number)) {
      uci_elo = static_cast<int>(number);
      if (settings.strength.load() != 0) settings.strength = uci_elo;
    }
  } else if (same_word(name, "Ponder") || same_word(name, "OwnBook") || same_word(name, "BestBookMove") ||
             same_word(name, "UCI_LimitStrength") || same_word(name, "UCI_Chess960")) {
    if (!read_check(value, on)) {
      std::printf("info string %s takes true or false, not '%.64s'\n", name.c_str(), value.c_str());
      return;
    }
    if (same_word(name, "Ponder"))
      settings.ponder_enabled = on;
    else if (same_word(name, "OwnBook"))
      settings.book_disabled = !on;
    else if (same_word(name, "BestBookMove"))
      settings.best_book_move = on;
    else if (same_word(name, "UCI_Chess960"))
      // Read by the next position command; the game position stays as set.
      settings.chess960 = on;
    else
      settings.strength = on ? uci_elo : 0;
  } else {
    std::printf("info string unknown option '%.64s'\n", name.c_str());
  }
}

}  // namespace

Words split_uci_words(const char* line) {
  Words words;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    if (*p == 0) break;
    const char* start = p;
    while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    words.emplace_back(start, p);
  }
  return words;
}

bool is_uci_request(const char* line) {
  Words w = split_uci_words(line);
  return w.size() == 1 && w[0] == "uci";
}

void start_uci() {
  // A search started by the command-line arguments belongs to the other
  // protocol; no go would ever be answered after it.
  stop_and_wait();
  search_done = false;
  uci_mode = true;
  // UCI's default; the GUI sets Ponder when it means to ponder.
  settings.ponder_enabled = false;
  print_identity();
  report_book_problem(true);
}

void uci_command(const char* line) {
  const Words w = split_uci_words(line);
  if (w.empty()) return;
  const std::string& c = w[0];
  if (c == "uci") {
    print_identity();
  } else if (c == "isready") {
    // Every earlier command has been carried out by now.
    std::printf("readyok\n");
  } else if (c == "ucinewgame") {
    finish_go();
    new_game();
  } else if (c == "position") {
    position_command(w);
  } else if (c == "go") {
    go_command(w);
  } else if (c == "stop") {
    finish_go();
  } else if (c == "ponderhit") {
    ponderhit_command();
  } else if (c == "setoption") {
    setoption_command(w);
  } else if (c == "quit") {
    quit_engine();
  } else if (c != "debug" && c != "register") {
    // Otherwise ignored, as the protocol asks, but the user learns why.
    std::printf("info string unknown command '%.64s'\n", c.c_str());
  }
}

bool uci_read_input() {
  char chunk[4096];
  ssize_t got = read(0, chunk, sizeof chunk);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) {
    if (!input.empty() && !input_refused) uci_command(input.c_str());
    input.clear();
    return false;
  }
  // Each byte is looked at once, so a long line costs linear time.
  for (ssize_t k = 0; k < got; ++k) {
    const char c = chunk[k];
    const bool lf_after_cr = input_after_cr && c == '\n';
    input_after_cr = c == '\r';
    if (lf_after_cr) continue;
    if (c == '\n' || c == '\r') {
      // A NUL byte ends the line's text.
      if (!input_refused) uci_command(input.c_str());
      input_refused = false;
      input.clear();
    } else if (input_refused) {
      // the rest of a refused line
    } else if (input.size() == UCI_LINE_LIMIT) {
      std::printf("info string input line longer than %zu bytes ignored\n", UCI_LINE_LIMIT);
      input_refused = true;
      input.clear();
      input.shrink_to_fit();
    } else {
      input.push_back(c);
    }
  }
  return true;
}

void uci_search_finished() {
  if (!search_running) {
    search_done = false;
    return;
  }
  collect_result();
  // Infinite and ponder searches keep their result until stop or ponderhit.
  if (go_kind == GoKind::TIMED) send_bestmove();
}
