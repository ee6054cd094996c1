// Thinking lines, the game log, board diagrams and FEN text.
#pragma once

#include <cstdio>

#include "board/position.h"

void report_line();
// The UCI form of the thinking line, with its principal variation pv.
void report_uci_line(const char* pv);
const char* score_text(float score);
void print_board(const Position& pos, FILE* file);
char* position_to_fen(const Position& pos, char* buffer);
// Opens the next free "velto%04d.log" when logging is on and none is open.
void open_log_file();
void close_log_file();
