// Search driver: iterative deepening over the root moves.
#include "search/search.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/attack.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "search/counters.h"
#include "search/hash_table.h"
#include "search/modern.h"
#include "search/node.h"
#include "search/sort.h"
#include "search/threads.h"

std::atomic<bool> stop_search{false};
RunningSearch running_search;

int64_t now_us() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

namespace {

// What a search leaves for the next one: its last line, score and counts.
// A search that ends early (a book move, a depth below the first iteration)
// reports and returns them as they stand.
struct Iteration {
  int depth = 0;  // 1/256 ply
  float score = 0.0f;
  float previous_score = 0.0f;
  Move line{};  // first move of the line shown
  int root_moves = 0;
};
Iteration it;

// Weakened levels: lines compared, the longest wait for a move.
constexpr int LEVEL_LINES = 4;
constexpr int64_t LEVEL_LONGEST_WAIT = 1500000;

// From this level up the choice is as narrow as it gets and no tactic is
// missed on purpose: the higher levels differ by their nodes alone.
constexpr int LEVEL_NARROWEST = 2200;

// The margin within which a level draws its move: a fiftieth of a pawn from
// LEVEL_NARROWEST up, growing by 0.4 pawn per 1000 Elo below it.
float level_margin(int elo) {
  return 0.02f + static_cast<float>(std::max(LEVEL_NARROWEST - std::clamp(elo, LEVEL_MIN_ELO, LEVEL_MAX_ELO), 0)) / 2500.0f;
}

// A test position solved again this late stops the search.
constexpr int64_t SOLUTION_HOLD = 10000000;

inline void request_stop() { stop_search.store(true, std::memory_order_relaxed); }
inline bool stop_requested() { return stop_search.load(std::memory_order_relaxed); }

// The root moves left out by the limits leave the list; returns its length.
int restrict_root_moves(const SearchLimits& limits, Move* list, int count) {
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    bool left_out = false;
    for (int e = 0; e < limits.excluded_count && !left_out; ++e) left_out = same_move(limits.excluded[e], list[k]);
    if (!left_out) list[kept++] = list[k];
  }
  return kept;
}

