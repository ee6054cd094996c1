// Both generators: move order, kinds and flags, running scores checked
// against the piece-square sums, check flags against a direct scan, and the
// capture generator as the exact subset of the full one.
#include <cmath>
#include <functional>

#include "board/attack.h"
#include "board/consistency.h"
#include "board_helpers.h"

namespace board_test {
namespace {

// The tests share one global position: set_fen loads it, and the recursive helpers further down
// reach it without taking it as an argument.
class Generator : public BoardTest {};

TEST_F(Generator, StartingPositionOrder) {
  set_fen(START);
  // Compared as a sequence, not a set, so a generator that finds the same twenty moves in another
  // order fails.
  const std::vector<std::string> expected = {
      "g1h3", "g1f3", "b1c3", "b1a3", "h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4",
      "e2e3", "e2e4", "d2d3", "d2d4", "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4"};
  const std::vector<Move> moves = moves_of(position);
  EXPECT_EQ(texts(moves), expected);
  for (const Move& m : moves) {
    // The rank difference is signed, which is enough here because only White moves: e2e4 gives 3 -
    // 1 = 2.
    const bool jump = m.piece == PAWN && rank_of(m.to) - rank_of(m.from) == 2;
    EXPECT_EQ(m.kind, jump ? KIND_DOUBLE_STEP : KIND_PLAIN);
    EXPECT_EQ(m.piece, piece_on(position, m.from));
    EXPECT_EQ(m.captures, 0);
  }
  EXPECT_TRUE(captures_of(position).empty());
}

// The moves of one piece, in the order written, for both generators.
TEST_F(Generator, MovesOfOnePieceInOrder) {
  // `all` is what the full generator must give for the piece on `from`, and `captures` what the
  // capture generator must give. The second leaves out en passant and under-promotions but keeps a
  // queen promotion made by a plain push, such as e7e8q.
  struct Case {
    const char* fen;
    const char* from;
    std::vector<std::string> all, captures;
  };
  const Case cases[] = {
      // Capture-promotions by the first capture step, the second, then the push.
      {"k2n1n2/4P3/8/8/8/8/8/4K3 w - -", "e7",
       {"e7f8q", "e7f8r", "e7f8n", "e7f8b", "e7d8q", "e7d8r", "e7d8n", "e7d8b", "e7e8q",
        "e7e8r", "e7e8n", "e7e8b"},
       {"e7f8q", "e7d8q", "e7e8q"}},
      {"4k3/8/8/8/8/8/1p6/R1N1K3 b - -", "b2",
       {"b2a1q", "b2a1r", "b2a1n", "b2a1b", "b2c1q", "b2c1r", "b2c1n", "b2c1b", "b2b1q",
        "b2b1r", "b2b1n", "b2b1b"},
       {"b2a1q", "b2c1q", "b2b1q"}},
      // En passant after the push and the ordinary captures.
      {"4k3/8/5n2/3pP3/8/8/8/4K3 w - d6", "e5", {"e5e6", "e5f6", "e5d6"}, {"e5f6"}},
      {"4k3/8/8/8/3Pp3/5N2/8/4K3 b - d3", "e4", {"e4e3", "e4f3", "e4d3"}, {"e4f3"}},
      {"4k3/8/8/8/1p6/N1N5/8/4K3 b - -", "b4", {"b4b3", "b4a3", "b4c3"}, {"b4a3", "b4c3"}},
      // A blocked pawn has no double step.
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", "e2", {}, {}},
      {"4k3/8/8/8/4n3/8/4P3/4K3 w - -", "e2", {"e2e3"}, {}},
      // Rays in step order, each in order of distance; captures stop them.
      {"4k3/3n4/3P4/8/3R4/8/8/4K3 w - -", "d4",
       {"d4e4", "d4f4", "d4g4", "d4h4", "d4d5", "d4c4", "d4b4", "d4a4", "d4d3", "d4d2", "d4d1"},
       {}},
      {"4k3/3n4/8/8/3R4/8/8/4K3 w - -", "d4",
       {"d4e4", "d4f4", "d4g4", "d4h4", "d4d5", "d4d6", "d4d7", "d4c4", "d4b4", "d4a4", "d4d3",
        "d4d2", "d4d1"},
       {"d4d7"}},
      // In check from the d2 pawn: no castling.
      {"4k3/8/8/8/8/8/3p4/4K2R w K -", "e1", {"e1f1", "e1e2", "e1d1", "e1f2", "e1d2"},
       {"e1d2"}},
      {"4k2r/6P1/8/8/8/8/8/4K3 w - -", "g7",
       {"g7h8q", "g7h8r", "g7h8n", "g7h8b", "g7g8q", "g7g8r", "g7g8n", "g7g8b"},
       {"g7h8q", "g7g8q"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_fen(c.fen)) << c.fen;
    for (bool full : {true, false}) {
      std::vector<Move> list = captures_of(position);
      if (full) list = moves_of(position);
      std::vector<std::string> got;
      // Other pieces' moves are dropped while the relative order is kept, so each row pins the
      // order within one piece and says nothing about the order between pieces.
      for (const Move& m : list)
        if (m.from == sq(c.from)) got.push_back(text(m));
      EXPECT_EQ(got, full ? c.all : c.captures) << c.fen << (full ? "" : " (captures)");
    }
  }
}

TEST_F(Generator, KindsFollowTheCastlingRights) {
  struct Case {
    const char* fen;
    int rook_kind, king_kind;
  };
  // The kind depends on whether the moving side holds any right, not on which rook moves. In the
  // first row only K is set, yet the a1 rook's moves must carry the rook kind too. In the third
  // row the only right is Black's, so White's moves stay plain.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w K -", KIND_ROOK_RIGHTS, KIND_KING_RIGHTS},
      {"4k3/8/8/8/8/8/8/R3K2R w - -", KIND_PLAIN, KIND_PLAIN},
      {"4k2r/8/8/8/8/8/8/R3K2R w k -", KIND_PLAIN, KIND_PLAIN},
      {"r3k2r/8/8/8/8/8/8/4K3 b q -", KIND_ROOK_RIGHTS, KIND_KING_RIGHTS},
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    for (const Move& m : moves_of(position)) {
      // Castling has kinds of its own. With it skipped, only rook and king moves remain in these
      // positions, so the two expected kinds cover everything.
      if (m.kind == KIND_CASTLE_KING || m.kind == KIND_CASTLE_QUEEN) continue;
      const int a = m.piece < 0 ? -m.piece : m.piece;
      EXPECT_EQ(m.kind, a == ROOK ? c.rook_kind : c.king_kind) << c.fen << " " << text(m);
    }
    // Only the third row has a capture, h1 takes h8, so that move alone exercises this loop.
    for (const Move& m : captures_of(position)) EXPECT_EQ(m.kind, KIND_PLAIN) << text(m);
  }
}

TEST_F(Generator, CastlingNeedsEmptyUnattackedSquaresAndTheRook) {
  struct Case {
    const char* fen;
    std::vector<std::string> castles;
  };
  // Queen-side castling needs b1, c1 and d1 empty, but only e1, d1 and c1 unattacked, since the
  // rook alone crosses b1. When both castlings are possible, the queen-side one is expected first.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1c1", "e1g1"}},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq -", {"e8c8", "e8g8"}},
      {"4k3/8/8/8/8/8/6b1/R3K2R w KQ -", {"e1c1"}},    // f1 attacked
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1c1", "e1g1"}},  // b1 may be attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1"}},     // d1 attacked
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1"}},    // c1 attacked
      {"4k3/8/8/8/8/8/8/R3K2R w Q -", {"e1c1"}},
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", {}},          // b1 and g1 occupied
      {"4k3/8/8/8/8/8/8/R2QK2R w KQ -", {"e1g1"}},
      {"4k3/8/8/8/1b6/8/8/R3K2R w KQ -", {}},          // in check
      {"r3k2r/8/8/8/8/8/6P1/4K3 b kq -", {"e8c8", "e8g8"}},
      {"r3k2r/8/8/8/8/8/8/4KR2 b kq -", {"e8c8"}},     // f8 attacked
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    std::vector<std::string> got;
    for (const Move& m : moves_of(position))
      if (m.kind == KIND_CASTLE_KING || m.kind == KIND_CASTLE_QUEEN) {
        got.push_back(text(m));
        // The king's direction tells the wing for both colours, because files grow within a rank:
        // e1 is 4, g1 is 6 and c1 is 2.
        EXPECT_EQ(m.kind, m.to > m.from ? KIND_CASTLE_KING : KIND_CASTLE_QUEEN);
        EXPECT_EQ(m.piece, position.side * KING);
      }
    EXPECT_EQ(got, c.castles) << c.fen;
  }
}

