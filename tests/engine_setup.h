// The engine as the in-process protocol tests start it: evaluation tables
// and keys built, small hash tables, the starting position.
#pragma once

#include "board/keys.h"
#include "driver/game.h"
#include "eval/eval_tables.h"
#include "search/hash_table.h"

inline void start_small_engine() {
  build_eval_tables();
  init_keys();
  allocate_table(main_table, 1 << 20);
  allocate_table(pawn_table, 1 << 18);
  allocate_table(piece_tables[0], 1 << 18);
  allocate_table(piece_tables[1], 1 << 18);
  new_game();
}
