// Move texts in both directions.
#pragma once

#include <cstdio>

#include "board/position.h"
#include "search/search.h"

const char* move_to_text(const Move& move);
// move_to_text of a move of the game position, with '+' exactly when it
// gives check there; makes and unmakes it, so only while no search runs.
const char* game_move_text(const Move& move);
// Reads a move in coordinate or standard algebraic notation (castling also
// with zeros): true, with the move in out, when exactly one move of
// [first, end) matches.
bool parse_move(const char* text, Move* out, const Move* first, const Move* end);
// Standard algebraic reading for files (EPD bm, PGN): matched against the
// legal moves of the position.
bool parse_san(const char* text, Move* out, const Move* first, const Move* end);
// Promotion kind of a letter (Q, N, B, R in either case), -1 for others.
int promotion_kind_of_letter(char c);
void pv_to_text(const Move& first_move, char* buffer);
// The same line as pv_to_text in coordinate notation (e2e4 e7e8q e1g1).
void pv_to_coordinates(const Move& first_move, char* buffer);
// Coordinate text of a move; "0000" for the null move.
const char* move_to_coordinates(const Move& move);

constexpr int PV_BUFFER_SIZE = 131072;

// A report that prints nothing but reads each line from the main table as
// a printing report does.  That walk leaves check marks behind, which the
// search's later move flags compare against: a quiet search counts exactly
// the nodes of one that shows its lines.
class QuietReport final : public SearchReport {
 public:
  void begin(const Position&) override {}
  // Messages for the user are not the lines: they are still printed.
  void note(const char* text) override { std::printf("%s\n", text); }
  void line(const SearchLine& l) override { pv_to_text(l.first, text_); }
  void ranked(const SearchLine* lines, int count) override {
    for (int k = count - 1; k >= 0; --k) pv_to_text(lines[k].first, text_);
  }

 private:
  char text_[PV_BUFFER_SIZE];
};
