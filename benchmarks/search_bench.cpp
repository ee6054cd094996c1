// Search speed: nodes per second (moves made in alpha_beta and quiesce) and
// the depth reached on the 33 benchmark positions, with geometric means.
//   search_bench [modern] [threads N] [seconds per position] [first index] [last index]
//   search_bench [modern] [threads N] depth <plies> [first index] [last index]
// The fixed depth is for profiling and for the time to a depth with N threads.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"
#include "driver/bench.h"
#include "driver/output.h"
#include "eval/eval_tables.h"
#include "search/hash_table.h"
#include "search/search.h"

int main(int argc, char** argv) {
  int arg = 1;
  int fixed_depth = 0;
  double seconds = 10.0;
  int threads = 1;
  const bool modern = arg < argc && std::strcmp(argv[arg], "modern") == 0;
  if (modern) ++arg;
  if (arg + 1 < argc && std::strcmp(argv[arg], "threads") == 0) {
    threads = std::atoi(argv[arg + 1]);
    arg += 2;
  }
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
  allocate_tables(33554432u, 8388608u, 8388608u);
  // No book, no grace: the clock alone, or the depth; post and the log are off.
  SearchLimits limits;
  limits.kind = modern ? SearchKind::modern : SearchKind::classic;
  limits.depth = fixed_depth ? fixed_depth * ONE_PLY : GAME_DEPTH_LIMIT;
  limits.threads = threads;
  limits.grace = 0;
  limits.hard = fixed_depth ? 0 : static_cast<uint64_t>(seconds * 1e6);

  double log_nps = 0, log_depth = 0;
  uint64_t total_nodes = 0;
  double total_time = 0;
  int count = 0;
  for (int i = first; i <= last && i < BENCH_COUNT; ++i) {
    set_fen(BENCH_POSITIONS[i]);
    stop_search.store(false);
    const SearchResult r = search_root(position, limits, protocol_report());
    const double t = static_cast<double>(now_us() - r.start) / 1e6;
    const uint64_t nodes = r.nodes;
    // The running iteration when the clock stopped it; one less completed.
    const int started = r.depth / ONE_PLY;
    const int completed = r.stopped ? started - 1 : started;
    const double nps = static_cast<double>(nodes) / t;
    std::printf("position %2d: nodes %11llu  time %6.2f s  nps %9.0f  depth %2d (completed %2d)  score %8.2f\n", i,
                static_cast<unsigned long long>(nodes), t, nps, started, completed, r.score);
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
