// Per-node positional evaluation and its three caches.
#pragma once

#include <cstdint>

#include "board/position.h"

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
