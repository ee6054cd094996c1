// test, bench and benchsearch.
#pragma once

#include <string>

// The 33 positions that bench times, also used by the benchmark programs.
constexpr int BENCH_COUNT = 33;
extern const char* const BENCH_POSITIONS[BENCH_COUNT];

// Copies the value of the EPD operation tag (e.g. "bm ", blank included) up to
// its ';' or the end of the line into out, empty when the tag is missing.  The
// value is never longer than the line: out needs strlen(line) + 1 bytes.
void epd_field(char* out, const char* tag, const char* line);
// The message test prints for a loaded line: "position <id> (<c0>) loaded",
// empty when the line has no id.
std::string test_message(const char* line);
void test_command(char** args);
void bench_command();
void benchsearch_command();
