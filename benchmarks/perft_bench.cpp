// Perft speed: runs perft() on positions of perft.epd and prints nodes/s.
//   perft_bench [--plain] [file.epd] [line depth]...
//   e.g. perft_bench tests/data/perft.epd 1 6 2 5
// Without line/depth pairs every position runs at depth 5 (or its deepest).
// --plain walks the tree the way the search does (generate, make,
// king_attacked, unmake at every move) instead of the perft command's path.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "driver/perft.h"

namespace {

struct Case {
  std::string fen;
  std::vector<unsigned long long> counts;  // counts[d - 1] for depth d
};

std::vector<Case> read_cases(const char* path) {
  std::vector<Case> cases;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return cases;
  char line[1024];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char* semi = std::strchr(line, ';');
    if (semi == nullptr) continue;
    Case c;
    c.fen.assign(line, semi);
    // The ++p steps past the semicolon just matched; without it strstr would find the same field
    // forever.
    for (char* p = semi; (p = std::strstr(p, ";D")) != nullptr; ++p) {
      int depth = 0;
      unsigned long long n = 0;
      // Counts are taken only in the order 1, 2, 3, so that counts[d - 1] stays the count for
      // depth d. With D1, D2 and D4 on a line, D4 is dropped because depth 3 is expected next.
      if (std::sscanf(p, ";D%d %llu", &depth, &n) == 2 && depth == int(c.counts.size()) + 1)
        c.counts.push_back(n);
    }
    cases.push_back(c);
  }
  std::fclose(f);
  return cases;
}

uint64_t plain_perft(Position& pos, int depth) {
  if (depth == 0) return 1;
  Move moves[MAX_MOVES];
  const Move* end = generate_moves(pos, moves);
  uint64_t leaves = 0;
  for (const Move* m = moves; m < end; ++m) {
    make_move(pos, *m);
    // make_move leaves pos.side at the mover, so this tests the mover's own king and skips illegal
    // moves. The side is flipped only for the recursion and flipped back before unmake_move.
    if (!king_attacked(pos, pos.side)) {
      pos.side = -pos.side;
      leaves += plain_perft(pos, depth - 1);
      pos.side = -pos.side;
    }
    unmake_move(pos);
  }
  return leaves;
}

}  // namespace

int main(int argc, char** argv) {
  const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
  // Shifting past the flag puts the file at argv[1] and the pairs at argv[2] onwards in both
  // modes.
  if (plain) {
    --argc;
    ++argv;
  }
  const char* path = argc > 1 ? argv[1] : "tests/data/perft.epd";
  const std::vector<Case> cases = read_cases(path);
  if (cases.empty()) {
    std::fprintf(stderr, "no cases read from %s\n", path);
    return 1;
  }
  init_keys();
  std::vector<std::pair<int, int>> runs;
  // A last line number without a depth is ignored.
  for (int i = 2; i + 1 < argc; i += 2) runs.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
  if (runs.empty())
    for (int i = 0; i < int(cases.size()); ++i) runs.emplace_back(i + 1, 5);
  int failures = 0;
  for (auto [line, depth] : runs) {
    // Line numbers start at 1 and count the cases kept by read_cases, not the lines of the file.
    // Pairs out of range are skipped and do not count as failures.
    if (line < 1 || line > int(cases.size()) || depth < 1) continue;
    const Case& c = cases[line - 1];
    // A request for depth 6 on a case with five counts runs at depth 5, since there is nothing to
    // compare a deeper result with.
    if (depth > int(c.counts.size())) depth = int(c.counts.size());
    set_fen(c.fen.c_str());
    const auto start = std::chrono::steady_clock::now();
    const uint64_t nodes = plain ? plain_perft(position, depth) : perft(position, depth);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = nodes == c.counts[depth - 1];
    // A wrong count adds one and the remaining runs go on; the exit status is 1 if there was at
    // least one.
    failures += !ok;
    std::printf("position %2d depth %d: %12llu nodes %8.3f s %7.2f M nodes/s %s\n", line, depth,
                static_cast<unsigned long long>(nodes), s, s > 0 ? nodes / s / 1e6 : 0.0,
                ok ? "ok" : "WRONG");
  }
  return failures != 0;
}
