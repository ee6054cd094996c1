// The Modern search's own evaluation terms: colour-symmetric, and ordered
// where the order is plain; the fitted evaluation's features and value.
#include <cctype>
#include <string>

#include "eval/fitted_eval.h"
#include "eval/modern_eval.h"
#include "eval_fixture.h"

namespace {

class ModernEvaluate : public EvalFixture {
 protected:
  static float terms(const std::string& fen) {
    EXPECT_TRUE(set_fen(fen.c_str())) << fen;
    return modern_terms(position);
  }
};

// The same position with the colours exchanged: ranks flipped, pieces
// recoloured, the other side to move (castling and en passant left out).
std::string mirrored(const std::string& fen) {
  const size_t space = fen.find(' ');
  std::string placement = fen.substr(0, space), ranks[8], out;
  int r = 0;
  for (char c : placement) {
    if (c == '/') {
      ++r;
      continue;
    }
    ranks[r] += std::isalpha(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c))
                    : c;
  }
  for (int k = 7; k >= 0; --k) out += ranks[k] + (k > 0 ? "/" : "");
  return out + (fen[space + 1] == 'w' ? " b - -" : " w - -");
}

TEST_F(ModernEvaluate, MirroredPositionNegates) {
  const char* cases[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w - -",
      "2r3k1/1p3ppp/p3p3/3pP3/P2P4/1R3N2/5PPP/6K1 b - -",
      "8/5k2/8/2P5/8/8/1K6/8 w - -",
      "8/5k2/8/2P5/8/8/1K6/8 b - -",
      "6k1/8/1P6/8/8/8/5ppp/3R2K1 w - -",
      "4k3/8/8/3pP3/8/8/8/4K3 w - -",
  };
  for (const char* fen : cases) {
    const float value = terms(fen);
    EXPECT_EQ(terms(mirrored(fen)), -value) << fen;
  }
  EXPECT_EQ(terms(cases[0]), 0.0f);
}

TEST_F(ModernEvaluate, ClearOrders) {
  // A centralised knight reaches more than one in the corner.
  EXPECT_GT(terms("4k3/8/8/8/3N4/8/8/4K3 w - -"), terms("4k3/8/8/8/8/8/8/N3K3 w - -"));
  // Six squares more for the knight, 4/64 pawn each in both halves of the blend.
  EXPECT_EQ(terms("4k3/8/8/8/3N4/8/8/4K3 w - -") - terms("4k3/8/8/8/8/8/8/N3K3 w - -"), 0.375f);
  // Squares an enemy pawn guards do not count: c6 and e6 are taken from d4.
  EXPECT_EQ(terms("4k3/3p4/8/8/3N4/8/8/4K3 w - -") - terms("4k3/3p4/8/8/8/8/8/N3K3 w - -"), 0.25f);
  // A bishop shut in by its own pawn reaches less.
  EXPECT_GT(terms("4k3/8/8/8/8/8/8/B3K3 w - -"), terms("4k3/8/8/8/8/8/1P6/B3K3 w - -"));
}

class FittedEvaluate : public EvalFixture {
 protected:
  static int value(const std::string& fen) {
    EXPECT_TRUE(set_fen(fen.c_str())) << fen;
    return fitted::evaluate_units(position);
  }
  static fitted::Trace features(const std::string& fen) {
    EXPECT_TRUE(set_fen(fen.c_str())) << fen;
    fitted::Trace t;
    fitted::trace(position, t);
    return t;
  }
};

const char* const FITTED_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w - -",
    "2r3k1/1p3ppp/p3p3/3pP3/P2P4/1R3N2/5PPP/6K1 b - -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - -",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - -",
    "8/5k2/8/2P5/8/8/1K6/8 w - -",
    "4k3/8/8/3pP3/8/8/8/4K3 w - -",
    "3q2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
    "8/8/4k3/8/2b5/8/3B1K2/8 w - -",
};

TEST_F(FittedEvaluate, MirroredPositionNegates) {
  for (const char* fen : FITTED_POSITIONS) EXPECT_EQ(value(mirrored(fen)), -value(fen)) << fen;
  EXPECT_EQ(value(FITTED_POSITIONS[0]), 0);
}

// The value is the features' weighted sum as the fitting computes it: the
// counts times the weights, blended by the phase and scaled.
TEST_F(FittedEvaluate, ValueIsTheWeightedFeatures) {
  for (const char* fen : FITTED_POSITIONS) {
    const fitted::Trace t = features(fen);
    int mg = 0, eg = 0;
    for (int f = 0; f < fitted::FEATURES; ++f) {
      mg += t.count[f] * fitted::WEIGHTS[f].mg;
      eg += t.count[f] * fitted::WEIGHTS[f].eg;
    }
    const int blended = (mg * t.phase + eg * (fitted::FULL_PHASE - t.phase)) / fitted::FULL_PHASE;
    const int scale = blended > 0 ? t.white_scale : t.black_scale;
    EXPECT_EQ(value(fen), blended * scale / fitted::FULL_SCALE) << fen;
  }
}

