// The two-slot main transposition table, and the start-up allocation of all four tables.
#include "search/hash_table.h"

#include "eval/caches.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

HashTable main_table{0, 0, 0, nullptr, 12, 2};

namespace {

HashEntry* main_entries() { return static_cast<HashEntry*>(main_table.entries); }

}  // namespace

void allocate_tables(uint32_t main_bytes, uint32_t pawn_bytes, uint32_t piece_bytes) {
  allocate_main_table(main_bytes);
  allocate_table(pawn_table, pawn_bytes);
  allocate_piece_tables(piece_bytes);
}

void clear_main_table() {
  HashEntry* e = main_entries();
  if (e == nullptr) return;
  // Runs before the search's threads start.  One pass over the array: every
  // entry is written whole, zero but for the free flag, a bucket (24 bytes, a
  // few wide stores) at a time.
  // The check word 0, folded with the free flag.
  static constexpr HashEntry EMPTY{entry_lock(HashEntry{0, 0, 0, 0, FREE_BIT, 0, 0}), 0, 0, 0, FREE_BIT, 0, 0};
  static constexpr HashEntry empty_bucket[2] = {EMPTY, EMPTY};
  HashEntry* const end = e + main_table.entry_count;
  for (HashEntry* bucket = e; bucket != end; bucket += 2) std::memcpy(bucket, empty_bucket, sizeof empty_bucket);
}

void allocate_main_table(uint32_t bytes) {
  allocate_table(main_table, bytes);
  clear_main_table();
}

int main_table_permille() {
  const HashEntry* e = main_entries();
  if (e == nullptr) return 0;
  const uint32_t sample = main_table.entry_count < 1000 ? main_table.entry_count : 1000;
  uint32_t used = 0;
  for (uint32_t k = 0; k < sample; ++k) used += (load_field(e[k].to) & FREE_BIT) == 0 ? 1 : 0;
  return sample == 0 ? 0 : static_cast<int>(used * 1000 / sample);
}

bool probe_entry(const Position& pos, HashEntry& out) {
  if (main_entries() == nullptr) return false;
  return entry_in_bucket(main_bucket(pos.keys[0], pos.side), main_check(pos.keys[0]), out);
}

void store_entry(const Position& pos, int depth, float value, float alpha, float beta,
                 const Move& move, int terminal) {
  if (main_entries() == nullptr) return;
  HashEntry* bucket = main_bucket(pos.keys[0], pos.side);
  const uint32_t check = main_check(pos.keys[0]);

  // Slot 0 as it stands; a copy torn by another thread's store fails its
  // check wherever it ends up.
  const HashEntry first = load_entry(bucket[0]);
  HashEntry* target;
  if (!entry_free(first) && first.depth > depth) {
    if (first.check == check) return;  // keep the deeper result
    target = &bucket[1];
  } else {
    target = &bucket[0];
    if (!entry_free(first) && first.check == check) save_entry(bucket[1], first);
  }

  HashEntry e{};
  e.score = static_cast<int16_t>(std::lrint(value * ENTRY_SCORE_UNITS));
  e.check = check;
  e.depth = static_cast<int16_t>(depth);
  e.from = static_cast<uint8_t>((terminal ? TERMINAL_BIT : 0) | (move.from & SQUARE_BITS));
  e.to = static_cast<uint8_t>(move.to & SQUARE_BITS);  // written: no longer free

  int bound;
  if (terminal) bound = BOUND_EXACT;
  else if (value <= alpha) bound = BOUND_UPPER;
  else if (value >= beta) bound = BOUND_LOWER;
  else bound = BOUND_EXACT;
  e.flags = static_cast<uint8_t>((move.kind & KIND_BITS) | (bound << BOUND_SHIFT));
  save_entry(*target, e);
}
