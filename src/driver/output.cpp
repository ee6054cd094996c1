// STUB: replaced by the driver subsystem.
#include "driver/output.h"
void report_line() {}
const char* score_text(float) { return ""; }
void print_board(const Position&, FILE*) {}
char* position_to_fen(const Position&, char* buffer) { buffer[0] = 0; return buffer; }
void open_log_file() {}
void close_log_file() {}
