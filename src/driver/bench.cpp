// The console's measuring commands: test loads one EPD position, bench times
// make/unmake, both generators and a short search over fixed positions, and
// benchsearch times the search on every position of an EPD suite (the EPD
// fields are read in epd.cpp).
#include "driver/bench.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/movegen.h"
#include "driver/epd.h"
#include "driver/game.h"
#include "driver/output.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/search.h"

// The benchmark positions, in the order bench reports them.
const char* const BENCH_POSITIONS[BENCH_COUNT] = {
    "rnb1kb1r/1p3ppp/p5q1/4p3/3N4/4BB2/PPPQ1P1P/R3K2R w KQkq -",
    "r1b1r1k1/ppp2ppp/2nb1q2/8/2B5/1P1Q1N2/P1PP1PPP/R1B2RK1 w - -",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rq2r1k1/5pp1/p7/4bNP1/1p2P2P/5Q2/PP4K1/5R1R w - -",
    "5r1k/p1q2pp1/1pb4p/n3R1NQ/7P/3B1P2/2P3P1/7K w - -",
    "5r1k/1P4pp/3P1p2/4p3/1P5P/3q2P1/Q2b2K1/B3R3 w - -",
    "6k1/p3q2p/1nr3pB/8/3Q1P2/6P1/PP5P/3R2K1 b - -",
    "2r3k1/1qr1b1p1/p2pPn2/nppPp3/8/1PP1B2P/P1BQ1P2/5KRR w - -",
    "1br3k1/p4p2/2p1r3/3p1b2/3Bn1p1/1P2P1Pq/P3Q1BP/2R1NRK1 b - -",
    "8/pp3k2/2p1qp2/2P5/5P2/1R2p1rp/PP2R3/4K2Q b - -",
    "2bq3k/2p4p/p2p4/7P/1nBPPQP1/r1p5/8/1K1R2R1 b - -",
    "2b1q3/p7/1p1p2kb/nPpN3p/P1P1P2P/6P1/5R1K/5Q2 w - -",
    "2krr3/pppb1ppp/3b4/3q4/3P3n/2P2N1P/PP2B1P1/R1BQ1RK1 b - -",
    "4r1k1/p1pb1ppp/Qbp1r3/8/1P6/2Pq1B2/R2P1PPP/2B2RK1 b - -",
    "7r/2qpkp2/p3p3/6P1/1p2b2r/7P/PPP2QP1/R2N1RK1 b - -",
    "r1bq1rk1/pp4bp/2np4/2p1p1p1/P1N1P3/1P1P1NP1/1BP1QPKP/1R3R2 b - -",
    "2r1r3/p3bk1p/1pnqpppB/3n4/3P2Q1/PB3N2/1P3PPP/3RR1K1 w - -",
    "rn2r1k1/pp3ppp/8/1qNp4/3BnQb1/5N2/PPP2PPP/2KR3R b - -",
    "r3kb1r/1p1b1p2/p1nppp2/7p/4PP2/qNN5/P1PQB1PP/R4R1K w kq -",
    "r3r1k1/pp1bp2p/1n2q1P1/6b1/1B2B3/5Q2/5PPP/1R3RK1 w - -",
    "r3k2r/pb3pp1/2p1qnnp/1pp1P3/Q1N4B/2PB1P2/P5PP/R4RK1 w kq -",
    "r1bqr1k1/pp1n1ppp/5b2/4N1B1/3p3P/8/PPPQ1PP1/2K1RB1R w - -",
    "2r2rk1/1bpR1p2/1pq1pQp1/p3P2p/P1PR3P/5N2/2P2PPK/8 w - -",
    "r1b1qrk1/ppBnppb1/2n4p/1NN1P1p1/3p4/8/PPP1BPPP/R2Q1R1K w - -",
    "r3k2r/pp1n1ppp/1qpnp3/3bN1PP/3P2Q1/2B1R3/PPP2P2/2KR1B2 w kq -",
    "r1bqk2r/pppp1Npp/8/2bnP3/8/6K1/PB4PP/RN1Q3R b kq -",
    "r4r1k/pbnq1ppp/np3b2/3p1N2/5B2/2N3PB/PP3P1P/R2QR1K1 w - -",
    "r2qr2k/pbp3pp/1p2Bb2/2p5/2P2P2/3R2P1/PP2Q1NP/5RK1 b - -",
    "5r2/1p4r1/3kp1b1/1Pp1p2p/2PpP3/q2B1PP1/3Q2K1/1R5R b - -",
    "r5k1/p4n1p/6p1/2qPp3/2p1P1Q1/8/1rB3PP/R4R1K b - -",
    "1r4k1/1q2pN1p/3pPnp1/8/2pQ4/P5PP/5P2/3R2K1 b - -",
    "2rq1rk1/pb3ppp/1p2pn2/4N3/1b1PPB2/4R1P1/P4PBP/R2Q2K1 w - -",
};

