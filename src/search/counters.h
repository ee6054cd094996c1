// Work counters of one search, reset by search_root.  Each thread of a
// search counts its own work; the sums below add the helpers' in.
#pragma once

#include <cstdint>

extern constinit thread_local uint64_t nodes_made;          // moves made in alpha_beta
extern constinit thread_local uint64_t qnodes_made;         // captures made in quiesce
extern constinit thread_local uint64_t moves_generated;     // root list + alpha_beta lists (see search)
extern constinit thread_local uint64_t captures_generated;  // captures at quiesce nodes that search them

void reset_counters();
// Node count of the thinking line and the test suites, all threads.
uint64_t searched_nodes();
// Node count of the benchmark, all threads.
uint64_t generated_nodes();
