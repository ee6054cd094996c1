// The book builders: makebook's reading of opening lines, minmaxbook's
// scoring of the book tree, and the book shipped with the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book.h"
#include "book/makebook.h"
#include "book/minimax.h"
#include "book_support.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

int square_named(const char* s) { return square_of(s[1] - '1', s[0] - 'a'); }

// Book keys of a line given in coordinates ("e2e4 e7e5"), played from the start.
std::vector<uint64_t> line_keys(const char* line) {
  set_fen(START);
  std::vector<uint64_t> keys;
  std::istringstream words(line);
  std::string w;
  int made = 0;
  while (words >> w) {
    Move list[MAX_MOVES];
    Move* end = generate_moves(position, list);
    Move* m = std::find_if(list, end, [&](const Move& x) {
      return x.from == square_named(w.c_str()) && x.to == square_named(w.c_str() + 2);
    });
    EXPECT_NE(m, end) << w;
    if (m == end) break;
    make_move(position, *m);
    keys.push_back(book_key(position, position.side));
    position.side = -position.side;
    ++made;
  }
  for (; made > 0; --made) {
    position.side = -position.side;
    unmake_move(position);
  }
  return keys;
}

std::set<uint64_t> keys_of(std::initializer_list<const char*> lines) {
  std::set<uint64_t> all;
  for (const char* line : lines)
    for (uint64_t k : line_keys(line)) all.insert(k);
  return all;
}

std::string makebook(const char* file, const char* plies = nullptr) {
  char name[256], count[32];
  std::snprintf(name, sizeof name, "%s", file ? file : "");
  std::snprintf(count, sizeof count, "%s", plies ? plies : "");
  char* args[] = {file ? name : nullptr, plies ? count : nullptr, nullptr};
  testing::internal::CaptureStdout();
  makebook_command(args);
  return testing::internal::GetCapturedStdout();
}

class MakeBook : public TempDirTest {
 protected:
  static void SetUpTestSuite() {
    init_keys();
    set_fen(START);
  }
};

constexpr const char* LINES =
    "{ A credit comment with ( brackets ) and moves 1. d4 d5 }\n"
    "[Event \"first\"]\n"
    "[Opening \"a tag with ] inside\"]\n"
    "\n"
    "1. e4 {a comment} e5 (1... c5 2. Nf3 (2. c3)) 2. Nf3 $1 Nc6! *\n"
    "\n"
    "[Event \"second, glued numbers and black's move number\"]\n"
    "1.e4 c5 2.Nf3 d6 ; to the end of the line 3. Bb5\n"
    "3.d4 3...Nf6 1-0\n"
    "[Event \"third, illegal move\"]\n"
    "1. d4 Nf6 2. Ke3 *\n"
    "[Event \"fourth, castling and no result\"]\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O\n"
    "[Event \"fifth\"]\n"
    "1. c4 0-1\n";

TEST_F(MakeBook, ReadsPgnMovetextAndSkipsBadLines) {
  write_text("lines.pgn", LINES);
  std::string out = makebook("lines.pgn");
  // The line of the file where the move stands, not the count of games.
  EXPECT_NE(out.find("line 11 skipped"), std::string::npos) << out;
  EXPECT_NE(out.find("Ke3"), std::string::npos) << out;
  EXPECT_NE(out.find("5 lines, 1 skipped, 13 records"), std::string::npos) << out;

  std::vector<BookRecord> records = read_records("openings.tmp");
  std::set<uint64_t> expected =
      keys_of({"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1", "e2e4 c7c5 g1f3 d7d6 d2d4 g8f6", "c2c4"});
  ASSERT_EQ(records.size(), expected.size());
  std::set<uint64_t> got;
  for (size_t i = 0; i < records.size(); ++i) {
    got.insert(record_key(records[i]));
    EXPECT_EQ(records[i].value, 0.0f);
    EXPECT_EQ(records[i].reserved, 0u);
    if (i > 0) {
      EXPECT_LT(record_key(records[i - 1]), record_key(records[i]));
    }
  }
  EXPECT_EQ(got, expected);
}