namespace {

constexpr const char* TEST_SUITE_FILE = "testsuite.epd";
constexpr const char* SUITE_FILE = "all.epd";
constexpr const char* HARD_FILE = "100.epd";

constexpr int TEST_LINE_SIZE = 1024;
constexpr int SUITE_LINE_SIZE = 499;

constexpr int64_t BENCH_SEARCH_TIME = 1000000;
constexpr int64_t SUITE_SEARCH_TIME = 100000000;
constexpr int64_t HARD_THRESHOLD = 1000000;



// Microseconds since start as a floating-point number.
double elapsed_us(int64_t start) {
  return static_cast<double>(static_cast<uint64_t>(now_us() - start));
}

// test, bench and benchsearch replace or search the game position: the
// stopped search's result and a pending ponder are dropped.
void drop_search_result() {
  stop_and_wait();
  // The stopped search's move belongs to the old position: the input loop
  // must not play it on the one set up here.
  search_done = false;
  game_state.engine_on_move = false;
  game_state.pondering = false;
}

using Generator = Move* (*)(Position&, Move*);

// The generated moves of every benchmark position made and unmade `rounds`
// times; returns the moves of one round.  The generator is a template
// argument, so that the timed loop calls it directly.
template <Generator GENERATE>
uint64_t time_make_unmake(int rounds, const char* what) {
  const int64_t start = now_us();
  uint64_t total = 0;
  for (const char* fen : BENCH_POSITIONS) {
    set_game_fen(fen);
    root_moves_end = GENERATE(position, root_moves);
    for (int n = 0; n < rounds; ++n)
      for (Move* m = root_moves; m < root_moves_end; ++m) {
        make_move(position, *m);
        unmake_move(position);
      }
    total += root_moves_end - root_moves;
  }
  std::printf("doing/undoing %6.2f M %s per sec\n", static_cast<double>(total) * rounds / elapsed_us(start), what);
  return total;
}

// Each benchmark position's moves generated `rounds` times; total: the moves
// of one round.
template <Generator GENERATE>
void time_generation(int rounds, uint64_t total, const char* what) {
  const int64_t start = now_us();
  for (const char* fen : BENCH_POSITIONS) {
    set_game_fen(fen);
    for (int n = 0; n < rounds; ++n) root_moves_end = GENERATE(position, root_moves);
  }
  std::printf("generating %6.2f M %s per sec\n", static_cast<double>(total) * rounds / elapsed_us(start), what);
}

// bench's four timed stretches over the moves of the benchmark positions.
void bench_move_rates() {
  const uint64_t moves = time_make_unmake<generate_moves>(10000, "moves");
  time_generation<generate_moves>(100000, moves, "moves");
  const uint64_t captures = time_make_unmake<generate_captures>(30000, "cap moves");
  time_generation<generate_captures>(300000, captures, "cap moves");
}

void bench_search() {
  // A book move would end a search before it counts anything, and the start
  // position is one of the benchmark positions: no book here.
  SearchLimits limits;
  limits.depth = settings.depth_limit;
  limits.planned = BENCH_SEARCH_TIME;
  limits.hard = BENCH_SEARCH_TIME;
  limits.threads = settings.threads.load();
  limits.kind = settings.search_kind.load();
  limits.modern_off = settings.modern_off.load();
  double sum_log_nodes = 0;
  double sum_log_time = 0;
  for (int i = 0; i < BENCH_COUNT; ++i) {
    set_game_fen(BENCH_POSITIONS[i]);
    stop_search = false;
    const SearchResult r = search_root(position, limits, protocol_report());
    double n = static_cast<double>(r.generated);
    double t = static_cast<double>(static_cast<uint64_t>(now_us() - r.tables_ready)) / 1000000;
    sum_log_nodes += std::log(n);
    sum_log_time += std::log(t);
    std::printf("position %2d: pos: %10.0f, time: %3.3f\n", i, n * 0.001, t);
  }
  std::printf("%10.0f nps\n",
              std::exp(sum_log_nodes / BENCH_COUNT) / std::exp(sum_log_time / BENCH_COUNT));
}

}  // namespace

