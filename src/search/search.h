// The search's front door: a limits record in, lines out through a report,
// a result record back.  Whoever starts a search (the protocols' search
// thread, bench, the test suites, the book builder) fills in the limits and
// hands in a report; the search itself knows nothing of protocols or books.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/constants.h"

// Any of a test position's listed moves counts as found.
constexpr int MAX_SOLUTIONS = 8;
struct SolutionWatch {
  Move moves[MAX_SOLUTIONS];
  int count = 0;
};

// A root book: a move for the position, or false to have it searched.
using BookProbe = bool (*)(Position& pos, Move& move);

// Classic: the designed search, node for node.  Modern: principal variation
// search with today's pruning and move order (search/modern.h).
enum class SearchKind { classic, modern };

struct SearchLimits {
  SearchKind kind = SearchKind::classic;
  uint32_t modern_off = 0;  // parts of the Modern search left out (search/modern.h), for measuring each
  int depth = GAME_DEPTH_LIMIT;  // 1/256 ply
  // Planned and hard time, microseconds from the search's start (0: no
  // limit), and the grace added to both.  Atomics: the driver's clock may
  // change them while the search runs (a ponder hit starts the clock).
  std::atomic<uint64_t> planned{0};
  std::atomic<uint64_t> hard{0};
  std::atomic<int64_t> grace{TIME_GRACE};
  // Nodes after which the search stops (0: no limit), all threads together;
  // polled with the clock, so a node limit needs a hard time other than 0.
  std::atomic<uint64_t> nodes{0};
  bool analysis = false;         // an analysis never takes a book move
  BookProbe book = nullptr;      // asked first for a game move, when given
  int lines = 1;                 // lines shown per depth
  int threads = 1;               // the main thread and its helpers
  // Root moves left out (UCI searchmoves, XBoard exclude); with any given
  // the search does not stop early for a single move left.
  const Move* excluded = nullptr;
  int excluded_count = 0;
  // Microseconds between the report's progress calls (0: none).  They come
  // with the clock's polls, so only under a hard time other than 0.
  int64_t progress_interval = 0;
  // A single legal move ends the search after its first iteration (a move
  // on the clock); false searches it to the depth limit, for its score.
  bool single_move_stop = true;
  const SolutionWatch* watch = nullptr;  // test suites: stop soon after a solution
  // A weakened level for game moves (Elo, LEVEL_MIN_ELO..LEVEL_MAX_ELO; 0:
  // full strength): the move is drawn among the best few within a margin
  // that grows as the level falls, and it takes a little time.  Set with
  // set_level, which also limits the nodes and, now and then, the depth.
  int strength = 0;
};

constexpr int LEVEL_MIN_ELO = 1000;
constexpr int LEVEL_MAX_ELO = 2400;
// Makes limits (of a game move with a hard time) play at level elo, 0 for
// full strength; draws this move's chance of a missed tactic.
void set_level(SearchLimits& limits, int elo);

// A line of the search as the report receives it.  The rest of the line
// after first is read from the main table.
struct SearchLine {
  int depth;         // 1/256 ply: the running iteration's
  float score;       // pawns, for the side to move at the root
  int64_t start;     // now_us() when the search started
  Move first;
  int rank;          // 1 = best of several lines; 0 = the one-line search
  int bound = 0;     // SCORE_EXACT, or the side of the root window the score fell on
  int seldepth = 0;  // plies of the deepest node reached so far
};
// A score outside the root's window is a bound: the move is at least
// (lower) or at most (upper) that good.
constexpr int SCORE_EXACT = 0, SCORE_LOWER = 1, SCORE_UPPER = -1;

// Where a search stands, for the report's lines between new best moves.
struct SearchProgress {
  int depth;          // 1/256 ply: the running iteration's
  int64_t start;      // now_us() when the search started
  int64_t now;
  Move current;       // the root move being searched
  int current_number; // its place in the root list, from 1
  int seldepth;
};

// Where a search's lines go.  The search calls begin once before anything
// else, line for each new best move and for its last line, and ranked once
// per completed iteration of several lines, best first; note gives a
// message for the user (fewer threads than asked).  root_move comes as each
// root move's search starts, progress every progress_interval of the
// limits; a report that shows neither leaves them as they are.
class SearchReport {
 public:
  virtual void begin(const Position& pos) = 0;
  virtual void note(const char* text) = 0;
  virtual void line(const SearchLine& line) = 0;
  virtual void ranked(const SearchLine* lines, int count) = 0;
  virtual void root_move(const SearchProgress&) {}
  virtual void progress(const SearchProgress&) {}

 protected:
  ~SearchReport() = default;
};

struct SearchResult {
  Move move{};          // to play; none when the position has no legal move or a stop came first
  float score = 0.0f;   // pawns, for the side to move
  int depth = 0;        // 1/256 ply: the last iteration's (the completed depth plus 255 units after a depth limit)
  bool stopped = false; // the clock, a node limit or a stop ended it
  int root_moves = 0;   // legal root moves searched in the last iteration
  int last_root_move = 0;  // index in the root list of the move searched last
  int64_t start = 0;    // now_us() at the search's start
  int64_t tables_ready = 0;  // now_us() once the main table was cleared (bench times from here)
  uint64_t nodes = 0;        // searched_nodes() at the end
  uint64_t generated = 0;    // generated_nodes() at the end
  int64_t solution_time = 0;  // microseconds to the watched solution, 0: not found
  uint64_t solution_nodes = 0;
};

// Set to end the running search (the clock, a node limit, the GUI); cleared
// by whoever starts a search before starting it, so that a stop given
// meanwhile is not lost.
extern std::atomic<bool> stop_search;

// Searches pos (the game position) under limits, printing through report.
SearchResult search_root(Position& pos, const SearchLimits& limits, SearchReport& report);

// Forgets what the last search leaves for the next (its last line and
// scores, the clock poll's count), as a fresh process has it; previous_score
// stands for the score of an iteration before the first.
void forget_last_search(float previous_score = 0.0f);

// Wall-clock microseconds.
int64_t now_us();
