// Building a book from PGN opening lines (makebook).
#pragma once

// Plies of each opening line that makebook enters, and the most it accepts.
constexpr int MAKEBOOK_PLIES = 16;
constexpr int MAKEBOOK_MAX_PLIES = 512;
// makebook FILE [PLIES]: the moves of the PGN lines in FILE as a book with
// value 0 in "openings.tmp".  input_poll tells, from the first true on,
// that an input line arrived: the reading stops and nothing is written
// (none: the whole file is read).
void makebook_command(char** args, bool (*input_poll)() = nullptr);