TEST_F(MakeBook, UnreadableTextSkipsItsLineOnly) {
  const std::string cases[] = {
      std::string("1. e4 \0 e5 *\n1. d4 *\n", 21),
      "1. e4 " + std::string(5000, 'e') + " *\n1. d4 *\n",
      "1. e4 \x01\xff *\n1. d4 *\n",
  };
  for (const std::string& text : cases) {
    write_text("lines.pgn", text);
    std::string out = makebook("lines.pgn");
    EXPECT_NE(out.find("line 1 skipped"), std::string::npos) << out;
    EXPECT_NE(out.find("2 lines, 1 skipped, 1 records"), std::string::npos) << out;
  }
}

TEST_F(MakeBook, StopsEachLineAfterItsPlies) {
  write_text("lines.pgn", LINES);
  std::string out = makebook("lines.pgn", "2");
  // The third line's illegal move lies beyond the plies read.
  EXPECT_NE(out.find("5 lines, 0 skipped, 6 records"), std::string::npos) << out;
  std::set<uint64_t> got;
  for (const BookRecord& r : read_records("openings.tmp")) got.insert(record_key(r));
  EXPECT_EQ(got, keys_of({"e2e4 e7e5", "e2e4 c7c5", "d2d4 g8f6", "c2c4"}));
}

TEST_F(MakeBook, KeepsTheGamePosition) {
  write_text("lines.pgn", LINES);
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/R3K3 w Q -"));
  uint64_t key = position.keys[0];
  makebook("lines.pgn");
  EXPECT_EQ(position.keys[0], key);
  EXPECT_EQ(position.side, 1);
  EXPECT_EQ(root_moves_end - root_moves, generate_moves(position, root_moves) - root_moves);
}

TEST_F(MakeBook, RefusesBadArgumentsAndWritesNothing) {
  write_text("lines.pgn", LINES);
  struct Case {
    const char* file;
    const char* plies;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, nullptr, "usage: makebook <file> [plies]"},
      {"", nullptr, "usage: makebook <file> [plies]"},
      {"missing.pgn", nullptr, "file missing.pgn not found"},
      {"lines.pgn", "0", "plies must be a number from 1 to 512"},
      {"lines.pgn", "513", "plies must be a number from 1 to 512"},
      {"lines.pgn", "4x", "plies must be a number from 1 to 512"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(makebook(c.file, c.plies).find(c.message), std::string::npos) << c.message;
    EXPECT_FALSE(std::filesystem::exists("openings.tmp"));
  }
}

TEST_F(MakeBook, UnwritableOutputIsReported) {
  write_text("lines.pgn", LINES);
  std::filesystem::create_directory("openings.tmp");
  EXPECT_NE(makebook("lines.pgn").find("cannot open openings.tmp"), std::string::npos);
}

// A file that gives no book moves leaves an earlier openings.tmp as it was
// and says why; a comment, variation or tag left open is reported with the
// line where it began, and what was read before it still counts.
TEST_F(MakeBook, SaysWhyNothingIsWrittenAndWhatWasSwallowed) {
  const struct Case {
    const char* text;  // nullptr: the folder "." is given instead of a file
    const char* message;
    bool written;
  } cases[] = {
      {"", "no book moves in lines.pgn (0 lines, 0 skipped), nothing written", false},
      {"zz yy\n", "no book moves in lines.pgn (1 lines, 1 skipped), nothing written", false},
      {"[Event \"open\n1. e4 *\n", "line 1: tag [ not closed, the rest of the file is skipped", false},
      {nullptr, "makebook: . is not a regular file, nothing read", false},
      {"1. e4 e5 *\n[Event \"x\"]\n1. d4 {open\nd5 *\n", "line 3: comment { not closed, the rest", true},
      {"1. e4 e5 *\n\n1. d4 (1. c4\n\nc5 *\n", "line 3: variation ( not closed, the rest", true},
      {"1. e4 (1. d4 d5\n[Event \"y\"]\n1. c4 *\n", "line 1: variation ( not closed before the tag on line 2",
       true},
  };
  const std::vector<BookRecord> old = {book_record(42, 0.5f)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(folder)");
    write_records("openings.tmp", old);
    if (c.text != nullptr) write_text("lines.pgn", c.text);
    const std::string out = makebook(c.text != nullptr ? "lines.pgn" : ".");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    const std::vector<BookRecord> now = read_records("openings.tmp");
    EXPECT_EQ(now.size() == 1 && record_key(now[0]) == 42, !c.written) << out;
  }
}

