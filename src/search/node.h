// Inside the search: alpha-beta, quiescence, and the running search's clock
// that their polls read.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/attack.h"
#include "board/keys.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "search/counters.h"
#include "search/search.h"

// The search under way: its limits (the caller's record, which the clock
// may change while it runs) and its start.  Set by search_root before the
// first node.
// The main thread's search also keeps the deepest undo entry its nodes
// reached (seldepth) and when the report's next progress call is due (0:
// never).
struct RunningSearch {
  const SearchLimits* limits = nullptr;
  int64_t start = 0;
  const UndoEntry* deepest = nullptr;
  int64_t next_progress = 0;
};
extern RunningSearch running_search;

// The report's progress call, once due; out of the hot paths.
[[gnu::cold, gnu::noinline]] void report_progress(int64_t now);

// The deepest node so far of the main thread's search.
[[gnu::always_inline]] inline void note_depth(const Position& pos) {
  if (pos.undo_top > running_search.deepest) running_search.deepest = pos.undo_top;
}

extern constinit thread_local uint32_t poll_counter;

inline bool node_limit_reached(const SearchLimits& limits) {
  const uint64_t limit = limits.nodes.load(std::memory_order_relaxed);
  return limit != 0 && searched_nodes() >= limit;
}

// The main thread's poll under a hard time: past it (with grace) or past
// the node limit.
inline bool limits_reached(const SearchLimits& limits, uint64_t hard) {
  const int64_t now = now_us();
  if (running_search.next_progress != 0 && now >= running_search.next_progress) report_progress(now);
  return now > running_search.start + static_cast<int64_t>(hard) + limits.grace.load(std::memory_order_relaxed) ||
         node_limit_reached(limits);
}

// HELPER: the search of a helper thread (search/threads.h), which leaves the
// clock to the main thread and stops with it.
template <bool HELPER = false>
float alpha_beta(Position& pos, int null_reduction, int verify, float alpha, float beta, int depth);
template <bool HELPER = false>
float quiesce(Position& pos, float alpha, float beta);
extern template float alpha_beta<false>(Position&, int, int, float, float, int);
extern template float alpha_beta<true>(Position&, int, int, float, float, int);
extern template float quiesce<false>(Position&, float, float);
extern template float quiesce<true>(Position&, float, float);

// The position's slot in the repetition table: the empty slot that ends its
// probe (the node's own slot while its moves are searched), or -1 when the
// position is there already, a repetition.
[[gnu::always_inline]] inline int repetition_probe(const Position& pos) {
  const uint64_t key = pos.keys[0];
  int slot = repetition_slot(pos);
  while (pos.repetition[slot] != 0) {
    if (pos.repetition[slot] == key) return -1;
    slot = (slot + 1) & (REPETITION_SLOTS - 1);
  }
  return slot;
}

// Null move only with more than this much of the mover's own material
// (pawn 1, knight and bishop 6, rook 10, queen 18): below it zugzwang is likely.
constexpr int NULL_MOVE_MATERIAL = 10;
inline int null_move_material(const Position& pos, int side) {
  const auto count = [&](int type) { return piece_list(pos, type * side).count; };
  return count(PAWN) + 6 * (count(KNIGHT) + count(BISHOP)) + 10 * count(ROOK) + 18 * count(QUEEN);
}

inline bool only_kings_left(const Position& pos) {
  return pos.phase == 0 && piece_list(pos, PAWN).count == 0 && piece_list(pos, -PAWN).count == 0;
}

// The side to move is in check and has no legal move.  Only asked where the
// fifty-move rule would end the line; the moves tried are not counted.
bool is_checkmate(Position& pos);

inline bool is_promotion(const Move& m) {
  return m.kind == KIND_PROMOTE_QUEEN || m.kind == KIND_PROMOTE_KNIGHT || m.kind == KIND_PROMOTE_BISHOP ||
         m.kind == KIND_PROMOTE_ROOK;
}

// The static value of pos for the side to move, as quiescence stands pat.
inline float static_value(const Position& pos) {
  return (evaluate(pos) + pos.undo_top->move.score) * static_cast<float>(pos.side) + SIDE_TO_MOVE_BONUS;
}

// Plays root move list[i]; an illegal one is taken back and leaves the list
// (of count moves) for good: false.
[[gnu::always_inline]] inline bool play_root_move(Position& pos, Move* list, int i, int& count) {
  play_move(pos, list[i]);
  if (!king_attacked(pos, -pos.side)) return true;
  take_back_move(pos);
  for (int k = i; k + 1 < count; ++k) list[k] = list[k + 1];
  --count;
  return false;
}

// Searches root move list[i] with the window (alpha, ROOT_BOUND) to the
// iteration's depth, its value in value.  An illegal root move is taken
// back and leaves the list (of count moves) for good: false.  The one
// routine of the main thread's loops and the helpers'.
template <bool HELPER>
[[gnu::always_inline]] inline bool search_root_move(Position& pos, Move* list, int i, int& count, float alpha,
                                                    int depth, float& value) {
  if (!play_root_move(pos, list, i, count)) return false;
  value = -alpha_beta<HELPER>(pos, NULL_REDUCTION, 1, -ROOT_BOUND, -alpha, depth - ONE_PLY);
  take_back_move(pos);
  return true;
}
