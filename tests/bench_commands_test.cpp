// bench and benchsearch, run through the engine in a scratch directory with
// shallow searches (sd) in place of their full time limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "book_support.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using BenchCommand = TempDirTest;

// True when the line is exactly what the format prints for the numbers read
// back from it.
bool printed_as(const std::string& line, const char* format, int numbers) {
  std::string scan;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      scan += *f;
      continue;
    }
    while (*f && *f != 'f' && *f != 'd') ++f;
    scan += *f == 'd' ? "%d" : "%lf";
  }
  int i = 0;
  double a = 0, b = 0;
  int read = numbers == 1 ? std::sscanf(line.c_str(), scan.c_str(), &a)
                          : std::sscanf(line.c_str(), scan.c_str(), &i, &a, &b);
  if (read != numbers) return false;
  char again[256];
  if (numbers == 1) std::snprintf(again, sizeof again, format, a);
  else std::snprintf(again, sizeof again, format, i, a, b);
  return line == again;
}

TEST_F(BenchCommand, PrintsRatesPositionsAndNps) {
  EngineRun run = run_engine("post\nsd 2\nbench\nnew\nsearch 3\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = lines_of(run.output);
  const char* rates[] = {
      "doing/undoing %6.2f M moves per sec",
      "generating %6.2f M moves per sec",
      "doing/undoing %6.2f M cap moves per sec",
      "generating %6.2f M cap moves per sec",
  };
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("doing/undoing"); });
  ASSERT_GE(lines.end() - line, 4 + 33 + 1) << run.output;
  for (const char* rate : rates) {
    EXPECT_TRUE(printed_as(*line, rate, 1)) << *line;
    ++line;
  }
  for (int i = 0; i < 33; ++i, ++line) {
    EXPECT_TRUE(printed_as(*line, "position %2d: pos: %10.0f, time: %3.3f", 3)) << *line;
    EXPECT_EQ(std::atoi(line->c_str() + 9), i) << *line;
  }
  EXPECT_TRUE(printed_as(*line, "%10.0f nps", 1)) << *line;
  // bench switched post off: the search after it prints no thinking lines.
  for (++line; line != lines.end(); ++line) EXPECT_EQ(line->find("1. "), std::string::npos) << *line;
}

using BenchSearch = TempDirTest;

// A mate in one; the same position with a best move that names no move (the
// previous answer must not count); a second listed move that wins the queen.
constexpr const char* SUITE =
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate\"; c0 \"back rank\";\n"
    "\n"
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Zz9; id \"nonsense\";\n"
    "3qk3/8/8/8/8/8/8/3RK3 w - - bm Kf2 Rxd8+; id \"second\"; c0 \"two answers\";\n";

double solution_time(const std::string& output, const std::string& id) {
  size_t at = output.find("\"" + id + "\": ");
  if (at == std::string::npos) return -1;
  const char* number = output.c_str() + at + id.size() + 4;
  if (std::strncmp(std::strchr(number, ' '), " solution time\n\n", 16) != 0) return -2;
  return std::strtod(number, nullptr);
}

TEST_F(BenchSearch, TimesEachPositionOfTheSuite) {
  write_text("all.epd", SUITE);
  EngineRun run = run_engine("sd 3\nbenchsearch\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("***** \"back rank\" ***** Ra8#\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("*****  ***** Zz9\n"), std::string::npos) << run.output;
  double mate = solution_time(run.output, "mate");
  EXPECT_GT(mate, 0);
  EXPECT_LT(mate, 1);
  EXPECT_EQ(solution_time(run.output, "nonsense"), 100);
  double second = solution_time(run.output, "second");
  EXPECT_GT(second, 0);
  EXPECT_LT(second, 1);
  // The blank line is no position.
  EXPECT_EQ(count_of(run.output, "solution time"), 3);
  EXPECT_NE(run.output.find("Mean time (geometric) "), std::string::npos);
  // Nothing took longer than a second to solve.
  EXPECT_EQ(read_text("100.epd"), "");
}

TEST_F(BenchSearch, ATimePerPositionBoundsEachSearchAndCountsTheSolved) {
  write_text("all.epd", SUITE);
  EngineRun run = run_engine("sd 3\nbenchsearch 1\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // An unsolved position counts the whole second, not the 100 s default.
  EXPECT_EQ(solution_time(run.output, "nonsense"), 1) << run.output;
  EXPECT_NE(run.output.find("Solved 2 of 3 in 1 s each\n"), std::string::npos) << run.output;
  for (const char* bad : {"0", "101", "x", "1s"}) {
    EngineRun refused = run_engine(std::string("benchsearch ") + bad + "\nquit\n");
    EXPECT_NE(refused.output.find("usage: benchsearch [seconds per position, 1 to 100]"), std::string::npos) << bad;
    EXPECT_EQ(refused.output.find("solution time"), std::string::npos) << bad;
  }
}

TEST_F(BenchSearch, APromotionIsSolvedByItsOwnPieceOnly) {
  // The search promotes to a queen: a best move naming the rook is not found
  // (two plies: at three the king steps first).
  write_text("all.epd",
             "8/4P3/8/8/8/8/k7/7K w - - bm e8=R; id \"rook\";\n"
             "8/4P3/8/8/8/8/k7/7K w - - bm e8=Q; id \"queen\";\n");
  EngineRun run = run_engine("sd 2\nbenchsearch\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(solution_time(run.output, "rook"), 100) << run.output;
  const double queen = solution_time(run.output, "queen");
  EXPECT_GT(queen, 0);
  EXPECT_LT(queen, 1);
}

TEST_F(BenchSearch, MissingOrEmptySuite) {
  EXPECT_NE(run_engine("benchsearch\nquit\n").output.find("file all.epd not found\n"),
            std::string::npos);
  write_text("all.epd", "");
  EngineRun run = run_engine("benchsearch\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Mean time"), std::string::npos) << run.output;
}

TEST_F(BenchSearch, UnwritableKeepFileStillRunsTheSuite) {
  write_text("all.epd", SUITE);
  std::filesystem::create_directory("100.epd");
  EngineRun run = run_engine("sd 2\nbenchsearch\nquit\n");
  EXPECT_NE(run.output.find("cannot append to 100.epd"), std::string::npos) << run.output;
  EXPECT_EQ(count_of(run.output, "solution time"), 3);
}

}  // namespace
