// STUB: replaced by the test-suite and book-builder work.
#include "driver/notation.h"
int parse_san(const char*, Move*, const Move*, const Move*) { return 0; }
