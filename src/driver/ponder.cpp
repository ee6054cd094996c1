// Thinking on the opponent's time: the predicted reply made on the game
// position and searched, taken back when the opponent plays another move;
// and the hint, the reply the engine expects.
#include "driver/ponder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "book/book.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "driver/output.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

// Whether start_pondering stored the predicted position in the repetition
// table (it stores nothing when the key is already there).
bool predicted_inserted = false;

// The reply expected after the engine's last move, as text, and the
// position it belongs to (main key and side to move); hint_set once the
// engine has moved.  An empty text with hint_set is searched for when the
// hint is asked for.
char hint_text[16] = "";
uint64_t hint_key = 0;
int hint_side = 0;
bool hint_set = false;
// Depth of the search for a hint that neither the engine's search nor the
// book gives: a few milliseconds.
constexpr int HINT_PLIES = 4;

// The book's reply: its best-valued legal move in the game position.
bool book_reply(Move& out) {
  if (settings.book_disabled.load()) return false;
  Move list[MAX_MOVES];
  Move* const end = book_moves(position, list);
  const Move* best = nullptr;
  for (const Move* m = list; m < end; ++m) {
    if (!std::isfinite(m->score) || !is_legal_move(position, *m)) continue;
    if (best == nullptr || m->score > best->score) best = m;
  }
  if (best == nullptr) return false;
  out = *best;
  return true;
}

// A short search of the game position (while no other search runs): its
// main table is the next game search's to clear anyway.
bool searched_reply(Move& out) {
  SearchLimits limits;
  limits.depth = HINT_PLIES * ONE_PLY;
  limits.analysis = true;
  // The helpers the game searches use stay as they are.
  limits.threads = settings.threads.load();
  static QuietReport quiet;
  stop_search = false;
  const SearchResult found = search_root(position, limits, quiet);
  if (is_null(found.move)) return false;
  out = found.move;
  return true;
}

// The moves of the position after the predicted move, generated when the
// ponder search starts.
Move predicted_root_moves[MAX_MOVES];
Move* predicted_root_moves_end = predicted_root_moves;

}  // namespace

void adopt_predicted_root_moves() {
  std::copy(predicted_root_moves, predicted_root_moves_end, root_moves);
  root_moves_end = root_moves + (predicted_root_moves_end - predicted_root_moves);
}

bool table_reply(Move& out, const Move* first, const Move* end) {
  HashEntry entry;
  if (!probe_entry(position, entry)) return false;
  if (!entry_has_move(entry)) return false;
  for (const Move* m = first; m < end; ++m) {
    if (entry_move_is(entry, *m)) {
      if (!is_legal_move(position, *m)) return false;
      out = *m;
      return true;
    }
  }
  return false;
}

// The reply to the engine's move just played, for hint: the main table's,
// or after a book move the book's.
void remember_expected_reply() {
  hint_text[0] = 0;
  hint_key = position.keys[0];
  hint_side = position.side;
  hint_set = true;
  Move reply;
  if (!table_reply(reply, root_moves, root_moves_end) && !book_reply(reply)) return;
  // The GUI reads the hint as it reads the engine's moves.
  std::snprintf(hint_text, sizeof hint_text, "%s", move_to_coordinates(reply, coordinate_castling()));
}

void start_pondering() {
  // A weakened level does not think on the opponent's time: a hit would
  // play a search the level never limited.
  if (!settings.ponder_enabled || settings.strength.load() != 0 || game_state.engine_mode != MODE_NORMAL) return;
  Move reply;
  if (!table_reply(reply, root_moves, root_moves_end)) return;
  game_state.predicted_move = reply;
  take_snapshot(unpredicted_snapshot);
  make_move(position, reply);
  position.side = -position.side;
  predicted_root_moves_end = generate_moves(position, predicted_root_moves);
  predicted_inserted = repetition_insert(position);
  game_state.pondering = true;
  set_unlimited_budget();
  start_search();
}

void take_back_prediction() {
  if (!game_state.pondering) return;
  stop_and_drop();
  if (predicted_inserted) repetition_remove(position);
  take_back_move(position);
  game_state.pondering = false;
  search_done = false;
  // The ponder search prepared the evaluation for the predicted position.
  refresh_root();
}

void hint_command() {
  if (!hint_set) return;
  // Pondering means the game position is still the one after the engine's
  // move (the prediction is the hint); a running search of another kind owns
  // a position the hint is not for.
  const bool idle_there = !game_state.pondering && search_is_idle() && position.keys[0] == hint_key &&
                          position.side == hint_side;
  if (!game_state.pondering && !idle_there) return;
  Move reply;
  if (hint_text[0] == 0 && idle_there && searched_reply(reply))
    std::snprintf(hint_text, sizeof hint_text, "%s", move_to_coordinates(reply, coordinate_castling()));
  if (hint_text[0] != 0) std::printf("Hint: %s\n", hint_text);
}
