// Work counters of one search, reset by search_root.
#pragma once

#include <cstdint>

extern uint64_t nodes_made;          // moves made in alpha_beta
extern uint64_t qnodes_made;         // captures made in quiesce
extern uint64_t moves_generated;     // root list + alpha_beta lists (see search)
extern uint64_t captures_generated;  // captures at quiesce nodes that search them

void reset_counters();
