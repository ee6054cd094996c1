// Thinking on the opponent's time: the predicted reply made on the game
// position and searched, taken back when the opponent plays another move;
// and the hint, the reply the engine expects.
#include "driver/ponder.h"

#include <algorithm>
#include <cstdio>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "driver/clock.h"
#include "driver/game.h"
#include "driver/search_thread.h"
#include "driver/settings.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/search.h"

namespace {

// Whether start_pondering stored the predicted position in the repetition
// table (it stores nothing when the key is already there).
bool predicted_inserted = false;

// The reply expected after the engine's last move, as text, and the
// position it belongs to (main key and side to move).
char hint_text[16] = "";
uint64_t hint_key = 0;
int hint_side = 0;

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

// The main table's reply to the engine's move just played, for hint.
void remember_expected_reply() {
  hint_text[0] = 0;
  Move reply;
  if (!table_reply(reply, root_moves, root_moves_end)) return;
  // The GUI reads the hint as it reads the engine's moves.
  std::snprintf(hint_text, sizeof hint_text, "%s", move_to_coordinates(reply));
  hint_key = position.keys[0];
  hint_side = position.side;
}

void start_pondering() {
  if (!settings.ponder_enabled || game_state.engine_mode != MODE_NORMAL) return;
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
  if (hint_text[0] == 0) return;
  // Pondering means the game position is still the one after the engine's
  // move (the prediction is the hint); a running search of another kind owns
  // a position the hint is not for.
  const bool current = game_state.pondering || (search_is_idle() && position.keys[0] == hint_key &&
                                     position.side == hint_side);
  if (current) std::printf("Hint: %s\n", hint_text);
}