// The entry of list[0..count) with m's from, to and kind, if it is legal in
// pos; null otherwise.
const Move* root_list_entry(Position& pos, const Move* list, int count, const Move& m) {
  for (int k = 0; k < count; ++k)
    if (same_move(list[k], m)) return is_legal_move(pos, list[k]) ? &list[k] : nullptr;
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

// One search from its root: the limits it obeys, the report it prints
// through and the result it fills in.
class RootSearch {
 public:
  RootSearch(Position& pos, const SearchLimits& limits, SearchReport& report)
      : pos_(pos), limits_(limits), report_(report) {}
  SearchResult run();
  // The report's progress call (the clock poll finds it due).
  void progress(int64_t now);

 private:
  // The Classic root searches every move with the window (best so far,
  // ROOT_BOUND): a value beyond it is a mate, shown as the mate it is, so
  // its lines are exact; the Modern root's narrower windows mark bounds.
  void report_line() {
    report_.line(SearchLine{it.depth, it.score, result_.start, it.line, 0, SCORE_EXACT, seldepth()});
  }
  int seldepth() const {
    const int reached = static_cast<int>(running_search.deepest - pos_.undo_root);
    return std::max(reached, it.depth / ONE_PLY);
  }
  SearchProgress where(int64_t now) const {
    return SearchProgress{it.depth, result_.start, now, current_, current_number_, seldepth()};
  }
  void announce_root_move(const Move& m, int index) {
    current_ = m;
    current_number_ = index + 1;
    // After a stop the remaining moves are only passed over.
    if (!stop_requested()) report_.root_move(where(now_us()));
  }
  bool is_solution(const Move& m) const;
  void solution_test(const Move& m);
  bool planned_time_over(int index) const;
  void one_line_iterations(Move* list, int count, bool restricted, int max_depth);
  void modern_iterations(Move* list, int count, bool restricted, int max_depth);
  void last_line(const Move* list, int count);
  bool root_move(Move* list, int i, int& count, float alpha, float& value);
  void several_lines_iterations(Move* list, int count, bool restricted, int max_depth);
  bool deepening_ends(int count, bool restricted, int max_depth);
  void choose_level_move(const Move* moves, const float* scores, int count);
  SearchResult& finish();

  Position& pos_;
  const SearchLimits& limits_;
  SearchReport& report_;
  SearchResult result_;
  Move current_{};
  int current_number_ = 0;
};

// The search whose report receives the progress calls; null between searches.
RootSearch* reporting_search = nullptr;

void RootSearch::progress(int64_t now) {
  running_search.next_progress = now + limits_.progress_interval;
  report_.progress(where(now));
}

// The squares, and for a promotion the piece: e8=R is not solved by e8=Q.
bool RootSearch::is_solution(const Move& m) const {
  const SolutionWatch* watch = limits_.watch;
  if (watch == nullptr) return false;
  for (int k = 0; k < watch->count && k < MAX_SOLUTIONS; ++k) {
    const Move& s = watch->moves[k];
    if (s.from == m.from && s.to == m.to && (!is_promotion(s) || s.kind == m.kind)) return true;
  }
  return false;
}

// The solution timing of a test run, after m became the best root move.
void RootSearch::solution_test(const Move& m) {
  if (!is_solution(m)) {
    result_.solution_time = 0;
    result_.solution_nodes = 0;
    return;
  }
  const int64_t elapsed = now_us() - result_.start;
  const int64_t grace = limits_.grace.load(std::memory_order_relaxed);
  if (result_.solution_time == 0) {
    result_.solution_time = elapsed > 0 ? elapsed : 1;  // 0 means "not found"
    result_.solution_nodes = searched_nodes();
  } else if (elapsed + grace > SOLUTION_HOLD) {
    request_stop();
  }
  const uint64_t limit = limits_.hard.load(std::memory_order_relaxed);
  if (limit != 0 && elapsed + grace > static_cast<int64_t>(limit / 2)) request_stop();
}

// The planned time is used up, unless the score is falling or the first
// move of the list was the one just searched.
bool RootSearch::planned_time_over(int index) const {
  if (!(it.score > it.previous_score - SCORE_DROP) || index == 0) return false;
  const uint64_t target = limits_.planned.load(std::memory_order_relaxed);
  if (target == 0) return false;
  return now_us() > result_.start + static_cast<int64_t>(target) + limits_.grace.load(std::memory_order_relaxed);
}

// The end of an iteration: a mate, a stop, a single move (unless several
// were chosen: one left of them is still searched to the full depth, or
// the limits ask for its score), or the depth limit.  Otherwise the next
// depth.
bool RootSearch::deepening_ends(int count, bool restricted, int max_depth) {
  it.root_moves = count;
  const bool single_stop = count == 0 || (count == 1 && !restricted && limits_.single_move_stop);
  if (std::fabs(std::trunc(it.score)) > MATE_THRESHOLD || stop_requested() || single_stop) return true;
  it.previous_score = it.score;
  it.depth += ONE_PLY;
  if (it.depth > max_depth) {
    --it.depth;  // reads as the completed depth plus 255 units
    return true;
  }
  return false;
}

// Every root move with the window (best so far, ROOT_BOUND), a new best
// reported and moved to the front.
void RootSearch::one_line_iterations(Move* list, int count, bool restricted, int max_depth) {
  do {
    it.score = -MATE_SCORE;
    pos_.undo_limit = pos_.undo_top + SEARCH_PLY_LIMIT;
    float best_so_far = -ROOT_BOUND;
    for (int i = 0; i < count;) {
      result_.last_root_move = i;
      const Move m = list[i];
      announce_root_move(m, i);
      float v;
      // An illegal root move leaves the list for good.
      if (!search_root_move<false>(pos_, list, i, count, best_so_far, it.depth, v)) continue;
      if (v > it.score && !stop_requested()) {
        result_.move = m;
        it.line = m;
        it.score = v;
        report_line();
        for (int k = i; k > 0; --k) list[k] = list[k - 1];
        list[0] = m;
        solution_test(m);
        if (v >= MATE_THRESHOLD && it.depth > FIRST_ITERATION_DEPTH) break;
        if (v > best_so_far) best_so_far = v;
      }
      if (planned_time_over(i)) {
        request_stop();
        break;
      }
      ++i;
    }
  } while (!deepening_ends(count, restricted, max_depth));
  last_line(list, count);
}

// The one-line search's end: the score shown after a stop, a deeper
// helper's result, and the last line.
void RootSearch::last_line(const Move* list, int count) {
  // No legal move at all: mated in check, else stalemate, which is a draw
  // and not the -512 every iteration starts from.
  if (is_null(result_.move)) it.score = king_attacked(pos_, pos_.side) ? -MATE_SCORE : DRAW_SCORE;

  // A stop before any root move of an iteration was completed leaves its
  // starting -512, which is no mate: the last line shows the score of the
  // completed iteration that chose the move instead, or in the first
  // iteration the root's static value with the move to be played.
  if (stop_requested() && it.score == -MATE_SCORE && count > 0) {
    if (it.depth > FIRST_ITERATION_DEPTH) {
      it.score = it.previous_score;
    } else {
      it.score = static_value(pos_);
      it.line = result_.move;
    }
  }
  // A helper that completed a deeper iteration and found a better score has
  // seen further than the main thread: its move is played and shown.
  const int completed = it.depth / ONE_PLY - (stop_requested() ? 1 : 0);
  Move deeper{};
  float deeper_score = 0.0f;
  int deeper_plies = 0;
  // Taken only as a legal move of this root's list.
  const Move* const listed =
      is_null(result_.move) || !deeper_helper_result(completed, it.score, deeper, deeper_score, deeper_plies)
          ? nullptr
          : root_list_entry(pos_, list, count, deeper);
  if (listed != nullptr) {
    result_.move = *listed;
    it.line = *listed;
    it.score = deeper_score;
    it.depth = deeper_plies * ONE_PLY;
  }
  report_line();
}

// The Modern search's iterations: from the fifth ply a window around the
// last score (aspiration), widened on the side it fails on and searched
// again; inside it the first move with the whole window, the others with a
// null window first (modern_root_move).
void RootSearch::modern_iterations(Move* list, int count, bool restricted, int max_depth) {
  constexpr float FIRST_DELTA = 0.25f;
  do {
    it.score = -MATE_SCORE;
    pos_.undo_limit = pos_.undo_top + SEARCH_PLY_LIMIT;
    float delta = FIRST_DELTA;
    float alpha = -ROOT_BOUND;
    float beta = ROOT_BOUND;
    if ((limits_.modern_off & MODERN_ASPIRATION) == 0 && it.depth >= 5 * ONE_PLY &&
        std::fabs(it.previous_score) < MATE_THRESHOLD) {
      alpha = std::fmax(it.previous_score - delta, -ROOT_BOUND);
      beta = std::fmin(it.previous_score + delta, ROOT_BOUND);
    }
    for (;;) {
      float best = -MATE_SCORE;
      bool failed_high = false;
      for (int i = 0; i < count;) {
        result_.last_root_move = i;
        const Move m = list[i];
        announce_root_move(m, i);
        float v;
        if (!modern_root_move<false>(pos_, list, i, count, std::fmax(alpha, best), beta, it.depth, v)) continue;
        if (stop_requested()) break;
        if (v > best) {
          best = v;
          if (v > alpha || i == 0) {
            result_.move = m;
            it.line = m;
            it.score = v;
            for (int k = i; k > 0; --k) list[k] = list[k - 1];
            list[0] = m;
            // Outside the aspiration window the value is a bound.
            const int bound = v >= beta ? SCORE_LOWER : v <= alpha ? SCORE_UPPER : SCORE_EXACT;
            report_.line(SearchLine{it.depth, v, result_.start, m, 0, bound, seldepth()});
            solution_test(m);
          }
          if (v >= beta) {
            failed_high = true;
            break;
          }
        }
        if (planned_time_over(i)) {
          request_stop();
          break;
        }
        ++i;
      }
      if (stop_requested()) break;
      if (failed_high && beta < ROOT_BOUND) {
        beta = std::fmin(beta + delta, ROOT_BOUND);
      } else if (best <= alpha && alpha > -ROOT_BOUND) {
        alpha = std::fmax(alpha - delta, -ROOT_BOUND);
      } else {
        break;
      }
      delta *= 2.0f;
    }
  } while (!deepening_ends(count, restricted, max_depth));
  last_line(list, count);
}

// One root move searched by the chosen search, with the window (alpha, 128).
bool RootSearch::root_move(Move* list, int i, int& count, float alpha, float& value) {
  if (limits_.kind == SearchKind::modern)
    return modern_root_move<false>(pos_, list, i, count, alpha, ROOT_BOUND, it.depth, value);
  return search_root_move<false>(pos_, list, i, count, alpha, it.depth, value);
}

// The iterations when several lines are shown.  The first `lines` places of
// the list hold the best moves of the iteration so far, best first; every
// move is searched with the window (score of the last of those places, 128),
// or (-128, 128) while they are not all filled, so a move that enters them
// has its exact value, and the others are known to be no better.  The lines
// are reported once per completed iteration; the move played is still the
// best one, taken over as soon as it is found, as with one line.
void RootSearch::several_lines_iterations(Move* list, int count, bool restricted, int max_depth) {
  // A weakened level chooses among the best few, shown as one line.
  const bool level = limits_.strength > 0;
  const int lines = level ? LEVEL_LINES : limits_.lines;
  float scores[MAX_MOVES];
  SearchLine shown_lines[MAX_MOVES];
  Move level_moves[LEVEL_LINES];
  float level_scores[LEVEL_LINES];
  int level_count = 0;
  Move shown{};  // the first move of the last reported lines, none yet
  do {
    it.score = -MATE_SCORE;
    pos_.undo_limit = pos_.undo_top + SEARCH_PLY_LIMIT;
    int ranked = 0;
    bool whole = true;  // every move of the iteration searched and counted
    for (int i = 0; i < count;) {
      result_.last_root_move = i;
      const Move m = list[i];
      announce_root_move(m, i);
      const bool filled = ranked == lines;
      const float floor = filled ? std::fmax(scores[lines - 1], -ROOT_BOUND) : -ROOT_BOUND;
      float v;
      if (!root_move(list, i, count, floor, v)) continue;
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
          result_.move = m;
          it.line = m;
          it.score = v;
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
    if (whole && level) {
      level_count = ranked;
      for (int k = 0; k < ranked; ++k) {
        level_moves[k] = list[k];
        level_scores[k] = scores[k];
      }
    } else if (whole) {
      for (int k = 0; k < ranked; ++k)
        shown_lines[k] = SearchLine{it.depth, scores[k], result_.start, list[k], k + 1, SCORE_EXACT, seldepth()};
      if (ranked > 0) {
        report_.ranked(shown_lines, ranked);
        shown = list[0];
      }
    }
  } while (!deepening_ends(count, restricted, max_depth));

  if (stop_requested() && it.score == -MATE_SCORE && count > 0)
    it.score = it.depth > FIRST_ITERATION_DEPTH ? it.previous_score : static_value(pos_);
  if (level) {
    choose_level_move(level_moves, level_scores, level_count);
    return;
  }
  // A better move found by a stopped iteration is shown before it is played,
  // and a search stopped before its first whole iteration shows its move.
  if (!is_null(result_.move) && !same_move(result_.move, shown)) {
    it.line = result_.move;
    report_.line(SearchLine{it.depth, it.score, result_.start, result_.move, 1, SCORE_EXACT, seldepth()});
  }
}

// The move of a weakened level: drawn among the best moves of the last
// completed iteration that lie within the level's margin of the best (a
// move the search sees lost only when all are), then shown as one line.
void RootSearch::choose_level_move(const Move* moves, const float* scores, int count) {
  if (count > 0) {
    const float margin = level_margin(limits_.strength);
    int candidates = 1;
    while (candidates < count && scores[candidates] >= scores[0] - margin &&
           (scores[candidates] > -MATE_THRESHOLD || scores[0] <= -MATE_THRESHOLD))
      ++candidates;
    const int k = std::rand() % candidates;
    result_.move = moves[k];
    it.score = scores[k];
  }
  it.line = result_.move;
  if (!is_null(result_.move)) report_.line(SearchLine{it.depth, it.score, result_.start, result_.move, 0});
  // A weak level still takes its time: up to half its plan, at most 1.5 s;
  // the stop its node budget gave is no stop of the wait.
  if (node_limit_reached(limits_)) stop_search.store(false, std::memory_order_relaxed);
  const int64_t wait = std::min<int64_t>(static_cast<int64_t>(limits_.planned.load() / 2), LEVEL_LONGEST_WAIT);
  while (!stop_requested() && now_us() < result_.start + wait) usleep(2000);
}

SearchResult& RootSearch::finish() {
  running_search.next_progress = 0;
  reporting_search = nullptr;
  result_.score = it.score;
  result_.depth = it.depth;
  result_.root_moves = it.root_moves;
  result_.stopped = stop_requested();
  result_.nodes = searched_nodes();
  result_.generated = generated_nodes();
  return result_;
}

SearchResult RootSearch::run() {
  Position& pos = pos_;
  const int max_depth = limits_.depth;

  // Step 1: the report's start (the game log shows the board).
  report_.begin(pos);

  // Step 2: reset.  stop_search is cleared by the caller before the search
  // is started, so that a stop given meanwhile is not lost.
  reset_counters();
  apply_search_threads(limits_.threads, report_);
  clear_helper_counts();
  running_search.limits = &limits_;
  pos.undo_root = pos.undo_top;

  // Step 3: the side not to move in check is an illegal position.
  if (king_attacked(pos, -pos.side)) return finish();

  // Step 4: book, for game moves only, as the caller's book decides.
  Move list[MAX_MOVES];
  if (limits_.book != nullptr && !limits_.analysis && limits_.book(pos, result_.move)) return finish();

  // Step 5: evaluation set-up, check stamps, root list.
  prepare_evaluation(pos);
  pos.check_stamp[0] = pos.check_stamp[1] = 1;
  Move* const end = generate_moves(pos, list);
  int count = static_cast<int>(end - list);
  moves_generated += static_cast<uint64_t>(count);
  if (count > 0) sort_moves(list, end - 1, pos.side);
  // Chosen root moves (UCI searchmoves, XBoard exclude) leave the others out.
  const bool restricted = limits_.excluded_count > 0;
  if (restricted) count = restrict_root_moves(limits_, list, count);

  // A search stopped during its first root move must still yield a move.
  for (int k = 0; k < count; ++k) {
    if (is_legal_move(pos, list[k])) {
      result_.move = list[k];
      break;
    }
  }
  // Every legal move left out: nothing to search, nothing to show.
  if (restricted && is_null(result_.move)) return finish();

  // Step 6.
  result_.start = now_us();
  running_search.start = result_.start;
  running_search.deepest = pos.undo_top;
  reporting_search = this;
  running_search.next_progress = limits_.progress_interval > 0 ? result_.start + limits_.progress_interval : 0;
  if (limits_.kind == SearchKind::modern && (limits_.modern_off & MODERN_KEEP_TABLE) == 0) {
    // The Modern search keeps what the last searches left in the table and
    // starts from its move here.
    age_modern_history();
    HashEntry entry;
    if (probe_entry(pos, entry) && entry_has_move(entry)) {
      for (int k = 1; k < count; ++k) {
        if (!entry_move_is(entry, list[k])) continue;
        const Move m = list[k];
        for (int j = k; j > 0; --j) list[j] = list[j - 1];
        list[0] = m;
        break;
      }
    }
  } else {
    clear_main_table();
    if (limits_.kind == SearchKind::modern) age_modern_history();
  }
  result_.tables_ready = now_us();

  // Step 7.
  it.depth = FIRST_ITERATION_DEPTH;
  if (max_depth < FIRST_ITERATION_DEPTH) {
    it.depth = FIRST_ITERATION_DEPTH - 1;
    report_line();
    return finish();
  }

  const HelperRun helpers(pos, list, count, max_depth);
  // Step 8: the iterations; step 9: the last line.
  if (limits_.lines > 1 || (limits_.strength > 0 && !limits_.analysis))
    several_lines_iterations(list, count, restricted, max_depth);
  else if (limits_.kind == SearchKind::modern)
    modern_iterations(list, count, restricted, max_depth);
  else
    one_line_iterations(list, count, restricted, max_depth);
  return finish();
}

}  // namespace

void set_level(SearchLimits& limits, int elo) {
  limits.strength = 0;
  if (elo <= 0) return;
  elo = std::clamp(elo, LEVEL_MIN_ELO, LEVEL_MAX_ELO);
  limits.strength = elo;
  // From 500 nodes at the lowest level, doubling every 100 Elo (about 8
  // million at the top level).
  const auto budget = static_cast<uint64_t>(500.0 * std::exp2((elo - LEVEL_MIN_ELO) / 100.0));
  const uint64_t asked = limits.nodes.load();
  limits.nodes = asked == 0 ? budget : std::min(asked, budget);
  // Now and then a move is searched too shallow to see a tactic.
  const int miss_in_thousand = std::max(LEVEL_NARROWEST - elo, 0) / 8;
  if (std::rand() % 1000 < miss_in_thousand) limits.depth = std::min(limits.depth, FIRST_ITERATION_DEPTH + ONE_PLY);
}

void report_progress(int64_t now) {
  if (reporting_search != nullptr) reporting_search->progress(now);
}

void forget_last_search(float previous_score) {
  it = Iteration{};
  it.previous_score = previous_score;
  poll_counter = 0;
}

SearchResult search_root(Position& pos, const SearchLimits& limits, SearchReport& report) {
  return RootSearch(pos, limits, report).run();
}
