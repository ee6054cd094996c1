// Reading EPD lines (test suites and benchsearch).
#pragma once

#include <string>

#include "search/search.h"

// Copies the value of the EPD operation tag (e.g. "bm ", blank included) up to
// its ';' or the end of the line into out, empty when the tag is missing.  The
// value is never longer than the line: out needs strlen(line) + 1 bytes.
void epd_field(char* out, const char* tag, const char* line);
// The message test prints for a loaded line: "position <id> (<c0>) loaded",
// empty when the line has no id.
std::string test_message(const char* line);
// True for a line of blanks only.
bool epd_blank_line(const char* line);
// Fills a search's solution watch from a best-move value ("Nd5 a4") in the
// game position, whose root_moves must be generated; words that name no
// legal move are left out.
void read_solution_moves(const char* bm, SolutionWatch& watch);