// The files the engine writes (eval.csv at every evaluation set-up,
// openings.tmp by makebook) replace what has their name: a link is
// replaced, its target never written; an old file is not rewritten in place,
// so a reader that opened it still reads it whole; no temporary is left.
TEST_F(MakeBook, WrittenFilesReplaceLinksAndOldFilesWhole) {
  write_text("lines.pgn", LINES);
  for (const char* name : {"eval.csv", "openings.tmp"}) {
    for (const bool link : {true, false}) {
      SCOPED_TRACE(std::string(name) + (link ? " as a link" : " as a file"));
      const std::string old_text(100000, 'x');
      write_text("target", old_text);
      std::filesystem::remove(name);
      if (link)
        std::filesystem::create_symlink("target", name);
      else
        std::filesystem::copy_file("target", name);
      std::ifstream old_reader(name, std::ios::binary);
      EngineRun run = run_engine("makebook lines.pgn\nquit\n");
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(read_text("target"), old_text);
      std::stringstream old_seen;
      old_seen << old_reader.rdbuf();
      EXPECT_EQ(old_seen.str(), old_text);
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
      EXPECT_GT(std::filesystem::file_size(name), 0u);
      EXPECT_NE(read_text(name), old_text);
      for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
    }
  }
}

// The shared opening lines, each played to its end.
TEST_F(MakeBook, ReplaysEveryOpeningLine) {
  std::string out = makebook(VELTO_TEST_DATA "/../../data/openings.pgn", "40");
  EXPECT_NE(out.find("2001 lines, 0 skipped"), std::string::npos) << out;
}

// ---- minmaxbook, run by the engine on books made from a few lines ----

class MinmaxBook : public MakeBook {
 protected:
  // The book of the given lines as the engine's "openings.bin".
  void install_book(const char* pgn) {
    write_text("lines.pgn", pgn);
    makebook("lines.pgn");
    std::filesystem::rename("openings.tmp", "openings.bin");
  }
  static float value_of(const std::vector<BookRecord>& records, uint64_t key) {
    for (const BookRecord& r : records)
      if (record_key(r) == key) return r.value;
    ADD_FAILURE() << "no record " << key;
    return 1000;
  }
};

