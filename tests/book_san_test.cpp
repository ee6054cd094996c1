// Reading standard algebraic notation from files: only legal moves count, a
// lower-case file always means a pawn, an upper-case letter always a piece.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "board/movegen.h"
#include "board/position.h"
#include "driver/epd.h"
#include "notation/notation.h"

namespace {

// Reads a file letter and a rank digit and passes the rank first: "e4" becomes square_of(3, 4).
// Nothing is checked, so a null pointer must not get here.
int square_named(const char* s) { return square_of(s[1] - '1', s[0] - 'a'); }

// One text to read in one position. When from is nullptr, to and kind are not looked at.
struct SanCase {
  const char* fen;
  const char* text;
  const char* from;  // nullptr: the text must be refused
  const char* to;
  int kind;
};

TEST(ParseSan, ReadsLegalMovesOnly) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  // c4 pawn and c3 knight both reach d5; b2 pawn and d2 bishop both reach c3.
  const char* file_pieces = "4k3/8/8/3p4/2P5/2N5/8/4K3 w - -";
  const char* b_file = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - -";
  // The e2 knight is pinned by the rook on e8, so only b1 goes to c3.
  const char* pinned = "4r1k1/8/8/8/8/8/4N3/1N2K3 w - -";
  // Both knights reach d2, so a bare "Nd2" is ambiguous and must be refused; a file letter or the
  // full source square settles it.
  const char* two_knights = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";
  // Both rooks stand on the a-file and reach a3, so only the rank digit can tell them apart.
  const char* two_rooks = "4k3/8/8/R7/8/8/8/R3K3 w - -";
  // The pawn can step to b8 or take on a8, and either way the text must name a piece it may
  // become: plain "b8" and "b8=K" are refused.
  const char* promotion = "r3k3/1P6/8/8/8/8/8/4K3 w - -";
  const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const char* black_castling = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
  // Trailing marks are not held against the position: "Nf3+" is read although it gives no check.
  // The capture sign may be left out, as in "cd5", but a plain pawn step takes neither a file
  // prefix nor an "x", so "cc5" and "xc5" fail.
  const SanCase cases[] = {
      {start, "e4", "e2", "e4", KIND_DOUBLE_STEP},
      {start, "Nf3", "g1", "f3", KIND_PLAIN},
      {start, "Nf3+", "g1", "f3", KIND_PLAIN},
      {start, "Nf3!?", "g1", "f3", KIND_PLAIN},
      {start, "e5", nullptr, nullptr, 0},
      {start, "Ke2", nullptr, nullptr, 0},
      {start, "O-O", nullptr, nullptr, 0},
      {start, "", nullptr, nullptr, 0},
      {start, "+", nullptr, nullptr, 0},
      {start, "undo", nullptr, nullptr, 0},
      {file_pieces, "cxd5", "c4", "d5", KIND_PLAIN},
      {file_pieces, "cd5", "c4", "d5", KIND_PLAIN},
      {file_pieces, "Nxd5", "c3", "d5", KIND_PLAIN},
      {file_pieces, "c5", "c4", "c5", KIND_PLAIN},
      {file_pieces, "cc5", nullptr, nullptr, 0},
      {file_pieces, "xc5", nullptr, nullptr, 0},
      {b_file, "bxc3", "b2", "c3", KIND_PLAIN},
      {b_file, "Bxc3", "d2", "c3", KIND_PLAIN},
      {b_file, "Bc3", "d2", "c3", KIND_PLAIN},
      {pinned, "Nc3", "b1", "c3", KIND_PLAIN},
      {pinned, "Nbc3", "b1", "c3", KIND_PLAIN},
      {pinned, "Nec3", nullptr, nullptr, 0},
      {two_knights, "Nd2", nullptr, nullptr, 0},
      {two_knights, "Nbd2", "b1", "d2", KIND_PLAIN},
      {two_knights, "Nfd2", "f3", "d2", KIND_PLAIN},
      {two_knights, "Nf3d2", "f3", "d2", KIND_PLAIN},
      {two_knights, "Nf3-d2", "f3", "d2", KIND_PLAIN},
      {two_rooks, "Ra3", nullptr, nullptr, 0},
      {two_rooks, "R1a3", "a1", "a3", KIND_PLAIN},
      {two_rooks, "R5a3", "a5", "a3", KIND_PLAIN},
      {promotion, "b8=Q", "b7", "b8", KIND_PROMOTE_QUEEN},
      {promotion, "b8Q+", "b7", "b8", KIND_PROMOTE_QUEEN},
      {promotion, "b8=N", "b7", "b8", KIND_PROMOTE_KNIGHT},
      {promotion, "b8B", "b7", "b8", KIND_PROMOTE_BISHOP},
      {promotion, "bxa8=R", "b7", "a8", KIND_PROMOTE_ROOK},
      {promotion, "bxa8q", "b7", "a8", KIND_PROMOTE_QUEEN},
      {promotion, "b8", nullptr, nullptr, 0},
      {promotion, "b8=K", nullptr, nullptr, 0},
      {castling, "O-O", "e1", "g1", KIND_CASTLE_KING},
      {castling, "0-0", "e1", "g1", KIND_CASTLE_KING},
      {castling, "O-O-O", "e1", "c1", KIND_CASTLE_QUEEN},
      {castling, "0-0-0+", "e1", "c1", KIND_CASTLE_QUEEN},
      {castling, "0-O", nullptr, nullptr, 0},
      {black_castling, "O-O-O", "e8", "c8", KIND_CASTLE_QUEEN},
      {black_castling, "Kd7", "e8", "d7", KIND_KING_RIGHTS},
  };
  for (const SanCase& c : cases) {
    // set_fen also has to refresh root_moves, since nothing else runs before parse_san searches
    // that list.
    ASSERT_TRUE(set_fen(c.fen)) << c.fen;
    Move move{};
    const bool found = parse_san(c.text, &move, root_moves, root_moves_end);
    if (c.from == nullptr) {
      EXPECT_FALSE(found) << c.text << " in " << c.fen;
      // Goes on before square_named would read through the null names.
      continue;
    }
    ASSERT_TRUE(found) << c.text << " in " << c.fen;
    EXPECT_EQ(move.from, square_named(c.from)) << c.text;
    EXPECT_EQ(move.to, square_named(c.to)) << c.text;
    // Squares alone don't identify a move: b7 to b8 stands for four promotions that differ only in
    // kind.
    EXPECT_EQ(move.kind, c.kind) << c.text;
  }
}

