// test, bench and benchsearch.
#pragma once

// The 33 positions that bench times, also used by the benchmark programs.
constexpr int BENCH_COUNT = 33;
extern const char* const BENCH_POSITIONS[BENCH_COUNT];

void test_command(char** args);
void bench_command();
void benchsearch_command(char** args);
