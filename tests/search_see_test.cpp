// Static exchange evaluation: a table of positions, moves and the material
// the exchange on the move's square wins, in centipawns.
#include <gtest/gtest.h>

#include "board_helpers.h"
#include "search/see.h"

namespace {

using board_test::find_move;

struct SeeCase {
  const char* fen;
  const char* move;
  int value;
};

TEST(Exchange, WinsAndLosesWhatTheRecapturesLeave) {
  const SeeCase cases[] = {
      // An undefended pawn.
      {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - -", "e1e5", 100},
      // Rook takes a pawn defended by a knight.
      {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - -", "d3e5", 100 - 325},
      // Pawn takes a defended knight: knight for pawn.
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - -", "e4d5", 325 - 100},
      // Queen takes a pawn defended by a pawn.
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - -", "d2d5", 100 - 975},
      // The rook behind the rook joins in: two rooks against one.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 100},
      // Two defenders behind each other: the rook is lost for a pawn.
      {"3rk3/3r4/8/3p4/8/8/8/3RK3 w - -", "d1d5", 100 - 500},
      // Two against two: White stops after the first recapture.
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 100 - 500},
      // The king may take only the last attacker.
      {"8/8/8/3pk3/8/8/3R4/3RK3 w - -", "d2d5", 100},
      {"8/8/8/3pk3/8/8/8/3RK3 w - -", "d1d5", 100 - 500},
      // En passant takes a pawn.
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6", "d5c6", 100},
      // A quiet move onto a square a pawn attacks loses the piece.
      {"4k3/8/2p5/8/8/8/8/3QK3 w - -", "d1d5", -975},
      // Promotion: a queen for a pawn, then taken by the rook.
      {"3rk3/2P5/8/8/8/8/8/4K3 w - -", "c7c8q", -100},
      {"4k3/2P5/8/8/8/8/8/r3K3 w - -", "c7c8q", 975 - 100},
  };
  for (const SeeCase& c : cases) {
    ASSERT_TRUE(set_fen(c.fen)) << c.fen;
    const Move m = find_move(position, c.move);
    EXPECT_EQ(see(position, m), c.value) << c.fen << " " << c.move;
  }
}

}  // namespace
