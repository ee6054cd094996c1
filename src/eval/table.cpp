// Allocation of hash tables: power-of-two entry counts, huge pages where the
// kernel gives them.
#include "eval/table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace

void allocate_table(HashTable& table, uint32_t requested_bytes) {
  uint64_t request = requested_bytes;
  uint64_t cap = physical_memory();
  if (request > cap) request = cap;
  // A table of buckets needs at least one bucket.
  const uint32_t fewest = table.bucket_entries;

  std::free(table.entries);
  table.entries = nullptr;
  for (;;) {
    uint32_t wanted = static_cast<uint32_t>(request / table.entry_size);
    uint32_t count = wanted < fewest ? fewest : largest_power_of_two_at_most(wanted);
    table.entry_count = count;
    table.byte_size = count * table.entry_size;
    table.index_mask = count - table.bucket_entries;
    table.entries = allocate_entries(table.byte_size);
    if (table.entries != nullptr) break;
    request /= 2;
  }
  std::memset(table.entries, 0, table.byte_size);
}

