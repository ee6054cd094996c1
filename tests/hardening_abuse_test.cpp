// Protocol abuse: random command lines fired at the engine binary while it
// thinks, ponders and analyses.  The test keeps its own copy of the game
// (new, setboard, moves, white and black, and the engine's own moves) and
// checks that every move the engine plays is legal in that game, that every
// legal move it is sent is taken, and that ping is answered within a second.
// Each line goes out as "xboard <command>": the engine prints "feature
// done=0" when it starts the line, which orders its moves against the
// commands exactly.  VELTO_ABUSE_LINES sets the number of lines (default
// 1500), VELTO_ABUSE_SEED the seed, VELTO_ABUSE_TRACE a file for every line
// both ways and the test's own view of the game after each command.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book_support.h"
#include "driver/game.h"
#include "driver/output.h"
#include "engine_setup.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/hash_table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Positions to set up: middle games, promotions, castling, en passant, mate
// in one, stalemate and a mated side, and two texts the engine refuses.
constexpr const char* FENS[] = {
    START,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d5",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - -",
    "7k/5Q2/6K1/8/8/8/8/8 b - -",
    "k7/1Q6/1K6/8/8/8/8/8 b - -",
    "3qk3/4P3/8/8/8/8/8/4K3 w - -",
    "8/8/8/8/8/8/8/K6k w - -",
    "rnbqkbnr/ppxppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "9/8 w",
};

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoi(v) : fallback;
}

// The engine process with its pipes; output split into lines.
class Engine {
 public:
  bool start() {
    // A line sent after the engine has ended (the ping that follows an exit
    // in normal mode may lose that race) must fail the write, not end the
    // test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      execl(VELTO_BINARY, VELTO_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    pending_.clear();
    lines_.clear();
    return pid_ > 0;
  }
  FILE* trace = nullptr;  // every line both ways, when asked for
  double stamp() const { return std::chrono::duration<double>(Clock::now() - born_).count(); }
  void send(const std::string& line) {
    if (trace) std::fprintf(trace, "%8.3f > %s\n", stamp(), line.c_str());
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = write(to_, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Next output line, waiting at most ms; false on time-out or end.
  bool next(std::string& line, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (lines_.empty()) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(from_, buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          lines_.push_back(pending_);
          pending_.clear();
        } else {
          pending_ += buffer[i];
        }
      }
    }
    line = lines_.front();
    lines_.pop_front();
    if (trace) std::fprintf(trace, "%8.3f < %s\n", stamp(), line.c_str());
    return true;
  }
  // Exit status after the end of its output, -1 if it does not end in ms.
  int wait_exit(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        finish();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() > deadline) return -1;
      usleep(2000);
    }
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    finish();
  }

 private:
  void finish() {
    close(to_);
    close(from_);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  Clock::time_point born_ = Clock::now();
  int to_ = -1, from_ = -1;
  std::string pending_;
  std::deque<std::string> lines_;
};

enum class Mode { NORMAL, FORCE, ANALYZE };

// The test's copy of the game: the position lives in this process's own
// engine tables, worked by the same board code.
struct Game {
  Mode mode = Mode::NORMAL;
  bool engine_on_move = false;
  bool thinking = false;  // a search for the engine's own move runs
  // The side whose moves the engine's list of root moves holds: white and
  // black change the side to move but not that list, so a move sent right
  // after them is refused.
  int root_side = 1;
  // A setboard was refused: the engine takes no move until new or a
  // setboard it accepts.
  bool refused = false;
  void reset() {
    set_fen(START);
    refused = false;
    mode = Mode::NORMAL;
    engine_on_move = thinking = false;
    root_side = position.side;
  }
  std::vector<Move> legal() const {
    std::vector<Move> out;
    Move list[MAX_MOVES];
    Move* end = generate_moves(position, list);
    if (king_attacked(position, -position.side)) return out;  // nobody takes a king
    for (Move* m = list; m < end; ++m) {
      if (is_legal_move(position, *m)) out.push_back(*m);
    }
    return out;
  }
  // The move that text names, as the engine reads an opponent's move: one
  // match among the generated moves, of the side to move, legal after it.
  bool find(const std::string& text, Move& out) const {
    Move list[MAX_MOVES];
    Move* end = generate_moves(position, list);
    if (!parse_move(text.c_str(), &out, list, end)) return false;
    if (out.piece * position.side <= 0) return false;
    return is_playable_move(position, out);
  }
  void play(const Move& m) {
    make_move(position, m);
    position.side = -position.side;
    repetition_insert(position);
    compact_history(position);
    root_side = position.side;
  }
};

std::string coordinates(const Move& m) { return move_to_coordinates(m); }

class ProtocolAbuse : public TempDirTest {
 protected:
  static void SetUpTestSuite() {
    start_small_engine();
  }
};

