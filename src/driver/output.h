// Thinking lines, the game log, board diagrams and FEN text.
#pragma once

#include <cstdio>

#include "board/position.h"

void report_line();
// One of several lines of a completed iteration: its rank (1 = best), its
// score and first move; the depth, time and nodes as report_line has them.
void report_root_line(int rank, float score, const Move& first);
// The UCI form of the thinking line, with its principal variation pv.
void report_uci_line(const char* pv);
const char* score_text(float score);
void print_board(const Position& pos, FILE* file);
char* position_to_fen(const Position& pos, char* buffer);
// Opens the next free "velto%04d.log" when logging is on and none is open.
void open_log_file();
void close_log_file();
