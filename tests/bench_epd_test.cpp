// EPD fields and the test command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/keys.h"
#include "board/position.h"
#include "book_support.h"
#include "driver/bench.h"
#include "driver/epd.h"

namespace {

// tag carries its trailing space, so the expected value starts right at the first character after
// it.
struct FieldCase {
  const char* tag;
  const char* line;
  const char* value;
};

TEST(EpdField, CopiesTheFirstValueUpToItsSemicolon) {
  const FieldCase cases[] = {
      {"bm ", "8/8/8/8/8/8/8/K1k5 w - - bm Qd1+; id \"BK.01\";", "Qd1+"},
      {"bm ", "8/8/8/8/8/8/8/K1k5 w - - bm Nd5 a4; id \"BK.05\";", "Nd5 a4"},
      {"id ", "8/8/8/8/8/8/8/K1k5 w - - bm Qd1+; id \"BK.01\";", "\"BK.01\""},
      {"c0 ", "fen c0 \"first\"; c0 \"second\";", "\"first\""},
      // Without a closing ';' the value runs to the end, newline included.
      {"id ", "fen bm e4; id \"open\"\n", "\"open\"\n"},
      {"c0 ", "fen bm e4; id \"x\";", ""},
      {"bm ", "fen bm ;", ""},
      {"bm ", "fen bm ", ""},
      {"bm ", "", ""},
  };
  for (const FieldCase& c : cases) {
    // The buffer starts without a zero byte, so the terminator has to come from epd_field. For a
    // missing tag or an empty line the case passes only if an empty string is really written.
    char out[256];
    std::memset(out, 'z', sizeof out);
    epd_field(out, c.tag, c.line);
    EXPECT_STREQ(out, c.value) << c.tag << "in " << c.line;
  }
}

// An empty message is the expected answer for a line that has no id, even when its other fields
// are well formed.
struct MessageCase {
  const char* line;
  std::string message;
};

TEST(TestMessage, NamesIdAndCommentAsTheLineHasThem) {
  const MessageCase cases[] = {
      {"fen bm Qd1+; id \"BK.01\"; c0 \"mate\";\n", "position \"BK.01\" (\"mate\") loaded"},
      {"fen bm Qd1+; id \"BK.01\";\n", "position \"BK.01\" loaded"},
      // An id without ';' keeps the newline and ends the message's reading.
      {"fen bm Qd1+; id \"BK.01\"\n", "position \"BK.01\"\n loaded"},
      {"fen bm Qd1+; id \"BK.01\"; c0 \"no end\"\n", "position \"BK.01\" (\"no end\"\n) loaded"},
      // A comment before the id is not part of the message.
      {"fen c0 \"early\"; id \"late\";", "position \"late\" loaded"},
      {"fen bm Qd1+;\n", ""},
      // An id at the very end of the text, with nothing after it.
      {"fen bm e4; id", "position  loaded"},
      {"fen bm e4; id \"", "position \" loaded"},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(test_message(c.line), c.message) << c.line;
}

TEST(TestMessage, LongCommentIsPrintedWhole) {
  // 400 characters are more than the 256-byte buffer of the field test above, so a copy through a
  // buffer of that size would cut the message.
  std::string comment(400, 'c');
  std::string line = "fen id \"long\"; c0 \"" + comment + "\";\n";
  EXPECT_EQ(test_message(line.c_str()), "position \"long\" (\"" + comment + "\") loaded");
}

// The tests see a command's effect in two places: the text that run captures, and the global
// position, which keeps its state from one call to the next.
class TestCommand : public TempDirTest {
 protected:
  static void SetUpTestSuite() { init_keys(); }

  // A null text stands for a missing argument and leaves args[0] null, while "" is passed on as an
  // argument that is present but empty. The text is copied because args needs writable strings;
  // anything beyond 63 characters is cut.
  std::string run(const char* text) {
    char word[64];
    std::snprintf(word, sizeof word, "%s", text ? text : "");
    char* args[] = {text ? word : nullptr, nullptr};
    testing::internal::CaptureStdout();
    test_command(args);
    return testing::internal::GetCapturedStdout();
  }
};

// The lines differ in what the tests check: d1 holds a queen only in the second, and Black is to
// move only in the third, which has no id and so loads without a message.
constexpr const char* SUITE =
    "4k3/8/8/8/8/8/8/R3K3 w Q - bm Ra8+; id \"rook\"; c0 \"first line\";\n"
    "4k3/8/8/8/8/8/8/3QK3 w - - bm Qd8+; id \"queen\";\n"
    "4k3/8/8/8/8/8/8/2B1K3 b - - bm Kd7; c0 \"no name\";\n";

TEST_F(TestCommand, WithoutArgumentAsksForOne) {
  EXPECT_EQ(run(nullptr), "\ntest takes one parameter\n\n");
}

TEST_F(TestCommand, WithoutSuiteFileSaysSo) {
  EXPECT_EQ(run("rook"), "file testsuite.epd not found\n");
}

TEST_F(TestCommand, LoadsTheFirstLineThatContainsTheText) {
  write_text("testsuite.epd", SUITE);
  struct Case {
    const char* text;
    const char* output;
    int side;
    int piece_on_d1;
  };
  // The order matters: from the second case on, each changes the side to move or the piece on d1,
  // so a command that printed its message without loading would fail. For example, "" must empty
  // the d1 that "queen" filled.
  const Case cases[] = {
      {"queen", "position \"queen\" loaded", 1, QUEEN},
      // An empty text is in every line; the first line is loaded.
      {"", "position \"rook\" (\"first line\") loaded", 1, 0},
      // The text may match inside the position itself.
      {"3QK3", "position \"queen\" loaded", 1, QUEEN},
      {"2B1K3", "", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.text), c.output) << c.text;
    EXPECT_EQ(position.side, c.side) << c.text;
    // Rank 0, file 3 is d1: in 3QK3 three empty squares precede the queen.
    EXPECT_EQ(piece_on(position, square_of(0, 3)), c.piece_on_d1) << c.text;
  }
}

TEST_F(TestCommand, UnknownTextLeavesThePositionAlone) {
  write_text("testsuite.epd", SUITE);
  // The queen position is loaded first so that a fallback to the suite's first line would show as
  // an empty d1.
  run("queen");
  uint64_t key = position.keys[0];
  EXPECT_EQ(run("nowhere"), "position nowhere not found\n");
  EXPECT_EQ(position.keys[0], key);
  EXPECT_EQ(piece_on(position, square_of(0, 3)), QUEEN);
}

}  // namespace
