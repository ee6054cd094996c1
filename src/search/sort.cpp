// Partial quicksort of move lists by their generated score.
//
// The search usually leaves a node after its first few moves, so only the
// five best-scored moves are put in their final places; the tail is merely
// partitioned.  The exact sequence of comparisons and swaps below fixes the
// order of equal scores, and with it the node counts of every search.
#include "search/sort.h"

#include <utility>

constinit thread_local Move* sort_limit = nullptr;

namespace {

// Ascending when DESCENDING is false.  first_goes_before(a, b): a belongs
// before b in the requested order ("a is less than b" for ascending).
template <bool DESCENDING>
constexpr bool first_goes_before(float a, float b) {
  return DESCENDING ? a > b : a < b;
}

// Sorts list[lo..hi]; limit is the place of sort_limit.  Places are indices so
// that the scan start one place before lo never forms a pointer before the list.
template <bool DESCENDING>
void partial_quicksort(Move* list, int lo, int hi, int limit) {
  // The pivot is taken from hi; ordering lo and hi first keeps both scans
  // below inside the range.
  if (first_goes_before<DESCENDING>(list[hi].score, list[lo].score)) std::swap(list[lo], list[hi]);
  for (;;) {
    if (hi - lo < 2) return;
    const float pivot = list[hi].score;
    int i = lo - 1;
    int j = hi;
    for (;;) {
      do ++i;
      while (first_goes_before<DESCENDING>(list[i].score, pivot));
      do --j;
      while (first_goes_before<DESCENDING>(pivot, list[j].score));
      if (j <= i) break;
      std::swap(list[i], list[j]);
    }
    std::swap(list[i], list[hi]);
    if (lo > limit) return;
    if (i - lo >= 2) partial_quicksort<DESCENDING>(list, lo, i - 1, limit);
    lo = i + 1;
    if (lo > limit) return;
    if (hi - lo < 1) return;
    if (first_goes_before<DESCENDING>(list[hi].score, list[lo].score)) std::swap(list[lo], list[hi]);
  }
}

}  // namespace

void sort_moves(Move* first, Move* last, int side) {
  // The fifth place, or the last record of a shorter list (which gives the
  // same result without pointing past the array).
  sort_limit = last - first >= 4 ? first + 4 : last;
  const int last_place = static_cast<int>(last - first);
  const int limit = static_cast<int>(sort_limit - first);
  if (side > 0)
    partial_quicksort<true>(first, 0, last_place, limit);
  else
    partial_quicksort<false>(first, 0, last_place, limit);
}
