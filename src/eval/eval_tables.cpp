// STUB: replaced by the evaluation subsystem.
#include "eval/eval_tables.h"
float mg_weight[256];
float eg_weight[256];
int32_t king_attack_curve[64];
int32_t proximity[4][256];
void build_eval_tables() {}
