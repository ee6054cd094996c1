// The command interpreter fed whole input lines, with the search thread
// running: commands arrive while the engine thinks, ponders or analyses, and
// every search runs with three threads (cores 3).  Searches are cut short by
// a watchdog (stop_search after 20 ms of one line), the slow benchmark and
// deep perft are kept out, file names stay inside the working directory, and
// the end of the process (quit, exit in normal mode, a full book) jumps back
// here instead: the link wraps exit.
#include <setjmp.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "book/book.h"
#include "common.h"
#include "driver/clock.h"
#include "driver/interpreter.h"
#include "driver/output.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "eval/caches.h"
#include "search/search.h"

namespace {

jmp_buf process_end;
std::atomic<bool> inside_input{false};
std::atomic<int64_t> line_started{0};

constexpr int64_t LINE_BUDGET_US = 20000;

void watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t started = line_started.load();
    if (started != 0 && now_us() - started > LINE_BUDGET_US) stop_search = true;
  }
}

void start_engine() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::init_engine();
  // A small book, a test suite and PGN lines for the commands that read files.
  static const unsigned char book_bytes[] = {
#include "interpreter_book.inc"
  };
  fuzz::write_file("openings.bin", book_bytes, sizeof book_bytes);
  load_book_file("openings.bin");
  const char suite[] =
      "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - bm Qd1+; id \"BK.01\"; c0 \"c\";\n"
      "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - bm d5; id \"BK.02\n";
  fuzz::write_file("testsuite.epd", reinterpret_cast<const uint8_t*>(suite), sizeof suite - 1);
  const char pgn[] = "1. e4 e5 2. Nf3 Nc6 *\n1. d4 d5 *\n";
  fuzz::write_file("lines.pgn", reinterpret_cast<const uint8_t*>(pgn), sizeof pgn - 1);
  create_search_thread();
  std::thread(watchdog).detach();
}

// Every input starts from the state after start-up.
void reset_engine() {
  release_position();
  game_state.pondering = false;
  search_done = false;
  game_state.engine_mode = MODE_NORMAL;
  game_state.engine_on_move = false;
  game_state.normal_announced = false;
  settings.depth_limit = GAME_DEPTH_LIMIT;
  settings.post_enabled = false;
  settings.ponder_enabled = true;
  settings.book_disabled = false;
  settings.debug_level = 0;
  close_log_file();
  settings.logging_enabled = false;
  game_clock.fixed_move_time = 0;
  if (main_table.byte_size != 1 << 20) allocate_table(main_table, 1 << 20);
  if (pawn_table.byte_size != 1 << 18) allocate_table(pawn_table, 1 << 18);
  if (piece_tables[0].byte_size != 1 << 18) allocate_piece_tables(1 << 18);
  char new_word[] = "new";
  char level[] = "level", moves[] = "40", minutes[] = "5", increment[] = "0";
  // Every search runs with helper threads, as a GUI's cores command sets them.
  char cores[] = "cores", threads[] = "3";
  char* first[] = {new_word, nullptr};
  char* second[] = {level, moves, minutes, increment, nullptr};
  char* third[] = {cores, threads, nullptr};
  interpret_words(first);
  interpret_words(second);
  interpret_words(third);
}

bool is_number(const char* s) {
  if (*s == '-' || *s == '+') ++s;
  if (*s == 0) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Words as split_line makes them; returns false when a word had to be
// changed to keep the input fast and inside the directory.
bool tame(std::vector<std::string>& words) {
  bool changed = false;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string w = words[i];
    w.erase(0, w.find_first_not_of('-') == std::string::npos ? w.size() : w.find_first_not_of('-'));
    std::string* arg = i + 1 < words.size() ? &words[i + 1] : nullptr;
    if (w == "bench") {
      words[i] = ".";
      changed = true;
    } else if (w == "perft" || w == "divide") {
      if (arg && is_number(arg->c_str()) && std::atoll(arg->c_str()) > 3) *arg = "3", changed = true;
    } else if (w == "search") {
      if (!arg) words.push_back("2"), changed = true;
      else if (!is_number(arg->c_str()) || std::atoll(arg->c_str()) > 4) *arg = "2", changed = true;
    } else if (w == "hash" || w == "hashp" || w == "hasha") {
      if (arg && std::atof(arg->c_str()) > 16) *arg = "16", changed = true;
    } else if (w == "cores") {
      if (arg && std::atof(arg->c_str()) > 4) *arg = "4", changed = true;
    } else if (w == "makebook") {
      if (arg && arg->find('/') != std::string::npos) *arg = "lines.pgn", changed = true;
    }
  }
  return !changed;
}

// Storage outside the stack frame: exit jumps over destructors.
std::string line;
std::vector<std::string> words;
std::vector<char*> argv;

void run_line(const char* text) {
  line = text;
  words.clear();
  argv.clear();
  // split_line's splitting, at spaces only.
  size_t p = line.find_first_not_of(' ');
  while (p != std::string::npos && p < line.size()) {
    size_t q = line.find(' ', p);
    if (q == std::string::npos) q = line.size();
    words.push_back(line.substr(p, q - p));
    p = line.find_first_not_of(' ', q);
    if (p == std::string::npos && q < line.size()) words.emplace_back();
  }
  line_started = now_us();
  if (tame(words)) {
    char buffer[256];
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    split_line(buffer);
  } else {
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    interpret_words(argv.data());
  }
  line_started = 0;
}

void check_idle_position(const char* where) {
  if (!search_is_idle()) return;
  const char* fault = position_fault(position);
  // white and black change the side to move and nothing else, so the pawn
  // that has just double-stepped can belong to the side to move; it enables
  // no capture then.
  if (fault != nullptr && position.ep_square != 0 &&
      piece_on(position, position.ep_square) == position.side * PAWN &&
      std::strcmp(fault, "en-passant square holds no pawn of the side not to move") == 0)
    fault = nullptr;
  if (fault != nullptr) fuzz::fail(where, fault);
  fuzz::require(root_moves_end >= root_moves && root_moves_end <= root_moves + MAX_MOVES,
                "root move list", where);
}

}  // namespace

extern "C" void __real_exit(int status);
extern "C" void __wrap_exit(int status) {
  if (inside_input) longjmp(process_end, 1);
  __real_exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_engine();
  if (size > 4096) return 0;
  reset_engine();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Lines as the input loop assembles them: cut at 254 characters.
  std::vector<std::string> lines;
  std::string pending;
  for (char c : input) {
    if (c == '\n') {
      lines.push_back(pending), pending.clear();
    } else {
      pending += c;
      if (pending.size() == 254) lines.push_back(pending), pending.clear();
    }
  }
  if (!pending.empty()) lines.push_back(pending);

  inside_input = true;
  if (setjmp(process_end) == 0) {
    for (std::string& raw : lines) {
      // A NUL byte ends the line's text, as in the line buffer.
      run_line(raw.c_str());
      // A search that ends soon is answered as the input loop would.
      for (int i = 0; i < 20 && !search_done && !search_is_idle(); ++i) sched_yield();
      if (search_done) react_to_finished_search();
      check_idle_position("after a line:");
    }
  }
  inside_input = false;
  line_started = now_us();  // the last search ends soon
  stop_and_wait();
  line_started = 0;
  if (search_done) react_to_finished_search();
  stop_and_wait();
  check_idle_position("after the input:");
  return 0;
}
