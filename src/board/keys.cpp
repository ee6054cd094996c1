// STUB: replaced by the board subsystem.
#include "board/keys.h"
uint64_t key_table[13][128][4];
void mt_seed(uint32_t) {}
uint32_t mt_next32() { return 0; }
uint64_t mt_next64() { return 0; }
void init_keys() {}
int repetition_slot(const Position&) { return 0; }
int repetition_insert(Position&) { return 0; }
void repetition_remove(Position&) {}
