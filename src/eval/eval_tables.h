// Curves and proximity tables built once at start-up.
#pragma once

#include <cstdint>

extern float mg_weight[256];
extern float eg_weight[256];
extern int32_t king_attack_curve[64];
// Kind 0 rook, 1 bishop, 2 queen, 3 knight; offset d = piece - king square at
// flat index 136 + d.
extern int32_t proximity[4][256];

void build_eval_tables();
