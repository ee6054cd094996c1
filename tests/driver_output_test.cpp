// Score texts, FEN and board output, thinking lines and the game log's names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "board/keys.h"
#include "board/position.h"
#include "book/book.h"
#include "driver/output.h"
#include "driver/settings.h"
#include "driver/uci.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search/search.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class OutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set-ups write eval.csv into the working directory: keep it private.
    static char dir[] = "/tmp/velto_output_XXXXXX";
    if (mkdtemp(dir) != nullptr && chdir(dir) == 0) private_dir = dir;
    build_eval_tables();
    init_keys();
  }
  static void TearDownTestSuite() {
    if (private_dir.empty()) return;
    std::remove((private_dir + "/eval.csv").c_str());
    rmdir(private_dir.c_str());
  }
  static inline std::string private_dir;
  void play(const char* text) {
    Move m;
    ASSERT_TRUE(parse_move(text, &m, root_moves, root_moves_end)) << text;
    make_move(position, m);
    position.side = -position.side;
    refresh_root();
  }
};

TEST_F(OutputTest, ScoreTexts) {
  // Scores close to 512 print as mates. In these cases a plus score counts 512 - score + 1 (509
  // gives 4) and a minus score 512 - |score| (-508 gives 4), while 128 is still an ordinary score.
  struct Case {
    float score;
    const char* text;
  } cases[] = {{0.37f, "+0.37"},  {-1.5f, "-1.50"},  {0.0f, "+0.00"},   {128.0f, "+128.00"},
               {511.0f, " +M02"}, {-511.0f, " -M01"}, {509.0f, " +M04"}, {-508.0f, " -M04"},
               // a negated draw and a value that rounds to zero carry no minus sign
               {-0.0f, "+0.00"},  {-0.004f, "+0.00"}, {-0.006f, "-0.01"}};
  for (const Case& c : cases) EXPECT_STREQ(score_text(c.score), c.text) << c.score;
}

TEST_F(OutputTest, FenOfGamePositions) {
  char fen[128];
  set_fen(START);
  position_to_fen(position, fen);
  EXPECT_STREQ(fen, START);
  play("e2e4");
  position_to_fen(position, fen);
  // The last field is e4, the square the pawn landed on, where standard FEN would give e3.
  EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4");
  // Written FEN reads back to the same text.
  std::string written = fen;
  set_fen(written.c_str());
  position_to_fen(position, fen);
  EXPECT_EQ(written, fen);
  set_fen("r3k2r/8/8/8/8/8/8/4K2R b Kq -");
  // The returned pointer stands on the terminating zero, so a caller can append there.
  char* end = position_to_fen(position, fen);
  EXPECT_STREQ(fen, "r3k2r/8/8/8/8/8/8/4K2R b Kq -");
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(static_cast<size_t>(end - fen), std::strlen(fen));
}

TEST_F(OutputTest, BoardDiagram) {
  set_fen("4k3/8/8/8/8/8/8/R3K3 w Q -");
  char name[] = "/tmp/velto_board_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  print_board(position, file);
  // Closing flushes the buffered text, so it must come before the file is read back.
  std::fclose(file);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name);
  const std::string rule = "       +---+---+---+---+---+---+---+---+\n";
  std::string want = "\n" + rule + "    8  |   |   |   |   | k |   |   |   |\n" + rule;
  for (int rank = 7; rank >= 2; --rank)
    want += "    " + std::to_string(rank) + "  |   |   |   |   |   |   |   |   |\n" + rule;
  want += "    1  | R |   |   |   | K |   |   |   |\n" + rule;
  want += "         a   b   c   d   e   f   g   h\n\n4k3/8/8/8/8/8/8/R3K3 w Q -\n\n";
  EXPECT_EQ(text.str(), want);
}

