// The Modern search: principal variation search with null windows after the
// first move, the main table's move first, captures by victim and attacker
// (those the exchange on their square loses last), killers, counter-moves and
// histories (with follow-ups of the last two moves) for the quiet moves, null
// move, reverse futility, late move reductions and pruning, check evasions and
// the main table in quiescence, and Modern's own fitted evaluation.
#include "search/modern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "eval/fitted_eval.h"
#include "eval/modern_eval.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/node.h"
#include "search/see.h"
#include "search/threads.h"

namespace {

constexpr int MAX_PLY = 128;

// Values for ordering captures by victim and attacker, by type (R B Q N P K).
constexpr int ORDER_VALUE[7] = {0, 500, 330, 900, 320, 100, 2000};

// Order keys: the table's move, winning and even captures and queen
// promotions, killers, quiet moves by history, losing captures last.
constexpr int KEY_HASH_MOVE = 1 << 30;
constexpr int KEY_GOOD_CAPTURE = 1 << 28;
constexpr int KEY_KILLER = 1 << 27;
constexpr int KEY_BAD_CAPTURE = -(1 << 28);
constexpr int HISTORY_LIMIT_VALUE = 1 << 14;

struct Killers {
  Move first;
  Move second;
};
// Each thread learns its own order: no sharing, no locking.
thread_local Killers killers[MAX_PLY];
thread_local int history[13][128];  // by moving piece (type + 6) and destination

// A move as its piece and destination, 0 .. PIECE_SQUARES - 1, for the
// follow-up tables; NO_LINE_MOVE for a null move or none.
constexpr int PIECE_SQUARES = 13 * 64;
constexpr int NO_LINE_MOVE = -1;
inline int piece_square(const Move& m) { return (m.piece + 6) * 64 + (m.to >> 4) * 8 + (m.to & 7); }
// The moves of the line being searched: line_moves[p] led from ply p to p + 1.
thread_local int line_moves[MAX_PLY + 1];
// How well a quiet move did after a given move one or two plies before it,
// and the move that last refuted each move (the counter-move).
thread_local int16_t follow_up[PIECE_SQUARES][PIECE_SQUARES];
thread_local Move counter_moves[PIECE_SQUARES];

// The follow-up rows of a node: after the last move and the one before it.
struct FollowUps {
  int16_t* one;
  int16_t* two;
  const Move* counter;
};
FollowUps follow_ups(int ply, uint32_t off) {
  FollowUps f{nullptr, nullptr, nullptr};
  if ((off & MODERN_FOLLOW_UP) != 0) return f;
  if (ply >= 1 && line_moves[ply - 1] != NO_LINE_MOVE) {
    f.one = follow_up[line_moves[ply - 1]];
    f.counter = &counter_moves[line_moves[ply - 1]];
  }
  if (ply >= 2 && line_moves[ply - 2] != NO_LINE_MOVE) f.two = follow_up[line_moves[ply - 2]];
  return f;
}

// Late move reductions in plies, by depth and move number.
struct Reductions {
  int8_t plies[64][64];
  Reductions() {
    for (int d = 0; d < 64; ++d)
      for (int n = 0; n < 64; ++n)
        plies[d][n] = d == 0 || n == 0 ? 0
                                       : static_cast<int8_t>(0.75 + std::log(d) * std::log(n) / 2.25);
  }
};
const Reductions reductions;

inline int type_of(int piece) { return piece > 0 ? piece : -piece; }

// The victim's value of a capture (en passant takes a pawn).
inline int victim_value(const Position& pos, const Move& m) {
  if (m.kind == KIND_EN_PASSANT) return ORDER_VALUE[PAWN];
  return ORDER_VALUE[type_of(piece_on(pos, m.to))];
}

// A capture that loses material in the exchange on its square.  Taking a
// piece at least as valuable as the taker never does.
inline bool losing_capture(const Position& pos, const Move& m) {
  const int attacker = ORDER_VALUE[type_of(m.piece)];
  return victim_value(pos, m) < attacker && square_attacked(pos, m.to, -pos.side) && see(pos, m) < 0;
}

// The capture order by victim and attacker; a queen promotion gains 800.
inline int capture_key(const Position& pos, const Move& m) {
  const int gain = (m.captures ? victim_value(pos, m) : 0) + (m.kind == KIND_PROMOTE_QUEEN ? 800 : 0);
  return 8 * gain - ORDER_VALUE[type_of(m.piece)] / 10;
}

// The parts left out of the running search.
inline uint32_t parts_off() { return running_search.limits->modern_off; }

// Modern's static value for the side to move, without the side-to-move
// bonus: its own fitted evaluation, or (with that left out) the designed
// evaluation on the running score, with the mobility term unless off leaves
// it out too.
inline float side_evaluation(const Position& pos, uint32_t off) {
  if ((off & MODERN_FITTED_EVAL) == 0) return fitted_evaluate(pos) * static_cast<float>(pos.side);
  const float e = (off & MODERN_EVAL) != 0 ? evaluate(pos) : modern_evaluate(pos);
  return (e + pos.undo_top->move.score) * static_cast<float>(pos.side);
}
inline float modern_static_value(const Position& pos, uint32_t off) {
  return side_evaluation(pos, off) + SIDE_TO_MOVE_BONUS;
}

// What a quiet move's follow-ups say of it after the last two moves.
inline int follow_up_score(const Move& m, const FollowUps& f) {
  int score = 0;
  if (f.one != nullptr) score += f.one[piece_square(m)];
  if (f.two != nullptr) score += f.two[piece_square(m)];
  return score;
}

int order_key(const Position& pos, const Move& m, const HashEntry* entry, int ply, uint32_t off,
              const FollowUps& f) {
  if (entry != nullptr && entry_has_move(*entry) && entry_move_is(*entry, m)) return KEY_HASH_MOVE;
  if (m.captures || m.kind == KIND_PROMOTE_QUEEN) {
    const int key = capture_key(pos, m);
    const bool bad = (off & MODERN_BAD_CAPTURES) == 0 && m.captures && losing_capture(pos, m);
    return (bad ? KEY_BAD_CAPTURE : KEY_GOOD_CAPTURE) + key;
  }
  if (ply < MAX_PLY && (off & MODERN_KILLERS) == 0) {
    if (same_move(m, killers[ply].first)) return KEY_KILLER + 2;
    if (same_move(m, killers[ply].second)) return KEY_KILLER + 1;
  }
  if (f.counter != nullptr && same_move(m, *f.counter)) return KEY_KILLER;
  return ((off & MODERN_HISTORY) == 0 ? history[m.piece + 6][m.to] : 0) + follow_up_score(m, f);
}

// Brings the best-keyed move of list[n..count) to place n.
inline void pick_next(Move* list, int* keys, int n, int count) {
  int best = n;
  for (int k = n + 1; k < count; ++k)
    if (keys[k] > keys[best]) best = k;
  if (best != n) {
    std::swap(list[n], list[best]);
    std::swap(keys[n], keys[best]);
  }
}

inline void add_history(const Move& m, int bonus) {
  int& h = history[m.piece + 6][m.to];
  h += bonus - h * std::abs(bonus) / HISTORY_LIMIT_VALUE;
}
// A quiet move's history now, with its follow-ups.
inline int quiet_history(const Move& m, const FollowUps& f) {
  return history[m.piece + 6][m.to] + follow_up_score(m, f);
}
inline void add_follow_up(int16_t* row, const Move& m, int bonus) {
  if (row == nullptr) return;
  int16_t& h = row[piece_square(m)];
  h = static_cast<int16_t>(h + bonus - h * std::abs(bonus) / HISTORY_LIMIT_VALUE);
}

// The main thread's clock poll (every 1024 nodes, under a hard time); a
// helper publishes its counts instead.  True: the search is to stop.
template <bool HELPER>
inline bool poll() {
  if constexpr (HELPER) {
    if ((++poll_counter & HELPER_PUBLISH_NODES) == 0) publish_helper_nodes();
    return search_stopped<true>();
  } else {
    if ((++poll_counter & 1023) == 0) {
      const SearchLimits& limits = *running_search.limits;
      const uint64_t limit = limits.hard.load(std::memory_order_relaxed);
      if (limit != 0 && limits_reached(limits, limit)) stop_search.store(true, std::memory_order_relaxed);
    }
    return search_stopped<false>();
  }
}

template <bool HELPER>
float quiesce(Position& pos, float alpha, float beta, int ply) {
  if (poll<HELPER>()) return DRAW_SCORE;
  const int side = pos.side;
  const uint32_t off = parts_off();
  const bool in_check = (off & MODERN_EVASIONS) == 0 && king_attacked(pos, side) != 0;
  if (pos.undo_top >= pos.undo_limit || ply >= MAX_PLY - 1) return modern_static_value(pos, off);

  // The main table here too: any entry's bound can cut a null window (the
  // quiescence's own are stored at depth 0, below every full-width node's
  // depth), and its move is tried first.
  const bool table = (off & MODERN_QUIESCE_TABLE) == 0;
  HashEntry entry{};
  const bool have_entry = table && probe_entry(pos, entry);
  if (have_entry && beta - alpha <= 1.5f * TEST_WINDOW && (entry.depth >= 0 || entry_terminal(entry))) {
    const float v = entry_value(entry);
    const int bound = entry_bound(entry);
    if (bound == BOUND_EXACT || (bound == BOUND_LOWER && v >= beta) || (bound == BOUND_UPPER && v <= alpha))
      return v;
  }
  const bool table_move = have_entry && entry_has_move(entry);

  const float alpha_in = alpha;
  float best = -MATE_SCORE;
  Move best_move{};
  // The running score changes by what a move takes (and where it goes):
  // the predicted value of a capture is the stand-pat value plus that.
  const float stand = in_check ? 0.0f : side_evaluation(pos, off);
  const float running = pos.undo_top->move.score * static_cast<float>(side);
  if (!in_check) {
    best = stand + SIDE_TO_MOVE_BONUS;
    if (best >= beta) return best;
    alpha = std::max(alpha, best);
  }

  Move list[MAX_MOVES];
  int keys[MAX_MOVES];
  Move* const end = in_check ? generate_moves(pos, list) : generate_captures(pos, list);
  const int count = static_cast<int>(end - list);
  captures_generated += static_cast<uint64_t>(count);
  // Out of check the losing captures are not searched: the exchange is only
  // played out for a capture as it comes up.
  if (in_check)
    for (int k = 0; k < count; ++k) keys[k] = order_key(pos, list[k], table_move ? &entry : nullptr, ply, off, FollowUps{});
  else
    for (int k = 0; k < count; ++k)
      keys[k] = table_move && entry_move_is(entry, list[k]) ? KEY_HASH_MOVE : KEY_GOOD_CAPTURE + capture_key(pos, list[k]);

  int legal = 0;
  for (int n = 0; n < count; ++n) {
    pick_next(list, keys, n, count);
    const Move& m = list[n];
    // Captures leave the castling rights as they were (the capture generator
    // never updates them), so an evasion list may offer a castling that is
    // none; a king in check cannot castle anyway.
    if (m.kind == KIND_CASTLE_KING || m.kind == KIND_CASTLE_QUEEN) continue;
    if (!in_check) {
      // Losing captures, and captures that cannot lift the score to alpha
      // even with a pawn to spare, are not searched.
      const float predicted = 1.0f + stand + (m.score * static_cast<float>(side) - running);
      if (predicted <= alpha) continue;
      if ((off & MODERN_BAD_CAPTURES) == 0 && m.captures && losing_capture(pos, m)) continue;
    }
    make_move(pos, m);
    ++qnodes_made;
    prefetch_evaluation(pos);
    if (table) prefetch_entry(pos, -side);
    if (king_attacked(pos, side)) {
      unmake_move(pos);
      continue;
    }
    ++legal;
    pos.side = -side;
    const float v = -quiesce<HELPER>(pos, -beta, -alpha, ply + 1);
    pos.side = side;
    unmake_move(pos);
    if (search_stopped<HELPER>()) return best;
    if (v > best) {
      best = v;
      best_move = m;
      if (v > alpha) {
        alpha = v;
        if (v >= beta) break;
      }
    }
  }
  if (in_check && legal == 0) return -MATE_SCORE;
  if (best > MATE_THRESHOLD) best -= 1.0f;
  if (table) store_entry(pos, 0, best, alpha_in, beta, best_move, 0);
  return best;
}

template <bool HELPER>
float search(Position& pos, float alpha, float beta, int depth, int ply, bool null_allowed) {
  if (depth < ONE_PLY) return quiesce<HELPER>(pos, alpha, beta, ply);
  if (poll<HELPER>()) return DRAW_SCORE;
  const bool pv = beta - alpha > 1.5f * TEST_WINDOW;

  // Repetition of a game position or of the current line; the empty slot
  // that ends the probe becomes this node's slot during its move loop.
  const uint64_t key = pos.keys[0];
  const int rep_slot = repetition_probe(pos);
  if (rep_slot < 0) return DRAW_SCORE;
  if (key == 0) return DRAW_SCORE;
  if (pos.fifty >= 100) return is_checkmate(pos) ? -MATE_SCORE : DRAW_SCORE;
  if (only_kings_left(pos)) return DRAW_SCORE;
  if (pos.undo_top >= pos.undo_limit || ply >= MAX_PLY - 1) return modern_static_value(pos, parts_off());

  HashEntry entry{};
  const bool have_entry = probe_entry(pos, entry);
  if (have_entry && !pv && (entry.depth >= depth || entry_terminal(entry))) {
    const float v = entry_value(entry);
    const int bound = entry_bound(entry);
    if (bound == BOUND_EXACT || (bound == BOUND_LOWER && v >= beta) || (bound == BOUND_UPPER && v <= alpha))
      return v;
  }
  prefetch_evaluation(pos);

  const int side = pos.side;
  const uint32_t off = parts_off();
  const bool in_check = king_attacked(pos, side) != 0;
  if (in_check) depth += ONE_PLY;
  const float eval = in_check ? -MATE_SCORE : modern_static_value(pos, off);
  const int plies = depth / ONE_PLY;

  if (!pv && !in_check && std::fabs(beta) < MATE_THRESHOLD) {
    // Reverse futility: far enough above beta that a quiet move will not
    // bring it back below at this little depth.
    if ((off & MODERN_REVERSE_FUTILITY) == 0 && plies <= 6 && eval - 0.85f * static_cast<float>(plies) >= beta) return eval;
    // Null move: passing still keeps beta, so a move surely does.
    if ((off & MODERN_NULL_MOVE) == 0 && null_allowed && plies >= 2 && eval >= beta && null_move_material(pos, side) > NULL_MOVE_MATERIAL) {
      const int reduction = 3 * ONE_PLY + depth / 4;
      line_moves[ply] = NO_LINE_MOVE;
      pos.side = -side;
      const float v = -search<HELPER>(pos, -beta, -beta + TEST_WINDOW, depth - ONE_PLY - reduction, ply + 1, false);
      pos.side = side;
      if (search_stopped<HELPER>()) return DRAW_SCORE;
      if (v >= beta) return v >= MATE_THRESHOLD ? beta : v;
    }
  }

  // Without a move from the table this node is likely new: a ply less.
  const bool hash_move = have_entry && entry_has_move(entry);
  if ((off & MODERN_IIR) == 0 && !hash_move && plies >= 4) depth -= ONE_PLY;

  pos.side = -side;
  mark_check_squares(pos);
  pos.side = side;
  Move list[MAX_MOVES];
  int keys[MAX_MOVES];
  Move* const end = generate_moves(pos, list);
  const int count = static_cast<int>(end - list);
  moves_generated += static_cast<uint64_t>(count);
  const FollowUps f = follow_ups(ply, off);
  for (int k = 0; k < count; ++k) keys[k] = order_key(pos, list[k], have_entry ? &entry : nullptr, ply, off, f);

  pos.repetition[rep_slot] = key;
  const float alpha_in = alpha;
  float best = -MATE_SCORE;
  Move best_move{};
  int legal = 0;
  Move quiets[64];
  int quiet_count = 0;
  const int move_plies = depth / ONE_PLY;
  for (int n = 0; n < count; ++n) {
    pick_next(list, keys, n, count);
    const Move m = list[n];
    const bool quiet = !m.captures && !is_promotion(m);
    const bool killer = keys[n] >= KEY_KILLER && keys[n] < KEY_GOOD_CAPTURE;

    // Late quiet moves at little depth: pruned by count and by futility.
    if (legal > 0 && quiet && !in_check && !m.gives_check && best > -MATE_THRESHOLD) {
      if ((off & MODERN_LMP) == 0 && !pv && move_plies <= 8 && legal >= 3 + move_plies * move_plies) continue;
      if ((off & MODERN_FUTILITY) == 0 && move_plies <= 3 && eval + 1.0f + 1.0f * static_cast<float>(move_plies) <= alpha) continue;
    }
    // Captures that lose more than a pawn a ply in the exchange, near the leaves.
    if (legal > 0 && !pv && !in_check && keys[n] < KEY_BAD_CAPTURE / 2 && move_plies <= 6 && best > -MATE_THRESHOLD &&
        see(pos, m) < -100 * move_plies)
      continue;

    make_move(pos, m);
    ++nodes_made;
    prefetch_entry(pos, -side);
    if (mark_check_squares(pos)) {
      unmake_move(pos);
      continue;
    }
    ++legal;
    line_moves[ply] = piece_square(m);
    pos.side = -side;
    const int new_depth = depth - ONE_PLY;
    float v;
    if (legal == 1) {
      v = -search<HELPER>(pos, -beta, -alpha, new_depth, ply + 1, true);
    } else {
      int r = 0;
      if ((off & MODERN_LMR) == 0 && move_plies >= 3 && quiet && !killer && !m.gives_check && !in_check) {
        r = reductions.plies[std::min(move_plies, 63)][std::min(legal, 63)];
        if (pv) --r;
        // Three tables add up with the follow-ups, one without them.
        r -= quiet_history(m, f) / ((off & MODERN_FOLLOW_UP) == 0 ? 16384 : 8192);
        r = std::clamp(r, 0, move_plies - 2);
      }
      v = -search<HELPER>(pos, -alpha - TEST_WINDOW, -alpha, new_depth - r * ONE_PLY, ply + 1, true);
      if (v > alpha && r > 0)
        v = -search<HELPER>(pos, -alpha - TEST_WINDOW, -alpha, new_depth, ply + 1, true);
      if (v > alpha && v < beta && pv) v = -search<HELPER>(pos, -beta, -alpha, new_depth, ply + 1, true);
    }
    pos.side = side;
    unmake_move(pos);
    if (search_stopped<HELPER>()) break;

    if (v > best) {
      best = v;
      best_move = m;
      if (v > alpha) {
        alpha = v;
        if (v >= beta) {
          if (quiet && ply < MAX_PLY) {
            if (!same_move(killers[ply].first, m)) {
              killers[ply].second = killers[ply].first;
              killers[ply].first = m;
            }
            const int bonus = std::min(move_plies * move_plies * 16, HISTORY_LIMIT_VALUE / 4);
            add_history(m, bonus);
            add_follow_up(f.one, m, bonus);
            add_follow_up(f.two, m, bonus);
            if (f.one != nullptr) counter_moves[line_moves[ply - 1]] = m;
            for (int k = 0; k < quiet_count; ++k) {
              add_history(quiets[k], -bonus);
              add_follow_up(f.one, quiets[k], -bonus);
              add_follow_up(f.two, quiets[k], -bonus);
            }
          }
          break;
        }
      }
    }
    if (quiet && quiet_count < 64) quiets[quiet_count++] = m;
  }
  pos.repetition[rep_slot] = 0;

  if (legal == 0) {
    // Checkmate or stalemate: exact at every depth.
    best = in_check ? -MATE_SCORE : DRAW_SCORE;
    if (!search_stopped<HELPER>()) store_entry(pos, depth, best, -MATE_SCORE, MATE_SCORE, best_move, 1);
    return best;
  }
  if (best > MATE_THRESHOLD) best -= 1.0f;
  if (!search_stopped<HELPER>()) store_entry(pos, depth, best, alpha_in, beta, best_move, 0);
  return best;
}

}  // namespace