TEST_F(MinmaxBook, ScoresTheOneEndpointForBothSidesAndRescoresOnEachRun) {
  install_book("1. e4 e5 *");
  EngineRun run = run_engine("minmaxbook\nminmaxbook\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(count_of(run.output, "\nprevious: 2, now 0, endpoints 1\n"), 2) << run.output;
  EXPECT_EQ(count_of(run.output, "previous: 2, now 2\n"), 2) << run.output;
  std::vector<BookRecord> records = read_records("openings.tmp");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_LT(record_key(records[0]), record_key(records[1]));
  std::vector<uint64_t> keys = line_keys("e2e4 e7e5");
  float s = value_of(records, keys[0]);
  EXPECT_EQ(value_of(records, keys[1]), -s);
  EXPECT_LT(std::fabs(s), 2.0f);
}

TEST_F(MinmaxBook, ScoresATranspositionOnce) {
  install_book("1. e4 e5 2. Nf3 *\n1. Nf3 e5 2. e4 *\n");
  EngineRun run = run_engine("minmaxbook\nquit\n");
  EXPECT_EQ(count_of(run.output, "endpoints"), 1) << run.output;
  std::vector<BookRecord> records = read_records("openings.tmp");
  std::vector<uint64_t> a = line_keys("e2e4 e7e5 g1f3"), b = line_keys("g1f3 e7e5 e2e4");
  ASSERT_EQ(a[2], b[2]);
  const std::set<uint64_t> line_moves{a[0], a[1], a[2], b[0], b[1]};
  for (const BookRecord& r : records) EXPECT_EQ(line_moves.count(record_key(r)), 1u);
  // Written and dropped moves add up to the five moves of the book.
  const std::string summary = "previous: 5, now " + std::to_string(records.size()) + "\ndropped " +
                              std::to_string(5 - records.size()) + " book moves";
  EXPECT_NE(run.output.find(summary), std::string::npos) << run.output;
}

// Fool's mate by both move orders: the walk meets the position after 2. g4
// (or 2. f3) a second time and takes the value it stored for that move,
// which is the mover's, White's: lost.  Both of Black's 1... e5 are then
// sound moves with an ordinary value, since White's own search avoids the
// blunder; taken with the wrong sign, the transposed blunder would look
// like a win for White and 1... e5 in that order like a loss for Black.
TEST_F(MinmaxBook, TakesATransposedMovesValueForItsMover) {
  install_book("1. f3 e5 2. g4 Qh4# *\n1. g4 e5 2. f3 Qh4# *\n");
  EngineRun run = run_engine("minmaxbook\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(count_of(run.output, "endpoints"), 1) << run.output;
  const std::vector<uint64_t> a = line_keys("f2f3 e7e5 g2g4 d8h4"), b = line_keys("g2g4 e7e5 f2f3 d8h4");
  ASSERT_EQ(a[2], b[2]);
  std::map<uint64_t, float> value;
  for (const BookRecord& r : read_records("openings.tmp")) value[record_key(r)] = r.value;
  EXPECT_EQ(value.count(a[3]) == 1 ? value[a[3]] : 0.0f, 512.0f);
  for (const uint64_t e5 : {a[1], b[1]}) {
    ASSERT_EQ(value.count(e5), 1u) << run.output;
    EXPECT_LT(std::fabs(value[e5]), 2.0f);
  }
  // The blunder itself is dropped, as lost.
  EXPECT_EQ(value.count(a[2]), 0u);
  EXPECT_NE(run.output.find("dropped 3 book moves more than 0.25 below the search of their position, 1 of them lost"),
            std::string::npos)
      << run.output;
}

TEST_F(MinmaxBook, MoveBackIntoTheLineIsADraw) {
  // 3. Nf3 repeats the position after 1. Nf3: the walk ends there, no endpoint
  // is reached, and the repeating move gets no record.
  install_book("1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 *");
  EngineRun run = run_engine("minmaxbook\nquit\n");
  EXPECT_EQ(count_of(run.output, "endpoints"), 0) << run.output;
  const std::vector<uint64_t> keys = line_keys("g1f3 g8f6 f3g1 f6g8");
  for (const BookRecord& r : read_records("openings.tmp")) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), record_key(r)), keys.end());
    EXPECT_LT(std::fabs(r.value), 2.0f);
  }
}

// A trap whose book line lists only the losing side's blunders, ending in
// mate, and a line that ends in stalemate.
constexpr const char* TRAP = "e2e4 e7e5 g1f3 b8c6 f1c4 c6d4 f3e5 d8g5 e5f7 g5g2 h1f1 g2e4 c4e2 d4f3";
constexpr const char* STALEMATE =
    "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6 c8e6";

