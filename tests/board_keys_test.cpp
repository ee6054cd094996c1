// The random generator, the key table drawn from it and the repetition table.
#include <cstring>

#include "board_helpers.h"

namespace board_test {
namespace {

class Keys : public BoardTest {};

TEST_F(Keys, GeneratorFollowsThe1998Reference) {
  mt_seed(1);
  const uint32_t expected[] = {3796174982u, 4182529786u, 2180050607u, 3809380472u, 2960793660u};
  for (uint32_t e : expected) EXPECT_EQ(mt_next32(), e);
  mt_seed(1);
  const uint64_t low = mt_next32(), high = mt_next32();
  mt_seed(1);
  EXPECT_EQ(mt_next64(), low | high << 32);
}

TEST_F(Keys, StartingPositionWords) {
  init_keys();
  set_fen(START);
  EXPECT_EQ(position.keys[0], 0xe4a6c83e7d5e394full);
  EXPECT_EQ(position.keys[1], 0xe287e01079dad6c4ull);
  EXPECT_EQ(position.keys[2], 0xf6c0b23b4ba001c8ull);
  EXPECT_EQ(position.keys[3], 0x7d75d9fe6ab7f534ull);
  EXPECT_EQ(key_table[PAWN + 6][sq("e2")][0], 0x4c349ad272af8eb7ull);
}

// Which words each piece contributes to.
TEST_F(Keys, WordsDrawnPerPiece) {
  struct Case {
    int type;
    const char* square;
    bool words[4];
  };
  const Case cases[] = {
      {PAWN, "e4", {true, true, false, false}},    {-PAWN, "e4", {true, true, false, false}},
      {ROOK, "a1", {true, true, true, false}},     {ROOK, "c1", {true, false, true, false}},
      {ROOK, "g1", {true, true, true, false}},     {ROOK, "a8", {true, false, true, false}},
      {-ROOK, "h8", {true, true, false, true}},    {-ROOK, "b8", {true, true, false, true}},
      {-ROOK, "h1", {true, false, false, true}},   {KNIGHT, "b1", {true, false, true, false}},
      {-QUEEN, "d8", {true, false, false, true}},  {KING, "e1", {true, false, false, true}},
      {-KING, "e8", {true, false, true, false}},   {-BISHOP, "c8", {true, false, false, true}},
  };
  for (const Case& c : cases)
    for (int w = 0; w < 4; ++w)
      EXPECT_EQ(key_table[c.type + 6][sq(c.square)][w] != 0, c.words[w])
          << "type " << c.type << " on " << c.square << " word " << w;
  for (int s = 0; s < 128; ++s)
    for (int w = 0; w < 4; ++w) EXPECT_EQ(key_table[6][s][w], 0u);
  EXPECT_EQ(key_table[PAWN + 6][8][0], 0u);  // no square
}

class Repetition : public BoardTest {
 protected:
  void SetUp() override { set_fen(START); }
  int filled() const {
    int n = 0;
    for (uint64_t slot : position.repetition) n += slot != 0;
    return n;
  }
};

TEST_F(Repetition, InsertTwiceStoresOnceAndRemoveDeletes) {
  EXPECT_TRUE(repetition_insert(position));
  EXPECT_FALSE(repetition_insert(position));
  EXPECT_EQ(filled(), 1);
  repetition_remove(position);
  EXPECT_EQ(filled(), 0);
  EXPECT_TRUE(repetition_insert(position));
}

TEST_F(Repetition, SlotMixesSideEnPassantAndCastling) {
  const int base = repetition_slot(position);
  const uint32_t low = static_cast<uint32_t>(position.keys[0]);
  EXPECT_EQ(base, static_cast<int>((low ^ 1u ^ (512u * 15u)) & 1023u));
  position.side = -1;
  EXPECT_EQ(repetition_slot(position), static_cast<int>((low ^ 0xffffffffu ^ (512u * 15u)) & 1023u));
  position.ep_square = sq("e4");
  EXPECT_EQ(repetition_slot(position),
            static_cast<int>((low ^ 0xffffffffu ^ (4u * 52u) ^ (512u * 15u)) & 1023u));
}

TEST_F(Repetition, CollidingKeysProbeOnAndStayFindable) {
  // Two positions (White and Black to move, same placement) share the main
  // key; a key moved so its probe starts at the same slot collides too.
  const int slot = repetition_slot(position);
  EXPECT_TRUE(repetition_insert(position));
  const uint64_t first = position.keys[0];
  position.keys[0] ^= 1ull << 40;  // same low 32 bits: same start slot
  EXPECT_TRUE(repetition_insert(position));
  EXPECT_EQ(position.repetition[(slot + 1) % 1024], position.keys[0]);
  repetition_remove(position);
  position.keys[0] = first;
  EXPECT_FALSE(repetition_insert(position));  // the earlier one is still found
  EXPECT_EQ(filled(), 1);

  // Black to move starts elsewhere, but a probe that reaches the White copy
  // takes it for the same position.
  position.side = -1;
  const int black_slot = repetition_slot(position);
  ASSERT_NE(black_slot, slot);
  for (int i = black_slot; i != slot; i = (i + 1) % 1024) position.repetition[i] = 0x5555 + i;
  EXPECT_FALSE(repetition_insert(position));
}

TEST_F(Repetition, KeyZeroIsNeverStored) {
  position.keys[0] = 0;
  EXPECT_FALSE(repetition_insert(position));
  EXPECT_EQ(filled(), 0);
}

}  // namespace
}  // namespace board_test
