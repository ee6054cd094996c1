// Fits the weights of the Modern evaluation to game results: every quiet
// position of the games (side to move not in check, the move played there
// neither a capture nor a promotion) is scored by the evaluation's features,
// and the weights are moved (Adam, full batch) to bring the evaluation's
// winning chance, a logistic curve of the value, closest to the games'
// results.  Built by CMake with -DVELTO_TOOLS=ON (build/fit_weights).
//
//   fit_weights [-n ITERATIONS] [-l DECAY] [-o FILE] GAMES.pgn...
//
// DECAY (default 3e-8) pulls every weight but the material towards 0 by
// DECAY x weight in the gradient, so that features the games seldom show
// keep small weights.
//
// Prints the error before and after; writes the weights as the C++ source of
// src/eval/fitted_weights.cpp to FILE (default fitted_weights.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/attack.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/fitted_eval.h"
#include "notation/notation.h"
#include "search/hash_table.h"
#include "search/node.h"

namespace {

using fitted::FEATURES;

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// One quiet position as a sparse row: only its nonzero features are kept, as count entries
// starting at index first of the shared entries vector. An index stays valid while that vector
// grows, where a pointer would not.
struct Sample {
  float result;  // White's score: 1, 0.5 or 0
  // Blends the two weight sets: FULL_PHASE uses mg alone, 0 uses eg alone.
  uint8_t phase;
  uint8_t white_scale;
  uint8_t black_scale;
  uint32_t first;  // into the entries
  uint16_t count;
};
struct Entry {
  int16_t feature;
  int16_t count;
};

std::vector<Sample> samples;
// Holds the rows of both samples and held_out, so it must not be cleared or reordered while either
// set is in use.
std::vector<Entry> entries;
// Every tenth game is held out: its positions only measure the fit.
std::vector<Sample> held_out;
// Runs on across the input files, and its last digit decides which set a game goes to, so all
// positions of one game land on the same side of the split.
int games_read = 0;

// Reads the global position as it stands, so the caller must add the sample before playing the
// move. The row's start is taken from entries.size() before its entries are appended, which keeps
// each row contiguous.
void add_sample(float result) {
  fitted::Trace t;
  fitted::trace(position, t);
  Sample s{result, static_cast<uint8_t>(t.phase), static_cast<uint8_t>(t.white_scale),
           static_cast<uint8_t>(t.black_scale), static_cast<uint32_t>(entries.size()), 0};
  for (int f = 0; f < FEATURES; ++f)
    if (t.count[f] != 0) {
      entries.push_back({static_cast<int16_t>(f), t.count[f]});
      ++s.count;
    }
  (games_read % 10 == 9 ? held_out : samples).push_back(s);
}

// One game's moves, with its start and result: its quiet positions become
// samples.  False when a move does not read.
bool replay(const std::string& fen, const std::vector<std::string>& moves, float result) {
  // Games share the one global position, so they are replayed one after another, each from its own
  // start.
  if (!set_fen(fen.c_str())) return false;
  for (const std::string& text : moves) {
    Move list[MAX_MOVES];
    Move* end = generate_moves(position, list);
    Move m;
    if (!parse_san(text.c_str(), &m, list, end)) return false;
    // All three tests look at the position before the move is played; the game's final result is
    // given to each position that passes.
    if (!m.captures && !is_promotion(m) && king_attacked(position, position.side) == 0) add_sample(result);
    play_on_game_path(position, m);
  }
  return true;
}

void read_pgn(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "fit_weights: cannot read %s\n", path);
    std::exit(1);
  }
  std::string line, fen = START;
  std::vector<std::string> moves;
  float result = -1;
  bool in_comment = false;
  int games = 0, bad = 0;
  // Closes the game gathered so far and resets the state for the next one. A game without moves or
  // with a result still at -1 is not replayed and does not advance games_read.
  const auto finish = [&] {
    if (!moves.empty() && result >= 0) {
      if (replay(fen, moves, result)) ++games;
      else ++bad;
      // Advanced only after replay, because add_sample reads it: games 0 to 8 go to samples and
      // game 9 to held_out. Unreadable games count too.
      ++games_read;
    }
    moves.clear();
    fen = START;
    result = -1;
  };
  while (std::getline(in, line)) {
    if (!in_comment && !line.empty() && line[0] == '[') {
      // A tag line after moves means that the next game has begun, so the old one is closed before
      // its fen and result are overwritten.
      if (!moves.empty()) finish();
      const size_t q = line.find('"'), e = line.rfind('"');
      // A line with a single quote mark gives e equal to q, and one with none gives npos; both are
      // skipped.
      if (q == std::string::npos || e <= q) continue;
      const std::string value = line.substr(q + 1, e - q - 1);
      if (line.rfind("[FEN ", 0) == 0) fen = value;
      // An unfinished game's "*" maps to -1, which finish treats as no result.
      if (line.rfind("[Result ", 0) == 0)
        result = value == "1-0" ? 1.0f : value == "0-1" ? 0.0f : value == "1/2-1/2" ? 0.5f : -1.0f;
      continue;
    }
    size_t k = 0;
    while (k < line.size()) {
      // The flag outlives the line, so a brace comment may span several lines, and a line starting
      // with '[' inside one is not taken for a tag.
      if (in_comment) {
        const size_t close = line.find('}', k);
        if (close == std::string::npos) { k = line.size(); break; }
        in_comment = false;
        k = close + 1;
        continue;
      }
      const char c = line[k];
      if (c == '{') { in_comment = true; ++k; continue; }
      if (c == ' ' || c == '\t' || c == '\r') { ++k; continue; }
      // A brace also ends a token, so "e4{good}" yields "e4" and then the comment.
      size_t e = k;
      while (e < line.size() && line[e] != ' ' && line[e] != '{') ++e;
      std::string token = line.substr(k, e - k);
      k = e;
      // Move numbers ("12." or "12...") and results are not moves.
      const size_t dot = token.find_last_of('.');
      // Keeps what follows the last dot: "12.e4" becomes "e4", while "12." and "12..." become
      // empty and are dropped below.
      if (dot != std::string::npos) token = token.substr(dot + 1);
      if (token.empty() || token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") continue;
      moves.push_back(token);
    }
  }
  // The last game has no tag line after it to close it.
  finish();
  std::fprintf(stderr, "%s: %d games, %d unreadable\n", path, games, bad);
}

