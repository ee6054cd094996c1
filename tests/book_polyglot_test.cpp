// Polyglot books: the format's key, its move codes, damaged files, the
// choice by weight, and GNU Chess's book where it is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board_helpers.h"
#include "book/polyglot.h"
#include "search_fixture.h"

namespace {

using board_test::START;
using board_test::text;

// One book entry before encoding. write_book turns it into 16 bytes: 8 for the key, 2 for the move
// code, 2 for the weight and 4 zero bytes.
struct Record {
  uint64_t key;
  std::string move;  // coordinate text, castling as the king's step
  uint16_t weight;
};

// The format's code of a move text, castling written as the king's step
// (e1g1) and turned into king takes rook here, as the file stores it.
uint16_t code_of(const std::string& move) {
  std::string m = move;
  // The test goes by the text alone, so any piece moving e1 to g1 would be coded as castling; a
  // book written here can't hold a rook's e1g1.
  if (m == "e1g1") m = "e1h1";
  if (m == "e1c1") m = "e1a1";
  if (m == "e8g8") m = "e8h8";
  if (m == "e8c8") m = "e8a8";
  int promotion = 0;
  // The place in "nbrq" plus one gives n = 1, b = 2, r = 3 and q = 4, which leaves 0 for a move
  // without promotion. Another letter gives npos + 1, which wraps to 0 as well.
  if (m.size() == 5) promotion = std::string("nbrq").find(m[4]) + 1;
  // Three bits each, from the lowest: target file, target rank, source file, source rank,
  // promotion. For e2e4 that is 4 + (3 << 3) + (4 << 6) + (1 << 9) = 796.
  return static_cast<uint16_t>((m[2] - 'a') | (m[3] - '1') << 3 | (m[0] - 'a') << 6 | (m[1] - '1') << 9 |
                               promotion << 12);
}

std::string write_book(const std::string& name, std::vector<Record> records, bool sort = true) {
  // The sort is stable, so records with the same key stay in the order the test gave them. Passing
  // false for sort keeps the given order, which is how a badly ordered file is made.
  if (sort) std::stable_sort(records.begin(), records.end(), [](auto& a, auto& b) { return a.key < b.key; });
  std::string bytes;
  for (const Record& r : records) {
    // Numbers go out with the highest byte first; each cast keeps the low 8 bits of the shifted
    // value.
    for (int k = 7; k >= 0; --k) bytes += static_cast<char>(r.key >> (8 * k));
    const uint16_t code = code_of(r.move);
    bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code);
    bytes += static_cast<char>(r.weight >> 8);
    bytes += static_cast<char>(r.weight);
    // The length is given explicitly because appending the literal "\0" would add nothing and
    // leave a record short.
    bytes += std::string(4, '\0');
  }
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the caller loads it.
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

// Changes the global position as a side effect: whoever calls it has to set the board again before
// looking anything up.
uint64_t key_of(const char* fen) {
  EXPECT_TRUE(set_fen(fen)) << fen;
  return polyglot_key(position);
}

// Looks up the current global position. Results are keyed by move text, so two list entries with
// the same text would show as one, with the later weight.
std::map<std::string, int> book_moves_here() {
  PolyglotChoice list[MAX_MOVES];
  const int count = polyglot_moves(position, list);
  std::map<std::string, int> out;
  for (int k = 0; k < count; ++k) out[text(list[k].move)] = list[k].weight;
  return out;
}

class Polyglot : public testing::Test {
 protected:
  void SetUp() override { init_engine(); }
  void TearDown() override { load_polyglot_book(""); }
};

TEST_F(Polyglot, KeysOfThePublishedPositions) {
  std::ifstream numbers(VELTO_SOURCE_DIR "/data/polyglot-random64.txt");
  int k = 0;
  for (std::string line; std::getline(numbers, line) && k < POLYGLOT_RANDOM_COUNT; ++k)
    EXPECT_EQ(POLYGLOT_RANDOM[k], std::stoull(line, nullptr, 16)) << "number " << k;
  // A missing or short number file ends the loop early; without this count the test would pass
  // having compared little or nothing.
  EXPECT_EQ(k, POLYGLOT_RANDOM_COUNT);

  std::ifstream keys(VELTO_TEST_DATA "/polyglot-keys.txt");
  int checked = 0;
  for (std::string line; std::getline(keys, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    // Must stop the test: with no tab, tab + 1 wraps to 0 and the FEN itself would be parsed as a
    // hexadecimal number.
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string fen = line.substr(0, tab);
    EXPECT_EQ(key_of(fen.c_str()), std::stoull(line.substr(tab + 1), nullptr, 16)) << fen;
    ++checked;
  }
  EXPECT_EQ(checked, 9);
}

TEST_F(Polyglot, LegalBookMovesWithTheirWeights) {
  const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* promotes = "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
  const std::string book =
      write_book("small.bin", {{key_of(START), "e2e4", 30},
                               {key_of(START), "d2d4", 10},
                               {key_of(START), "e2e5", 500},  // no legal move
                               {key_of(START), "e1e2", 500},  // blocked by its own pawn
                               {key_of(castles), "e1g1", 2},
                               {key_of(castles), "e1c1", 3},
                               {key_of(promotes), "b7b8n", 4},
                               {key_of(promotes), "b7b8q", 0}});
  ASSERT_TRUE(load_polyglot_book(book.c_str())) << polyglot_problem();
  // Building the records above moved the board through each FEN, so it is set anew before each
  // lookup.
  ASSERT_TRUE(set_fen(START));
  EXPECT_EQ(book_moves_here(), (std::map<std::string, int>{{"e2e4", 30}, {"d2d4", 10}}));
  ASSERT_TRUE(set_fen(castles));
  // The file holds these as e1h1 and e1a1; the lookup has to give them back as the king's step.
  EXPECT_EQ(book_moves_here(), (std::map<std::string, int>{{"e1g1", 2}, {"e1c1", 3}}));
  ASSERT_TRUE(set_fen(promotes));
  // A move of weight 0 is still listed; only the draw passes over it.
  EXPECT_EQ(book_moves_here(), (std::map<std::string, int>{{"b7b8n", 4}, {"b7b8q", 0}}));

  // The best move, and a draw in proportion to the weights; a move of
  // weight 0 is never drawn while another has weight.
  Move move;
  ASSERT_TRUE(probe_polyglot(position, true, move));
  EXPECT_EQ(text(move), "b7b8n");
  for (int k = 0; k < 200; ++k) {
    ASSERT_TRUE(probe_polyglot(position, false, move));
    EXPECT_EQ(text(move), "b7b8n");
  }
  ASSERT_TRUE(set_fen(START));
  // A fixed seed makes draws taken from std::rand the same on each run.
  std::srand(7);
  int e4 = 0;
  for (int k = 0; k < 4000; ++k) {
    ASSERT_TRUE(probe_polyglot(position, false, move));
    e4 += text(move) == "e2e4";
  }
  // e2e4 has 30 of the 40 legal points, so 4000 draws should give about 3000. The standard
  // deviation is about 27, which puts the limit of 150 beyond five of them.
  EXPECT_NEAR(e4, 3000, 150);
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_FALSE(probe_polyglot(position, false, move));
  std::remove(book.c_str());
}

TEST_F(Polyglot, DamagedFilesLeaveNoBookAndSayWhy) {
  const std::string good = write_book("good.bin", {{key_of(START), "e2e4", 1}, {1, "a2a3", 1}});
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  // 17 bytes are one whole record and one byte over.
  std::ofstream("cut.bin", std::ios::binary) << bytes.substr(0, 17);
  std::ofstream("empty.bin", std::ios::binary) << "";
  // Without sorting, the start position's key comes before key 1, so the keys descend.
  write_book("unsorted.bin", {{key_of(START), "e2e4", 1}, {1, "a2a3", 1}}, false);
  mkdir("folder.bin", 0700);
  const struct {
    const char* path;
    const char* why;
  } cases[] = {
      {"missing.bin", "missing.bin cannot be opened (No such file or directory)"},
      {"cut.bin", "cut.bin is not a whole number of 16-byte records"},
      {"empty.bin", "empty.bin is empty"},
      {"unsorted.bin", "unsorted.bin is not sorted by key"},
      {"folder.bin", "folder.bin is not a regular file"},
  };
  for (const auto& c : cases) {
    // A good book is loaded before each bad one, so the checks below also prove that a failed load
    // drops the book that was there.
    ASSERT_TRUE(load_polyglot_book(good.c_str()));
    EXPECT_FALSE(load_polyglot_book(c.path)) << c.path;
    EXPECT_STREQ(polyglot_problem(), c.why);
    EXPECT_FALSE(polyglot_book_loaded());
    ASSERT_TRUE(set_fen(START));
    Move move;
    EXPECT_FALSE(probe_polyglot(position, true, move)) << c.path;
  }
  ASSERT_TRUE(load_polyglot_book(good.c_str()));
  // A successful load must also clear the message left by the last failure.
  EXPECT_STREQ(polyglot_problem(), "");
  for (const char* name : {"good.bin", "cut.bin", "empty.bin", "unsorted.bin"}) std::remove(name);
  rmdir("folder.bin");
}

// GNU Chess's book (Debian package gnuchess-book), when installed: its first
// moves, and a walk through it in which every record of each position
// reached decodes to a legal move.
TEST_F(Polyglot, GnuChessBook) {
  const char* path = "/usr/share/games/gnuchess/book.bin";
  if (access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed";
  ASSERT_TRUE(load_polyglot_book(path)) << polyglot_problem();
  ASSERT_TRUE(set_fen(START));
  const std::map<std::string, int> first = book_moves_here();
  EXPECT_EQ(first.size(), 13u);
  // at() throws if the move is missing, which fails the test; operator[] would quietly add a
  // weight of 0.
  EXPECT_EQ(first.at("e2e4"), 12135);
  EXPECT_EQ(first.at("d2d4"), 11257);

  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  // Counts the records of each key straight from the file's bytes, as a figure to hold against
  // polyglot_moves.
  std::map<uint64_t, int> records_of;
  for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    uint64_t k = 0;
    // Without the cast, a byte above 0x7f could be negative where char is signed, and its sign
    // bits would overwrite the higher part of the key.
    for (int b = 0; b < 8; ++b) k = k << 8 | static_cast<unsigned char>(bytes[at + b]);
    ++records_of[k];
  }
  std::srand(3);
  int walked = 0;
  // The walk counts positions over all games; the limit of 100 games ends it even if the book
  // yields no move.
  for (int game = 0; walked < 200 && game < 100; ++game) {
    ASSERT_TRUE(set_fen(START));
    Move move;
    while (walked < 200 && probe_polyglot(position, false, move)) {
      PolyglotChoice list[MAX_MOVES];
      // Compared before the move is played, while the key still belongs to the listed position. A
      // record that decodes to no legal move would make the list shorter than the count.
      EXPECT_EQ(polyglot_moves(position, list), records_of[polyglot_key(position)]) << text(move);
      board_test::play(text(move));
      ++walked;
    }
  }
  EXPECT_EQ(walked, 200);
}

// The engine plays from a named book, and goes back to its own book, saying
// why, when the named one cannot be used.
TEST_F(Polyglot, TheEnginePlaysFromTheNamedBook) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/velto_polyglot_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // a2a3 is an unlikely choice for a search, so seeing it points to the named book.
  const std::string book = write_book(std::string(dir) + "/odd.bin", {{key_of(START), "a2a3", 5}});
  std::ofstream(std::string(dir) + "/cut.bin", std::ios::binary) << "12345";
  // Input stays open for a second after the lines: the move comes from the
  // search thread.
  const auto run = [&](const std::string& input) {
    std::ofstream(std::string(dir) + "/in.txt") << input;
    // The pipeline's status is that of its last command, so a crash or a timeout after 20 seconds
    // fails the check. Both output streams go to one file, so a note is found in either.
    const std::string command = std::string("cd ") + dir + " && (cat in.txt; sleep 1) | timeout 20 " VELTO_BINARY " > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(std::string(dir) + "/out.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  const std::string odd = run("bookfile odd.bin\nbestbookmove on\nst 1\ngo\n");
  EXPECT_NE(odd.find("\nbook: odd.bin\n"), std::string::npos) << odd;
  EXPECT_NE(odd.find("move a2"), std::string::npos) << odd;
  const std::string cut = run("bookfile cut.bin\nquit\n");
  EXPECT_NE(cut.find("\n# cut.bin is not a whole number of 16-byte records: Velto's own book is used\n"),
            std::string::npos)
      << cut;
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
