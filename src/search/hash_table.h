// The main transposition table of the search (the evaluation's three caches
// are in eval/caches.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/table.h"


// 12 bytes.  from bit 7: terminal (valid at any depth); to bit 7: free (not
// written since the last clearing); flags bits 0-3 kind, bits 4-5 bound.
// In the table the threads of a search share, an entry's fields are read and
// written one by one as relaxed atomics and its check word is kept XORed with
// the other fields (entry_lock): an entry two threads wrote at once, or read
// while another wrote it, fails its check and is never used.  load_entry and
// save_entry give and take the plain fields.
struct HashEntry {
  uint32_t check;  // high half of the main key
  int16_t score;   // 1/64 pawn
  int16_t depth;   // 1/256 ply
  uint8_t from;
  uint8_t to;
  uint8_t flags;
  uint8_t unused;  // always 0
};
static_assert(sizeof(HashEntry) == 12);

constexpr int BOUND_NONE = 0, BOUND_EXACT = 1, BOUND_UPPER = 2, BOUND_LOWER = 3;

constexpr uint8_t TERMINAL_BIT = 0x80;  // in HashEntry::from
constexpr uint8_t FREE_BIT = 0x80;      // in HashEntry::to
constexpr uint8_t SQUARE_BITS = 0x7f;
constexpr uint8_t KIND_BITS = 0x0f;
constexpr int BOUND_SHIFT = 4;
constexpr uint8_t BOUND_BITS = 0x03;  // after the shift
constexpr float ENTRY_SCORE_UNITS = 64.0f;  // per pawn

// The entry's fields.  Inline: the search reads them at every node.
inline int entry_from(const HashEntry& e) { return e.from & SQUARE_BITS; }
inline int entry_to(const HashEntry& e) { return e.to & SQUARE_BITS; }
inline int entry_kind(const HashEntry& e) { return e.flags & KIND_BITS; }
inline int entry_bound(const HashEntry& e) { return (e.flags >> BOUND_SHIFT) & BOUND_BITS; }
inline bool entry_terminal(const HashEntry& e) { return (e.from & TERMINAL_BIT) != 0; }
inline bool entry_free(const HashEntry& e) { return (e.to & FREE_BIT) != 0; }
inline float entry_value(const HashEntry& e) { return static_cast<float>(e.score) / ENTRY_SCORE_UNITS; }
// The stored move's from, to and kind (no from and to: no move stored).
inline bool entry_has_move(const HashEntry& e) { return entry_from(e) != 0 || entry_to(e) != 0; }
inline bool entry_move_is(const HashEntry& e, const Move& m) {
  return m.from == entry_from(e) && m.to == entry_to(e) && m.kind == entry_kind(e);
}

extern HashTable main_table;

// Size requested at start-up, in MiB (the caches' are in eval/caches.h).
constexpr uint32_t MAIN_TABLE_MIB = 32;
// The start-up sizes (and the tests' and benchmarks' own) of all four tables.
void allocate_tables(uint32_t main_bytes, uint32_t pawn_bytes, uint32_t piece_bytes);
void clear_main_table();
// The main table at a new size, every entry free (the Modern search, which
// does not clear it before each search, counts on that).
void allocate_main_table(uint32_t bytes);
// Thousandths of the main table written since it was last cleared, from a
// sample of its first entries.
int main_table_permille();

// The fields other than the check word, folded into one word.  Each half is
// multiplied by its own odd constant, so an entry whose fields come from two
// different stores (in any mix, field by field) folds to another word.
constexpr uint32_t entry_lock(const HashEntry& e) {
  const uint32_t value_word = static_cast<uint32_t>(static_cast<uint16_t>(e.score)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(e.depth)) << 16;
  const uint32_t move_word =
      static_cast<uint32_t>(e.from) | static_cast<uint32_t>(e.to) << 8 | static_cast<uint32_t>(e.flags) << 16;
  return value_word * 0x9e3779b1u ^ move_word * 0x85ebca77u;
}
// The plain fields of a table entry (check as stored, unfolded).
inline HashEntry load_entry(const HashEntry& slot) {
  HashEntry e{};
  e.score = load_field(slot.score);
  e.depth = load_field(slot.depth);
  e.from = load_field(slot.from);
  e.to = load_field(slot.to);
  e.flags = load_field(slot.flags);
  e.check = load_field(slot.check) ^ entry_lock(e);
  return e;
}
inline void save_entry(HashEntry& slot, const HashEntry& e) {
  store_field(slot.score, e.score);
  store_field(slot.depth, e.depth);
  store_field(slot.from, e.from);
  store_field(slot.to, e.to);
  store_field(slot.flags, e.flags);
  store_field(slot.check, e.check ^ entry_lock(e));
}

// The main table's bucket of a position key with side_to_move on move, and
// the entry of the key in it.
inline HashEntry* main_bucket(uint64_t key, int side_to_move) {
  const uint32_t index = (static_cast<uint32_t>(key) ^ static_cast<uint32_t>(side_to_move)) & main_table.index_mask;
  return static_cast<HashEntry*>(main_table.entries) + index;
}
inline uint32_t main_check(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
// The entry of check in the bucket, copied to out; false when neither slot
// holds it.
inline bool entry_in_bucket(const HashEntry* bucket, uint32_t check, HashEntry& out) {
  out = load_entry(bucket[0]);
  if (out.check == check) return true;
  out = load_entry(bucket[1]);
  return out.check == check;
}
// The position's entry, copied to out; false when there is none.
bool probe_entry(const Position& pos, HashEntry& out);
// Starts loading the bucket that probe_entry will read once the side to move
// is side_to_move; called right after a move is made, when the child's key
// is known, so the load overlaps the work before the child's probe.  Always
// inlined: g++ takes a function of a prefetch alone for one without effects
// and may drop calls to it before inlining them.
[[gnu::always_inline]] inline void prefetch_entry(const Position& pos, int side_to_move) {
  __builtin_prefetch(main_bucket(pos.keys[0], side_to_move));
}
void store_entry(const Position& pos, int depth, float value, float alpha, float beta,
                 const Move& move, int terminal);
