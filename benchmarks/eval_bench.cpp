// Evaluations per second on the 33 bench positions: with warm caches (every
// probe hits) and with cold caches (every probe misses and recomputes).
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "board/keys.h"
#include "board/position.h"
#include "driver/bench.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "search/hash_table.h"

namespace {


Position positions[33];

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes the next probe of each of the three caches miss.
void spoil_entries(const Position& pos) {
  auto* pawn = static_cast<PawnEntry*>(pawn_table.entries);
  // The low half of the key picks the slot, and the complement of its high half becomes the check.
  // The two differ in every bit, so the entry cannot match this position.
  pawn[static_cast<uint32_t>(pos.keys[1]) & pawn_table.index_mask].check =
      ~static_cast<uint32_t>(pos.keys[1] >> 32);
  for (int c = 0; c < 2; ++c) {
    auto* attack = static_cast<AttackEntry*>(piece_tables[c].entries);
    attack[static_cast<uint32_t>(pos.keys[2 + c]) & piece_tables[c].index_mask].check =
        ~static_cast<uint32_t>(pos.keys[2 + c] >> 32);
  }
}

}  // namespace

int main() {
  build_eval_tables();
  init_keys();
  allocate_tables(33554432, 8388608, 8388608);
  for (int i = 0; i < BENCH_COUNT; ++i) {
    // A rejected FEN is only reported; its slot is still filled from the global position, so each
    // round keeps its 33 evaluations.
    if (!set_fen(BENCH_POSITIONS[i])) std::printf("position %d rejected\n", i);
    positions[i] = position;
  }

  constexpr int WARM_ROUNDS = 300000, COLD_ROUNDS = 30000;
  double checksum = 0;

  // Untimed pass that fills the caches before the warm clock starts. Printing the sum at the end
  // keeps the compiler from dropping the calls.
  for (const Position& p : positions) checksum += evaluate(p);
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < WARM_ROUNDS; ++r)
    for (const Position& p : positions) checksum += evaluate(p);
  const double warm = seconds_since(start);

  start = std::chrono::steady_clock::now();
  for (int r = 0; r < COLD_ROUNDS; ++r) {
    for (const Position& p : positions) {
      // Evaluating refills the entries, so they are spoiled again before each call. These writes
      // count towards the cold time.
      spoil_entries(p);
      checksum += evaluate(p);
    }
  }
  const double cold = seconds_since(start);

  // For example, 33 * 300000 = 9.9 million evaluations in 2 s print as 4.95.
  std::printf("warm caches: %6.2f M evaluations per sec\n", 33.0 * WARM_ROUNDS / warm / 1e6);
  std::printf("cold caches: %6.2f M evaluations per sec\n", 33.0 * COLD_ROUNDS / cold / 1e6);
  std::printf("checksum %.6f\n", checksum);
  return 0;
}
