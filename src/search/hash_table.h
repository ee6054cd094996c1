// The four hash tables: the main transposition table of the search and the
// three evaluation caches (whose entries are described in eval/evaluate.h).
#pragma once

#include <cstdint>

#include "board/position.h"

struct HashTable {
  uint32_t byte_size;
  uint32_t entry_count;  // a power of two
  uint32_t index_mask;   // main table: count - 2 (buckets of two); others: count - 1
  void* entries;
  uint32_t entry_size;
};

// 12 bytes.  from bit 7: terminal (valid at any depth); to bit 7: free (not
// written since the last clearing); flags bits 0-3 kind, bits 4-5 bound.
struct HashEntry {
  uint32_t check;  // high half of the main key
  int16_t score;   // 1/64 pawn
  int16_t depth;   // 1/256 ply
  uint8_t from;
  uint8_t to;
  uint8_t flags;
};
static_assert(sizeof(HashEntry) == 12);

constexpr int BOUND_NONE = 0, BOUND_EXACT = 1, BOUND_UPPER = 2, BOUND_LOWER = 3;

extern HashTable main_table;
extern HashTable pawn_table;
extern HashTable piece_tables[2];  // White's pieces, Black's pieces

void allocate_table(HashTable& table, uint32_t requested_bytes);
// Sizes requested at start-up, in MiB.
constexpr uint32_t MAIN_TABLE_MIB = 32;
constexpr uint32_t PAWN_TABLE_MIB = 8;
constexpr uint32_t PIECE_TABLE_MIB = 8;
void clear_main_table();
HashEntry* probe_entry(const Position& pos);
// Starts loading the bucket that probe_entry will read once the side to move
// is side_to_move; called right after a move is made, when the child's key
// is known, so the load overlaps the work before the child's probe.  Always
// inlined: g++ takes a function of a prefetch alone for one without effects
// and may drop calls to it before inlining them.
[[gnu::always_inline]] inline void prefetch_entry(const Position& pos, int side_to_move) {
  const uint32_t index =
      (static_cast<uint32_t>(pos.keys[0]) ^ static_cast<uint32_t>(side_to_move)) & main_table.index_mask;
  __builtin_prefetch(static_cast<const HashEntry*>(main_table.entries) + index);
}
void store_entry(const Position& pos, int depth, float value, float alpha, float beta,
                 const Move& move, int terminal);
