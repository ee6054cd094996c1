// STUB: replaced by the evaluation subsystem.
#include "search/hash_table.h"
HashTable main_table{0, 0, 0, nullptr, 12};
HashTable pawn_table{0, 0, 0, nullptr, 12};
HashTable piece_tables[2]{{0, 0, 0, nullptr, 8}, {0, 0, 0, nullptr, 8}};
void allocate_table(HashTable&, uint32_t) {}
void clear_main_table() {}
HashEntry* probe_entry(const Position&) { return nullptr; }
void store_entry(const Position&, int, float, float, float, const Move&, int) {}
