// The UCI side fed whole input lines, with the search thread running (and
// every search on three threads), after the process has switched to UCI once.  The input loop's part is played
// here: a finished search is answered with uci_search_finished, and a move
// deadline that has passed stops the search.  Searches are cut short by a
// watchdog (stop_search after 20 ms of one line), and quit's exit is turned
// into an exception (the link wraps exit), so the frames it leaves free
// what they hold.
//
// The engine's output goes to a memory file and is checked: every bestmove
// and pv is coordinate moves, no go is answered twice, and once the input
// has ended with a stop every go that was taken has had its one bestmove.
//
// Table sizes: setoption values from 5 to 2047 MiB are rewritten to 4 MiB
// here, since tables of up to 2047 MiB each would exhaust the memory of the
// fuzzer; the engine itself keeps its full range, and values outside the
// range still reach it unchanged.
#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "book/book.h"
#include "common.h"
#include "driver/clock.h"
#include "driver/search_thread.h"
#include "driver/uci.h"
#include "eval/caches.h"
#include "search/search.h"

namespace {

struct ProcessEnd {};

std::atomic<bool> inside_input{false};
std::atomic<int64_t> line_started{0};

constexpr int64_t LINE_BUDGET_US = 20000;
// What the last search of an input may run before the closing stop.
constexpr int64_t CLOSING_WAIT_US = 5000;
constexpr long long TABLE_MIB_CAP = 4;
constexpr long long TABLE_MIB_MAX = 2047;

int output_fd = -1;
off_t output_read = 0;
std::string output_pending;

void watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t started = line_started.load();
    if (started != 0 && now_us() - started > LINE_BUDGET_US) stop_search = true;
  }
}

bool same_word(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The engine's number reading: strtoll over the whole word.
bool whole_number(const std::string& text, long long& value, bool& out_of_range) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  out_of_range = errno == ERANGE;
  return *end == 0 && end != text.c_str();
}

// Whether the engine takes this go line (a key whose value is missing or no
// number makes it ignore the whole line).
bool go_is_taken(const std::vector<std::string>& w) {
  static const char* const keys[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime",
                                     "depth", "nodes", "mate"};
  for (size_t k = 1; k < w.size(); ++k) {
    bool keyed = false;
    for (const char* key : keys) keyed = keyed || same_word(w[k], key);
    if (!keyed) continue;
    long long v;
    bool range;
    if (k + 1 >= w.size() || !whole_number(w[k + 1], v, range)) return false;
    ++k;
  }
  return true;
}

// A setoption line with a table size above the cap gets the cap instead.
std::string tame_setoption(const std::string& line, const std::vector<std::string>& w) {
  size_t k = 2;
  while (k < w.size() && !same_word(w[k], "value")) ++k;
  if (w.size() < 3 || k + 2 != w.size()) return line;
  long long v;
  bool range;
  if (!whole_number(w[k + 1], v, range) || range || v <= TABLE_MIB_CAP || v > TABLE_MIB_MAX)
    return line;
  std::string tamed;
  for (size_t i = 0; i <= k; ++i) tamed += w[i] + " ";
  return tamed + std::to_string(TABLE_MIB_CAP);
}

bool is_square(const char* s) { return s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8'; }

bool is_coordinate_move(const std::string& m) {
  if (m == "0000") return true;
  if (m.size() != 4 && m.size() != 5) return false;
  if (!is_square(m.c_str()) || !is_square(m.c_str() + 2)) return false;
  return m.size() == 4 || std::strchr("qrbn", m[4]) != nullptr;
}

struct Session {
  int gos_taken = 0;
  int bestmoves = 0;
  bool ended = false;  // quit: the process would be gone
};

// Reads what the engine printed since the last call and checks its lines.
void check_output(Session& s, const char* where) {
  std::fflush(stdout);
  char chunk[4096];
  for (;;) {
    const ssize_t got = pread(output_fd, chunk, sizeof chunk, output_read);
    if (got <= 0) break;
    output_read += got;
    if (std::getenv("VELTO_FUZZ_VERBOSE") != nullptr) fwrite(chunk, 1, static_cast<size_t>(got), stderr);
    output_pending.append(chunk, static_cast<size_t>(got));
  }
  size_t start = 0;
  for (size_t end; (end = output_pending.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = output_pending.substr(start, end - start);
    const std::vector<std::string> w = split_uci_words(line.c_str());
    if (w.empty() || w[0] == "readyok" || w[0] == "id" || w[0] == "option" || w[0] == "uciok")
      continue;
    if (w[0] == "bestmove") {
      ++s.bestmoves;
      const bool formed = (w.size() == 2 || (w.size() == 4 && w[2] == "ponder" && w[3] != "0000")) &&
                          is_coordinate_move(w[1]);
      if (!formed) fuzz::fail("malformed bestmove line:", line.c_str());
      if (s.bestmoves > s.gos_taken) fuzz::fail("a bestmove without a go", where);
    } else if (w[0] == "info") {
      size_t k = 1;
      while (k < w.size() && w[k] != "pv") ++k;
      for (++k; k < w.size(); ++k)
        if (!is_coordinate_move(w[k]) || w[k] == "0000") fuzz::fail("malformed pv:", line.c_str());
    } else {
      fuzz::fail("unexpected output line:", line.c_str());
    }
  }
  output_pending.erase(0, start);
}

void start_engine() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::init_engine(false);
  // The engine's output, unbuffered as in the real process, into a memory file.
  output_fd = memfd_create("velto_uci_output", 0);
  if (output_fd < 0 || dup2(output_fd, 1) < 0) fuzz::fail("no memory file for the output");
  fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_APPEND);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  static const unsigned char book_bytes[] = {
#include "interpreter_book.inc"
  };
  fuzz::write_file("openings.bin", book_bytes, sizeof book_bytes);
  load_book_file("openings.bin");
  create_search_thread();
  std::thread(watchdog).detach();
  start_uci();
}