template <bool HELPER>
float modern_search(Position& pos, float alpha, float beta, int depth) {
  const int ply = static_cast<int>(pos.undo_top - pos.undo_root);
  return search<HELPER>(pos, alpha, beta, depth, std::min(ply, MAX_PLY - 1), true);
}

template float modern_search<false>(Position&, float, float, int);
template float modern_search<true>(Position&, float, float, int);

void age_modern_history() {
  for (auto& row : history)
    for (int& h : row) h /= 2;
  for (auto& row : follow_up)
    for (int16_t& h : row) h = static_cast<int16_t>(h / 2);
  for (Killers& k : killers) k = Killers{};
}

void clear_modern_history() {
  std::memset(history, 0, sizeof history);
  std::memset(follow_up, 0, sizeof follow_up);
  for (Move& m : counter_moves) m = Move{};
  for (Killers& k : killers) k = Killers{};
}

template <bool HELPER>
bool modern_root_move(Position& pos, Move* list, int i, int& count, float alpha, float beta, int depth,
                      float& value) {
  if (!play_root_move(pos, list, i, count)) return false;
  line_moves[0] = piece_square(pos.undo_top->move);
  if (i == 0) {
    value = -modern_search<HELPER>(pos, -beta, -alpha, depth - ONE_PLY);
  } else {
    value = -modern_search<HELPER>(pos, -alpha - TEST_WINDOW, -alpha, depth - ONE_PLY);
    if (value > alpha && value < beta && !search_stopped<HELPER>())
      value = -modern_search<HELPER>(pos, -beta, -alpha, depth - ONE_PLY);
  }
  take_back_move(pos);
  return true;
}

template bool modern_root_move<false>(Position&, Move*, int, int&, float, float, int, float&);
template bool modern_root_move<true>(Position&, Move*, int, int&, float, float, int, float&);
