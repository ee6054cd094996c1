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
// Enters the position's main key: false, storing nothing, when it is
// there already (or is 0).
bool repetition_insert(Position& pos);
void repetition_remove(Position& pos);
