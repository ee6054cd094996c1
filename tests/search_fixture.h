// Engine set-up shared by the search, notation and book tests.
#pragma once

#include <cstdio>
#include <cstring>

#include "board/keys.h"
#include "board/position.h"
#include "driver/engine_state.h"
#include "driver/notation.h"
#include "eval/eval_tables.h"
#include "search/hash_table.h"
#include "search/search.h"

// Keys, curves and small tables, once per process; no book, no clock.
inline void init_engine() {
  static bool done = false;
  if (!done) {
    done = true;
    init_keys();
    build_eval_tables();
    allocate_table(main_table, 4u << 20);
    allocate_table(pawn_table, 1u << 20);
    allocate_table(piece_tables[0], 1u << 20);
    allocate_table(piece_tables[1], 1u << 20);
  }
  book_disabled = true;
  post_enabled.store(false);
  time_target.store(0);
  time_max.store(0);
  time_grace.store(TIME_GRACE);
  stop_search.store(false);
  solution_count = 0;
}

// Table contents, check marks and carried-over values as a fresh process
// has them, so that two searches in one process can be compared.
inline void reset_search_state() {
  std::memset(pawn_table.entries, 0, pawn_table.byte_size);
  std::memset(piece_tables[0].entries, 0, piece_tables[0].byte_size);
  std::memset(piece_tables[1].entries, 0, piece_tables[1].byte_size);
  std::memset(main_table.entries, 0, main_table.byte_size);
  std::memset(position.check_marks, 0, sizeof position.check_marks);
  position.check_stamp[0] = position.check_stamp[1] = 0;
  previous_score = 0.0f;
  poll_counter = 0;
}

// Plays a line of moves ("e2e4 e7e5") on the game position the way the
// driver plays game moves; false when a move matches no root move.
inline bool play_line(const char* line) {
  char word[16];
  int used = 0;
  while (std::sscanf(line, " %15s%n", word, &used) == 1) {
    line += used;
    Move m;
    if (!parse_move(word, &m, root_moves, root_moves_end)) return false;
    make_move(position, m);
    position.side = -position.side;
    repetition_insert(position);
    compact_history(position);
    refresh_root();
  }
  return true;
}
