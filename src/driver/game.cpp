// Process start-up, the new-game routine, the input loop and the reaction
// to a finished search (pondering and hints: ponder.cpp).
#include "driver/game.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "book/book.h"
#include "driver/clock.h"
#include "driver/interpreter.h"
#include "driver/output.h"
#include "driver/ponder.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "driver/uci.h"
#include "driver/version.h"
#include "eval/caches.h"
#include "eval/eval_tables.h"
#include "eval/prepare.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/search.h"

GameState game_state;

namespace {

// A line holds at most 254 characters and the closing NUL; the rest of a
// longer one is dropped.
constexpr int LINE_LIMIT = 254;
char line_buffer[256];
int line_length = 0;

// No legal move and the side to move not in check.
bool is_stalemate() {
  Move any;
  return !king_attacked(position, position.side) && !first_legal_root_move(any);
}

void ignore_interrupt(int) { std::signal(SIGINT, ignore_interrupt); }

void print_banner() {
  std::printf("\n");
  std::printf("Velto %s by Tavelor [08-11-06]\n", VELTO_VERSION);
  std::printf("Windows/Linux build  - Quenmar %s\n", VELTO_BUILD);
  std::printf("\n");
  std::printf("%s\n", "This program only works in a Xboard compatible");
  std::printf("%s\n", "chess gui. Enter 'help' to show command line options");
  std::printf("%s\n", "or 'quit' | 'exit' to terminate.\n");
}

// Only the first line can switch the process to UCI.  Empty lines before
// it, and the byte-order mark an editor may put in front of it, do not
// count: they are answered as empty lines.
bool first_line = true;
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

void process_line() {
  line_buffer[line_length] = 0;
  char* text = line_buffer;
  if (first_line) {
    if (std::strncmp(text, BYTE_ORDER_MARK, 3) == 0) text += 3;
    if (*text != 0) {
      first_line = false;
      if (is_uci_request(text)) {
        line_length = 0;
        // A setboard of the command line refused its text: a UCI GUI sets
        // every position itself.
        game_state.position_refused = false;
        start_uci();
        return;
      }
      report_book_problem(false);
    }
  }
  split_line(text);
  line_length = 0;
  line_buffer[0] = 0;
}

// A line ends at LF, at CR, or at CR LF (one end, not two).
bool after_cr = false;
// The rest of an over-long line is dropped up to its end, never run.
bool dropping_tail = false;

void take_input_byte(char byte) {
  const bool lf_after_cr = after_cr && byte == '\n';
  after_cr = byte == '\r';
  if (lf_after_cr) return;
  if (byte == '\n' || byte == '\r') {
    if (dropping_tail)
      dropping_tail = false;
    else
      process_line();
    return;
  }
  if (dropping_tail) return;
  if (line_length == LINE_LIMIT) {
    // "# " lines are no command for XBoard.
    std::printf("\n# input line longer than %d characters: the rest of it is dropped\n", LINE_LIMIT);
    dropping_tail = true;
    process_line();
    return;
  }
  line_buffer[line_length++] = byte;
}

// Makes a move of the engine on the game position.
void play_game_move(const Move& move) {
  play_on_game_path(position, move);
  update_clocks();
  refresh_root();
}

}  // namespace

bool set_game_fen(const char* text) {
  if (set_fen(text, settings.chess960.load())) return true;
  new_game();
  return false;
}

void new_game() {
  set_fen(START_FEN);
  // The Modern search keeps the table between the moves of a game, not
  // from one game to the next.
  clear_main_table();
  load_book();
  prepare_evaluation(position);
  check_pst_symmetry(position);
}

void split_line(char* line) {
  // At most 254 characters give at most 128 words and a trailing empty one.
  char* words[LINE_LIMIT / 2 + 3];
  int count = 0;
  char* p = line;
  while (*p == ' ') ++p;
  while (*p != 0) {
    words[count++] = p;
    while (*p != 0 && *p != ' ') ++p;
    if (*p == 0) break;
    *p++ = 0;
    while (*p == ' ') ++p;
    if (*p == 0) words[count++] = p;  // the line ended in spaces
  }
  words[count] = nullptr;
  interpret_words(words);
}

bool first_legal_root_move(Move& out) {
  // With the other king in check the position is no game position: the
  // search answers it with no move, and taking the king is none either.
  // Nor is the fallback of a refused setboard.
  if (game_state.position_refused || king_attacked(position, -position.side)) return false;
  for (const Move* m = root_moves; m < root_moves_end; ++m) {
    if (m->piece * position.side > 0 && is_legal_move(position, *m)) {
      out = *m;
      return true;
    }
  }
  return false;
}