// The weights being fitted, kept as doubles so that steps smaller than one unit add up. The
// threads in error only read them; main changes them between calls.
std::vector<double> mg(FEATURES), eg(FEATURES);

// The evaluation rebuilt from the stored row, positive when White is better. With m = 100, e = 40
// and the phase at half of FULL_PHASE, v is 70; a white_scale of half FULL_SCALE then makes it 35.
inline double value_of(const Sample& s) {
  double m = 0, e = 0;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    m += entries[k].count * mg[entries[k].feature];
    e += entries[k].count * eg[entries[k].feature];
  }
  const double v = (m * s.phase + e * (fitted::FULL_PHASE - s.phase)) / fitted::FULL_PHASE;
  return v * (v > 0 ? s.white_scale : s.black_scale) / fitted::FULL_SCALE;
}

// White's expected score for value v: 0.5 at v = 0, and with k = 0.01 a value of 64 gives about
// 0.65.
inline double chance(double v, double k) { return 1.0 / (1.0 + std::exp(-k * v)); }

// hardware_concurrency may return 0 when the count is unknown; the lower bound still leaves one
// thread.
int thread_count() { return std::max(1u, std::min(16u, std::thread::hardware_concurrency())); }

// Mean squared error, and with grad non-null its gradient (mg then eg).
double error(double k, std::vector<double>* grad, const std::vector<Sample>& set = samples) {
  const int n = thread_count();
  // Each thread writes only its own slot and the sums are formed after the joins, so no lock is
  // needed.
  std::vector<double> part_error(n, 0);
  std::vector<std::vector<double>> part_grad(n, std::vector<double>(grad ? 2 * FEATURES : 0, 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < n; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes samples t, t + n, t + 2n and so on, which covers the set once without
      // overlap.
      for (size_t i = t; i < set.size(); i += n) {
        const Sample& s = set[i];
        const double v = value_of(s);
        const double p = chance(v, k);
        const double d = s.result - p;
        part_error[t] += d * d;
        if (!grad) continue;
        const double scale = static_cast<double>(v > 0 ? s.white_scale : s.black_scale) / fitted::FULL_SCALE;
        // Chain rule from the squared error back to the unscaled value. For a White win with p =
        // 0.5 and full scale, d is 0.5 and g is -0.25k: negative, so stepping against the gradient
        // raises the value.
        const double g = -2 * d * p * (1 - p) * k * scale;
        const double gm = g * s.phase / fitted::FULL_PHASE, ge = g * (fitted::FULL_PHASE - s.phase) / fitted::FULL_PHASE;
        for (uint32_t j = s.first; j < s.first + s.count; ++j) {
          part_grad[t][entries[j].feature] += gm * entries[j].count;
          part_grad[t][FEATURES + entries[j].feature] += ge * entries[j].count;
        }
      }
    });
  for (auto& th : threads) th.join();
  double total = 0;
  for (double e : part_error) total += e;
  if (grad) {
    // Sizes and clears the caller's vector, which may arrive empty or still hold the last
    // iteration's gradient.
    grad->assign(2 * FEATURES, 0);
    for (auto& pg : part_grad)
      for (int f = 0; f < 2 * FEATURES; ++f) (*grad)[f] += pg[f] / static_cast<double>(set.size());
  }
  return total / static_cast<double>(set.size());
}

