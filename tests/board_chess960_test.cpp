// Chess960 castling: every king and rook arrangement that needs its own
// handling, the FEN forms of the rights written back as they were read, the
// texts refused, and the main key telling apart rights of different rooks.
#include <cstring>

#include "board/attack.h"
#include "board/consistency.h"
#include "board_helpers.h"
#include "driver/output.h"

namespace board_test {
namespace {

class Chess960 : public BoardTest {};

const Move* castling_of(const std::vector<Move>& moves, int kind) {
  for (const Move& m : moves)
    if (m.kind == kind) return &m;
  return nullptr;
}

std::string fen_of(const Position& pos) {
  char buffer[128];
  position_to_fen(pos, buffer);
  return buffer;
}

// Where king and rook stand after one castling, or that there is none.
TEST_F(Chess960, CastlingInEachArrangement) {
  struct Case {
    const char* why;
    const char* fen;
    int kind;
    const char* king_to;  // null: not generated
    const char* rook_from;
    const char* rook_to;
  };
  const Case cases[] = {
      {"king and rook adjacent", "r2k3r/8/8/8/8/8/8/RK5R w AHah -", KIND_CASTLE_QUEEN, "c1", "a1", "d1"},
      {"rook on its target (queen side)", "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w DFdf -", KIND_CASTLE_QUEEN, "c1", "d1", "d1"},
      {"rook on its target (king side)", "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w DFdf -", KIND_CASTLE_KING, "g1", "f1", "f1"},
      {"king on its target", "6k1/8/8/8/8/8/8/6KR w H -", KIND_CASTLE_KING, "g1", "h1", "f1"},
      {"king on its target (queen side)", "r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w GAga -", KIND_CASTLE_QUEEN, "c1", "a1", "d1"},
      {"king onto the rook's square", "r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w GAga -", KIND_CASTLE_KING, "g1", "g1", "f1"},
      {"rook onto the king's square", "1r1k4/8/8/8/8/8/8/1R1K4 b b -", KIND_CASTLE_QUEEN, "c8", "b8", "d8"},
      {"the other rook on the king's target", "rkr5/ppp5/8/8/8/8/PPP5/RKR5 w ACac -", KIND_CASTLE_QUEEN, nullptr, "a1", "d1"},
      {"the rook passes the king", "rkr5/ppp5/8/8/8/8/PPP5/RKR5 w ACac -", KIND_CASTLE_KING, "g1", "c1", "f1"},
      {"the other rook on the rook's target", "4k3/8/8/8/8/8/8/4KR1R w K -", KIND_CASTLE_KING, nullptr, "h1", "f1"},
      {"an inner rook by X-FEN", "4k3/8/8/8/8/8/8/4KR1R w F -", KIND_CASTLE_KING, "g1", "f1", "f1"},
      {"a piece on a square the rook passes", "4k3/8/8/8/8/8/8/RN2K3 w A -", KIND_CASTLE_QUEEN, nullptr, "a1", "d1"},
      {"a square the king passes attacked", "4k3/8/8/8/8/8/5r2/1K5R w H -", KIND_CASTLE_KING, nullptr, "h1", "f1"},
      {"only the rook's way attacked", "4k3/8/8/8/8/8/1r6/R3K3 w A -", KIND_CASTLE_QUEEN, "c1", "a1", "d1"},
      {"the king in check", "4k3/8/8/8/8/8/8/rR2K2r w B -", KIND_CASTLE_QUEEN, nullptr, "b1", "d1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.fen);
    ASSERT_TRUE(set_fen(c.fen, true));
    const std::vector<Move> moves = moves_of(position);
    const Move* castle = castling_of(moves, c.kind);
    if (c.king_to == nullptr) {
      EXPECT_EQ(castle, nullptr);
      continue;
    }
    ASSERT_NE(castle, nullptr);
    const int colour = position.side;
    const int king_from = king_square(position, colour);
    EXPECT_EQ(castle->from, king_from);
    EXPECT_EQ(castle->to, sq(c.king_to));
    Position before;
    std::memcpy(&before, &position, sizeof before);
    make_move(position, *castle);
    EXPECT_EQ(piece_on(position, sq(c.king_to)), colour * KING);
    EXPECT_EQ(piece_on(position, sq(c.rook_to)), colour * ROOK);
    if (std::strcmp(c.rook_from, c.rook_to) != 0 && std::strcmp(c.rook_from, c.king_to) != 0) {
      EXPECT_EQ(piece_on(position, sq(c.rook_from)), 0);
    }
    if (king_from != sq(c.king_to) && king_from != sq(c.rook_to)) {
      EXPECT_EQ(piece_on(position, king_from), 0);
    }
    EXPECT_EQ(position.castling & (colour > 0 ? 3 : 12), 0);
    EXPECT_EQ(board_fault(position), nullptr);
    unmake_move(position);
    EXPECT_EQ(std::memcmp(position.board, before.board, sizeof before.board), 0);
    EXPECT_EQ(std::memcmp(position.piece_lists, before.piece_lists, sizeof before.piece_lists), 0);
    EXPECT_EQ(std::memcmp(position.keys, before.keys, sizeof before.keys), 0);
    EXPECT_EQ(position.castling, before.castling);
  }
}

// Castling across a rook that shields the king's target from an enemy rook
// is generated (the generator sees the square covered), but it is no legal
// move: the target is attacked once the castling rook has left.
TEST_F(Chess960, CastlingIntoAnXRayIsIllegal) {
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/rR2K3 w B -", true));
  const std::vector<Move> moves = moves_of(position);
  const Move* castle = castling_of(moves, KIND_CASTLE_QUEEN);
  ASSERT_NE(castle, nullptr);
  EXPECT_FALSE(is_legal_move(position, *castle));
}

// Each FEN form is written back as it was read: KQkq, Shredder-FEN's files,
// X-FEN's letters for inner rooks.
TEST_F(Chess960, FenRoundTripsInEachForm) {
  const char* texts[] = {
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -",
      "rknnbbqr/pppppppp/8/8/8/8/PPPPPPPP/RKNNBBQR w KQkq -",
      "r3kr1r/8/8/8/8/8/8/4KR1R b Fkq -",
      "1r2k2r/8/8/8/8/8/8/RR2K2R w KBk -",
      "q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
  };
  for (const char* t : texts) {
    ASSERT_TRUE(set_fen(t, true)) << t;
    EXPECT_EQ(fen_of(position), t);
    EXPECT_EQ(position_fault(position), nullptr) << t;
  }
  // The standard game reads the standard rights of every form alike.
  ASSERT_TRUE(set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -"));
  EXPECT_EQ(position.castling, 15);
}

TEST_F(Chess960, FaultyCastlingFieldsAreRefusedWithAReason) {
  struct Case {
    const char* fen;
    const char* fault;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w H -", "a castling letter naming a file with no rook"},
      {"4k3/8/8/8/8/8/8/4K2N w H -", "a castling letter naming a file with no rook"},
      {"r3k3/8/8/8/8/8/4K3/R7 w A -", "a castling letter with the king off its first rank"},
      {"4k3/8/8/8/8/8/8/RR2K3 w AB -", "two castling rooks on one side of the king"},
      {"4k3/8/8/8/8/8/8/RR2K3 w QB -", "two castling rooks on one side of the king"},
      {"4k3/8/8/8/8/8/8/4K3 w e -", "a castling letter naming a file with no rook"},
  };
  for (const Case& c : cases) {
    for (bool chess960 : {true, false}) {
      const char* fault = fen_fault(c.fen, chess960);
      ASSERT_NE(fault, nullptr) << c.fen;
      EXPECT_STREQ(fault, c.fault) << c.fen;
    }
  }
  // A refused text leaves the game position alone until set_fen is asked.
  ASSERT_TRUE(set_fen("r2k3r/8/8/8/8/8/8/RK5R w AHah -", true));
  const uint64_t key = position.keys[0];
  EXPECT_FALSE(fen_is_valid("4k3/8/8/8/8/8/8/4K3 w H -", true));
  EXPECT_EQ(position.keys[0], key);
  EXPECT_EQ(position.castling, 15);
}

// Same pieces, same rights bits, different rooks: different positions, so
// different main keys; the corner rooks of the standard game add nothing.
TEST_F(Chess960, MainKeyTellsWhichRookARightBelongsTo) {
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/RR1K4 w Q -", true));
  const uint64_t outer = position.keys[0];
  EXPECT_EQ(position.castle_rook[right_index(1, false)], sq("a1"));
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/RR1K4 w B -", true));
  EXPECT_EQ(position.castle_rook[right_index(1, false)], sq("b1"));
  EXPECT_NE(position.keys[0], outer);
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/RR1K4 w - -", true));
  EXPECT_EQ(position.keys[0], outer);
  // A right lost by a rook move takes its part out of the key; the undo puts it back.
  ASSERT_TRUE(set_fen("4k3/8/8/8/8/8/8/RR1K4 w B -", true));
  const uint64_t with_right = position.keys[0];
  make_move(position, find_move(position, "b1b2"));
  EXPECT_EQ(position.castling, 0);
  EXPECT_EQ(board_fault(position), nullptr);
  unmake_move(position);
  EXPECT_EQ(position.keys[0], with_right);
  // A rook of the other wing leaving its square costs nothing.
  make_move(position, find_move(position, "a1a2"));
  EXPECT_EQ(position.castling, WHITE_QUEENSIDE);
  unmake_move(position);
}

}  // namespace
}  // namespace board_test
