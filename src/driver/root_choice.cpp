// The root moves the protocols' searches leave out.
#include "driver/root_choice.h"

#include "board/attack.h"

namespace {

// The left-out moves and the position they belong to.
struct Exclusions {
  Move moves[MAX_MOVES];
  int count = 0;
  // Value of root_generation() when the list was last touched; a different value now makes the
  // list void.
  uint32_t generation = 0;
  // One flag for the whole list: the latest call decides for the moves added earlier too.
  bool analysis_only = false;
};
Exclusions exclusions;

int find_exclusion(const Move& m) {
  for (int k = 0; k < exclusions.count; ++k)
    if (same_move(exclusions.moves[k], m)) return k;
  return -1;
}

// Exclusions made for an earlier position are void.
void forget_stale_exclusions() {
  if (exclusions.generation != root_generation()) exclusions.count = 0;
  exclusions.generation = root_generation();
}

void add_exclusion(const Move& m) {
  // Without duplicates, a single removal is enough to bring a move back.
  if (find_exclusion(m) < 0 && exclusions.count < MAX_MOVES) exclusions.moves[exclusions.count++] = m;
}

}  // namespace

void include_all_root_moves() {
  exclusions.count = 0;
  exclusions.generation = root_generation();
}

void exclude_root_move(const Move& move, bool exclude, bool analysis_only) {
  forget_stale_exclusions();
  exclusions.analysis_only = analysis_only;
  const int k = find_exclusion(move);
  if (exclude) {
    add_exclusion(move);
  } else if (k >= 0) {
    // The last entry fills the gap, so order is not kept: with count 3 and k 0, entry 2 moves to
    // slot 0 and count becomes 2.
    exclusions.moves[k] = exclusions.moves[--exclusions.count];
  }
}

void exclude_all_root_moves(bool analysis_only) {
  forget_stale_exclusions();
  exclusions.analysis_only = analysis_only;
  for (const Move* m = root_moves; m != root_moves_end; ++m) add_exclusion(*m);
}

void limit_root_moves(const Move* chosen, int count) {
  // Cleared before the legality test, so the early return below leaves every move in.
  include_all_root_moves();
  exclusions.analysis_only = false;
  bool any_legal = false;
  for (int k = 0; k < count; ++k) any_legal = any_legal || is_legal_move(position, chosen[k]);
  if (!any_legal) return;
  for (const Move* m = root_moves; m != root_moves_end; ++m) {
    bool wanted = false;
    for (int k = 0; k < count; ++k) wanted = wanted || same_move(chosen[k], *m);
    if (!wanted) add_exclusion(*m);
  }
}

int chosen_exclusions(bool analysis, const Move*& moves) {
  // Tests the generation itself instead of clearing a stale list, so asking changes nothing.
  const bool applies = exclusions.count > 0 && exclusions.generation == root_generation() &&
                       (analysis || !exclusions.analysis_only);
  // Points into the shared list, not a copy: later changes to the exclusions show through it.
  moves = applies ? exclusions.moves : nullptr;
  return applies ? exclusions.count : 0;
}