// The curve's steepness that fits the starting weights best.
double fit_steepness() {
  // Ternary search, which relies on the error having a single minimum between these bounds. Each
  // round keeps two thirds of the interval, so 40 rounds shrink 0.0495 to about 5e-9, at the cost
  // of two passes over the samples per round.
  double lo = 0.0005, hi = 0.05;
  for (int i = 0; i < 40; ++i) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (error(a, nullptr) < error(b, nullptr)) hi = b;
    else lo = a;
  }
  return (lo + hi) / 2;
}

struct Group {
  int first;
  const char* name;
};
// Must stay in ascending feature order without gaps: a group ends where the next one starts. The
// last entry supplies the end of the final group, and its null name stops the loop in
// write_weights.
const Group GROUPS[] = {
    {fitted::MATERIAL, "material: pawn, knight, bishop, rook, queen"},
    {fitted::PIECE_SQUARE, "piece squares: pawn, knight, bishop, rook, queen, king; ranks 1 to 8, files a to d"},
    {fitted::KNIGHT_MOBILITY, "knight mobility, 0 to 8 squares"},
    {fitted::BISHOP_MOBILITY, "bishop mobility, 0 to 13"},
    {fitted::ROOK_MOBILITY, "rook mobility, 0 to 14"},
    {fitted::QUEEN_MOBILITY, "queen mobility, 0 to 27"},
    {fitted::PASSED, "passed pawn by rank"},
    {fitted::PASSED_BLOCKED, "passed pawn blocked, by rank"},
    {fitted::PASSED_OWN_KING, "passed pawn: own king's distance to the square in front"},
    {fitted::PASSED_ENEMY_KING, "passed pawn: enemy king's distance"},
    {fitted::SUPPORTED, "pawn guarded by a pawn, by rank"},
    {fitted::PHALANX, "pawn beside a pawn, by rank"},
    {fitted::DOUBLED, "doubled, isolated, rook on an open and a half-open file, bishop pair, shield near, far, none"},
    {fitted::KING_ATTACK, "king attack by units"},
    {fitted::PAWN_THREAT, "threats: pawn, minor, rook; knight and bishop outposts"},
    {FEATURES, nullptr},
};

