// The opening book: loading, lookup by key and the choice at the root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/movegen.h"
#include "book/book.h"
#include "notation/notation.h"
#include "search/counters.h"
#include "search_fixture.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct Entry {
  uint64_t key;
  float value;
};

// A private directory for the book files of one test.
std::string temp_dir() {
  char name[] = "/tmp/velto_book_XXXXXX";
  const char* made = mkdtemp(name);
  EXPECT_NE(made, nullptr);
  return made ? made : "/tmp";
}

void put_u32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xff);
}

// Sorted 16-byte little-endian records, plus any extra bytes.
void write_book(const std::string& path, std::vector<Entry> entries, const std::string& extra = "") {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string bytes;
  for (const Entry& e : entries) {
    put_u32(bytes, static_cast<uint32_t>(e.key));
    put_u32(bytes, static_cast<uint32_t>(e.key >> 32));
    uint32_t bits;
    std::memcpy(&bits, &e.value, 4);
    put_u32(bytes, bits);
    put_u32(bytes, 0);
  }
  bytes += extra;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The book key of a move (coordinates) made in the current position.
uint64_t key_after(const char* text) {
  Move m;
  EXPECT_TRUE(parse_move(text, &m, root_moves, root_moves_end)) << text;
  make_move(position, m);
  const uint64_t key = book_key(position, position.side);
  unmake_move(position);
  return key;
}

std::string coordinate(const Move& m) { return move_to_coordinates(m); }

// Moves chosen by the root over many searches of the current position.
std::set<std::string> chosen_moves(int searches) {
  std::set<std::string> seen;
  settings.book_disabled = false;
  for (int k = 0; k < searches; ++k) {
    run_search(4 * ONE_PLY);
    seen.insert(coordinate(last_search.move));
  }
  settings.book_disabled = true;
  return seen;
}

class Book : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine();
    dir = temp_dir();
    ASSERT_TRUE(set_fen(START));
  }
  void TearDown() override {
    load_book_file("");  // back to an empty book
    std::system(("rm -rf " + dir).c_str());
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  std::string dir;
};