// Small multiples of 1/64 keep every sum exact in float.
void fill_test_tables(Position& pos) {
  // The values run from -48/64 to 48/64. Row 7, square 0 gives 259 % 97 - 48 = 17, so 17/64;
  // square 1 gives 28/64, so a step between them changes the sum by 11/64. Row 6 belongs to the
  // empty square, type 0, and must stay zero. Because the sums are exact, the tests can compare
  // scores with EXPECT_EQ and no tolerance.
  for (int t = 0; t < 13; ++t)
    for (int s = 0; s < 128; ++s)
      pos.pst[t][s] = t == 6 ? 0.0f : static_cast<float>((t * 37 + s * 11) % 97 - 48) / 64.0f;
}

// Positions reached from the reference positions and their mirrors, a few
// plies deep, for the property tests below.
void for_each_node(int depth, const std::function<void()>& visit) {
  // The node is visited before its moves are generated, so a visitor must leave the position, side
  // to move included, as it found it.
  visit();
  if (depth == 0) return;
  for (const Move& m : moves_of(position)) {
    // make_move leaves the side to move alone, so the king test still asks about the mover's own
    // king. The side is flipped only around the recursion and flipped back before unmake_move,
    // which runs for illegal moves as well.
    make_move(position, m);
    if (!king_attacked(position, position.side)) {
      position.side = -position.side;
      for_each_node(depth - 1, visit);
      position.side = -position.side;
    }
    unmake_move(position);
  }
}

