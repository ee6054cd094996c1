// The memory of a hash table, shared by the evaluation's caches and the
// search's main table, and the relaxed field access by which the threads of
// a search share their entries.
#pragma once

#include <atomic>
#include <cstdint>

struct HashTable {
  uint32_t byte_size;
  uint32_t entry_count;  // a power of two
  uint32_t index_mask;   // count - bucket_entries
  void* entries;
  uint32_t entry_size;
  uint32_t bucket_entries;  // entries probed together: the main table's buckets hold two
};

// Builds the table with the largest power-of-two entry count that fits the
// request (and the machine's memory), all entries zero.
void allocate_table(HashTable& table, uint32_t requested_bytes);

// An entry's fields are read and written one by one as relaxed atomics.
template <typename T>
inline T load_field(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
inline void store_field(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
