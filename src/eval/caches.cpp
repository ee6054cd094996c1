// The evaluation's caches: owned here, declared in caches.h.
#include "eval/caches.h"

HashTable pawn_table{0, 0, 0, nullptr, 12, 1};
HashTable piece_tables[2]{{0, 0, 0, nullptr, 8, 1}, {0, 0, 0, nullptr, 8, 1}};

void allocate_piece_tables(uint32_t piece_bytes) {
  allocate_table(piece_tables[0], piece_bytes);
  allocate_table(piece_tables[1], piece_bytes);
}
