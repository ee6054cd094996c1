// Search driver: book move or iterative deepening over the root moves.
#include "search/search.h"

#include <cmath>
#include <cstdlib>

#include "board/movegen.h"
#include "book/book.h"
#include "driver/engine_state.h"
#include "driver/output.h"
#include "driver/uci.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "search/attack.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/root_choice.h"
#include "search/sort.h"
#include "search/threads.h"

Move best_move, ponder_move, best_line;
int32_t iteration_depth;
float iteration_score, previous_score;
int32_t root_move_count, root_move_index;
int64_t search_start, bench_start;
Move solution_moves[MAX_SOLUTIONS];
int solution_count;
int64_t solution_time;
uint64_t solution_nodes;
std::atomic<uint64_t> node_limit{0};

namespace {

// Makes the root move list[i]; an illegal one is taken back and leaves the
// list (of count moves) for good, and false is returned.
[[gnu::always_inline]] inline bool make_root_move(Position& pos, Move* list, int i, int& count) {
  make_move(pos, list[i]);
  if (!king_attacked(pos, pos.side)) return true;
  unmake_move(pos);
  for (int k = i; k + 1 < count; ++k) list[k] = list[k + 1];
  --count;
  return false;
}

// A test position solved again this late stops the search.
constexpr int64_t SOLUTION_HOLD = 10000000;

inline void clear_move(Move& m) { m.from = 0; m.to = 0; }

inline bool is_promotion(const Move& m) {
  return m.kind == KIND_PROMOTE_QUEEN || m.kind == KIND_PROMOTE_KNIGHT || m.kind == KIND_PROMOTE_BISHOP ||
         m.kind == KIND_PROMOTE_ROOK;
}

// The squares, and for a promotion the piece: e8=R is not solved by e8=Q.
inline bool is_solution(const Move& m) {
  for (int k = 0; k < solution_count && k < MAX_SOLUTIONS; ++k) {
    const Move& s = solution_moves[k];
    if (s.from == m.from && s.to == m.to && (!is_promotion(s) || s.kind == m.kind)) return true;
  }
  return false;
}

inline void request_stop() { stop_search.store(true, std::memory_order_relaxed); }
inline bool stop_requested() { return stop_search.load(std::memory_order_relaxed); }

// Book moves of the root that are legal and have a finite value that does not
// say the mover is lost; returns their number.  A position with none is
// searched, whatever the file holds.  The generator's check flags compare against marks left by an
// earlier search, so each kept move gets its true flag for the move text.
int legal_book_moves(Position& pos, Move* list) {
  Move* const end = book_moves(pos, list);
  Move* kept = list;
  for (Move* m = list; m != end; ++m) {
    make_move(pos, *m);
    const bool leaves_king_attacked = king_attacked(pos, pos.side) != 0;
    m->gives_check = static_cast<uint8_t>(king_attacked(pos, -pos.side));
    unmake_move(pos);
    if (!leaves_king_attacked && std::isfinite(m->score) && m->score > -MATE_THRESHOLD) *kept++ = *m;
  }
  return static_cast<int>(kept - list);
}

// A uniformly drawn book move within BOOK_MARGIN of the best book value.
Move choose_book_move(const Move* list, int count) {
  float best = list[0].score;
  for (int k = 1; k < count; ++k) best = std::fmax(best, list[k].score);
  for (;;) {
    const Move& m = list[std::rand() % count];
    if (m.score >= best - BOOK_MARGIN) return m;
  }
}

// The solution timing of a test run, after m became the best root move.
void solution_test(const Move& m) {
  if (!is_solution(m)) {
    solution_time = 0;
    solution_nodes = 0;
    return;
  }
  const int64_t elapsed = now_us() - search_start;
  const int64_t grace = time_grace.load(std::memory_order_relaxed);
  if (solution_time == 0) {
    solution_time = elapsed > 0 ? elapsed : 1;  // 0 means "not found"
    solution_nodes = searched_nodes();
  } else if (elapsed + grace > SOLUTION_HOLD) {
    request_stop();
  }
  const uint64_t limit = time_max.load(std::memory_order_relaxed);
  if (limit != 0 && elapsed + grace > static_cast<int64_t>(limit / 2)) request_stop();
}

// The root's static value for the side to move, as quiesce stands pat.
float static_root_score(const Position& pos) {
  return (evaluate(pos) + pos.undo_top->move.score) * static_cast<float>(pos.side) + SIDE_TO_MOVE_BONUS;
}

// The planned time is used up, unless the score is falling or the first
// move of the list was the one just searched.
bool planned_time_over(int index) {
  if (!(iteration_score > previous_score - SCORE_DROP) || index == 0) return false;
  const uint64_t target = time_target.load(std::memory_order_relaxed);
  if (target == 0) return false;
  return now_us() > search_start + static_cast<int64_t>(target) + time_grace.load(std::memory_order_relaxed);
}

// The iterations when several lines are shown.  The first `lines` places of
// the list hold the best moves of the iteration so far, best first; every
// move is searched with the window (score of the last of those places, 128),
// or (-128, 128) while they are not all filled, so a move that enters them
// has its exact value, and the others are known to be no better.  The lines
// are printed once per completed iteration (UCI in rank order, XBoard with
// the best last); the move played is still the best one, taken over as soon
// as it is found, as with one line.
void search_lines_iterations(Position& pos, Move* list, int count, int lines, bool restricted, int max_depth) {
  float scores[MAX_MOVES];
  Move shown{};  // the first move of the last printed lines, none yet
  for (;;) {
    iteration_score = -MATE_SCORE;
    pos.undo_limit = pos.undo_top + SEARCH_PLY_LIMIT;
    int ranked = 0;
    bool whole = true;  // every move of the iteration searched and counted
    for (int i = 0; i < count;) {
      root_move_index = i;
      const Move m = list[i];
      if (!make_root_move(pos, list, i, count)) continue;
      const bool filled = ranked == lines;
      const float floor = filled ? std::fmax(scores[lines - 1], -ROOT_BOUND) : -ROOT_BOUND;
      pos.side = -pos.side;
      const float v = -alpha_beta(pos, NULL_REDUCTION, 1, -ROOT_BOUND, -floor, iteration_depth - ONE_PLY);
      pos.side = -pos.side;
      unmake_move(pos);
      if (stop_requested()) {
        whole = false;
      } else if (!filled || v > scores[lines - 1]) {
        // Into its place among the lines; equal values keep the earlier move first.
        const int last = filled ? lines - 1 : ranked;
        int p = last;
        while (p > 0 && scores[p - 1] < v) --p;
        for (int k = i; k > p; --k) list[k] = list[k - 1];
        list[p] = m;
        for (int k = last; k > p; --k) scores[k] = scores[k - 1];
        scores[p] = v;
        if (!filled) ++ranked;
        if (p == 0) {
          best_move = m;
          best_line = m;
          iteration_score = v;
          solution_test(m);
        }
      }
      if (planned_time_over(i)) {
        request_stop();
        if (i + 1 < count) whole = false;
        break;
      }
      ++i;
    }
    root_move_count = count;
    if (whole) {
      for (int k = 0; k < ranked; ++k) {
        // XBoard shows the newest line of a depth on top and takes it for
        // the principal variation: it gets the best line last.
        const int j = uci_mode.load(std::memory_order_relaxed) ? k : ranked - 1 - k;
        report_root_line(j + 1, scores[j], list[j]);
      }
      if (ranked > 0) shown = list[0];
    }
    if (std::fabs(std::trunc(iteration_score)) > MATE_THRESHOLD || stop_requested() ||
        (count <= 1 && !restricted))
      break;
    previous_score = iteration_score;
    iteration_depth += ONE_PLY;
    if (iteration_depth > max_depth) {
      --iteration_depth;
      break;
    }
  }
  if (stop_requested() && iteration_score == -MATE_SCORE && count > 0)
    iteration_score = iteration_depth > FIRST_ITERATION_DEPTH ? previous_score : static_root_score(pos);
  // A better move found by a stopped iteration is shown before it is played,
  // and a search stopped before its first whole iteration shows its move.
  const bool changed = best_move.from != shown.from || best_move.to != shown.to || best_move.kind != shown.kind;
  if (!is_null(best_move) && changed) {
    best_line = best_move;
    report_root_line(1, iteration_score, best_move);
  }
}

// The entry of list[0..count) with m's from, to and kind, if it is legal in
// pos; null otherwise.
const Move* root_list_entry(Position& pos, const Move* list, int count, const Move& m) {
  for (int k = 0; k < count; ++k)
    if (list[k].from == m.from && list[k].to == m.to && list[k].kind == m.kind)
      return is_legal_move(pos, list[k]) ? &list[k] : nullptr;
  return nullptr;
}

// The helpers of one search: started on the root once it is set up, stopped
// however the search ends, before its result is taken.
class HelperRun {
 public:
  HelperRun(const Position& pos, const Move* list, int count, int max_depth) {
    start_helpers(pos, list, count, max_depth);
  }
  ~HelperRun() { stop_helpers(); }
  HelperRun(const HelperRun&) = delete;
  HelperRun& operator=(const HelperRun&) = delete;
};

}  // namespace

