// Depth-limited searches without a clock give the same moves, scores and
// counters in two fresh processes, and in one process once the caches and
// check marks are as a fresh process has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "search/counters.h"
#include "search_fixture.h"

namespace {

const char* FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "6k1/p3q2p/1nr3pB/8/3Q1P2/6P1/PP5P/3R2K1 b - -",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -",
};

// Everything a depth-limited search reports, for the given positions in turn.
std::string signature() {
  std::string out;
  for (const char* fen : FENS) {
    set_fen(fen);
    run_search(4 * ONE_PLY);
    char line[256];
    std::snprintf(line, sizeof line, "%d-%d-%d %.6f %d %d %llu %llu %llu %llu\n", last_search.move.from, last_search.move.to,
                  last_search.move.kind, last_search.score, last_search.depth, last_search.root_moves,
                  static_cast<unsigned long long>(nodes_made), static_cast<unsigned long long>(qnodes_made),
                  static_cast<unsigned long long>(moves_generated),
                  static_cast<unsigned long long>(captures_generated));
    out += line;
  }
  return out;
}

TEST(Determinism, SameTableContentsGiveTheSameSearch) {
  init_engine();
  reset_search_state();
  const std::string first = signature();
  reset_search_state();
  EXPECT_EQ(signature(), first);
}

// Run as a child process by the next test: prints the signature of a fresh
// process.
TEST(Determinism, ChildPrintsSignature) {
  if (std::getenv("VELTO_PRINT_SIGNATURE") == nullptr) GTEST_SKIP() << "run by TwoFreshProcessesAgree";
  init_engine();
  std::printf("signature-begin\n%ssignature-end\n", signature().c_str());
}

std::string child_signature() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  self[length] = 0;
  const std::string command = std::string("VELTO_PRINT_SIGNATURE=1 '") + self +
                              "' --gtest_filter=Determinism.ChildPrintsSignature 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return "";
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) text += buffer;
  pclose(child);
  const size_t begin = text.find("signature-begin\n");
  const size_t end = text.find("signature-end");
  if (begin == std::string::npos || end == std::string::npos) return "";
  return text.substr(begin + 16, end - begin - 16);
}

TEST(Determinism, TwoFreshProcessesAgree) {
  const std::string a = child_signature();
  const std::string b = child_signature();
  ASSERT_NE(a, "");
  EXPECT_EQ(a, b);
  // And this process, reset to a fresh one's tables, agrees with them.
  init_engine();
  reset_search_state();
  EXPECT_EQ(signature(), a);
}

}  // namespace
