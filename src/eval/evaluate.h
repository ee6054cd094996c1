// Per-node positional evaluation and its three caches.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/caches.h"
#include "eval/table.h"

// The threads of a search share the caches.  A pawn entry's fields are read
// and written one by one as relaxed atomics, its check word kept XORed with
// the other fields (pawn_entry_lock), so an entry torn by two threads fails
// its check; an attack entry is one 8-byte word, read and written whole.
// load_/save_ give and take the plain fields.
struct PawnEntry {
  uint32_t check;
  int16_t structure;
  int16_t white_shelter;
  int16_t black_shelter;
  int16_t unused;  // always 0
};
static_assert(sizeof(PawnEntry) == 12);

struct alignas(8) AttackEntry {
  uint32_t check;
  int16_t bishop_pair;
  int16_t attack;
};
static_assert(sizeof(AttackEntry) == 8);

// As the main table's entry_lock: field mixes of two stores fold differently.
inline uint32_t pawn_entry_lock(const PawnEntry& e) {
  const uint32_t first = static_cast<uint32_t>(static_cast<uint16_t>(e.structure)) |
                         static_cast<uint32_t>(static_cast<uint16_t>(e.white_shelter)) << 16;
  const uint32_t second = static_cast<uint32_t>(static_cast<uint16_t>(e.black_shelter));
  return first * 0x9e3779b1u ^ second * 0x85ebca77u;
}
inline PawnEntry load_pawn_entry(const PawnEntry& slot) {
  PawnEntry e{};
  e.structure = load_field(slot.structure);
  e.white_shelter = load_field(slot.white_shelter);
  e.black_shelter = load_field(slot.black_shelter);
  e.check = load_field(slot.check) ^ pawn_entry_lock(e);
  return e;
}
inline void save_pawn_entry(PawnEntry& slot, const PawnEntry& e) {
  store_field(slot.structure, e.structure);
  store_field(slot.white_shelter, e.white_shelter);
  store_field(slot.black_shelter, e.black_shelter);
  store_field(slot.check, e.check ^ pawn_entry_lock(e));
}
inline AttackEntry load_attack_entry(const AttackEntry& slot) {
  return std::atomic_ref<AttackEntry>(const_cast<AttackEntry&>(slot)).load(std::memory_order_relaxed);
}
inline void save_attack_entry(AttackEntry& slot, const AttackEntry& e) {
  std::atomic_ref<AttackEntry>(slot).store(e, std::memory_order_relaxed);
}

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
