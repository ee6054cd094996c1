// STUB: replaced by the search subsystem.
#include "search/search.h"
float quiesce(Position&, float, float) { return 0.0f; }
