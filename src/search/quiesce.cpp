// Capture-only search at the leaves of alpha_beta.
#include "board/attack.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "search/counters.h"
#include "search/node.h"
#include "search/threads.h"

namespace {

// alpha_beta polls the clock, but one capture tree can run for seconds
// without entering it: every 1024 calls the limit is checked here too.
constinit thread_local uint32_t quiesce_polls = 0;

void poll_clock() {
  if ((++quiesce_polls & 1023) != 0) return;
  const SearchLimits& limits = *running_search.limits;
  const uint64_t limit = limits.hard.load(std::memory_order_relaxed);
  if (limit != 0 && limits_reached(limits, limit))
    stop_search.store(true, std::memory_order_relaxed);
}

}  // namespace

template <bool HELPER>
float quiesce(Position& pos, float alpha, float beta) {
  if constexpr (!HELPER) {
    note_depth(pos);
    poll_clock();
  }
  const int side = pos.side;
  // Step 1: stand pat.  E is computed once; each capture adds only its own
  // change of the running score.
  const float e = evaluate(pos);
  const float stand = (e + pos.undo_top->move.score) * static_cast<float>(side) + SIDE_TO_MOVE_BONUS;
  // Step 2.
  if (stand >= beta) return stand;
  // Step 3: never below alpha.
  float best = stand > alpha ? stand : alpha;

  // Step 4: at the ply limit nothing is searched; testing it before the
  // generator saves the work and changes no result or counter.
  if (pos.undo_top >= pos.undo_limit) return best;
  Move list[MAX_MOVES];
  Move* const end = generate_captures(pos, list);
  if (end == list) return best;
  captures_generated += static_cast<uint64_t>(end - list);

  // Step 5: in generation order, no sorting.
  for (Move* m = list; m != end; ++m) {
    // 5.1 Futility: a one-pawn margin over the static value after m, the
    // side-to-move bonus passing to the opponent.
    const float predicted = (1.0f - SIDE_TO_MOVE_BONUS) + (e + m->score) * static_cast<float>(side);
    if (best >= predicted) continue;
    // 5.2 Legality after the make.
    make_move(pos, *m);
    ++qnodes_made;
    prefetch_evaluation(pos);  // the child's first work
    if (king_attacked(pos, side)) {
      unmake_move(pos);
      continue;
    }
    // 5.3
    pos.side = -side;
    const float v = -quiesce<HELPER>(pos, -beta, -best);
    pos.side = side;
    unmake_move(pos);
    // A stop (the main thread's or the clock's) is seen here too, not only
    // back in alpha_beta.
    if (search_stopped<HELPER>()) return best;
    // 5.4
    if (v > best) {
      if (v >= beta) return v > MATE_THRESHOLD ? v - 1.0f : v;
      best = v;
    }
  }
  // Step 6.
  return best;
}

template float quiesce<false>(Position&, float, float);
template float quiesce<true>(Position&, float, float);
