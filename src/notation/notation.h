// Move texts in both directions.
#pragma once

#include <cstdio>

#include "board/position.h"
#include "search/search.h"

// How coordinate texts write castling: the king's step to its target (e1g1,
// the standard game's form) or the king taking its own rook (e1h1, b1a1: the
// form of Chess960 under UCI, never ambiguous).
enum class CastlingText : uint8_t { king_step, king_takes_rook };

const char* move_to_text(const Move& move);
// move_to_text of a move of the game position, with '+' exactly when it
// gives check there; makes and unmakes it, so only while no search runs.
const char* game_move_text(const Move& move);
// Reads a move in coordinate or standard algebraic notation (castling also
// with zeros, or as the king taking its own rook): true, with the move in
// out, when exactly one move of [first, end) matches.  The moves are those
// of the game position, whose castling rooks it reads.
bool parse_move(const char* text, Move* out, const Move* first, const Move* end);
// Standard algebraic reading for files (EPD bm, PGN): matched against the
// legal moves of the position.
bool parse_san(const char* text, Move* out, const Move* first, const Move* end);
// Promotion kind of a letter (Q, N, B, R in either case), -1 for others.
int promotion_kind_of_letter(char c);
void pv_to_text(const Move& first_move, char* buffer);
// The same line as pv_to_text in coordinate notation (e2e4 e7e8q e1g1).
void pv_to_coordinates(const Move& first_move, char* buffer, CastlingText castling = CastlingText::king_step);
// Coordinate text of a move; "0000" for the null move.  A castling's rook
// is the game position's (its castling rooks never change in a game).
const char* move_to_coordinates(const Move& move, CastlingText castling = CastlingText::king_step);
// XBoard's text of a castling in Fischer random chess: "O-O" or "O-O-O";
// null for any other move.
const char* castling_letters(const Move& move);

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
