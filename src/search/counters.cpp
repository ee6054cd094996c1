// STUB: replaced by the board subsystem.
#include "search/counters.h"
uint64_t nodes_made, qnodes_made, moves_generated, captures_generated;
void reset_counters() {}
