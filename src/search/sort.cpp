// STUB: replaced by the search subsystem.
#include "search/sort.h"
Move* sort_limit;
void sort_moves(Move*, Move*, int) {}
