// STUB: replaced by the evaluation subsystem.
#include "eval/prepare.h"
int prepare_evaluation(Position&) { return 0; }
void check_pst_symmetry(const Position&) {}
