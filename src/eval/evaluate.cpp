// STUB: replaced by the evaluation subsystem.
#include "eval/evaluate.h"
float evaluate(const Position&) { return 0.0f; }