// An ASSERT that fails in here ends only this helper, not the test that called it. The callers'
// counts of checked moves also catch a walk that stopped early or visited nothing.
void for_each_test_position(int depth, const std::function<void()>& visit) {
  const auto cases = read_perft_file(VELTO_TEST_DATA "/perft.epd");
  ASSERT_EQ(cases.size(), 15u);
  for (const PerftCase& c : cases)
    for (const std::string& fen : {c.fen, mirror_fen(c.fen)}) {
      ASSERT_TRUE(set_fen(fen.c_str())) << fen;
      fill_test_tables(position);
      for_each_node(depth, visit);
    }
}

TEST_F(Generator, ScoresAreTheRunningScorePlusTheChangeOfTheTableSum) {
  int checked = 0;
  for_each_test_position(1, [&] {
    // The running score lives in the move on top of the undo stack. Only its change is compared
    // with the tables, so it need not equal the table sum at the starting position.
    const float running = position.undo_top->move.score;
    const float before = pst_sum(position);
    // Moves that leave the king attacked are scored too, as nothing filters them out before the
    // comparison.
    for (const Move& m : moves_of(position)) {
      make_move(position, m);
      const float expected = running + (pst_sum(position) - before);
      EXPECT_EQ(m.score, expected) << text(m);
      // The score must also arrive on the undo stack, because that is where the running score of
      // the next ply is read from.
      EXPECT_EQ(position.undo_top->move.score, m.score);
      unmake_move(position);
      ++checked;
    }
  });
  EXPECT_GT(checked, 10000);
}