void test_command(char** args) {
  if (args == nullptr || args[0] == nullptr) {
    std::printf("\ntest takes one parameter\n\n");
    return;
  }
  drop_search_result();
  const char* text = args[0];
  FILE* file = std::fopen(TEST_SUITE_FILE, "r");
  if (file == nullptr) {
    std::printf("file %s not found\n", TEST_SUITE_FILE);
    return;
  }
  char line[TEST_LINE_SIZE];
  bool found = false;
  while (std::fgets(line, sizeof line, file) != nullptr)
    if (std::strstr(line, text) != nullptr) {
      found = true;
      break;
    }
  std::fclose(file);
  if (!found) {
    std::printf("position %s not found\n", text);
    return;
  }
  set_game_fen(line);
  std::fputs(test_message(line).c_str(), stdout);
}

void bench_command() {
  drop_search_result();
  settings.post_enabled = false;
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench_move_rates();
  bench_search();
}

void benchsearch_command(char** args) {
  // An optional time per position, in whole seconds (1 to 100).
  int64_t limit = SUITE_SEARCH_TIME;
  if (args[0] != nullptr) {
    char* end = nullptr;
    const long seconds = std::strtol(args[0], &end, 10);
    if (end == args[0] || *end != 0 || seconds < 1 || seconds > SUITE_SEARCH_TIME / 1000000) {
      std::printf("\nusage: benchsearch [seconds per position, 1 to %d]\n\n",
                  static_cast<int>(SUITE_SEARCH_TIME / 1000000));
      return;
    }
    limit = seconds * 1000000;
  }
  drop_search_result();
  settings.post_enabled = true;
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  FILE* suite = std::fopen(SUITE_FILE, "r");
  if (suite == nullptr) {
    std::printf("file %s not found\n", SUITE_FILE);
    return;
  }
  FILE* hard = std::fopen(HARD_FILE, "a");
  if (hard == nullptr) std::printf("cannot append to %s, no positions will be kept\n", HARD_FILE);

  SearchLimits limits;
  limits.depth = settings.depth_limit;
  limits.threads = settings.threads.load();
  limits.kind = settings.search_kind.load();
  limits.modern_off = settings.modern_off.load();
  SolutionWatch watch;
  limits.watch = &watch;
  double sum = 0;
  int count = 0;
  int solved = 0;
  char line[SUITE_LINE_SIZE];
  char value[SUITE_LINE_SIZE];
  while (std::fgets(line, sizeof line, suite) != nullptr) {
    if (epd_blank_line(line)) continue;
    set_game_fen(line);
    root_moves_end = generate_moves(position, root_moves);
    epd_field(value, "c0 ", line);
    std::printf("***** %s ", value);
    epd_field(value, "bm ", line);
    read_solution_moves(value, watch);
    std::printf("***** %s\n", value);
    refresh_root();
    print_board(position, stdout);

    limits.planned = limit;
    limits.hard = limit;
    stop_search = false;
    SearchResult r = search_root(position, limits, protocol_report());

    epd_field(value, "id ", line);
    if (r.solution_time == 0 || r.solution_time > limit) r.solution_time = limit;
    else ++solved;
    std::printf("%s: %4.3f solution time\n\n", value, static_cast<double>(r.solution_time) / 1000000);
    if (hard != nullptr && r.solution_time > HARD_THRESHOLD && r.solution_time < limit)
      std::fputs(line, hard);
    sum += std::log(static_cast<double>(r.solution_time));
    ++count;
  }
  if (count > 0) {
    std::printf("Mean time (geometric) %4.3f s\n", std::exp(sum / count) / 1000000);
    std::printf("Solved %d of %d in %d s each\n", solved, count, static_cast<int>(limit / 1000000));
  }
  std::fclose(suite);
  if (hard != nullptr) std::fclose(hard);
}
