// Random hash keys (MT19937, 1998 reference form) and the repetition table.
#pragma once

#include <cstdint>

#include "board/position.h"

// Four words per piece type index (type + 6) and square number:
// main, pawn, White-attack, Black-attack.  Book files depend on every bit.
extern uint64_t key_table[13][128][4];

void mt_seed(uint32_t seed);
uint32_t mt_next32();
uint64_t mt_next64();  // first draw in the low half

void init_keys();

int repetition_slot(const Position& pos);
int repetition_insert(Position& pos);  // 1 when already present (or key 0)
void repetition_remove(Position& pos);