TEST_F(Book, OneRecordGivesExactlyThatMoveWithItsValue) {
  write_book(path("one.bin"), {{key_after("e2e4"), 0.3f}});
  load_book_file(path("one.bin").c_str());
  ASSERT_EQ(book_count, 1u);
  Move list[MAX_MOVES];
  Move* end = book_moves(position, list);
  ASSERT_EQ(end - list, 1);
  EXPECT_EQ(coordinate(list[0]), "e2e4");
  EXPECT_EQ(list[0].score, 0.3f);
  // The same position reached by the other colour has another key.
  ASSERT_TRUE(set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"));
  EXPECT_EQ(book_moves(position, list), list);
}

TEST_F(Book, TheChoiceTakesMovesWithinTheMarginOnly) {
  struct MarginCase {
    float e4, d4;
    std::set<std::string> expected;
  };
  const MarginCase cases[] = {
      {0.5f, 0.25f, {"e2e4", "d2d4"}},  // 0.25 is not below 0.5 - 0.25
      {0.5f, 0.125f, {"e2e4"}},
      {-1.0f, 2.0f, {"d2d4"}},
  };
  for (const MarginCase& c : cases) {
    write_book(path("two.bin"), {{key_after("e2e4"), c.e4}, {key_after("d2d4"), c.d4}});
    load_book_file(path("two.bin").c_str());
    EXPECT_EQ(chosen_moves(200), c.expected) << c.e4 << " " << c.d4;
    // A book move is played without searching.
    EXPECT_EQ(nodes_made + qnodes_made + moves_generated + captures_generated, 0u);
  }
}

TEST_F(Book, ALostBookMoveIsNeverPlayed) {
  // Whatever the file says: the other move is played however far below, and
  // with no move left the position is searched.
  write_book(path("lost.bin"), {{key_after("e2e4"), -512.0f}, {key_after("d2d4"), -3.0f}});
  load_book_file(path("lost.bin").c_str());
  EXPECT_EQ(chosen_moves(100), std::set<std::string>{"d2d4"});
  EXPECT_EQ(nodes_made + qnodes_made, 0u);
  write_book(path("all_lost.bin"), {{key_after("e2e4"), -128.0f}, {key_after("d2d4"), -300.0f}});
  load_book_file(path("all_lost.bin").c_str());
  chosen_moves(1);
  EXPECT_GT(nodes_made, 0u);
  EXPECT_FALSE(is_null(last_search.move));
}

TEST_F(Book, APositionOutOfTheBookIsSearchedThoughAMoveLeadsBackIn) {
  // The book holds 3. e5 and 3... Nd5.  After 4. Nf3 Bg4 5. Ng1, 5... Bc8
  // would lead back to the position after 3... Nd5, but the queen is free.
  ASSERT_TRUE(play_line("d2d4 g8f6 e2e4 d7d6"));
  const uint64_t e5 = key_after("e4e5");
  ASSERT_TRUE(play_line("e4e5"));
  write_book(path("back.bin"), {{e5, 0.3f}, {key_after("f6d5"), -0.3f}});
  load_book_file(path("back.bin").c_str());
  // Reached by a book move: played from the book.
  EXPECT_EQ(chosen_moves(20), std::set<std::string>{"f6d5"});
  EXPECT_EQ(nodes_made + qnodes_made, 0u);
  ASSERT_TRUE(play_line("f6d5 g1f3 c8g4 f3g1"));
  Move list[MAX_MOVES];
  ASSERT_EQ(book_moves(position, list) - list, 1);
  EXPECT_EQ(chosen_moves(1), std::set<std::string>{"g4d1"});
  EXPECT_GT(nodes_made, 0u);
}

TEST_F(Book, OnlyCompleteRecordsAreRead) {
  const uint64_t e4 = key_after("e2e4");
  write_book(path("short.bin"), {{e4, 0.5f}, {key_after("d2d4"), 0.25f}}, std::string(15, '\xff'));
  load_book_file(path("short.bin").c_str());
  EXPECT_EQ(book_count, 2u);
  EXPECT_NE(std::string(book_problem()).find("short.bin ends in 15 bytes that are no whole 16-byte record, left out"),
            std::string::npos)
      << book_problem();
  Move list[MAX_MOVES];
  EXPECT_EQ(book_moves(position, list) - list, 2);
}

TEST_F(Book, RecordsWithoutAFiniteValueAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  write_book(path("nan.bin"), {{key_after("e2e4"), nan}, {key_after("g1f3"), inf}, {key_after("d2d4"), 0.0f}});
  load_book_file(path("nan.bin").c_str());
  EXPECT_EQ(chosen_moves(50), std::set<std::string>{"d2d4"});
  // With nothing but a NaN record the position is searched instead.
  write_book(path("nan_only.bin"), {{key_after("e2e4"), nan}});
  load_book_file(path("nan_only.bin").c_str());
  settings.book_disabled = false;
  run_search(3 * ONE_PLY);
  settings.book_disabled = true;
  EXPECT_GT(nodes_made, 0u);
  EXPECT_FALSE(is_null(last_search.move));
}

TEST_F(Book, AMoveThatLeavesTheKingAttackedIsNeverPlayed) {
  // The bishop on e2 is pinned by the rook on e8.
  ASSERT_TRUE(set_fen("4r1k1/8/8/8/8/8/4B3/4K3 w - -"));
  write_book(path("pin.bin"), {{key_after("e2d3"), 1.0f}, {key_after("e1d1"), 0.0f}});
  load_book_file(path("pin.bin").c_str());
  Move list[MAX_MOVES];
  EXPECT_EQ(book_moves(position, list) - list, 2);  // the lookup itself tests no legality
  EXPECT_EQ(chosen_moves(50), std::set<std::string>{"e1d1"});
  // With only the illegal move in the book the position is searched.
  write_book(path("pin_only.bin"), {{key_after("e2d3"), 1.0f}});
  load_book_file(path("pin_only.bin").c_str());
  const std::set<std::string> searched = chosen_moves(1);
  EXPECT_EQ(searched.count("e2d3"), 0u);
  EXPECT_GT(nodes_made, 0u);
}

TEST_F(Book, ThePlayedMoveCarriesItsTrueCheckFlag) {
  // Marks left over from an earlier search: every destination reads as a check.
  for (auto& marks : position.check_marks)
    for (uint32_t& mark : marks) mark = position.check_stamp[0];
  struct CheckCase {
    const char* fen;
    const char* move;
    int gives_check;
  };
  const CheckCase cases[] = {
      {START, "e2e4", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 1},
  };
  for (const CheckCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    write_book(path("check.bin"), {{key_after(c.move), 0.5f}});
    load_book_file(path("check.bin").c_str());
    settings.book_disabled = false;
    run_search(4 * ONE_PLY);
    settings.book_disabled = true;
    EXPECT_EQ(coordinate(last_search.move), c.move);
    EXPECT_EQ(last_search.move.gives_check, c.gives_check) << c.move;
  }
}

TEST_F(Book, EmptyMissingAndRandomBooksAreSafe) {
  Move list[MAX_MOVES];
  load_book_file(path("missing.bin").c_str());
  EXPECT_EQ(book_count, 0u);
  EXPECT_EQ(book_moves(position, list), list);
  write_book(path("empty.bin"), {});
  load_book_file(path("empty.bin").c_str());
  EXPECT_EQ(book_count, 0u);
  EXPECT_EQ(book_moves(position, list), list);
  EXPECT_EQ(chosen_moves(1).size(), 1u);

  // Random bytes: unsorted records, which no binary search can use, so the
  // book is refused with a note.
  std::mt19937 random(11);
  std::string bytes;
  for (int k = 0; k < 16 * 4000; ++k) bytes += static_cast<char>(random() & 0xff);
  FILE* f = std::fopen(path("random.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  load_book_file(path("random.bin").c_str());
  EXPECT_EQ(book_count, 0u);
  EXPECT_NE(std::string(book_problem()).find("random.bin is not sorted by key: playing without a book"),
            std::string::npos)
      << book_problem();
  // The same random records sorted, with any values and a short tail.
  std::vector<Entry> entries;
  for (size_t k = 0; k < bytes.size(); k += 16) {
    uint64_t key;
    Entry e;
    std::memcpy(&key, bytes.data() + k, 8);
    std::memcpy(&e.value, bytes.data() + k + 8, 4);
    e.key = key;
    entries.push_back(e);
  }
  write_book(path("random.bin"), entries, "1234567");
  load_book_file(path("random.bin").c_str());
  EXPECT_EQ(book_count, 4000u);
  for (const char* fen : {START, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "4k3/8/8/8/8/8/8/4K3 b - -"}) {
    ASSERT_TRUE(set_fen(fen));
    const Move* end = book_moves(position, list);
    EXPECT_LE(end - list, root_moves_end - root_moves);
    const std::set<std::string> played = chosen_moves(3);
    for (const std::string& m : played) {
      Move legal;
      EXPECT_TRUE(parse_move(m.c_str(), &legal, root_moves, root_moves_end)) << m;
    }
  }
}

// An "openings.bin" that is there but no usable book is named once, in the
// protocol's form (a "# " line XBoard ignores, an info string over UCI),
// and the engine plays on; a FIFO of that name does not hold up start-up.
TEST(BookNote, ABadBookIsNamedOnceAndTheEngineAnswers) {
  const std::string dir = temp_dir();
  const std::string book = dir + "/openings.bin";
  const struct Case {
    const char* kind;
    const char* note;  // "" for a book that needs none
  } cases[] = {
      {"fifo", "openings.bin is not a regular file: playing without a book"},
      {"folder", "openings.bin is not a regular file: playing without a book"},
      {"5 bytes", "openings.bin ends in 5 bytes that are no whole 16-byte record: playing without a book"},
      {"unsorted", "openings.bin is not sorted by key: playing without a book"},
      {"sorted", ""},
  };
  const struct Session {
    const char* input;
    const char* prefix;
    const char* answer;
  } sessions[] = {{"xboard\nping 1\nping 2\nquit\n", "\n# ", "pong 2"},
                  {"uci\nisready\nisready\nquit\n", "info string ", "readyok"}};
  for (const Case& c : cases) {
    for (const Session& session : sessions) {
      SCOPED_TRACE(std::string(c.kind) + ", " + session.answer);
      std::system(("rm -rf " + book).c_str());
      const std::string kind = c.kind;
      if (kind == "fifo") {
        ASSERT_EQ(mkfifo(book.c_str(), 0600), 0);
      }
      if (kind == "folder") {
        ASSERT_EQ(mkdir(book.c_str(), 0700), 0);
      }
      if (kind == "5 bytes") write_book(book, {}, "12345");
      if (kind == "unsorted" || kind == "sorted") {
        write_book(book, {{5, 0.0f}, {3, 0.0f}});
        if (kind == "unsorted") {
          // write_book sorts: swap the two records back.
          std::string bytes(32, 0);
          FILE* f = std::fopen(book.c_str(), "r+b");
          ASSERT_NE(f, nullptr);
          ASSERT_EQ(std::fread(bytes.data(), 1, 32, f), 32u);
          std::rewind(f);
          std::fwrite(bytes.data() + 16, 1, 16, f);
          std::fwrite(bytes.data(), 1, 16, f);
          std::fclose(f);
        }
      }
      {
        FILE* f = std::fopen((dir + "/in.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(session.input, f);
        std::fclose(f);
      }
      const std::string command =
          "cd " + dir + " && timeout 10 " VELTO_BINARY " < in.txt > out.txt 2>&1";
      const int status = std::system(command.c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      std::string out;
      FILE* f = std::fopen((dir + "/out.txt").c_str(), "rb");
      ASSERT_NE(f, nullptr);
      for (int ch; (ch = std::fgetc(f)) != EOF;) out += static_cast<char>(ch);
      std::fclose(f);
      EXPECT_NE(out.find(session.answer), std::string::npos) << out;
      const std::string note = std::string(session.prefix) + c.note + "\n";
      size_t seen = 0;
      for (size_t at = out.find(c.note); *c.note != 0 && at != std::string::npos; at = out.find(c.note, at + 1))
        ++seen;
      EXPECT_EQ(seen, *c.note != 0 ? 1u : 0u) << out;
      if (*c.note != 0) {
        EXPECT_NE(out.find(note), std::string::npos) << out;
      }
      EXPECT_EQ(out.find("openings.bin"), *c.note != 0 ? out.find(c.note) : std::string::npos) << out;
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

// A GUI starts the engine in a folder of its own: without an "openings.bin"
// there, the one beside the binary is the book; one in the working folder
// comes first.
TEST(BookNote, TheBookBesideTheBinaryIsFoundFromAnyFolder) {
  const std::string dir = temp_dir();
  ASSERT_EQ(mkdir((dir + "/installed").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/work").c_str(), 0700), 0);
  ASSERT_EQ(std::system(("cp " VELTO_BINARY " " + dir + "/installed/velto").c_str()), 0);
  write_book(dir + "/installed/openings.bin", {}, "12345");
  const auto run = [&] {
    const std::string command = "cd " + dir + "/work && printf 'xboard\\nquit\\n' | timeout 10 " + dir +
                                "/installed/velto > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string out;
    FILE* f = std::fopen((dir + "/work/out.txt").c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return out;
    for (int ch; (ch = std::fgetc(f)) != EOF;) out += static_cast<char>(ch);
    std::fclose(f);
    return out;
  };
  EXPECT_NE(run().find("\n# " + dir + "/installed/openings.bin ends in 5 bytes"), std::string::npos);
  write_book(dir + "/work/openings.bin", {}, "1234567");
  const std::string out = run();
  EXPECT_NE(out.find("\n# openings.bin ends in 7 bytes"), std::string::npos) << out;
  EXPECT_EQ(out.find("installed"), std::string::npos) << out;
  std::system(("rm -rf " + dir).c_str());
}

// The only test here that uses "openings.bin" in the working directory.
TEST_F(Book, TheBookFileIsReadOnlyOnce) {
  char old_dir[4096];
  ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  write_book("openings.bin", {{key_after("e2e4"), 0.3f}});
  load_book();
  EXPECT_EQ(book_count, 1u);
  write_book("openings.bin", {{key_after("e2e4"), 0.3f}, {key_after("d2d4"), 0.3f}});
  load_book();
  EXPECT_EQ(book_count, 1u);
  ASSERT_EQ(chdir(old_dir), 0);
}

}  // namespace
