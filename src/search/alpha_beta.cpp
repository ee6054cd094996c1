// Fail-soft negamax below the root, depths in 1/256 ply.
#include <algorithm>
#include <utility>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/node.h"
#include "search/sort.h"
#include "search/threads.h"

constinit thread_local uint32_t poll_counter = 0;

namespace {

// Hash-move and internal-deepening rules look at entries at most two plies
// shallower than the node; the enhanced cut-off runs from three plies.
constexpr int TWO_PLIES = 2 * ONE_PLY;
constexpr int THREE_PLIES = 3 * ONE_PLY;
// The in-check test search looks three plies less deep.
constexpr int TEST_REDUCTION = 3 * ONE_PLY;
// The first listed move with the entry's from, to and kind, or end.
inline Move* find_hash_move(Move* list, Move* end, const HashEntry& e) {
  const int from = entry_from(e), to = entry_to(e), kind = entry_kind(e);
  if (from == 0 && to == 0) return end;
  for (Move* m = list; m != end; ++m)
    if (m->from == from && m->to == to && m->kind == kind) return m;
  return end;
}

// Swaps the first listed move with the entry's from, to and kind to place 0.
inline void hash_move_first(Move* list, Move* end, const HashEntry& e) {
  Move* const m = find_hash_move(list, end, e);
  if (m != end) std::swap(*m, *list);
}

// Enhanced transposition cut-off: a child already known (exact or upper
// bound for the child) to be at least beta for us.  The child's key is the
// simple from/to/capture update, without castling, en passant or promotion.
inline bool child_refutes(const Position& pos, const Move& m, int depth, float beta, float& value) {
  const int type = m.piece;
  const int taken = piece_on(pos, m.to);
  const uint64_t key = pos.keys[0] ^ key_table[type + 6][m.from][0] ^ key_table[type + 6][m.to][0] ^
                       key_table[taken + 6][m.to][0];
  const uint32_t check = main_check(key);
  HashEntry e;
  if (!entry_in_bucket(main_bucket(key, -pos.side), check, e)) return false;
  if (e.depth < depth - ONE_PLY && !entry_terminal(e)) return false;
  const int bound = entry_bound(e);
  if (bound != BOUND_EXACT && bound != BOUND_UPPER) return false;
  const float v = -entry_value(e);
  if (v < beta) return false;
  value = v > MATE_THRESHOLD ? v - 1.0f : v;
  return true;
}

}  // namespace

bool is_checkmate(Position& pos) {
  const int side = pos.side;
  if (!king_attacked(pos, side)) return false;
  Move list[MAX_MOVES];
  Move* const end = generate_moves(pos, list);
  for (Move* m = list; m != end; ++m)
    if (is_legal_move(pos, *m)) return false;
  return true;
}