TEST_F(OutputTest, ThinkingLine) {
  set_fen(START);
  refresh_root();
  const SearchLine shown{6 * 256 + 255, -1.5f, now_us(), Move{}, 0};
  nodes_made = 1200;
  qnodes_made = 34;
  settings.post_enabled = true;
  settings.logging_enabled = false;
  testing::internal::CaptureStdout();
  protocol_report().line(shown);
  std::string line = testing::internal::GetCapturedStdout();
  settings.post_enabled = false;
  // depth, centipawns, centiseconds, nodes, line
  EXPECT_EQ(line.substr(0, 8), " 6  -150");
  EXPECT_NE(line.find("         1234 "), std::string::npos) << line;
  testing::internal::CaptureStdout();
  protocol_report().line(shown);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// XBoard's score column writes mates as the protocol does: 100000 + N for a
// mate in N moves, -100000 - N when mated in N (N as UCI's score mate
// counts); other scores in centipawns, rounded as before.
TEST_F(OutputTest, ThinkingLineMateScores) {
  set_fen(START);
  refresh_root();
  settings.post_enabled = true;
  struct Case {
    float score;
    const char* column;
  } cases[] = {{512.0f, "100001"},  {511.0f, "100002"},   {507.0f, "100006"}, {-512.0f, "-100000"},
               {-511.0f, "-100001"}, {-506.0f, "-100006"}, {128.0f, "12800"},  {-128.0f, "-12800"},
               {0.125f, "12"},       {0.140625f, "14"}};
  for (const Case& c : cases) {
    const SearchLine shown{5 * 256, c.score, now_us(), Move{}, 0};
    testing::internal::CaptureStdout();
    protocol_report().line(shown);
    const std::string line = testing::internal::GetCapturedStdout();
    std::istringstream fields(line);
    std::string depth, column;
    fields >> depth >> column;
    EXPECT_EQ(column, c.column) << c.score << ": " << line;
  }
  settings.post_enabled = false;
}

// The draw score reaches the lines negated (-0.0): both protocols print 0.
TEST_F(OutputTest, DrawScoreHasNoMinusSign) {
  set_fen(START);
  refresh_root();
  const int64_t start = now_us();
  settings.post_enabled = true;
  for (const float score : {-0.0f, -0.001f}) {
    const SearchLine shown{4 * 256, score, start, Move{}, 0};
    testing::internal::CaptureStdout();
    protocol_report().line(shown);
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 8), " 4     0") << score;
    uci_mode = true;
    testing::internal::CaptureStdout();
    protocol_report().line(shown);
    const std::string uci = testing::internal::GetCapturedStdout();
    uci_mode = false;
    EXPECT_EQ(uci.substr(0, 37), "info depth 4 seldepth 4 score cp 0 ti") << score;
  }
  settings.post_enabled = false;
}

TEST_F(OutputTest, LogNamesAreTakenExclusively) {
  char dir[] = "/tmp/velto_logs_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  { std::ofstream("velto0000.log") << "old game\n"; }
  ASSERT_EQ(symlink("/nonexistent/elsewhere", "velto0001.log"), 0);

  settings.logging_enabled = true;
  open_log_file();
  ASSERT_TRUE(log_file_open());
  FILE* const first = replace_log_file(nullptr);
  replace_log_file(first);
  open_log_file();  // one is open already
  EXPECT_EQ(replace_log_file(first), first);
  std::fputs("new game\n", first);
  close_log_file();
  EXPECT_FALSE(log_file_open());

  std::ifstream old_log("velto0000.log"), new_log("velto0002.log");
  std::string old_text, new_text;
  std::getline(old_log, old_text);
  std::getline(new_log, new_text);
  EXPECT_EQ(old_text, "old game");
  EXPECT_EQ(new_text, "new game");
  struct stat link_state;
  EXPECT_EQ(lstat("velto0001.log", &link_state), 0);
  EXPECT_TRUE(S_ISLNK(link_state.st_mode));

  ASSERT_EQ(chdir(here), 0);
  std::system((std::string("rm -rf ") + dir).c_str());

  // A failure other than an existing name (here the working directory is
  // gone) gives no log, and no endless search for a free name.
  char gone[] = "/tmp/velto_gone_XXXXXX";
  ASSERT_NE(mkdtemp(gone), nullptr);
  ASSERT_EQ(chdir(gone), 0);
  ASSERT_EQ(rmdir(gone), 0);
  open_log_file();
  EXPECT_FALSE(log_file_open());
  close_log_file();
  settings.logging_enabled = false;
  ASSERT_EQ(chdir(here), 0);
}

// A book that could not be used is named in the first log opened after it
// was read, and in no later one.
TEST_F(OutputTest, ABadBookIsNamedInTheFirstLog) {
  char dir[] = "/tmp/velto_logs_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  { std::ofstream("openings.bin") << "12345"; }
  load_book_file("openings.bin");
  ASSERT_NE(*book_problem(), 0);

  settings.logging_enabled = true;
  for (int game = 0; game < 2; ++game) {
    open_log_file();
    ASSERT_TRUE(log_file_open());
    close_log_file();
  }
  settings.logging_enabled = false;
  std::ifstream first("velto0000.log"), second("velto0001.log");
  std::stringstream first_text, second_text;
  first_text << first.rdbuf();
  second_text << second.rdbuf();
  EXPECT_EQ(first_text.str(), std::string("# ") + book_problem() + "\n");
  EXPECT_EQ(second_text.str(), "");

  load_book_file("");  // no book again for the tests that follow
  ASSERT_EQ(chdir(here), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