// Every capture and queen promotion of the full list, in the same order, with
// the same score; captures never carry a castling-rights kind.
TEST_F(Generator, CapturesAreTheMaterialChangingSubsetOfAllMoves) {
  for_each_test_position(2, [&] {
    std::vector<Move> expected;
    // Taken by value, since the kind is rewritten below before the move is stored.
    for (Move m : moves_of(position)) {
      const bool under_promotion = m.kind == KIND_PROMOTE_ROOK ||
                                   m.kind == KIND_PROMOTE_KNIGHT || m.kind == KIND_PROMOTE_BISHOP;
      // This comes before the capture test, so en passant and capturing under-promotions are
      // dropped even though they change the material.
      if (m.kind == KIND_EN_PASSANT || under_promotion) continue;
      if (!m.captures && m.kind != KIND_PROMOTE_QUEEN) continue;
      // A rook or king that captures while its side holds a right has a rights kind in the full
      // list but a plain one in the capture list, so the two are levelled here.
      if (m.kind != KIND_PROMOTE_QUEEN) m.kind = KIND_PLAIN;
      expected.push_back(m);
    }
    const std::vector<Move> got = captures_of(position);
    // Has to be fatal: the loop below indexes both lists by the same i and relies on equal
    // lengths.
    ASSERT_EQ(texts(got), texts(expected));
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, expected[i].kind) << text(got[i]);
      EXPECT_EQ(got[i].score, expected[i].score) << text(got[i]);
      EXPECT_EQ(got[i].piece, expected[i].piece) << text(got[i]);
    }
  });
}

// Whether a piece of this type standing on `to` would attack the king with
// the board as it is (the mover still on its origin).
bool attacks_directly(const Position& pos, int type, int to, int king) {
  const int a = type < 0 ? -type : type;
  // Squares are 16 apart from rank to rank, so one difference identifies a step. A white pawn on
  // d7 (99) attacks a king on e8 (116) because d is 17; on e7 (100) d is 16 and it does not.
  const int d = king - to;
  if (a == PAWN) return type > 0 ? (d == 17 || d == 15) : (d == -17 || d == -15);
  if (a == KNIGHT) {
    for (int s : {33, 31, -33, -31, 18, 14, -18, -14})
      if (d == s) return true;
    return false;
  }
  if (a == KING) return false;
  for (int s : {1, 16, -1, -16, 17, 15, -17, -15}) {
    const bool diagonal = s == 17 || s == 15 || s == -17 || s == -15;
    if ((a == ROOK && diagonal) || (a == BISHOP && !diagonal)) continue;
    // The ray is walked outwards from the king. It can run below zero: from e1 (4) a step of 16
    // leads to -12, hence the second bound.
    for (int at = king - s; on_board(at) && at >= 0; at -= s) {
      // Tested before the blocker, so taking the first piece on the ray counts as check, while any
      // square behind that piece does not.
      if (at == to) return true;
      if (piece_on(pos, at) != 0) break;
    }
  }
  return false;
}

TEST_F(Generator, CheckFlagsMatchADirectScanAfterMarking) {
  int flagged = 0;
  for_each_test_position(2, [&] {
    // The marks are wanted around the king of the side not to move, so the side is flipped for the
    // call. They depend on the current board and have to be made again at each node before
    // generating.
    position.side = -position.side;
    const int attacked = mark_check_squares(position);
    position.side = -position.side;
    // Only a starting position can end here, since for_each_node goes on only after moves that
    // leave the mover's king unattacked. The side is already restored, so the walk continues
    // correctly.
    if (attacked) return;
    const int enemy_king = king_square(position, -position.side);
    for (const Move& m : moves_of(position)) {
      // The flag covers direct checks from the arrival square only. Castling is expected unflagged
      // even where the rook would give check, and a discovered check does not count either.
      const bool expected = m.kind != KIND_CASTLE_KING && m.kind != KIND_CASTLE_QUEEN &&
                            attacks_directly(position, m.piece, m.to, enemy_king);
      EXPECT_EQ(m.gives_check, expected) << text(m);
      flagged += expected;
    }
    // The same marks serve the second generator. No castling exception is needed, as its list
    // holds captures and queen promotions only.
    for (const Move& m : captures_of(position))
      EXPECT_EQ(m.gives_check, attacks_directly(position, m.piece, m.to, enemy_king)) << text(m);
  });
  EXPECT_GT(flagged, 1000);
}

