// STUB: replaced by the search subsystem.
#include "search/search.h"
float alpha_beta(Position&, int, int, float, float, int) { return 0.0f; }
