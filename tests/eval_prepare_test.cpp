#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "eval_fixture.h"

namespace {

class Prepare : public EvalFixture {
 protected:
  // What the start-up's new game does for the evaluation.
  static std::string new_game_output() {
    set_up(START_POSITION);
    prepare_evaluation(position);
    ::testing::internal::CaptureStdout();
    check_pst_symmetry(position);
    return ::testing::internal::GetCapturedStdout();
  }

  static std::vector<std::string> eval_csv_lines() {
    std::ifstream in("eval.csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Sum of the table entries of all pieces plus the material-balance
  // offset c for every rook, bishop, queen and knight.
  static float root_value(float c) {
    float sum = 0;
    for (int s = 0; s < 120; ++s) {
      if (!on_board(s)) continue;
      const int t = piece_on(position, s);
      if (t == 0) continue;
      sum += position.pst[t + 6][s];
      if (std::abs(t) <= KNIGHT) sum += c;
    }
    return sum;
  }
};

TEST_F(Prepare, NewGameTables) {
  EXPECT_EQ(new_game_output(), "");
  EXPECT_EQ(running_score(), 0.0f);
  EXPECT_EQ(pst(KNIGHT, "b1"), 2.40625f);
  EXPECT_EQ(pst(KING, "a8"), -1.0f);
  // Blend, development and king zone on the start position (G = 1/8).
  EXPECT_EQ(pst(PAWN, "e4"), 1.328125f);
  EXPECT_EQ(pst(BISHOP, "c1"), 2.796875f);
  EXPECT_EQ(pst(QUEEN, "d1"), 9.046875f);  // a quarter of the rook ray's G past d2
  EXPECT_EQ(pst(ROOK, "e1"), 5.109375f);
  EXPECT_EQ(pst(BISHOP, "b5"), 3.21875f);  // G from d7's ray, G / 2 from e8's past d7
  EXPECT_EQ(pst(BISHOP, "g5"), 3.21875f);  // G from e7's ray, G / 2 from d8's past e7
  EXPECT_EQ(pst(-ROOK, "e8"), -5.109375f);
  for (int t = -6; t <= 6; ++t) {
    for (int s = 0; s < 128; ++s) {
      float x = position.pst[t + 6][s] * 64;
      EXPECT_EQ(x, std::rint(x)) << "type " << t << " square " << s;
    }
  }
}

TEST_F(Prepare, EvalCsvHoldsTheTwelveTablesBlackKingFirst) {
  // Other test programs write "eval.csv" too; read ours in a directory of its own.
  char dir[] = "/tmp/velto_eval_csv_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir), 0);
  new_game_output();
  const std::vector<std::string> lines = eval_csv_lines();
  std::remove("eval.csv");
  EXPECT_EQ(chdir(previous), 0);
  std::free(previous);
  rmdir(dir);
  ASSERT_EQ(lines.size(), 96u);
  EXPECT_EQ(lines[0],
            "0.000000 0.000000 0.062500 0.062500 0.062500 0.062500 0.000000 0.000000");
  // Types -6..-1, 1..6, ranks 8 to 1: the White king's rank 8 is line 88,
  // the White knight's rank 1 line 79.
  EXPECT_EQ(lines[88].substr(0, 9), "-1.000000");
  EXPECT_EQ(lines[79].substr(0, 18), "2.640625 2.406250 ");
  for (const std::string& line : lines) EXPECT_EQ(line.find("-0.000000"), std::string::npos) << line;
}

TEST_F(Prepare, SymmetryCheckReportsEveryDifferingSquare) {
  new_game_output();
  const float knight_e4 = pst(KNIGHT, "e4");
  position.pst[KNIGHT + 6][square_of(3, 4)] = 1.5f;
  position.pst[PAWN + 6][square_of(6, 0)] = NAN;
  ::testing::internal::CaptureStdout();
  check_pst_symmetry(position);
  const std::string out = ::testing::internal::GetCapturedStdout();
  char expected[64];
  std::snprintf(expected, sizeof expected, "e4 1.500000!=%f\na7 nan!=%f\n", knight_e4,
                -position.pst[-PAWN + 6][square_of(1, 0)]);
  EXPECT_EQ(out, expected);
}

TEST_F(Prepare, DeadDrawMaterialLeavesTheTablesAlone) {
  struct Case {
    const char* fen;
    int result;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", 1},   {"4k3/8/8/8/8/8/8/3BK3 w - -", 1},
      {"4k3/8/8/8/8/8/8/3NK3 w - -", 1},  {"3bk3/8/8/8/8/8/8/3NK3 w - -", 1},
      {"3nk3/8/8/8/8/8/8/3NK3 w - -", 1}, {"4k3/8/8/8/8/8/8/2NNK3 w - -", 0},
      {"4k3/8/8/8/8/8/PPP5/4K3 w - -", 0}, {"3bk3/8/8/8/8/8/P7/3NK3 w - -", 0},
      {"4k3/8/8/8/8/8/8/3RK3 w - -", 0},
  };
  for (const Case& c : cases) {
    set_up(START_POSITION);
    static float before[13][128];
    std::memcpy(before, position.pst, sizeof before);
    set_up(c.fen);
    position.undo_top->move.score = 7.0f;
    EXPECT_EQ(prepare_evaluation(position), c.result) << c.fen;
    EXPECT_EQ(std::memcmp(before, position.pst, sizeof before) == 0, c.result == 1) << c.fen;
    if (c.result == 1) {
      EXPECT_EQ(running_score(), 0.0f) << c.fen;
    }
  }
}

TEST_F(Prepare, PawnlessKingTables) {
  struct Entry {
    int type;
    const char* square;
    float value;
  };
  struct Case {
    const char* fen;
    float score;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      // Equal material: the edge tables (-3, 1); no balance step.
      {"r3k3/8/8/8/8/8/8/R3K3 w - -", -0.125f,
       {{KING, "a1", -0.328125f}, {KING, "d4", -0.046875f}, {-KING, "a8", 0.109375f},
        {-KING, "e8", 0.0625f}, {ROOK, "a1", 5.0f}}},
      // White ahead: (-1, 3) and the rook a quarter lower, paid back in the score.
      {"4k3/8/8/8/8/8/8/R3K3 w - -", 5.125f,
       {{KING, "a1", -0.109375f}, {-KING, "a8", 0.328125f}, {ROOK, "a1", 4.75f}}},
      {"r3k3/8/8/8/8/8/8/4K3 w - -", -5.125f,
       {{KING, "e1", -0.1875f}, {-KING, "e8", 0.0625f}, {-ROOK, "a8", -4.75f}}},
      // King, bishop e1 and knight: w = 2 - (4 xor 0) = -2, White tables x 3;
      // h1 is 10.5 / 64 before rounding and goes to the even 10.
      {"k7/8/8/8/8/8/8/1N2BK2 w - -", NAN,
       {{KING, "a8", 0.328125f}, {KING, "h1", 0.15625f}, {KING, "e4", 0.046875f},
        {KING, "a1", 0.0f}, {-KING, "a8", -0.109375f}, {-KING, "d4", -0.015625f}}},
      // Black bishop e8: w = 2 - (4 xor 7) = -1, Black's table not multiplied.
      {"1n2bk2/8/8/8/8/8/8/K7 w - -", NAN,
       {{-KING, "h1", 0.0625f}, {-KING, "a8", 0.0625f}, {-KING, "d1", 0.03125f},
        {-KING, "h8", 0.0f}, {KING, "a1", -0.328125f}, {KING, "d4", -0.046875f}}},
  };
  for (const Case& c : cases) {
    set_up(c.fen);
    for (const Entry& e : c.entries) EXPECT_EQ(pst(e.type, e.square), e.value) << c.fen << " " << e.type << e.square;
    if (!std::isnan(c.score)) {
      EXPECT_EQ(running_score(), c.score) << c.fen;
    }
  }
}

TEST_F(Prepare, PassedPawnAndOpenFileRookEntries) {
  struct Entry {
    int type;
    const char* square;
    float value;
  };
  struct Case {
    const char* fen;
    std::vector<Entry> entries;
  };
  // Phase 0: pure endgame tables, no development or king-zone terms; one pawn
  // up gives c = 1/8 on every rook, bishop, queen and knight entry.
  const Case cases[] = {
      {"4k3/8/8/4P3/8/8/8/4K3 w - -",
       {{ROOK, "e1", 5.171875f},     // behind the passer
        {ROOK, "e6", 4.703125f},     // in front of it
        {ROOK, "d6", 5.203125f},     // open file
        {-ROOK, "e6", -5.421875f},   // half-open file of an isolated pawn
        {-ROOK, "d6", -5.421875f},   // open file
        {ROOK, "e5", 5.171875f},
        {KNIGHT, "e6", 2.5625f},     // outpost, but blocking
        {KNIGHT, "e8", 2.296875f},
        {BISHOP, "e6", 2.6875f},
        {-BISHOP, "e6", -3.28125f}}},  // blockade
      {"4k3/8/8/8/4p3/8/8/4K3 w - -",
       {{-ROOK, "e8", -5.171875f},
        {-ROOK, "e3", -4.703125f},
        {ROOK, "e3", 5.421875f},
        {ROOK, "d3", 5.421875f},
        {ROOK, "e4", 5.421875f},
        {-KNIGHT, "e3", -2.5625f},
        {-BISHOP, "e3", -2.6875f},
        {BISHOP, "e3", 3.28125f}}},
  };
  for (const Case& c : cases) {
    set_up(c.fen);
    for (const Entry& e : c.entries)
      EXPECT_EQ(pst(e.type, e.square), e.value) << c.fen << " " << e.type << e.square;
  }
}

TEST_F(Prepare, LoneBishopDevaluesPawnsOnItsColour) {
  struct Case {
    const char* with_bishops;
    const char* without;
    float dark, light;  // change of White's pawn entries on a1-coloured / other squares
  };
  const Case cases[] = {
      {"4k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - -", "4k3/pppp4/8/8/8/8/PPPP4/3BK3 w - -",
       -1.0f / 32, 1.0f / 32},
      {"2b1k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - -", "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - -",
       -1.0f / 32, -1.0f / 32},
  };
  for (const Case& c : cases) {
    set_up(c.without);
    static float white[128], black[128];
    std::memcpy(white, position.pst[PAWN + 6], sizeof white);
    std::memcpy(black, position.pst[-PAWN + 6], sizeof black);
    set_up(c.with_bishops);
    for (int r = 0; r < 8; ++r) {
      for (int f = 0; f < 8; ++f) {
        const int s = square_of(r, f);
        const float change = (r + f) % 2 == 0 ? c.dark : c.light;
        EXPECT_EQ(position.pst[PAWN + 6][s] - white[s], change) << c.with_bishops << " " << s;
        EXPECT_EQ(position.pst[-PAWN + 6][s] - black[s], -change) << c.with_bishops << " " << s;
      }
    }
  }
}

TEST_F(Prepare, RunningScoreIsTheTableSumPlusTheBalanceOffset) {
  struct Case {
    const char* fen;
    float c;
  };
  const Case cases[] = {
      {START_POSITION, 0.0f},
      {"rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0.125f},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq -", 0.0f},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0.25f},
      {"4k3/8/8/8/8/8/8/R3K3 w - -", 0.25f},
      {"1k6/pp6/8/8/8/8/8/1K6 w - -", -0.25f},
  };
  for (const Case& c : cases) {
    set_up(c.fen);
    EXPECT_EQ(running_score(), root_value(c.c)) << c.fen;
  }
  set_up(START_POSITION);
  EXPECT_EQ(running_score(), 0.0f);
}

// The generators price every move from these tables: the running score of
// the position after it.
TEST_F(Prepare, RootMovesCarryTheRunningScoreAfterThem) {
  for (const char* fen : {START_POSITION, "4k3/8/8/3p4/4P3/8/8/4K3 w - -",
                          "r3k3/8/8/8/8/8/8/R3K3 b - -"}) {
    set_up(fen);
    ASSERT_GT(root_moves_end - root_moves, 0) << fen;
    for (const Move* m = root_moves; m != root_moves_end; ++m) {
      if (m->kind != KIND_PLAIN && m->kind != KIND_DOUBLE_STEP && m->kind != KIND_ROOK_RIGHTS &&
          m->kind != KIND_KING_RIGHTS)
        continue;
      const int captured = piece_on(position, m->to);
      const float expected = running_score() + position.pst[m->piece + 6][m->to] -
                             position.pst[m->piece + 6][m->from] - position.pst[captured + 6][m->to];
      EXPECT_EQ(m->score, expected) << fen << " move " << m->from << "-" << m->to;
    }
  }
}

TEST_F(Prepare, AddRayHalvesBeyondEveryPawn) {
  set_up("4k3/8/5p2/8/8/2P5/8/4K3 w - -");
  static float before[13][128];
  std::memcpy(before, position.pst, sizeof before);
  add_ray(position, 0, 0, 1, 1, ROOK, QUEEN, 1.0f);
  const struct {
    const char* square;
    float v;
  } ray[] = {{"a1", 0}, {"b2", 1}, {"c3", 1}, {"d4", 0.5f}, {"e5", 0.5f},
             {"f6", 0.5f}, {"g7", 0.25f}, {"h8", 0.25f}};
  float total = 0;
  for (const auto& r : ray) {
    const int s = square_of(r.square[1] - '1', r.square[0] - 'a');
    EXPECT_EQ(position.pst[ROOK + 6][s] - before[ROOK + 6][s], r.v) << r.square;
    EXPECT_EQ(position.pst[QUEEN + 6][s] - before[QUEEN + 6][s], r.v / 2) << r.square;
    total += r.v;
  }
  float changed = 0;
  for (int t = 0; t < 13; ++t)
    for (int s = 0; s < 128; ++s) changed += position.pst[t][s] - before[t][s];
  EXPECT_EQ(changed, total * 1.5f) << "nothing off the ray changes";
}

}  // namespace
