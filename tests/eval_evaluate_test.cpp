#include <string>

#include "eval_fixture.h"

namespace {

class Evaluate : public EvalFixture {};

TEST_F(Evaluate, ReferencePositions) {
  struct Case {
    const char* fen;
    float value;
  };
  const Case cases[] = {
      {START_POSITION, 0.125f},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", 0.125f},
      {"4k3/8/8/3P4/8/8/8/4K3 w - -", 0.59375f},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 0.0f},
      // Boxed-in king: V = 28, W = -60; the attack terms no longer cancel.
      {"6k1/5ppp/8/8/8/8/5PPP/6KR w - -", 13.0f / 64},
  };
  for (const Case& c : cases) EXPECT_EQ(fresh_evaluate(c.fen), c.value) << c.fen;
}

// Structure S from the pawn entry, hand-worked from the rules per file.
TEST_F(Evaluate, PawnStructure) {
  struct Case {
    const char* fen;
    int structure;
    const char* why;
  };
  const Case cases[] = {
      {"4k3/8/8/p7/8/P7/P7/4K3 w - -", -12, "doubled and isolated; black isolated"},
      {"4k3/8/p7/8/P7/P7/P7/4K3 w - -", -48, "tripled"},
      {"4k3/p7/p7/8/P7/8/8/4K3 w - -", 12, "black doubled"},
      {"4k3/8/8/3P4/8/8/8/4K3 w - -", 38, "passed, isolated on a half-open file"},
      {"4k3/8/8/8/3p4/8/8/4K3 w - -", -38, "black passed, isolated, half-open"},
      {"k7/8/5K2/3PP3/8/8/8/8 w - -", 140, "connected passers, king beside the e-pawn"},
      {"8/8/8/8/3pp3/5k2/8/K7 w - -", -140, "black connected passers with king"},
      {"k7/8/8/4PK2/8/8/8/8 w - -", 54, "king level with the passer supports it"},
      {"k7/8/8/4P3/5K2/8/8/8 w - -", 38, "king behind the passer does not"},
      {"7k/1PP5/8/8/8/8/8/7K w - -", 248, "connected passers on the seventh"},
      {"7k/8/8/8/8/8/1pp5/7K w - -", -248, "black connected passers on the second"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - -", 16, "a level pawn beside stops neither passer"},
      {"4k3/8/8/1p6/2P5/8/1P6/4K3 w - -", 27, "white candidate on rank 4"},
      {"4k3/1p6/8/2p5/1P6/8/8/4K3 w - -", -18, "black candidate on rank 5: index 4"},
      {"4k3/8/8/2p5/1p6/1P6/8/4K3 w - -", -10, "blocked pair supports a black candidate"},
      {"4k3/8/8/2p5/3p4/3P4/8/4K3 w - -", -10, "the same with the pair on the other side"},
      {"4k3/8/1p6/1P6/2P5/8/8/4K3 w - -", -8, "blocked pair does not support White's"},
      {"4k3/8/8/3p4/2P5/8/3P4/4K3 w - -", 27, "white candidate supported from the d-file"},
      {"4k3/8/3p4/3P4/2P5/8/8/4K3 w - -", -8, "blocked pair on the d-file: no support"},
      {"4k3/pppppppp/8/8/8/8/8/4K3 w - -", -184, "eight black pawns credit White"},
      {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - -", 200, "eight white pawns"},
      {START_POSITION, 8, "both sides have eight"},
  };
  for (const Case& c : cases) {
    fresh_evaluate(c.fen);
    EXPECT_EQ(pawn_entry().structure, c.structure) << c.fen << ": " << c.why;
    EXPECT_EQ(pawn_entry().check, static_cast<uint32_t>(position.keys[1] >> 32));
  }
}

TEST_F(Evaluate, KingShelter) {
  struct Case {
    const char* fen;
    int white, black;  // V and W
  };
  const Case cases[] = {
      {START_POSITION, 0, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", -60, 60},
      {"4k3/8/8/3P4/8/8/8/4K3 w - -", -120, 120},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 60, -60},
      // Boxed in: king beside its corner rook with a pawn on the rook's file.
      {"6k1/5ppp/8/8/8/8/5PPP/6KR w - -", 28, -60},
      {"6k1/8/8/8/8/8/7P/6KR w - -", -112, 120},
      {"6k1/8/8/8/8/8/6P1/6KR w - -", -40, 100},  // no h-pawn: not boxed
      {"6k1/8/8/8/8/8/6P1/5KR1 w - -", -112, 100},
      {"6k1/8/8/8/8/7P/8/5K1R w - -", -132, 120},
      {"6k1/8/8/8/8/8/P7/RK6 w - -", -112, 120},
      {"6k1/8/8/8/8/1P6/8/1RK5 w - -", -132, 120},
      {"6k1/8/8/8/8/8/P7/R1K5 w - -", -112, 120},
      {"6k1/8/8/8/8/8/1P6/RK6 w - -", -40, 120},  // pawn not on the a-file
      {"6k1/8/8/8/8/8/3P4/3K4 w - -", -80, 120},  // d-file: no shelter pawns count
      {"6k1/8/8/8/8/7P/6K1/7R w - -", -100, 120},  // off the back rank: not boxed
      {"r1k5/p7/8/8/8/8/8/6K1 w - -", -120, 112},
      {"6kr/7p/8/8/8/8/8/6K1 w - -", -120, 112},
      {"5kr1/8/6p1/8/8/8/8/6K1 w - -", -100, 132},
      // With castling rights: pawns in front of the wing the rights allow.
      {"4k3/8/8/8/8/6P1/5P1P/4K2R w K -", -10, 120},
      {"4k3/8/8/8/8/6P1/5P1P/R3K3 w Q -", -60, 120},
      {"4k3/8/8/8/8/8/PPP2P2/4K2R w K -", 0, 120},  // queen side better sheltered
      {"4k2r/5p1p/6p1/8/8/8/8/4K3 w k -", -120, 10},
      {"r3k3/ppp5/8/8/8/8/8/4K3 w q -", -120, 0},
  };
  for (const Case& c : cases) {
    fresh_evaluate(c.fen);
    EXPECT_EQ(pawn_entry().white_shelter, c.white) << c.fen;
    EXPECT_EQ(pawn_entry().black_shelter, c.black) << c.fen;
  }
}

TEST_F(Evaluate, BishopPairAndKingAttack) {
  struct Case {
    const char* fen;
    int white_pair, white_attack, black_pair, black_attack;
    float value;
  };
  const Case cases[] = {
      // Queen 5 + knight 3 + bishop 3 + far rook 0 = 11 against g8.
      {"6k1/8/5Q2/5N2/8/1B6/8/6RK w - -", 0, -58, 0, 95, 65.0f / 64},
      {"6rk/8/1b6/8/5n2/5q2/8/6K1 w - -", 0, -95, 0, 58, -65.0f / 64},
      // No pawns and no corner rooks: pawn key 0 reads the zeroed entry.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 16, -95, 0, 95, 0.25f},
      {"2b1kb2/8/8/8/8/8/8/4K3 w - -", 0, -95, -16, 95, -0.25f},
      // All the pieces a game can have around the king: sum 65 reads the
      // curve's last value.
      {"8/3QR3/2QQQB2/2QkQN2/2QQQN2/2RB4/8/K7 w - -", 16, 96, 0, 95, 255.0f / 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fresh_evaluate(c.fen), c.value) << c.fen;
    EXPECT_EQ(attack_entry(1).bishop_pair, c.white_pair) << c.fen;
    EXPECT_EQ(attack_entry(1).attack, c.white_attack) << c.fen;
    EXPECT_EQ(attack_entry(-1).bishop_pair, c.black_pair) << c.fen;
    EXPECT_EQ(attack_entry(-1).attack, c.black_attack) << c.fen;
  }
}

// -93 x 312 / 240 + 48 x 312 / 240 is exactly -58.5; extended precision keeps
// the half and rounds it to the even -58, where double arrives at -58.500000000000007.
TEST_F(Evaluate, ExactHalfRoundsToEven) {
  const float value = fresh_evaluate("6kr/4N1pp/8/8/4b3/4qn2/6PP/6KR w - -");
  EXPECT_EQ(pawn_entry().structure, 0);
  EXPECT_EQ(pawn_entry().white_shelter, -12);
  EXPECT_EQ(pawn_entry().black_shelter, 12);
  EXPECT_EQ(attack_entry(1).attack, -93);  // knight e7: sum 3
  EXPECT_EQ(attack_entry(-1).attack, 48);  // queen e3, knight f3, bishop e4: 5 + 3 + 4
  EXPECT_EQ(value, -58.0f / 64);
}

TEST_F(Evaluate, ZeroPawnKeyReadsTheNeverWrittenEntry) {
  empty_caches();
  set_up("4k3/8/8/8/8/8/8/4K3 w - -");
  ASSERT_EQ(position.keys[1], 0u);
  EXPECT_EQ(evaluate(position), 0.0f);
  const PawnEntry& e = static_cast<PawnEntry*>(pawn_table.entries)[0];
  EXPECT_EQ(e.check | e.structure | e.white_shelter | e.black_shelter, 0);
}

// Every part is read back from its cache: an entry changed behind the
// evaluation's back shows up in the result.
TEST_F(Evaluate, SecondCallHitsAllThreeCaches) {
  const char* fen = "6k1/8/5Q2/5N2/8/1B6/8/6RK w - -";
  const float first = fresh_evaluate(fen);
  EXPECT_EQ(evaluate(position), first);
  PawnEntry changed = pawn_entry();
  changed.structure += 64;
  save_pawn_entry(pawn_slot(position), changed);
  EXPECT_EQ(evaluate(position), first + 1.0f);
  attack_entry(1).bishop_pair += 64;
  EXPECT_EQ(evaluate(position), first + 2.0f);
  attack_entry(-1).bishop_pair -= 128;
  EXPECT_EQ(evaluate(position), first);
}

TEST_F(Evaluate, PawnEntryKeepsTheShelterOfThePositionThatStoredIt) {
  fresh_evaluate("6k1/5ppp/8/8/8/8/5PPP/6K1 w - -");
  const uint64_t pawn_key = position.keys[1];
  const uint64_t black_attack_key = position.keys[3];
  const AttackEntry black_before = attack_entry(-1);

  // The white king walks to e1: the pawn key is the same, the Black-attack
  // key (which holds the white king) is not.
  set_up("6k1/5ppp/8/8/8/8/5PPP/4K3 w - -");
  ASSERT_EQ(position.keys[1], pawn_key);
  ASSERT_NE(position.keys[3], black_attack_key);
  evaluate(position);
  EXPECT_EQ(pawn_entry().white_shelter, 60) << "stale shelter of the king on g1";
  EXPECT_EQ(attack_entry(-1).check, static_cast<uint32_t>(position.keys[3] >> 32));
  EXPECT_EQ(attack_entry(-1).attack, black_before.attack);

  fresh_evaluate("6k1/5ppp/8/8/8/8/5PPP/4K3 w - -");
  EXPECT_EQ(pawn_entry().white_shelter, -120);
}

TEST_F(Evaluate, CornerRookMoveChangesThePawnEntry) {
  fresh_evaluate("6k1/5ppp/8/8/8/8/5PPP/6KR w - -");
  EXPECT_EQ(pawn_entry().white_shelter, 28);
  const uint64_t boxed_key = position.keys[1];
  set_up("6k1/5ppp/8/8/8/7R/5PPP/6K1 w - -");  // the rook leaves its corner
  EXPECT_NE(position.keys[1], boxed_key);
  evaluate(position);
  EXPECT_EQ(pawn_entry().white_shelter, 60);
}

}  // namespace