void search_root(int max_depth) {
  Position& pos = position;

  // Step 1: game log.
  if (logging_enabled.load(std::memory_order_relaxed) && log_file == nullptr) open_log_file();
  if (log_file != nullptr) print_board(pos, log_file);

  // Step 2: reset.  stop_search is cleared by the caller before the search
  // is started, so that a stop given meanwhile is not lost.
  nodes_made = qnodes_made = moves_generated = captures_generated = 0;
  apply_search_threads();
  clear_helper_counts();
  solution_time = 0;
  solution_nodes = 0;
  clear_move(best_move);
  clear_move(ponder_move);
  pos.undo_root = pos.undo_top;

  // Step 3: the side not to move in check is an illegal position.
  if (king_attacked(pos, -pos.side)) return;

  // Step 4: book, for game moves only, in the set-up position or one the
  // book leads to.  After a move out of the book a book move is only a way
  // back into it, which the builder never weighed against what the position
  // offers, so it is searched.
  Move list[MAX_MOVES];
  if (!book_disabled && !analysis_search.load(std::memory_order_relaxed) &&
      (pos.undo_top == &pos.undo_stack[0] || book_reaches(pos))) {
    const int count = legal_book_moves(pos, list);
    if (count > 0) {
      best_move = choose_book_move(list, count);
      return;
    }
  }

  // Step 5: evaluation set-up, check stamps, root list.
  prepare_evaluation(pos);
  pos.check_stamp[0] = pos.check_stamp[1] = 1;
  Move* const end = generate_moves(pos, list);
  int count = static_cast<int>(end - list);
  moves_generated += static_cast<uint64_t>(count);
  if (count > 0) sort_moves(list, end - 1, pos.side);
  // Chosen root moves (UCI searchmoves, XBoard exclude) leave the others out.
  bool restricted = false;
  count = restrict_root_moves(list, count, analysis_search.load(std::memory_order_relaxed), restricted);

  // A search stopped during its first root move must still yield a move.
  for (int k = 0; k < count; ++k) {
    if (is_legal_move(pos, list[k])) {
      best_move = list[k];
      break;
    }
  }
  // Every legal move left out: nothing to search, nothing to show.
  if (restricted && is_null(best_move)) return;

  // Step 6.
  search_start = now_us();
  clear_main_table();
  bench_start = now_us();

  // Step 7.
  iteration_depth = FIRST_ITERATION_DEPTH;
  if (max_depth < FIRST_ITERATION_DEPTH) {
    iteration_depth = FIRST_ITERATION_DEPTH - 1;
    report_line();
    return;
  }

  const HelperRun helpers(pos, list, count, max_depth);
  if (search_lines > 1) {
    search_lines_iterations(pos, list, count, search_lines, restricted, max_depth);
    return;
  }

  // Step 8: iterations.
  for (;;) {
    iteration_score = -MATE_SCORE;
    pos.undo_limit = pos.undo_top + SEARCH_PLY_LIMIT;
    float best_so_far = -ROOT_BOUND;
    for (int i = 0; i < count;) {
      root_move_index = i;
      const Move m = list[i];
      // 8.2.1 An illegal root move leaves the list for good.
      if (!make_root_move(pos, list, i, count)) continue;
      // 8.2.2 Window (best_so_far, ROOT_BOUND).
      pos.side = -pos.side;
      const float v = -alpha_beta(pos, NULL_REDUCTION, 1, -ROOT_BOUND, -best_so_far, iteration_depth - ONE_PLY);
      pos.side = -pos.side;
      unmake_move(pos);
      // 8.2.3 New best: report, move to the front, solution and mate tests.
      if (v > iteration_score && !stop_requested()) {
        best_move = m;
        best_line = m;
        iteration_score = v;
        report_line();
        for (int k = i; k > 0; --k) list[k] = list[k - 1];
        list[0] = m;
        solution_test(m);
        if (v >= MATE_THRESHOLD && iteration_depth > FIRST_ITERATION_DEPTH) break;
        if (v > best_so_far) best_so_far = v;
      }
      // 8.2.4 Planned time.
      if (planned_time_over(i)) {
        request_stop();
        break;
      }
      ++i;
    }
    // 8.3 End of the iteration.
    root_move_count = count;
    // One move left of several chosen ones is still searched to the full depth.
    if (std::fabs(std::trunc(iteration_score)) > MATE_THRESHOLD || stop_requested() || (count <= 1 && !restricted))
      break;
    previous_score = iteration_score;
    iteration_depth += ONE_PLY;
    if (iteration_depth > max_depth) {
      --iteration_depth;  // reads as the completed depth plus 255 units
      break;
    }
  }

  // Step 9.  A stop before any root move of an iteration was completed
  // leaves its starting -512, which is no mate: the last line shows the
  // score of the completed iteration that chose best_move instead, or in the
  // first iteration the root's static value with the move to be played.
  if (stop_requested() && iteration_score == -MATE_SCORE && count > 0) {
    if (iteration_depth > FIRST_ITERATION_DEPTH) {
      iteration_score = previous_score;
    } else {
      iteration_score = static_root_score(pos);
      best_line = best_move;
    }
  }
  // A helper that completed a deeper iteration and found a better score has
  // seen further than the main thread: its move is played and shown.
  const int completed = iteration_depth / ONE_PLY - (stop_requested() ? 1 : 0);
  Move deeper{};
  float deeper_score = 0.0f;
  int deeper_plies = 0;
  // Taken only as a legal move of this root's list.
  const Move* const listed = is_null(best_move) || !deeper_helper_result(completed, iteration_score, deeper,
                                                                          deeper_score, deeper_plies)
                                 ? nullptr
                                 : root_list_entry(pos, list, count, deeper);
  if (listed != nullptr) {
    best_move = *listed;
    best_line = *listed;
    iteration_score = deeper_score;
    iteration_depth = deeper_plies * ONE_PLY;
  }
  report_line();
}
