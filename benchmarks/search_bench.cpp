// Search speed: nodes per second (moves made in alpha_beta and quiesce) and
// the depth reached on the 33 benchmark positions, with geometric means.
//   search_bench [seconds per position] [first index] [last index]
//   search_bench depth <plies> [first index] [last index]   (fixed depth, for profiling)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"
#include "driver/engine_state.h"
#include "eval/eval_tables.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

const char* const POSITIONS[33] = {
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

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  int fixed_depth = 0;
  double seconds = 10.0;
  if (arg < argc && std::strcmp(argv[arg], "depth") == 0 && arg + 1 < argc) {
    fixed_depth = std::atoi(argv[arg + 1]);
    arg += 2;
  } else if (arg < argc) {
    seconds = std::atof(argv[arg++]);
  }
  const int first = arg < argc ? std::atoi(argv[arg++]) : 0;
  const int last = arg < argc ? std::atoi(argv[arg++]) : 32;

  init_keys();
  build_eval_tables();
  allocate_table(main_table, 33554432u);
  allocate_table(pawn_table, 8388608u);
  allocate_table(piece_tables[0], 8388608u);
  allocate_table(piece_tables[1], 8388608u);
  book_disabled = true;
  post_enabled.store(false);
  time_grace.store(0);
  time_target.store(0);
  time_max.store(fixed_depth ? 0 : static_cast<uint64_t>(seconds * 1e6));

  double log_nps = 0, log_depth = 0;
  uint64_t total_nodes = 0;
  double total_time = 0;
  int count = 0;
  for (int i = first; i <= last && i < 33; ++i) {
    set_fen(POSITIONS[i]);
    stop_search.store(false);
    search_root(fixed_depth ? fixed_depth * ONE_PLY : GAME_DEPTH_LIMIT);
    const double t = static_cast<double>(now_us() - search_start) / 1e6;
    const uint64_t nodes = nodes_made + qnodes_made;
    // The running iteration when the clock stopped it; one less completed.
    const int started = iteration_depth / ONE_PLY;
    const int completed = stop_search.load() ? started - 1 : started;
    const double nps = static_cast<double>(nodes) / t;
    std::printf("position %2d: nodes %11llu  time %6.2f s  nps %9.0f  depth %2d (completed %2d)  score %8.2f\n", i,
                static_cast<unsigned long long>(nodes), t, nps, started, completed, iteration_score);
    std::fflush(stdout);
    log_nps += std::log(nps);
    log_depth += std::log(static_cast<double>(started));
    total_nodes += nodes;
    total_time += t;
    ++count;
  }
  if (count > 0)
    std::printf("geometric mean: %.0f nps, depth %.2f; total %llu nodes in %.1f s\n", std::exp(log_nps / count),
                std::exp(log_depth / count), static_cast<unsigned long long>(total_nodes), total_time);
  return 0;
}
