// The four work counters of a search; the search code counts into them.
#include "search/counters.h"

#include "search/threads.h"

constinit thread_local uint64_t nodes_made = 0;
constinit thread_local uint64_t qnodes_made = 0;
constinit thread_local uint64_t moves_generated = 0;
constinit thread_local uint64_t captures_generated = 0;

void reset_counters() {
  nodes_made = 0;
  qnodes_made = 0;
  moves_generated = 0;
  captures_generated = 0;
}

uint64_t searched_nodes() { return nodes_made + qnodes_made + helper_nodes(); }

uint64_t generated_nodes() { return moves_generated + captures_generated + helper_generated(); }
