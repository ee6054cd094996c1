// Inputs found by fuzzing that once crashed, hung or corrupted the engine,
// each replayed in-process with the position checked from scratch after it.
#include <gtest/gtest.h>

#include <string>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/position.h"
#include "book/minimax.h"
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
  const std::string files[] = {
      "1. e4" + nul + " e5 *\n",
      nul,
      "[Event \"x\"]" + nul + "\n1. d4 *\n",
  };
  for (const std::string& text : files) {
    write_text("lines.pgn", text);
    char name[] = "lines.pgn";
    char* args[] = {name, nullptr};
    testing::internal::CaptureStdout();
    makebook_command(args);  // returned at all: no endless loop on the NUL
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("records written"), std::string::npos) << out;
    EXPECT_EQ(position_fault(position), nullptr);
  }
}

}  // namespace
