// The four work counters of a search; the search code counts into them.
#include "search/counters.h"

uint64_t nodes_made, qnodes_made, moves_generated, captures_generated;

void reset_counters() {
  nodes_made = 0;
  qnodes_made = 0;
  moves_generated = 0;
  captures_generated = 0;
}
