// The evaluation's caches: pawn structure by the pawn key, and each
// colour's piece entries by that colour's attack key.  Their entries are in
// eval/evaluate.h.
#pragma once

#include <cstdint>

#include "eval/table.h"

extern HashTable pawn_table;
extern HashTable piece_tables[2];  // White's pieces, Black's pieces

// Sizes requested at start-up, in MiB.
constexpr uint32_t PAWN_TABLE_MIB = 8;
constexpr uint32_t PIECE_TABLE_MIB = 8;
// Both piece caches, each of piece_bytes.
void allocate_piece_tables(uint32_t piece_bytes);
