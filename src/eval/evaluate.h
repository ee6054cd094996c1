// Per-node positional evaluation and its three caches.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/hash_table.h"

struct PawnEntry {
  uint32_t check;
  int16_t structure;
  int16_t white_shelter;
  int16_t black_shelter;
};
static_assert(sizeof(PawnEntry) == 12);

struct AttackEntry {
  uint32_t check;
  int16_t bishop_pair;
  int16_t attack;
};
static_assert(sizeof(AttackEntry) == 8);

// Pawns, White's point of view, a multiple of 1/64.
float evaluate(const Position& pos);
// The cache slots of a position: the pawn entry under the pawn key, the piece
// entry of each colour under that colour's attack key (low words index).
inline PawnEntry& pawn_slot(const Position& pos) {
  return static_cast<PawnEntry*>(pawn_table.entries)[static_cast<uint32_t>(pos.keys[1]) &
                                                     pawn_table.index_mask];
}
inline AttackEntry& attack_slot(const Position& pos, int colour) {
  const HashTable& table = piece_tables[colour > 0 ? 0 : 1];
  const uint64_t key = pos.keys[colour > 0 ? 2 : 3];
  return static_cast<AttackEntry*>(table.entries)[static_cast<uint32_t>(key) & table.index_mask];
}

// Starts loading the three cache entries evaluate(pos) will read: the caches
// are large and probed at random, so without this evaluate mostly waits.
// Always inlined: g++ takes a function of prefetches alone for one without
// effects and drops calls to it that it has not inlined yet.
[[gnu::always_inline]] inline void prefetch_evaluation(const Position& pos) {
  const PawnEntry* const pawn = &pawn_slot(pos);
  const AttackEntry* const white = &attack_slot(pos, 1);
  const AttackEntry* const black = &attack_slot(pos, -1);
  __builtin_prefetch(pawn);
  __builtin_prefetch(white);
  __builtin_prefetch(black);
}
