// The principal variation in standard algebraic notation, followed through
// the main table, with the game position restored afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "search/hash_table.h"
#include "search_fixture.h"

namespace {

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The generated move of the current position written as coordinates.
bool find_move(const std::string& text, Move& out) {
  Move list[MAX_MOVES];
  Move* end = generate_moves(position, list);
  return parse_move(text.c_str(), &out, list, end);
}

// Enters the line into the main table (each position after a move of the
// line points to the next move) and returns its first move.
Move store_line(const std::vector<std::string>& line) {
  clear_main_table();
  std::vector<Move> moves;
  for (size_t k = 0; k < line.size(); ++k) {
    Move m;
    EXPECT_TRUE(find_move(line[k], m)) << line[k];
    if (k > 0) store_entry(position, ONE_PLY, 0.0f, -1.0f, 1.0f, m, 0);
    moves.push_back(m);
    make_move(position, m);
    position.side = -position.side;
  }
  for (size_t k = 0; k < line.size(); ++k) {
    position.side = -position.side;
    unmake_move(position);
  }
  return moves.empty() ? Move{} : moves[0];
}

// Prints the line from first and checks the game position is unchanged.
std::string printed_line(const Move& first) {
  const PositionSnapshot before(position);
  static char text[PV_BUFFER_SIZE];
  pv_to_text(first, text);
  EXPECT_EQ(before.difference(position), "");
  return text;
}

std::string line_text(const std::vector<std::string>& line) { return printed_line(store_line(line)); }

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

struct PvCase {
  const char* fen;
  const char* game;  // moves played on the game position first
  const char* line;
  const char* text;
};

TEST(PvToText, WritesStandardAlgebraicWithMoveNumbers) {
  const PvCase cases[] = {
      {START, "", "e2e4 e7e5 g1f3 b8c6", "1. e4 e5 2. Nf3 Nc6"},
      {START, "e2e4", "e7e5 g1f3 b8c6", "...e5 2. Nf3 Nc6"},
      {START, "e2e4 e7e5", "g1f3 b8c6 f1b5", "2. Nf3 Nc6 3. Bb5"},
      // Stops right after the move that repeats a position of the line.
      {START, "", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3"},
      // Disambiguation by file, by rank, by both.
      {"rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R w KQkq -", "", "b1d2", "1. Nbd2"},
      {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "", "g1f3", "1. N1f3"},
      {"4k3/8/8/8/8/Q1Q5/8/Q1Q1K3 w - -", "", "a1b2", "1. Qa1b2"},
      // Captures, checks, promotion and castling.
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "", "e4d5 d8d5", "1. exd5 Qxd5"},
      {"4k3/8/8/8/8/2n5/1P1P4/4BK2 w - -", "", "b2c3", "1. bxc3"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d5", "", "e5d6", "1. exd6"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "", "b7b8q", "1. b8Q+"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "", "b7b8n", "1. b8N"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "", "f1b5 c7c6 b5c6 d7c6",
       "1. Bb5 c6 2. Bxc6 dxc6"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "", "e1g1", "1. 0-0"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", "", "e1c1", "1. 0-0-0"},
      {"5k2/8/8/8/8/8/8/4K2R w K -", "", "e1g1", "1. 0-0+"},
      // Numbered from the FEN's move number and side to move, as the GUI
      // numbers the game: Black's first move from a set-up position is
      // followed by White's move 2 (or the FEN's number plus one).
      {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "", "e8d7 e2e4 d7d6", "...Kd7 2. e4 Kd6"},
      {"4k3/8/8/8/8/8/4P3/4K3 b - -", "", "e8d7 e2e4", "...Kd7 2. e4"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 3 17", "", "e2e4 e8d7 e1e2", "17. e4 Kd7 18. Ke2"},
      {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 17", "", "e8d7 e2e4", "...Kd7 18. e4"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 17", "e2e4", "e8d7 e1e2", "...Kd7 18. Ke2"},
      // A number that cannot be read counts as 1.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 x", "", "e2e4", "1. e4"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 0", "", "e2e4", "1. e4"},
      // A table move that leaves the mover's king attacked (the bishop is
      // pinned) ends the line.
      {"4r1k1/8/8/8/8/8/4B3/4K3 b - -", "", "g8h8 e2d3", "...Kh8"},
  };
  init_engine();
  for (const PvCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen));
    ASSERT_TRUE(play_line(c.game));
    EXPECT_EQ(line_text(words(c.line)), c.text) << c.fen << " / " << c.line;
  }
}

TEST(PvToText, AMoveThatIsNotGeneratedGivesAnEmptyLine) {
  init_engine();
  for (const char* game : {"", "e2e4"}) {
    ASSERT_TRUE(set_fen(START));
    ASSERT_TRUE(play_line(game));
    Move bogus{};
    bogus.from = square_of(1, 4);
    bogus.to = square_of(4, 4);  // e2-e5
    char text[PV_BUFFER_SIZE];
    const PositionSnapshot before(position);
    pv_to_text(bogus, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(before.difference(position), "");
  }
}

TEST(PvToText, StopsWhereTheUndoStackEnds) {
  init_engine();
  ASSERT_TRUE(set_fen(START));
  const Move first = store_line(words("e2e4 e7e5 d2d4 d7d5 c2c4 c7c5 b2b4 b7b5"));
  // A long history made straight on the position (no re-basing) that comes
  // back to the starting position, leaving room for seven more moves.
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const int history = UNDO_ENTRIES - 8;
  for (int k = 0; k < history; ++k) {
    Move m;
    ASSERT_TRUE(find_move(shuffle[k % 4], m));
    make_move(position, m);
    position.side = -position.side;
  }
  EXPECT_EQ(printed_line(first), "509. e4 e5 510. d4 d5 511. c4 c5 512. b4");
}

}  // namespace