TEST_F(Generator, CheckFlagsAroundAnOpenKing) {
  struct Case {
    const char* fen;
    std::vector<std::string> checks, quiet;
  };
  // In the first row the knight on d6 (83) is 33 away from the king on e8 (116), a knight's step,
  // while from b6 (81) it is 35 away and gives no check.
  const Case cases[] = {
      {"4k3/8/8/8/2N5/8/8/R3K3 w - -", {"c4d6", "a1a8"}, {"c4b6", "a1a2", "a1b1"}},
      {"4k3/8/3P1P2/8/8/8/8/4K3 w - -", {"d6d7", "f6f7"}, {}},
      {"4k3/8/4P3/8/8/8/8/4K3 w - -", {}, {"e6e7"}},
      {"4k3/8/8/8/8/8/8/3RK3 w - -", {"d1d8"}, {"d1d7", "d1c1"}},
      // The first piece on a ray is marked: taking it gives check.
      {"4k3/8/R3p3/8/8/8/8/4K3 w - -", {"a6e6", "a6a8"}, {"a6d6", "a6a7"}},
      {"4k3/8/8/8/8/8/8/4KR2 w - -", {"f1f8"}, {"f1f7", "f1f2"}},
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    position.side = -position.side;
    ASSERT_EQ(mark_check_squares(position), 0) << c.fen;
    position.side = -position.side;
    for (const std::string& t : c.checks) EXPECT_EQ(find_move(position, t).gives_check, 1) << t;
    for (const std::string& t : c.quiet) EXPECT_EQ(find_move(position, t).gives_check, 0) << t;
  }
}

TEST_F(Generator, SquareAttackedByEachPieceKind) {
  struct Case {
    const char* fen;
    const char* square;
    int colour, expected;
  };
  // The colour is that of the attacker, 1 for White and -1 for Black. White is to move in every
  // row, so the rows with -1 also show that the answer does not follow the side to move. In the a1
  // queen rows, a king on e1 shields h1, whereas with the king on h1 the queen reaches g1.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K1N1 w - -", "f3", 1, 1},   {"4k3/8/8/8/8/8/8/4K1N1 w - -", "g3", 1, 0},
      {"4k3/8/8/8/8/8/8/4K2R w - -", "h8", 1, 1},    {"4k3/8/8/8/7p/8/8/4K2R w - -", "h8", 1, 0},
      {"4k3/8/8/8/8/8/8/B3K3 w - -", "h8", 1, 1},    {"4k3/8/8/8/8/8/3P4/4K3 w - -", "e3", 1, 1},
      {"4k3/8/8/8/8/8/3P4/4K3 w - -", "d3", 1, 0},   {"4k3/8/8/8/8/8/3P4/4K3 w - -", "c1", 1, 0},
      {"4k3/3p4/8/8/8/8/8/4K3 w - -", "e6", -1, 1},  {"4k3/3p4/8/8/8/8/8/4K3 w - -", "e8", -1, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - -", "f2", 1, 1},     {"4k3/8/8/8/8/8/8/4K3 w - -", "f2", -1, 0},
      {"4k3/8/8/8/8/8/8/q3K3 w - -", "h1", -1, 0},   {"4k3/8/8/8/8/8/8/q6K w - -", "g1", -1, 1},
  };
  for (const Case& c : cases) {
    set_fen(c.fen);
    EXPECT_EQ(square_attacked(position, sq(c.square), c.colour), c.expected)
        << c.fen << " " << c.square << " by " << c.colour;
  }
}

}  // namespace
}  // namespace board_test
