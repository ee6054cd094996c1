// test, bench and benchsearch.
#pragma once

void epd_field(char* out, const char* tag, const char* line);
void test_command(char** args);
void bench_command();
void benchsearch_command();
