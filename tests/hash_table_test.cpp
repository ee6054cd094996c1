/*
 * Checks how the hash tables are sized and how the main table stores and finds search results. The
 * size tests call allocate_table with byte requests and compare the entry count, byte size and
 * index mask it leaves in the table. The MainTable tests then share one 64-entry table, cleared
 * before each test, and write to it through store_entry. They look at the outcome both through
 * probe_entry, as a search would, and by reading the two slots of a bucket directly, which shows
 * where a result went.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "eval/caches.h"
#include "search/hash_table.h"

namespace {

// The expected entry count is the request divided by the entry size, rounded down to a power of
// two. For 33554432 bytes and 12-byte entries that is 2796202, so 2097152 entries, which take 24
// MB.
struct SizeCase {
  HashTable* table;
  uint32_t request;
  uint32_t entries;
  uint32_t reported_mb;  // byte_size >> 20
  uint32_t reported_k;   // entry_count >> 10
};

TEST(HashTableSize, PowerOfTwoEntriesWithinTheRequest) {
  const SizeCase cases[] = {
      {&main_table, 33554432, 2097152, 24, 2048},
      {&main_table, 1048576, 65536, 0, 64},
      {&pawn_table, 8388608, 524288, 6, 512},
      {&piece_tables[0], 8388608, 1048576, 8, 1024},
      {&piece_tables[1], 8388608, 1048576, 8, 1024},
      {&main_table, 25, 2, 0, 0},    // exactly two entries
      {&pawn_table, 23, 1, 0, 0},    // one entry, one byte short of two
  };
  for (const SizeCase& c : cases) {
    allocate_table(*c.table, c.request);
    SCOPED_TRACE(c.request);
    EXPECT_EQ(c.table->entry_count, c.entries);
    EXPECT_EQ(c.table->byte_size, c.entries * c.table->entry_size);
    EXPECT_EQ(c.table->byte_size >> 20, c.reported_mb);
    EXPECT_EQ(c.table->entry_count >> 10, c.reported_k);
    // A main table bucket is two neighbouring entries, so its mask also clears the lowest bit and
    // an index always lands on slot 0: 64 entries give mask 62.
    const uint32_t buckets = c.table == &main_table ? 2 : 1;
    EXPECT_EQ(c.table->index_mask, c.entries - buckets);
    ASSERT_NE(c.table->entries, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(c.table->entries);
    // The step of 4093 leaves remainder 1 modulo 12 and 5 modulo 8, so the samples fall on every
    // byte offset within an entry without reading the whole table.
    for (uint32_t i = 0; i < c.table->byte_size; i += 4093) EXPECT_EQ(bytes[i], 0) << i;
  }
  EXPECT_EQ(main_table.entry_size, 12u);
  EXPECT_EQ(pawn_table.entry_size, 12u);
  EXPECT_EQ(piece_tables[0].entry_size, 8u);
}

// The minimum is one whole bucket even when that exceeds the request: 24 bytes for the main table,
// one entry for the others. Mask 0 then sends every key to the first bucket.
TEST(HashTableSize, TooSmallRequestsGiveTheSmallestUsableTable) {
  struct Case {
    HashTable* table;
    uint32_t request;
    uint32_t entries;
  };
  const Case cases[] = {{&main_table, 0, 2},      {&main_table, 12, 2},     {&main_table, 23, 2},
                        {&pawn_table, 0, 1},      {&pawn_table, 11, 1},     {&piece_tables[1], 7, 1}};
  for (const Case& c : cases) {
    allocate_table(*c.table, c.request);
    SCOPED_TRACE(c.request);
    EXPECT_EQ(c.table->entry_count, c.entries);
    EXPECT_EQ(c.table->byte_size, c.entries * c.table->entry_size);
    EXPECT_EQ(c.table->index_mask, 0u);
    ASSERT_NE(c.table->entries, nullptr);
  }
}

// A small main table and positions that differ only in their key and side.
class MainTable : public ::testing::Test {
 protected:
  static constexpr uint64_t LOW = 0x00000010;  // bucket 16 for White to move
  static Position pos;

  void SetUp() override {
    allocate_table(main_table, 1024);  // 64 entries
    clear_main_table();
  }
  static void TearDownTestSuite() { allocate_table(main_table, 1024); }

  // Returns the one shared position, so a later call changes what an earlier reference shows. The
  // high half of the key becomes the check word, while the low half and the side pick the bucket.
  static const Position& at(uint32_t high, int side = 1, uint64_t low = LOW) {
    pos.keys[0] = (static_cast<uint64_t>(high) << 32) | low;
    pos.side = side;
    return pos;
  }
  static HashEntry* bucket(int side = 1) {
    // Side -1 converts to all ones and flips every bit of LOW, so with mask 62 White's bucket
    // starts at entry 16 and Black's at 46.
    return static_cast<HashEntry*>(main_table.entries) +
           ((static_cast<uint32_t>(LOW) ^ static_cast<uint32_t>(side)) & main_table.index_mask);
  }
  // Slot i of the bucket as the search reads it (check word unfolded).
  static HashEntry slot(int i, int side = 1) { return load_entry(bucket(side)[i]); }
  static std::optional<HashEntry> probe(const Position& p) {
    HashEntry e;
    if (!probe_entry(p, e)) return std::nullopt;
    return e;
  }
  static Move move(int from, int to, int kind = 0) {
    Move m{};
    m.from = from;
    m.to = to;
    m.kind = static_cast<uint8_t>(kind);
    return m;
  }
  // The default value 0.5 lies inside the window -1 to 1, so it is stored as an exact score of 32.
  static void store(uint32_t high, int depth, float value = 0.5f, int terminal = 0) {
    store_entry(at(high), depth, value, -1.0f, 1.0f, move(12, 28), terminal);
  }
};
Position MainTable::pos{};

TEST_F(MainTable, ClearedTableFindsNothingAndMarksEveryEntryFree) {
  const auto* table = static_cast<const HashEntry*>(main_table.entries);
  for (uint32_t i = 0; i < main_table.entry_count; ++i) {
    const HashEntry e = load_entry(table[i]);
    EXPECT_EQ(e.check, 0u);
    EXPECT_EQ(e.to, 0x80) << i;
    EXPECT_EQ(e.from | e.flags | e.score | e.depth, 0) << i;
  }
  for (uint32_t high : {1u, 0xdeadbeefu}) {
    EXPECT_FALSE(probe(at(high)));
    EXPECT_FALSE(probe(at(high, -1)));
  }
}

TEST_F(MainTable, StoreWritesTheExactBitLayout) {
  // Squares need only the low seven bits, which leaves bit 7 of from and to for flags. The score
  // is in 64ths, so -1.5 becomes -96.
  store_entry(at(0xabcd1234), 3 * 256 + 17, -1.5f, -2.0f, 2.0f, move(0x77, 0x70, 11), 1);
  ASSERT_TRUE(probe(at(0xabcd1234)));
  const HashEntry found = slot(0);
  const HashEntry* e = &found;
  EXPECT_EQ(e->check, 0xabcd1234u);
  EXPECT_EQ(e->score, -96);
  EXPECT_EQ(e->depth, 3 * 256 + 17);
  EXPECT_EQ(e->from, 0x80 | 0x77);  // terminal flag
  EXPECT_EQ(e->to, 0x70);           // free flag cleared
  EXPECT_EQ(e->flags, 11 | (BOUND_EXACT << 4));
  EXPECT_EQ(slot(1).to, 0x80) << "the other slot stays free";
}

// Values equal to a window edge count as bounds, not as exact scores.
TEST_F(MainTable, BoundFollowsTheWindowUnlessTerminal) {
  struct Case {
    float value;
    int terminal;
    int bound;
  };
  const Case cases[] = {{-2.0f, 0, BOUND_UPPER}, {-1.0f, 0, BOUND_UPPER}, {0.0f, 0, BOUND_EXACT},
                        {1.0f, 0, BOUND_LOWER},  {3.0f, 0, BOUND_LOWER},  {-1.0f, 1, BOUND_EXACT},
                        {1.0f, 1, BOUND_EXACT}};
  for (const Case& c : cases) {
    clear_main_table();
    store_entry(at(7), 256, c.value, -1.0f, 1.0f, move(0, 0), c.terminal);
    const auto e = probe(at(7));
    ASSERT_TRUE(e);
    EXPECT_EQ((e->flags >> 4) & 3, c.bound) << "value " << c.value << " terminal " << c.terminal;
    EXPECT_EQ(e->flags >> 6, 0);
  }
}

// 1/128 is half a step and goes to 0, while 3/128 is one and a half and goes to 2. -512 gives
// -32768, the lowest 16-bit value.
TEST_F(MainTable, ScoreIsRoundedToSixtyFourthsTiesToEven) {
  struct Case {
    float value;
    int score;
  };
  const Case cases[] = {{1.0f / 128, 0},   {3.0f / 128, 2},  {-3.0f / 128, -2},
                        {0.3f, 19},        {511.0f, 32704},  {-512.0f, -32768}};
  for (const Case& c : cases) {
    clear_main_table();
    store_entry(at(7), 256, c.value, -1000.0f, 1000.0f, move(0, 0), 0);
    ASSERT_TRUE(probe(at(7)));
    EXPECT_EQ(probe(at(7))->score, c.score) << c.value;
  }
}

TEST_F(MainTable, DeeperResultOfTheSamePositionStays) {
  store(5, 8 * 256);
  store(6, 256);  // slot 1
  HashEntry before[2];
  std::memcpy(before, bucket(), sizeof before);
  // One depth unit less is enough to be refused. The different value would show any overwrite, and
  // the comparison covers slot 1 too, so the result is not diverted there either.
  store(5, 8 * 256 - 1, -3.0f);
  EXPECT_EQ(std::memcmp(before, bucket(), sizeof before), 0);
}

TEST_F(MainTable, OtherPositionGoesToSlotOneWhenSlotZeroIsDeeper) {
  store(5, 8 * 256);
  store(6, 256);
  store(7, 2 * 256);  // replaces whatever slot 1 held
  EXPECT_EQ(slot(0).check, 5u);
  EXPECT_EQ(slot(1).check, 7u);
  EXPECT_EQ(slot(1).depth, 2 * 256);
  EXPECT_TRUE(probe(at(7)));
  EXPECT_FALSE(probe(at(6)));
}

TEST_F(MainTable, SamePositionAtLeastAsDeepMovesTheOldResultToSlotOne) {
  store(5, 4 * 256, 0.25f);
  // Equal depth already counts as deep enough to take slot 0.
  store(5, 4 * 256, 0.75f);
  EXPECT_EQ(slot(0).check, 5u);
  EXPECT_EQ(slot(0).score, 48);
  EXPECT_EQ(slot(1).check, 5u);
  EXPECT_EQ(slot(1).score, 16);
  EXPECT_EQ(slot(1).to & 0x80, 0) << "the copy is not free";
  EXPECT_EQ(probe(at(5))->score, 48) << "the probe finds slot 0 first";
}

TEST_F(MainTable, ShallowerSlotZeroOfAnotherPositionIsReplaced) {
  store(5, 256);
  store(6, 8 * 256);
  store(7, 2 * 256);  // slot 0 holds 6, deeper: goes to slot 1
  // Equal depth replaces here as well, but the old result of another position is dropped rather
  // than moved to slot 1.
  store(8, 8 * 256);  // slot 0 not deeper: replaced, slot 1 untouched
  EXPECT_EQ(slot(0).check, 8u);
  EXPECT_EQ(slot(1).check, 7u);
}

TEST_F(MainTable, SideToMoveChoosesTheBucketButNotTheCheck) {
  store_entry(at(5, -1), 256, 0.5f, -1.0f, 1.0f, move(1, 2), 0);
  EXPECT_NE(bucket(-1), bucket(1));
  EXPECT_TRUE(probe(at(5, -1)));
  EXPECT_FALSE(probe(at(5, 1)));
  EXPECT_EQ(slot(0, -1).check, 5u);
}

}  // namespace
