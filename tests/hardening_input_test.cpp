// Inputs found by fuzzing that once crashed, hung or corrupted the engine,
// each replayed in-process with the position checked from scratch after it.
#include <gtest/gtest.h>

#include <string>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/makebook.h"
#include "book_support.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class HardenedInput : public TempDirTest {
 protected:
  static void SetUpTestSuite() {
    init_keys();
    set_fen(START);
  }
};

// Book builder input with stray bytes: every file is read to its end.
TEST_F(HardenedInput, MakebookReadsPastNulBytes) {
  const std::string nul(1, '\0');
  const struct {
    std::string text;
    const char* summary;
  } files[] = {
      {"1. e4" + nul + " e5 *\n", "records written"},
      {nul, "no book moves in lines.pgn"},
      {"[Event \"x\"]" + nul + "\n1. d4 *\n", "no book moves in lines.pgn"},  // the NUL is no move
  };
  for (const auto& [text, summary] : files) {
    write_text("lines.pgn", text);
    char name[] = "lines.pgn";
    char* args[] = {name, nullptr};
    testing::internal::CaptureStdout();
    makebook_command(args);  // returned at all: no endless loop on the NUL
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(summary), std::string::npos) << out;
    EXPECT_EQ(position_fault(position), nullptr);
  }
}


// Material no game can reach is refused: a promotion could otherwise add a
// sixteenth piece to a list of fifteen, and crowds of queens could give
// more moves than a move list holds.
TEST_F(HardenedInput, SetFenRefusesImpossibleMaterial) {
  struct Case {
    const char* fen;
    int rejected;
  };
  const Case cases[] = {
      {"NNNNNNN1/NNNNNNNP/1N6/8/8/8/8/K6k w - -", 1},        // 15 knights and a pawn
      {"QQQ5/8/8/8/8/8/PPPPPPPP/K6k w - -", 1},              // 3 queens with 8 pawns
      {"k7/pppppppp/p7/8/8/8/8/K7 w - -", 1},                // 9 black pawns
      {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - -", 0},  // 9 queens, no pawns
      {"QQ6/8/8/8/8/8/PPPPPPP1/K6k w - -", 0},               // one queen promoted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!set_fen(c.fen), c.rejected != 0) << c.fen;
    EXPECT_EQ(position_fault(position), nullptr) << c.fen;
    EXPECT_LE(root_moves_end - root_moves, MAX_MOVES) << c.fen;
  }
  set_fen("3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - -");
  EXPECT_EQ(root_moves_end - root_moves, 218);
}

}  // namespace
