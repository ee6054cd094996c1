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
  allocate_tables(1 << 20, 1 << 18, 1 << 18);
  new_game();
}
