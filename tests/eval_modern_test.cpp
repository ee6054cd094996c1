// The Modern search's own evaluation terms: colour-symmetric, and ordered
// where the order is plain.
#include <cctype>
#include <string>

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

}  // namespace
