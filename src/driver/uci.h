// The UCI protocol.  A process whose first line is "uci" speaks it for the
// rest of its life, over the same search, book, clocks and tables as the
// XBoard side.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// Set once, by the first line; read by the search thread's reports.
extern std::atomic<bool> uci_mode;

// Whether a first input line asks for UCI ("uci", blanks around it allowed).
bool is_uci_request(const char* line);
// Answers the uci command and switches the process to UCI.
void start_uci();
// Reads what standard input holds and runs every complete line; false at
// the end of input (a last line without its newline is run first).
bool uci_read_input();
// The words of a UCI line: blanks are spaces, tabs and carriage returns.
std::vector<std::string> split_uci_words(const char* line);
// Runs one UCI command line (without its newline).
void uci_command(const char* line);
// The input loop's reaction to a finished search: the bestmove, or holding
// it while an infinite or ponder search waits for stop or ponderhit.
void uci_search_finished();