// Every input starts from the state after the handshake, with the small
// tables of init_engine (below the 1 MiB that setoption allows).
void reset_engine() {
  uci_command("stop");
  uci_command("ucinewgame");
  uci_command("setoption name OwnBook value true");
  uci_command("setoption name Ponder value true");
  // Every search runs with helper threads.
  uci_command("setoption name Threads value 3");
  if (main_table.byte_size != 1 << 20) allocate_table(main_table, 1 << 20);
  if (pawn_table.byte_size != 1 << 18) allocate_table(pawn_table, 1 << 18);
  if (piece_tables[0].byte_size != 1 << 18) allocate_piece_tables(1 << 18);
  // Empty tables: what an input finds in them comes from the input itself.
  for (HashTable* t : {&main_table, &pawn_table, &piece_tables[0], &piece_tables[1]})
    std::memset(t->entries, 0, t->byte_size);
  std::fflush(stdout);
  if (ftruncate(output_fd, 0) != 0) fuzz::fail("cannot empty the output file");
  output_read = 0;
  output_pending.clear();
}

void check_idle_position(const char* where) {
  if (!search_is_idle()) return;
  const char* fault = position_fault(position);
  if (fault != nullptr) fuzz::fail(where, fault);
  fuzz::require(root_moves_end >= root_moves && root_moves_end <= root_moves + MAX_MOVES,
                "root move list", where);
}

// The input loop between two lines.
void serve_search() {
  if (game_clock.move_deadline > 0 && game_state.engine_on_move && !game_state.pondering && !search_is_idle() &&
      game_clock.move_deadline - now_us() <= 0) {
    stop_search = true;
    game_clock.move_deadline = 0;
  }
  if (search_done) uci_search_finished();
}

void run_line(const std::string& raw, Session& s) {
  // A NUL byte ends the line's text, as in the input buffer.
  const std::string line = raw.c_str();
  const std::vector<std::string> w = split_uci_words(line.c_str());
  std::string text = line;
  if (!w.empty() && w[0] == "setoption") text = tame_setoption(line, w);
  if (!w.empty() && w[0] == "go" && go_is_taken(w)) ++s.gos_taken;
  line_started = now_us();
  if (!w.empty() && w[0] == "quit") s.ended = true;
  uci_command(text.c_str());
  line_started = 0;
}

}  // namespace

extern "C" void __real_exit(int status);
extern "C" void __wrap_exit(int status) {
  if (inside_input) throw ProcessEnd{};
  __real_exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_engine();
  if (size > 16384) return 0;
  reset_engine();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Lines of any length: the UCI input has no line limit.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(input.substr(start, end - start));
  if (start < input.size()) lines.push_back(input.substr(start));

  Session s;
  inside_input = true;
  try {
    for (const std::string& raw : lines) {
      run_line(raw, s);
      // A search that ends soon is answered as the input loop would.
      for (int i = 0; i < 20 && !search_done && !search_is_idle(); ++i) sched_yield();
      serve_search();
      check_output(s, "after a line");
      check_idle_position("after a line:");
    }
  } catch (const ProcessEnd&) {
  }
  inside_input = false;
  // The last search may end on its own; then the input ends with a stop.
  if (!s.ended) {
    const int64_t closing = now_us();
    while (!search_is_idle() && now_us() - closing < CLOSING_WAIT_US) {
      serve_search();
      sched_yield();
    }
    serve_search();
  }
  line_started = now_us();
  uci_command("stop");
  line_started = 0;
  fuzz::require(search_is_idle() && !search_done, "a search runs with no bestmove owed");
  if (!s.ended) {
    check_output(s, "after the closing stop");
    if (s.bestmoves != s.gos_taken) fuzz::fail("a go without its bestmove");
  }
  check_idle_position("after the input:");
  return 0;
}
