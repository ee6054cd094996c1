// STUB: replaced by the test-suite commands.
#include "driver/bench.h"
void epd_field(char* out, const char*, const char*) { out[0] = 0; }
void test_command(char**) {}
void bench_command() {}
void benchsearch_command() {}
