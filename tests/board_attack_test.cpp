// King-attack test and the check-square marks with their stamps.
#include "board/attack.h"
#include "board_helpers.h"

namespace board_test {
namespace {

class Attack : public BoardTest {};

TEST_F(Attack, KingAttackedByEachKindOfPiece) {
  struct Case {
    const char* fen;
    int colour, expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/5n2/8/4K3 w - -", 1, 1},     // knight
      {"4k3/8/8/8/8/8/8/R3K3 w - -", -1, 0},     // rook on another file
      {"4k3/8/8/8/8/8/8/4K2R w - -", -1, 0},
      {"4k2R/8/8/8/8/8/8/4K3 b - -", -1, 1},     // rook along the rank
      {"4k3/8/8/8/4R3/8/8/K7 b - -", -1, 1},     // rook two squares and more away
      {"4k3/8/8/4p3/4R3/8/8/K7 b - -", -1, 0},   // blocked
      {"4k3/8/8/8/8/8/8/q3K3 w - -", 1, 1},      // queen along the rank
      {"7k/8/8/8/8/8/8/B3K3 b - -", -1, 1},      // bishop, far diagonal
      {"7k/8/8/8/8/8/8/Q3K3 b - -", -1, 1},
      {"7k/8/8/8/3P4/8/8/B3K3 b - -", -1, 0},    // own pawn blocks
      {"7k/8/8/8/3p4/8/8/B3K3 b - -", -1, 0},    // black piece blocks
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", 1, 1},     // pawn in front attacks
      {"4k3/8/8/8/8/8/3pK3/8 w - -", 1, 0},      // beside does not
      {"4k3/8/8/8/8/8/8/4K3 w - -", 1, 0},
      {"8/8/8/8/8/8/2p5/4K2k w - -", 1, 0},      // pawn behind the rank
      {"8/8/8/8/8/8/8/3kK3 w - -", 1, 1},        // enemy king beside
      {"4k3/5P2/8/8/8/8/8/4K3 b - -", -1, 1},    // white pawn below the black king
      {"4k3/8/5P2/8/8/8/8/4K3 b - -", -1, 0},
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    EXPECT_EQ(king_attacked(position, c.colour), c.expected) << c.fen << " colour " << c.colour;
  }
}

TEST_F(Attack, MarkingAdvancesTheAttackersStampByTwo) {
  set_fen("4k3/8/8/8/8/8/8/4K3 w - -");
  position.check_stamp[0] = 7;
  position.check_stamp[1] = 100;
  EXPECT_EQ(mark_check_squares(position), 0);  // the white king: Black's stamp
  EXPECT_EQ(position.check_stamp[1], 102u);
  EXPECT_EQ(position.check_stamp[0], 7u);
  // Black's knight table around the white king e1.
  const uint32_t* black_knight = position.check_marks[-KNIGHT + 6] + CELL_OFFSET;
  EXPECT_EQ(black_knight[sq("f3")], 102u);
  EXPECT_EQ(black_knight[sq("c2")], 102u);
  EXPECT_NE(black_knight[sq("d2")], 102u);
  EXPECT_EQ(black_knight[sq("e1") - 33], 102u);  // border cells too
  // Pawns only on the two squares a black pawn attacks from.
  const uint32_t* black_pawn = position.check_marks[-PAWN + 6] + CELL_OFFSET;
  EXPECT_EQ(black_pawn[sq("d2")], 102u);
  EXPECT_EQ(black_pawn[sq("f2")], 102u);
  EXPECT_NE(black_pawn[sq("e2")], 102u);
  EXPECT_NE(black_pawn[sq("c3")], 102u);
  const uint32_t* black_rook = position.check_marks[-ROOK + 6] + CELL_OFFSET;
  const uint32_t* black_queen = position.check_marks[-QUEEN + 6] + CELL_OFFSET;
  const uint32_t* black_bishop = position.check_marks[-BISHOP + 6] + CELL_OFFSET;
  EXPECT_EQ(black_rook[sq("e7")], 102u);
  EXPECT_EQ(black_rook[sq("e8")], 102u);  // the first piece on the ray
  EXPECT_EQ(black_rook[sq("a1")], 102u);
  EXPECT_NE(black_rook[sq("d2")], 102u);
  EXPECT_EQ(black_queen[sq("d2")], 102u);
  EXPECT_EQ(black_queen[sq("e5")], 102u);
  EXPECT_EQ(black_bishop[sq("h4")], 102u);
  EXPECT_NE(black_bishop[sq("e4")], 102u);
  // White's tables were not written.
  for (int t = 1; t <= 6; ++t)
    for (int c = 0; c < 256; ++c) EXPECT_NE(position.check_marks[t + 6][c], 102u);
}

TEST_F(Attack, ACheckStopsTheMarkingWithTheStampAdvanced) {
  set_fen("4k3/8/8/8/8/8/8/4K3 b - -");
  position.check_stamp[0] = 1;
  ASSERT_EQ(mark_check_squares(position), 0);  // marks around e8 with stamp 3
  const uint32_t* white_rook = position.check_marks[ROOK + 6] + CELL_OFFSET;
  ASSERT_EQ(white_rook[sq("e4")], 3u);
  set_fen("4k3/8/5N2/8/8/8/8/4K3 b - -");  // knight check
  EXPECT_EQ(mark_check_squares(position), 1);
  EXPECT_EQ(position.check_stamp[0], 5u);
  EXPECT_NE(white_rook[sq("e7")], 5u);  // no ray square stamped
  EXPECT_EQ(white_rook[sq("e4")], 3u);  // the old mark no longer counts
  struct Case {
    const char* fen;
    int expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/4R3/8/8/K7 b - -", 1},  {"4k3/8/8/8/8/8/8/K3R3 b - -", 1},
      {"4k3/8/8/8/8/8/8/B3K3 b - -", 0},  {"7k/8/8/8/8/8/8/Q3K3 b - -", 1},
      {"4k3/3P4/8/8/8/8/8/4K3 b - -", 1}, {"4k3/4P3/8/8/8/8/8/4K3 b - -", 0},
      {"3Kk3/8/8/8/8/8/8/8 b - -", 1},    {"7k/8/8/8/3p4/8/8/B3K3 b - -", 0},
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    EXPECT_EQ(mark_check_squares(position), c.expected) << c.fen;
    EXPECT_EQ(king_attacked(position, position.side), c.expected) << c.fen;
  }
}

}  // namespace
}  // namespace board_test