TEST_F(MinmaxBook, DropsMovesWorseThanTheSearchAndScoresStalemateAsADraw) {
  write_text("lines.pgn",
             "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3# *\n"
             "1. e3 a5 2. Qh5 Ra6 3. Qxa5 h5 4. h4 Rah6 5. Qxc7 f6 6. Qxd7+ Kf7 7. Qxb7 Qd3 8. Qxb8 Qh7 "
             "9. Qxc8 Kg6 10. Qe6 *\n");
  makebook("lines.pgn", "20");
  std::filesystem::rename("openings.tmp", "openings.bin");
  EngineRun run = run_engine("minmaxbook\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<BookRecord> records = read_records("openings.tmp");
  std::map<uint64_t, float> value;
  for (const BookRecord& r : records) value[record_key(r)] = r.value;
  auto written = [&](uint64_t key) { return value.count(key) == 1; };
  const std::vector<uint64_t> trap = line_keys(TRAP), stalemate = line_keys(STALEMATE);

  // The mate stays, with the mate value for Black; the blunders that walk
  // into it (5. Nxf7, 7. Be2) leave the book, so White searches there.
  ASSERT_TRUE(written(trap[13]));
  EXPECT_EQ(value[trap[13]], 512.0f);
  EXPECT_FALSE(written(trap[8]));
  EXPECT_FALSE(written(trap[12]));
  // 4...Qg5 stays, backed up by White's own search after it: the mate behind
  // the dropped 5. Nxf7 does not reach it.
  ASSERT_TRUE(written(trap[7]));
  EXPECT_LT(std::fabs(value[trap[7]]), 128.0f);
  // No written move says its side is lost.
  for (const BookRecord& r : records) EXPECT_GT(r.value, -128.0f);
  // The stalemate is a draw, not a mate: White, far ahead, does better than
  // 10. Qe6, which leaves the book, and no mate value reaches the line.
  EXPECT_FALSE(written(stalemate[18]));
  for (uint64_t key : stalemate) {
    if (written(key)) {
      EXPECT_LT(std::fabs(value[key]), 128.0f);
    }
  }
  EXPECT_TRUE(written(stalemate[0]));

  const uint32_t made = 33;
  EXPECT_NE(run.output.find("previous: " + std::to_string(made) + ", now " +
                            std::to_string(records.size()) + "\ndropped " +
                            std::to_string(made - records.size()) +
                            " book moves more than 0.25 below the search of their position, "),
            std::string::npos)
      << run.output;
}

TEST_F(MinmaxBook, SearchDepthIsAnOptionalNumberOfPlies) {
  install_book("1. e4 e5 *");
  for (const char* bad : {"1", "33", "6x"}) {
    EngineRun run = run_engine(std::string("minmaxbook ") + bad + "\nquit\n");
    EXPECT_NE(run.output.find("minmaxbook: plies must be a number from 2 to 32"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("openings.tmp"));
  }
  EngineRun run = run_engine("minmaxbook 3\nquit\n");
  EXPECT_NE(run.output.find("previous: 2, now "), std::string::npos) << run.output;
}

TEST_F(MinmaxBook, GamePositionTakesMovesAfterTheRun) {
  install_book("1. e4 e5 *");
  EngineRun run = run_engine("force\nminmaxbook\ne2e4\nquit\n");
  EXPECT_EQ(run.output.find("llegal move"), std::string::npos) << run.output;
}

// Book keys of the legal moves of the position.
std::vector<uint64_t> successor_keys() {
  std::vector<uint64_t> keys;
  Move list[MAX_MOVES];
  for (Move* m = list, *end = generate_moves(position, list); m < end; ++m) {
    if (!is_legal_move(position, *m)) continue;
    make_move(position, *m);
    keys.push_back(book_key(position, position.side));
    unmake_move(position);
  }
  return keys;
}

TEST_F(MinmaxBook, EndlessBookLineIsRefused) {
  // A book of one line of 920 plies that never repeats a position and never
  // offers a short cut: no position of the line is one move from an earlier
  // one but its predecessor, so the walk has to follow it to its end.
  set_fen(START);
  std::mt19937 draw(7);
  std::set<uint64_t> seen{position.keys[0]}, near;
  std::vector<uint64_t> previous_successors;
  std::vector<BookRecord> records;
  int made = 0;
  for (; made < 920; ++made) {
    Move list[MAX_MOVES];
    std::vector<Move> fresh;
    for (Move* m = list, *end = generate_moves(position, list); m < end; ++m) {
      make_move(position, *m);
      // Quiet moves keep every piece and avoid mates that would end the line.
      if (!m->captures && !king_attacked(position, position.side) &&
          !king_attacked(position, -position.side) && !seen.count(position.keys[0]) &&
          !near.count(book_key(position, position.side)))
        fresh.push_back(*m);
      unmake_move(position);
    }
    if (fresh.empty()) break;
    near.insert(previous_successors.begin(), previous_successors.end());
    previous_successors = successor_keys();
    make_move(position, fresh[draw() % fresh.size()]);
    seen.insert(position.keys[0]);
    uint64_t key = book_key(position, position.side);
    records.push_back({static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), 0.0f, 0});
    position.side = -position.side;
  }
  for (int k = made; k > 0; --k) {
    position.side = -position.side;
    unmake_move(position);
  }
  ASSERT_EQ(made, 920);
  std::sort(records.begin(), records.end(),
            [](const BookRecord& a, const BookRecord& b) { return record_key(a) < record_key(b); });
  write_records("openings.bin", records);

  EngineRun run = run_engine("minmaxbook\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("too long to score"), std::string::npos) << run.output;
  EXPECT_EQ(count_of(run.output, "endpoints"), 0);
  EXPECT_FALSE(std::filesystem::exists("openings.tmp"));
}

TEST_F(MinmaxBook, EmptyBookGivesAnEmptyFile) {
  EngineRun run = run_engine("minmaxbook\nquit\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\nprevious: 0, now 0, endpoints 1\n"), std::string::npos);
  EXPECT_NE(run.output.find("previous: 0, now 0\n"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists("openings.tmp"));
  EXPECT_EQ(std::filesystem::file_size("openings.tmp"), 0u);
}

TEST_F(MinmaxBook, UnwritableOutputIsReported) {
  std::filesystem::create_directory("openings.tmp");
  EngineRun run = run_engine("minmaxbook\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("cannot open openings.tmp"), std::string::npos) << run.output;
}

// ---- the book shipped at the top of the repository ----

void walk_book(std::set<uint64_t>& reached, int& illegal) {
  Move list[MAX_MOVES];
  Move* end = book_moves(position, list);
  for (Move* m = list; m < end; ++m) {
    make_move(position, *m);
    if (king_attacked(position, position.side)) ++illegal;
    if (reached.insert(book_key(position, position.side)).second) {
      position.side = -position.side;
      walk_book(reached, illegal);
      position.side = -position.side;
    }
    unmake_move(position);
  }
}

using ShippedBook = MakeBook;

// The shipped book holds moves of the shipped opening lines only; its walk
// from the start plays legal moves.  Records below a dropped move stay: they
// answer an opponent who plays it.
TEST_F(ShippedBook, HoldsOnlyMovesOfTheOpeningLines) {
  makebook(VELTO_TEST_DATA "/../../data/openings.pgn");
  std::set<uint64_t> lines;
  for (const BookRecord& r : read_records("openings.tmp")) lines.insert(record_key(r));
  set_fen(START);
  load_book_file(VELTO_TEST_DATA "/../../openings.bin");
  ASSERT_GT(book_count, 1000u);
  Move list[MAX_MOVES];
  EXPECT_GT(book_moves(position, list) - list, 1);

  std::set<uint64_t> reached;
  int illegal = 0;
  walk_book(reached, illegal);
  EXPECT_EQ(illegal, 0);
  std::set<uint64_t> all;
  for (uint32_t i = 0; i < book_count; ++i) {
    all.insert(record_key(book[i]));
    EXPECT_EQ(lines.count(record_key(book[i])), 1u) << i;
    EXPECT_TRUE(std::isfinite(book[i].value) && std::fabs(book[i].value) <= 512) << i;
    // The builder drops every move that loses.
    EXPECT_GT(book[i].value, -128.0f) << i;
  }
  EXPECT_EQ(all.size(), book_count);
  load_book_file("");
}

}  // namespace
