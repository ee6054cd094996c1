// Thinking lines, the game log, board diagrams and FEN text.
#pragma once

#include <cstdio>

#include "board/position.h"
#include "notation/notation.h"
#include "search/search.h"

// The report of the game position's searches: XBoard's thinking lines (best
// line last among several) or UCI's info lines, and the game log.
SearchReport& protocol_report();
// The UCI form of a thinking line with its principal variation pv.
void report_uci_line(int depth, int64_t start, float score, const char* pv);
// While set, XBoard's thinking lines are not printed (the game log keeps
// its lines): the running search is dropped with the position it searched.
// A line that is being printed when it is set is printed whole first.
void mute_thinking_lines(bool muted);
const char* score_text(float score);
// Castling in coordinate texts (UCI, divide, hint): the king takes its rook
// in Chess960, steps to its target otherwise.
CastlingText coordinate_castling();
void print_board(const Position& pos, FILE* file);
char* position_to_fen(const Position& pos, char* buffer);
// Opens the next free "velto%04d.log" when logging is on and none is open.
void open_log_file();
void close_log_file();
bool log_file_open();
// Puts file in place of the log and returns the one open before (null:
// none), for tests that read the log back.
FILE* replace_log_file(FILE* file);