TEST_F(FittedEvaluate, FeatureCounts) {
  using namespace fitted;
  struct Case {
    const char* fen;
    int feature;
    int count;
  };
  const Case cases[] = {
      // Passed: no enemy pawn ahead on its own or a neighbouring file.
      {"4k3/8/8/4P3/8/8/8/4K3 w - -", PASSED + 4, 1},
      {"4k3/3p4/8/4P3/8/8/8/4K3 w - -", PASSED + 4, 0},
      {"4k3/8/8/8/3p4/8/8/4K3 w - -", PASSED + 4, -1},  // Black's d4 pawn is four ranks on
      // A pawn beside or behind stops none: both are passed, on the same rank.
      {"4k3/8/8/4P3/3p4/8/8/4K3 w - -", PASSED + 4, 0},
      // Only the front one of two on a file is passed; the rear one is doubled.
      {"4k3/8/4P3/4P3/8/8/8/4K3 w - -", PASSED + 5, 1},
      {"4k3/8/4P3/4P3/8/8/8/4K3 w - -", PASSED + 4, 0},
      {"4k3/8/4P3/4P3/8/8/8/4K3 w - -", DOUBLED, 1},
      {"4k3/8/4P3/4P3/8/8/8/4K3 w - -", ISOLATED, 2},
      {"4k3/8/4p3/4P3/8/8/8/4K3 w - -", PASSED + 4, 0},
      // Blocked passer; the kings' distances to the square in front.
      {"4k3/8/4n3/4P3/8/8/8/4K3 w - -", PASSED_BLOCKED + 4, 1},
      {"4k3/8/4n3/4P3/8/8/8/4K3 w - -", PASSED_OWN_KING + 5, 1},
      {"4k3/8/4n3/4P3/8/8/8/4K3 w - -", PASSED_ENEMY_KING + 2, 1},
      // Guarded and side by side.
      {"4k3/8/8/3PP3/2P5/8/8/4K3 w - -", SUPPORTED + 4, 1},
      {"4k3/8/8/3PP3/2P5/8/8/4K3 w - -", PHALANX + 4, 2},
      // A pawn attacking a knight, a knight a rook, a rook a queen.
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", PAWN_THREAT, 1},
      {"4k3/8/8/3r4/8/4N3/8/4K3 w - -", MINOR_THREAT, 1},
      {"3qk3/8/8/8/8/8/8/3RK3 w - -", ROOK_THREAT, 1},
      // Open and half-open files for rooks.
      {"4k3/8/8/8/8/8/8/R3K3 w - -", ROOK_OPEN_FILE, 1},
      {"4k3/p7/8/8/8/8/8/R3K3 w - -", ROOK_HALF_OPEN_FILE, 1},
      // The king's shield: g2 near, h3 far, no pawn on f.
      {"6k1/5ppp/8/8/8/7P/6P1/6K1 w - -", SHIELD_NEAR, 1 - 3},
      {"6k1/5ppp/8/8/8/7P/6P1/6K1 w - -", SHIELD_FAR, 1},
      {"6k1/5ppp/8/8/8/7P/6P1/6K1 w - -", SHIELD_NONE, 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - -", BISHOP_PAIR, 0},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", BISHOP_PAIR, 1},
      // A knight on e5 guarded by d4: an outpost until a black pawn on d or f can chase it.
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_OUTPOST, 1},
      {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_OUTPOST, 0},
      {"4k3/8/8/4Np2/3P4/8/8/4K3 w - -", KNIGHT_OUTPOST, 1},
      {"4k3/4p3/8/4N3/3P4/8/8/4K3 w - -", KNIGHT_OUTPOST, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(features(c.fen).count[c.feature], c.count) << c.fen << " feature " << c.feature;
  // The queen on f6 reaches f7, f8, g7 and h8 next to the black king: 5
  // units for the queen and one for each of those squares past the first.
  const fitted::Trace queen = features("6k1/8/5Q2/8/8/8/8/6K1 b - -");
  int attack = -1;
  for (int b = 0; b < KING_ATTACK_BUCKETS; ++b)
    if (queen.count[KING_ATTACK + b] != 0) attack = b;
  EXPECT_EQ(attack, 5 + 4 - 1);
}

// Endings the stronger side cannot win are pulled towards a draw.
TEST_F(FittedEvaluate, Scales) {
  struct Case {
    const char* fen;
    int white_scale;
    int black_scale;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/2B1K3 w - -", 0, 0},              // a lone bishop, a lone king
      {"4k3/2b5/8/8/8/8/8/R3K3 w - -", 8, 0},             // rook against bishop
      {"4k3/3r4/8/8/8/8/8/Q3K3 w - -", 64, 8},            // queen against rook
      {"4k3/2b2p2/8/8/8/8/4P3/2B1K3 w - -", 64, 64},      // bishops of one colour
      {"4k3/3b1p2/8/8/8/8/4P3/2B1K3 w - -", 32, 32},      // of opposite colours
  };
  for (const Case& c : cases) {
    const fitted::Trace t = features(c.fen);
    EXPECT_EQ(t.white_scale, c.white_scale) << c.fen;
    EXPECT_EQ(t.black_scale, c.black_scale) << c.fen;
  }
}

}  // namespace