namespace {

// The move a finished search owes: its best move, or, when it was stopped
// before its first root move was done, the first legal one; false when the
// position has none.
bool owed_move(Move& move) {
  move = last_search.move;
  if (is_null(move)) first_legal_root_move(move);
  return !is_null(move);
}

}  // namespace

void react_to_finished_search() {
  wait_until_idle();
  search_done = false;
  if (game_state.engine_mode == MODE_NORMAL && game_state.engine_on_move) {
    Move move;
    if (owed_move(move)) {
      // The GUI reads its engine's moves in coordinate notation (castling as
      // the king's step, e1g1; in fischerandom O-O and O-O-O, as the
      // protocol asks); the console's searches keep long algebraic.
      const char* letters = settings.chess960.load() ? castling_letters(move) : nullptr;
      std::printf("\nmove %s\n\n", letters != nullptr ? letters : move_to_coordinates(move));
      game_state.engine_on_move = false;
      game_clock.gui_time_known = false;
      play_game_move(move);
      remember_expected_reply();
      start_pondering();
    } else {
      std::printf("\ngame has ended.\n");
      // The protocol's result line: a stalemate is no win for anyone, and a
      // position with the other king in check is no game at all.
      if (game_state.position_refused || king_attacked(position, -position.side))
        std::printf("\ntellusererror Illegal position\n");
      else if (is_stalemate())
        std::printf("\n1/2-1/2 {stalemate}\n");
      else
        std::printf("\ncomputer mates\n");
    }
  } else if (game_state.engine_mode == MODE_AUTOPLAY) {
    Move move;
    if (owed_move(move)) {
      std::printf("move %s\n", game_move_text(move));
      play_game_move(move);
    } else {
      std::printf("\ngame has ended.\n");
    }
  }
}

void quit_engine() {
  stop_and_wait();
  close_log_file();
  std::fflush(stdout);
  std::exit(0);
}

namespace {

// A GUI usually starts an engine in a folder of its own: the book that
// comes with the binary is found beside it.
void use_installed_book() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = 0;
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return;
  *slash = 0;
  set_book_folder(path);
}

}  // namespace

void engine_main(int argc, char** argv) {
  (void)argc;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::signal(SIGINT, ignore_interrupt);
  print_banner();
  use_installed_book();
  build_eval_tables();
  init_keys();
  allocate_tables(MAIN_TABLE_MIB << 20, PAWN_TABLE_MIB << 20, PIECE_TABLE_MIB << 20);
  new_game();
  // The first clock update charges only the time since start-up.
  game_clock.clock_stamp = static_cast<double>(now_us());
  create_search_thread();
  // Commands on the command line may use the book: its note comes first.
  if (argv[1] != nullptr) report_book_problem(false);
  interpret_words(argv + 1);
  settings.logging_enabled = false;

  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    int top = 0;
    if (search_wake_descriptor() >= 0) {
      FD_SET(search_wake_descriptor(), &readable);
      top = search_wake_descriptor();
    }
    // Wait at most 0.1 s, and no longer than the engine's move may take.
    int64_t wait = 100000;
    if (game_clock.move_deadline > 0 && game_state.engine_on_move && !game_state.pondering && !search_is_idle()) {
      int64_t left = game_clock.move_deadline - now_us();
      if (left <= 0) {
        stop_search = true;
        game_clock.move_deadline = 0;
      } else {
        wait = std::min<int64_t>(wait, left);
      }
    }
    timeval timeout{0, static_cast<suseconds_t>(wait)};
    int ready = select(top + 1, &readable, nullptr, nullptr, &timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      quit_engine();
    }
    if (ready > 0 && search_wake_descriptor() >= 0 && FD_ISSET(search_wake_descriptor(), &readable))
      drain_search_wake();
    if (ready > 0 && FD_ISSET(0, &readable) && uci_mode) {
      if (!uci_read_input()) quit_engine();
    } else if (ready > 0 && FD_ISSET(0, &readable)) {
      char byte;
      ssize_t got = read(0, &byte, 1);
      if (got == 0) quit_engine();  // end of input ends the process as quit does
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        quit_engine();
      }
      take_input_byte(byte);
    }
    if (search_done) {
      if (uci_mode)
        uci_search_finished();
      else
        react_to_finished_search();
    }
  }
}
