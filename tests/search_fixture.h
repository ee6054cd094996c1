// Engine set-up shared by the search, notation and book tests.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/position.h"
#include "driver/game.h"
#include "driver/output.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "eval/caches.h"
#include "eval/eval_tables.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/node.h"
#include "search/search.h"

// A private working directory for the files the engine writes on its own
// (the evaluation set-up rewrites "eval.csv" in the working directory), so
// that test processes running side by side do not share them.
inline void enter_private_directory() {
  static char dir[] = "/tmp/velto_search_test_XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return;
  std::atexit([] {
    if (chdir(dir) == 0) std::remove("eval.csv");
    if (chdir("/") == 0) rmdir(dir);
  });
}

// Keys, curves and small tables, once per process; no book, no clock.
inline void init_engine() {
  static bool done = false;
  if (!done) {
    done = true;
    enter_private_directory();
    init_keys();
    build_eval_tables();
    allocate_tables(4u << 20, 1u << 20, 1u << 20);
  }
  settings.book_disabled = true;
  settings.post_enabled.store(false);
  game_limits.planned.store(0);
  game_limits.hard.store(0);
  game_limits.grace.store(TIME_GRACE);
  game_limits.watch = nullptr;
  stop_search.store(false);
}

// A search of the game position as the console runs one: the game's
// limits and the settings, one line over all moves, lines printed as the
// protocol in use prints them.
inline const SearchResult& run_search(int depth) {
  search_game_position(depth, false, false);
  return last_search;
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
  forget_last_search();
}

// What a search or a printed line must leave as it found it.  Piece lists
// are compared as sets of squares: their order may change.
struct PositionSnapshot {
  Position copy;
  long top;  // undo_top as an index (the copied pointer points into the original)
  explicit PositionSnapshot(const Position& pos) : copy(pos), top(pos.undo_top - pos.undo_stack) {}

  static std::vector<int> squares(const PieceList& list) {
    std::vector<int> s(list.squares, list.squares + list.count);
    std::sort(s.begin(), s.end());
    return s;
  }

  // Empty when pos equals the snapshot, else the first difference.
  std::string difference(const Position& pos) const {
    if (std::memcmp(copy.board, pos.board, sizeof pos.board) != 0) return "board";
    if (std::memcmp(copy.keys, pos.keys, sizeof pos.keys) != 0) return "keys";
    for (int t = 0; t < 13; ++t)
      if (squares(copy.piece_lists[t]) != squares(pos.piece_lists[t])) return "piece list " + std::to_string(t - 6);
    if (std::memcmp(copy.repetition, pos.repetition, sizeof pos.repetition) != 0) return "repetition table";
    if (top != pos.undo_top - pos.undo_stack) return "undo_top";
    const size_t used = static_cast<size_t>(pos.undo_top - pos.undo_stack + 1) * sizeof(UndoEntry);
    if (std::memcmp(copy.undo_stack, pos.undo_stack, used) != 0) return "undo entries";
    if (copy.fifty != pos.fifty) return "fifty";
    if (copy.side != pos.side) return "side";
    if (copy.ep_square != pos.ep_square) return "ep_square";
    if (copy.castling != pos.castling) return "castling";
    if (copy.phase != pos.phase) return "phase";
    return "";
  }
};

// Plays a line of moves ("e2e4 e7e5") on the game position the way the
// driver plays game moves; false when a move matches no root move.
inline bool play_line(const char* line) {
  char word[16];
  int used = 0;
  while (std::sscanf(line, " %15s%n", word, &used) == 1) {
    line += used;
    Move m;
    if (!parse_move(word, &m, root_moves, root_moves_end)) return false;
    play_move(position, m);
    repetition_insert(position);
    compact_history(position);
    refresh_root();
  }
  return true;
}