TEST(ParseSan, ReadsEnPassant) {
  // The en-passant field names the pawn that has just made its double step.
  ASSERT_TRUE(set_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d5"));
  Move move{};
  ASSERT_TRUE(parse_san("exd6", &move, root_moves, root_moves_end));
  EXPECT_EQ(move.kind, KIND_EN_PASSANT);
  // The target is the empty square d6, not d5, where the captured pawn stands and which the FEN
  // names.
  EXPECT_EQ(move.to, square_named("d6"));
}

TEST(ParseSan, RefusalLeavesTheOutputAlone) {
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/5N2/8/1N2K3 w - -"));
  Move move{};
  // A marker to detect writes. "Nd2" fits the knights on b1 and f3, so a reader that stored the
  // first match before finding the second would overwrite it.
  move.from = 77;
  EXPECT_FALSE(parse_san("Nd2", &move, root_moves, root_moves_end));
  EXPECT_EQ(move.from, 77);
}

// Every best move of the Bratko-Kopec suite, two of them with two answers.
TEST(ParseSan, ReadsEveryBestMoveOfASuite) {
  std::ifstream in(VELTO_TEST_DATA "/bk.epd");
  std::string line;
  int lines = 0, moves = 0;
  while (std::getline(in, line)) {
    ++lines;
    // The whole EPD line is passed, so set_fen has to accept the operations that follow the
    // position fields.
    ASSERT_TRUE(set_fen(line.c_str())) << line;
    char bm[512];
    epd_field(bm, "bm ", line.c_str());
    char* save = nullptr;
    // strtok_r cuts the text in place, which is why the field is first copied to a buffer of its
    // own. Each word is one accepted answer and is read against the same root moves.
    for (char* word = strtok_r(bm, " ", &save); word; word = strtok_r(nullptr, " ", &save)) {
      Move move{};
      EXPECT_TRUE(parse_san(word, &move, root_moves, root_moves_end)) << word << " in " << line;
      ++moves;
    }
  }
  // If the file could not be opened, the loop would not run at all and only these counts would
  // fail.
  EXPECT_EQ(lines, 24);
  // 22 positions with one answer and two with two answers make 26.
  EXPECT_EQ(moves, 26);
}

}  // namespace