TEST_F(ProtocolAbuse, RandomLinesWhileThinkingPonderingAndAnalysing) {
  const int total = env_int("VELTO_ABUSE_LINES", 1500);
  const unsigned seed = static_cast<unsigned>(env_int("VELTO_ABUSE_SEED", 20261222));
  std::mt19937 rng(seed);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };

  Engine engine;
  if (const char* path = std::getenv("VELTO_ABUSE_TRACE")) engine.trace = std::fopen(path, "w");
  ASSERT_TRUE(engine.start());
  Game game;
  game.reset();
  std::deque<std::string> sent;  // lines the engine has not started yet
  std::vector<std::string> history;
  int ping = 0, restarts = 0, engine_moves = 0, taken = 0;
  double slowest_pong = 0;
  std::string slowest_context;
  bool ended = false;

  auto context = [&] {
    char fen[128];
    position_to_fen(position, fen);
    std::string s = "seed " + std::to_string(seed) + ", game " + fen +
                    (game.thinking ? " (engine thinking)" : "") + ", list of side " +
                    std::to_string(game.root_side) + ", last lines:";
    for (size_t i = history.size() > 12 ? history.size() - 12 : 0; i < history.size(); ++i)
      s += "\n  " + history[i];
    return s;
  };

  // What a line does once the engine starts it.
  bool line_took_move = false;  // the line being run gave a move to the engine
  auto apply = [&](const std::string& command) {
    line_took_move = false;
    std::vector<std::string> w;
    for (size_t p = 0; p < command.size();) {
      size_t q = command.find(' ', p);
      if (q == std::string::npos) q = command.size();
      w.push_back(command.substr(p, q - p));
      p = q + 1;
    }
    const std::string& c = w[0];
    if (c == "new") {
      game.reset();
    } else if (c == "setboard") {
      game.refused = !set_fen(command.substr(9).c_str());
      game.root_side = position.side;
      game.engine_on_move = game.thinking = false;
    } else if (c == "force") {
      game.mode = Mode::FORCE;
      game.engine_on_move = game.thinking = false;
    } else if (c == "go") {
      game.mode = Mode::NORMAL;
      game.engine_on_move = game.thinking = true;
    } else if (c == "?") {
      // Move now: the engine's move, if it thinks, comes sooner; nothing else.
    } else if (c == "undo" || c == "remove") {
      // A search is stopped and its move dropped; with too few moves
      // nothing changes.
      if (retract_moves(position, c == "undo" ? 1 : 2)) {
        game.engine_on_move = game.thinking = false;
        game.root_side = position.side;
      }
    } else if (c == "analyze") {
      game.mode = Mode::ANALYZE;
      game.engine_on_move = game.thinking = false;
    } else if (c == "exit") {
      if (game.mode == Mode::NORMAL) {
        ended = true;
      } else {
        if (game.mode == Mode::ANALYZE) game.engine_on_move = false;
        game.mode = Mode::NORMAL;
        game.thinking = false;
      }
    } else if (c == "white" || c == "black") {
      position.side = c == "white" ? 1 : -1;
      game.thinking = false;  // the stopped search's move is dropped
    } else if (c == "hint") {
      // Only a line from the engine.
    } else if (c == "hash") {
      // The stopped search still owes its move, from the same position.
    } else if (w.size() == 1 && !c.empty() && c.size() <= 6 && c != "easy" && c != "hard" &&
               c != "post" && c != "nopost") {
      Move m;
      // Ignored while the engine is on move; refused after a refused setboard.
      if (game.thinking || game.refused) return;
      if (position.side != game.root_side || !game.find(c, m)) return;
      game.play(m);
      line_took_move = true;
      ++taken;
      game.engine_on_move = true;
      game.thinking = game.mode == Mode::NORMAL;
    }
  };

  // Reads everything the engine has printed, up to `until` (a pong), in
  // order, applying the lines it starts and checking its moves.
  bool got_pong = false;
  auto drain = [&](const std::string& until, int ms) {
    const auto begun = Clock::now();
    got_pong = false;
    std::string line;
    for (;;) {
      if (!engine.next(line, until.empty() ? 0 : ms)) return;
      if (line == "feature done=0") {
        ASSERT_FALSE(sent.empty()) << context();
        apply(sent.front());
        if (engine.trace) {
          char fen[128];
          position_to_fen(position, fen);
          std::fprintf(engine.trace, "= %s%s: %s%s\n", sent.front().c_str(),
                       line_took_move ? " (taken)" : "", fen, game.thinking ? " thinking" : "");
        }
        sent.pop_front();
      } else if (line.rfind("move ", 0) == 0) {
        Move m;
        const std::string text = line.substr(5);
        ASSERT_TRUE(game.mode == Mode::NORMAL && game.engine_on_move)
            << "the engine moved " << text << " unasked; " << context();
        ASSERT_TRUE(game.find(text, m))
            << "the engine played " << text << " from a position it did not report; " << context();
        game.play(m);
        ++engine_moves;
        game.engine_on_move = game.thinking = false;
      } else if (line.rfind("illegal move: ", 0) == 0) {
        EXPECT_FALSE(line_took_move) << "the engine refused the legal " << line.substr(14) << "; "
                                     << context();
      } else if (line.rfind("Hint: ", 0) == 0) {
        Move m;
        EXPECT_TRUE(game.find(line.substr(6), m)) << "hint for another position: " << line << "; "
                                                  << context();
      } else if (line == "game has ended.") {
        game.thinking = false;
      } else if (!until.empty() && line == until) {
        const double s = std::chrono::duration<double>(Clock::now() - begun).count();
        if (s > slowest_pong) slowest_context = context();
        slowest_pong = std::max(slowest_pong, s);
        got_pong = true;
        return;
      }
    }
  };

  auto set_up = [&] {
    // Short searches: a whole game in one second, 30 ms on the clock.
    for (const char* line : {"protover 2", "level 0 0:01 0", "time 3", "post"}) {
      sent.push_back(line);
      engine.send(std::string("xboard ") + line);
    }
  };
  set_up();
  for (int i = 0; i < total; ++i) {
    std::string command;
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 40) {
      std::vector<Move> moves = game.legal();
      // While the engine thinks only its own side's moves go out: they are
      // ignored, or refused if it has just moved, never taken by surprise.
      if (!moves.empty() && !chance(10)) {
        command = coordinates(moves[rng() % moves.size()]);
      } else {
        const char* junk[] = {"e2e5", "a1a1", "zz", "e7e8k", "0-0", "usermove", "h9h1"};
        command = junk[rng() % 7];
      }
      if (game.thinking && !moves.empty()) command = coordinates(moves[rng() % moves.size()]);
    } else if (kind < 50) {
      command = chance(70) ? "go" : "?";
    } else if (kind < 57) {
      command = "force";
    } else if (kind < 61) {
      command = "new";
    } else if (kind < 67) {
      command = std::string("setboard ") + FENS[rng() % (sizeof FENS / sizeof *FENS)];
    } else if (kind < 70) {
      command = chance(50) ? "hash 1" : "hash 2";
    } else if (kind < 73) {
      // exit ends the process in normal mode; there it is rarer.
      command = game.mode != Mode::NORMAL || chance(25) ? "exit" : "force";
    } else if (kind < 78) {
      command = chance(50) ? "white" : "black";
    } else if (kind < 84) {
      command = "analyze";
    } else if (kind < 88) {
      command = chance(50) ? "easy" : "hard";
    } else if (kind < 92) {
      const char* clocks[] = {"time 30", "otim 500", "time 2", "level 0 0:01 0", "time 3"};
      command = clocks[rng() % 5];
    } else if (kind < 96) {
      command = chance(50) ? "post" : "nopost";
    } else {
      const char* takebacks[] = {"undo", "remove", "hint"};
      command = takebacks[rng() % 3];
    }
    history.push_back(command);
    sent.push_back(command);
    engine.send("xboard " + command);
    // The words after the command are never read by the engine: its line
    // ends with the command.  A ping every few lines is the barrier.
    if (chance(15) || command == "exit") {
      const std::string pong = "pong " + std::to_string(++ping);
      engine.send("ping " + std::to_string(ping));
      drain(pong, 1000);
      if (HasFatalFailure()) break;
      const bool answered = got_pong || ended;
      if (ended) {
        EXPECT_EQ(engine.wait_exit(2000), 0) << "exit in normal mode: " << context();
        ++restarts;
        ASSERT_TRUE(engine.start());
        game.reset();
        sent.clear();
        ended = false;
        set_up();
        continue;
      }
      if (!answered) {
        const int status = engine.wait_exit(100);
        FAIL() << "ping " << ping << " not answered within a second ("
               << (status < 0 ? std::string("engine still running")
                              : "engine ended with status " + std::to_string(status))
               << "); " << context();
      }
    } else {
      // Now and then a pause, so that searches end by themselves.
      if (chance(10)) usleep(static_cast<useconds_t>(rng() % 60000));
      drain("", 0);
      if (HasFatalFailure()) break;
    }
  }
  engine.send("force");
  engine.send("quit");
  drain("", 0);
  EXPECT_EQ(engine.wait_exit(3000), 0);
  engine.stop();
  std::printf("abuse: %d lines, %d engine moves, %d moves taken, %d restarts, slowest pong %.3f s\n",
              total, engine_moves, taken, restarts, slowest_pong);
  if (std::getenv("VELTO_ABUSE_VERBOSE")) std::printf("slowest pong after: %s\n", slowest_context.c_str());
}

}  // namespace
