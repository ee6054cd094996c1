// Allocation of the four hash tables and the two-slot main transposition table.
#include "search/hash_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

HashTable main_table{0, 0, 0, nullptr, 12};
HashTable pawn_table{0, 0, 0, nullptr, 12};
HashTable piece_tables[2]{{0, 0, 0, nullptr, 8}, {0, 0, 0, nullptr, 8}};

namespace {

uint64_t physical_memory() {
  long page = sysconf(_SC_PAGESIZE);
  long pages = sysconf(_SC_PHYS_PAGES);
  if (page <= 0 || pages <= 0) return UINT64_MAX;
  return static_cast<uint64_t>(page) * static_cast<uint64_t>(pages);
}

uint32_t largest_power_of_two_at_most(uint32_t n) {
  uint32_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// The tables are probed at random, so a table spread over 4 KB pages costs a
// TLB miss on nearly every probe.  Tables of 2 MB and more start on a 2 MB
// boundary, span whole 2 MB pages and ask the kernel for huge pages.
constexpr size_t HUGE_PAGE = size_t{2} << 20;

void* allocate_entries(uint32_t bytes) {
  if (bytes < HUGE_PAGE) return std::malloc(bytes);
  const size_t rounded = (static_cast<size_t>(bytes) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  void* memory = std::aligned_alloc(HUGE_PAGE, rounded);
#ifdef MADV_HUGEPAGE
  // Only a hint: without transparent huge pages the table works as before.
  if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return memory;
}

HashEntry* main_entries() { return static_cast<HashEntry*>(main_table.entries); }

}  // namespace

void allocate_table(HashTable& table, uint32_t requested_bytes) {
  uint64_t request = requested_bytes;
  uint64_t cap = physical_memory();
  if (request > cap) request = cap;
  // The main table works in buckets of two, so it needs at least two entries.
  const uint32_t fewest = &table == &main_table ? 2 : 1;

  std::free(table.entries);
  table.entries = nullptr;
  for (;;) {
    uint32_t wanted = static_cast<uint32_t>(request / table.entry_size);
    uint32_t count = wanted < fewest ? fewest : largest_power_of_two_at_most(wanted);
    table.entry_count = count;
    table.byte_size = count * table.entry_size;
    table.index_mask = &table == &main_table ? count - 2 : count - 1;
    table.entries = allocate_entries(table.byte_size);
    if (table.entries != nullptr) break;
    request /= 2;
  }
  std::memset(table.entries, 0, table.byte_size);
}

void allocate_tables(uint32_t main_bytes, uint32_t pawn_bytes, uint32_t piece_bytes) {
  allocate_table(main_table, main_bytes);
  allocate_table(pawn_table, pawn_bytes);
  allocate_piece_tables(piece_bytes);
}

void allocate_piece_tables(uint32_t piece_bytes) {
  allocate_table(piece_tables[0], piece_bytes);
  allocate_table(piece_tables[1], piece_bytes);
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