void write_weights(const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "fit_weights: cannot write %s\n", path);
    std::exit(1);
  }
  std::fprintf(out,
               "// Weights of the Modern evaluation's features, 1/64 pawn (middlegame,\n"
               "// endgame), written by tools/tune/fit_weights from self-play games.\n"
               "#include \"eval/fitted_eval.h\"\n\nnamespace fitted {\n\n// Unsized, so that a table of another length than the features fails to compile.\nconst Weight WEIGHTS[] = {\n");
  for (int g = 0; GROUPS[g].name; ++g) {
    std::fprintf(out, "    // %s\n   ", GROUPS[g].name);
    // Four to a line puts one rank, files a to d, on each line of the piece squares.
    const int per_line = GROUPS[g].first == fitted::PIECE_SQUARE ? 4 : 8;
    for (int f = GROUPS[g].first, n = 0; f < GROUPS[g + 1].first; ++f, ++n) {
      if (n > 0 && n % per_line == 0) std::fprintf(out, "\n   ");
      // Rounds to whole units, halves away from zero, so the written weights can differ slightly
      // from those whose error was printed.
      std::fprintf(out, " {%ld, %ld},", std::lround(mg[f]), std::lround(eg[f]));
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n\n}  // namespace fitted\n");
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 2000;
  double decay = 3e-8;
  const char* out = "fitted_weights.cpp";
  std::vector<const char*> files;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "-n") == 0 && k + 1 < argc) iterations = std::atoi(argv[++k]);
    else if (std::strcmp(argv[k], "-o") == 0 && k + 1 < argc) out = argv[++k];
    else if (std::strcmp(argv[k], "-l") == 0 && k + 1 < argc) decay = std::atof(argv[++k]);
    else files.push_back(argv[k]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: fit_weights [-n ITERATIONS] [-l DECAY] [-o FILE] GAMES.pgn...\n");
    return 2;
  }
  build_eval_tables();
  init_keys();
  allocate_tables(1u << 20, 1u << 16, 1u << 16);
  for (const char* f : files) read_pgn(f);
  std::fprintf(stderr, "%zu positions\n", samples.size());
  // error divides by the number of samples, so an empty set must not reach the fit.
  if (samples.empty()) return 1;
  // The fit starts from the weights compiled into this program, not from zero.
  for (int f = 0; f < FEATURES; ++f) {
    mg[f] = fitted::WEIGHTS[f].mg;
    eg[f] = fitted::WEIGHTS[f].eg;
  }
  // Found once and then held fixed: doubling all the weights while halving k would give the same
  // chances, so a fixed k is what ties the weights to their unit.
  const double k = fit_steepness();
  std::fprintf(stderr, "steepness %.6f, error %.6f, held out %.6f\n", k, error(k, nullptr), error(k, nullptr, held_out));
  // Adam over the weights, in 1/64 pawn.
  const double rate = 1.0, b1 = 0.9, b2 = 0.999;
  std::vector<double> m1(2 * FEATURES, 0), m2(2 * FEATURES, 0), grad;
  for (int it = 1; it <= iterations; ++it) {
    const double e = error(k, &grad);
    for (int f = 0; f < 2 * FEATURES; ++f) {
      const int feature = f % FEATURES;
      // Decay is added to the gradient alone, so the printed error does not include it. Indices
      // below FEATURES are mg weights, the rest eg.
      if (feature >= fitted::PIECE_SQUARE) grad[f] += decay * (f < FEATURES ? mg[feature] : eg[feature]);
      m1[f] = b1 * m1[f] + (1 - b1) * grad[f];
      m2[f] = b2 * m2[f] + (1 - b2) * grad[f] * grad[f];
      // The divisions by 1 - b^it undo the averages' start at zero: in iteration 1 they give back
      // the gradient and its square, so the step is about rate, one unit, in the gradient's
      // direction. The 1e-12 keeps a feature with no gradient at a step of 0 instead of 0/0.
      const double step = rate * (m1[f] / (1 - std::pow(b1, it))) / (std::sqrt(m2[f] / (1 - std::pow(b2, it))) + 1e-12);
      (f < FEATURES ? mg[f] : eg[f - FEATURES]) -= step;
    }
    // Here e was measured before this iteration's step.
    if (it % 100 == 0 || it == iterations) std::fprintf(stderr, "iteration %d error %.6f\n", it, e);
  }
  // These positions never entered the gradient; comparing this figure with the held-out error
  // printed at the start shows whether the gain carries over to other games.
  std::fprintf(stderr, "held-out error %.6f (%zu positions)\n", error(k, nullptr, held_out), held_out.size());
  write_weights(out);
  std::fprintf(stderr, "wrote %s\n", out);
  return 0;
}