// The main thread's search (HELPER false) polls the clock and obeys
// stop_search; a helper thread's leaves the clock to the main thread, also
// stops when the main thread is done with it, and publishes its node count.
template <bool HELPER>
float alpha_beta(Position& pos, int null_reduction, int verify, float alpha, float beta, int depth) {
  const int side = pos.side;

  // Step 1: clock poll at every second node, only under a limit.
  if constexpr (HELPER) {
    if ((++poll_counter & HELPER_PUBLISH_NODES) == 0) publish_helper_nodes();
  } else {
    note_depth(pos);
    if (poll_counter++ > 0) {
      const SearchLimits& limits = *running_search.limits;
      const uint64_t limit = limits.hard.load(std::memory_order_relaxed);
      if (limit != 0) {
        poll_counter = 0;
        if (limits_reached(limits, limit)) {
          stop_search.store(true, std::memory_order_relaxed);
          return DRAW_SCORE;
        }
      }
    }
  }

  // Step 2: repetition of a game position or of the current line.  The empty
  // slot that ends the probe becomes this node's slot in step 12.
  const uint64_t key = pos.keys[0];
  const int rep_slot = repetition_probe(pos);
  if (rep_slot < 0) return DRAW_SCORE;

  // Step 3: a zero key cannot be told from an empty slot.  The fifty-move
  // rule scores a draw from a counter of 100 on, unless the move that got
  // there mated: mate ends the game before the rule can be claimed.
  if (key == 0) return DRAW_SCORE;
  if (pos.fifty >= 100) return is_checkmate(pos) ? -MATE_SCORE : DRAW_SCORE;

  // Step 4: table cut-offs by bound.  The entry is copied: the searches of
  // this same node below may overwrite its slot before the hash move is used.
  HashEntry entry{};
  const bool have_entry = probe_entry(pos, entry);
  if (have_entry) {
    if (entry.depth >= depth || entry_terminal(entry)) {
      const float v = entry_value(entry);
      switch (entry_bound(entry)) {
        case BOUND_EXACT:
          return v;
        case BOUND_UPPER:
          if (v <= alpha) return v;
          if (v < beta) null_reduction = 0;
          break;
        case BOUND_LOWER:
          if (v >= beta) return v;
          if (v > alpha) null_reduction = 0;
          break;
        default:
          break;
      }
    }
  }

  // The evaluation in step 12 comes after generation and ordering: its
  // cache entries have that long to arrive.
  prefetch_evaluation(pos);

  // Step 5.
  if (only_kings_left(pos)) return DRAW_SCORE;

  // Step 6.
  const bool in_check = king_attacked(pos, side) != 0;

  // Step 7: in check.  Checks the generator did not flag (discovered, by
  // castling) were not extended at the parent; extend them here.  A quick
  // test search then takes the extension back when even the check does not
  // lift the node above alpha.
  if (in_check) {
    if (!pos.undo_top->move.gives_check) depth += ONE_PLY;
    const float t = depth - TEST_REDUCTION > 0
                        ? alpha_beta<HELPER>(pos, NULL_REDUCTION, verify, alpha, alpha + TEST_WINDOW, depth - TEST_REDUCTION)
                        : quiesce<HELPER>(pos, alpha, alpha + TEST_WINDOW);
    if (t <= alpha && depth > ONE_PLY) depth -= ONE_PLY;
  }

  // Step 8: null move with verification.
  if (!in_check && null_reduction != 0 && depth > ONE_PLY && null_move_material(pos, side) > NULL_MOVE_MATERIAL) {
    const int d = depth - ONE_PLY - null_reduction;
    pos.side = -side;
    const float v = d > 0 ? -alpha_beta<HELPER>(pos, 0, verify, -beta, -beta + TEST_WINDOW, d)
                          : -quiesce<HELPER>(pos, -beta, -beta + TEST_WINDOW);
    pos.side = side;
    if (v >= beta) {
      if (!verify) return v;
      const float r = alpha_beta<HELPER>(pos, NULL_REDUCTION, 0, beta - TEST_WINDOW, beta, depth - ONE_PLY);
      if (r >= beta) return v;
    }
  }

  // Step 9: stamp the squares around the opponent's king, then generate.
  pos.side = -side;
  mark_check_squares(pos);
  pos.side = side;
  Move list[MAX_MOVES];
  Move* const end = generate_moves(pos, list);
  if (captures_generated != 0) moves_generated += static_cast<uint64_t>(end - list);

  // Step 10: enhanced transposition cut-off.
  if (depth >= THREE_PLIES) {
    for (Move* m = list; m != end; ++m) {
      float value;
      if (child_refutes(pos, *m, depth, beta, value)) {
        store_entry(pos, depth, value, alpha, beta, *m, 0);
        return value;
      }
    }
  }

  // Step 11: ordering; hash move first, else internal iterative deepening.
  // A hash move is searched before the list is sorted: it often cuts the
  // node off, and then no sort is needed.  Until the sort it only stands in
  // place 0, swapped with the move there; swapping back gives the sort the
  // list as generated, so the order after it is the order sorting first gives.
  const bool entry_usable = have_entry && entry.depth >= depth - TWO_PLIES;
  Move* const unsorted_hash_move = entry_usable ? find_hash_move(list, end, entry) : end;
  if (unsorted_hash_move != end)
    std::swap(*unsorted_hash_move, *list);
  else if (end != list)
    sort_moves(list, end - 1, side);
  if (!entry_usable && depth > TWO_PLIES) {
    alpha_beta<HELPER>(pos, NULL_REDUCTION, verify, alpha, beta, depth - TWO_PLIES);
    if (!have_entry) {
      HashEntry again;
      if (probe_entry(pos, again)) hash_move_first(list, end, again);
    }
  }

  // Step 12: the move loop.
  pos.repetition[rep_slot] = key;
  const float e = evaluate(pos);
  float best = -MATE_SCORE;
  float alpha_l = alpha;
  bool no_move_yet = true;
  Move best_m{};
  const bool few_moves = end - list <= FEW_MOVES;
  for (Move* m = list; m != end; ++m) {
    // The hash move did not cut the node off: sort now (see step 11).
    if (m == list + 1 && unsorted_hash_move != end) {
      std::swap(*unsorted_hash_move, *list);
      sort_moves(list, end - 1, side);
      hash_move_first(list, end, entry);
    }
    // 12.1 Check extensions shrink with depth; few moves add half a ply.
    int ext = m->gives_check ? std::min(CHECK_EXTENSION, CHECK_EXTENSION * CHECK_EXTENSION_DEPTH / depth) : 0;
    if (few_moves) ext = std::max(ext, FEW_MOVES_EXTENSION);
    const int child_depth = depth - ONE_PLY + ext;
    float v;
    if (child_depth > 0 && pos.undo_top < pos.undo_limit) {
      // 12.2 Full branch.
      make_move(pos, *m);
      ++nodes_made;
      prefetch_entry(pos, -side);  // the child's first probe
      if (mark_check_squares(pos)) {
        unmake_move(pos);
        continue;
      }
      pos.side = -side;
      v = -alpha_beta<HELPER>(pos, NULL_REDUCTION, verify, -beta, -alpha_l, child_depth);
      pos.side = side;
      unmake_move(pos);
    } else {
      // 12.3 Frontier: futility against the predicted static value.
      const float predicted = (1.0f - SIDE_TO_MOVE_BONUS) + (e + m->score) * static_cast<float>(side);
      if (predicted <= best) {
        no_move_yet = false;
        if (search_stopped<HELPER>()) break;
        continue;
      }
      make_move(pos, *m);
      ++nodes_made;
      prefetch_evaluation(pos);  // the quiescence child's first work
      if (king_attacked_after(pos, side, *m, in_check)) {
        unmake_move(pos);
        continue;
      }
      pos.side = -side;
      v = -quiesce<HELPER>(pos, -beta, -alpha_l);
      pos.side = side;
      unmake_move(pos);
    }
    // 12.4
    no_move_yet = false;
    if (search_stopped<HELPER>()) break;
    if (v > best) {
      best_m = *m;
      best = v;
      if (v >= beta) break;
      alpha_l = std::max(alpha_l, v);
    }
  }

  // Step 13.
  if (no_move_yet) {
    // Checkmate or stalemate: exact and valid at every depth.
    best = in_check ? -MATE_SCORE : DRAW_SCORE;
    if (!search_stopped<HELPER>())
      store_entry(pos, depth, best, -MATE_SCORE, MATE_SCORE, best_m, 1);
  } else {
    // Mate values shrink by one per move on their way to the root.
    if (best > MATE_THRESHOLD) best -= 1.0f;
    if (!search_stopped<HELPER>()) store_entry(pos, depth, best, alpha, beta, best_m, 0);
  }
  pos.repetition[rep_slot] = 0;
  return best;
}

template float alpha_beta<false>(Position&, int, int, float, float, int);
template float alpha_beta<true>(Position&, int, int, float, float, int);
