// Shared helpers of the board tests: set-up, move lookup by text, colour
// mirroring of FENs, and the perft reference file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/movegen.h"
#include "board/position.h"

namespace board_test {

inline constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Square number of a name such as "e4".
constexpr int sq(const char* name) { return square_of(name[1] - '1', name[0] - 'a'); }

inline std::string square_name(int s) {
  return {static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))};
}

// Coordinate text with the promotion letter: e2e4, e7e8q, e1g1.
inline std::string text(const Move& m) {
  std::string t = square_name(m.from) + square_name(m.to);
  switch (m.kind) {
    case KIND_PROMOTE_QUEEN: return t + "q";
    case KIND_PROMOTE_ROOK: return t + "r";
    case KIND_PROMOTE_KNIGHT: return t + "n";
    case KIND_PROMOTE_BISHOP: return t + "b";
    default: return t;
  }
}

inline std::vector<Move> moves_of(Position& pos) {
  Move list[MAX_MOVES];
  Move* end = generate_moves(pos, list);
  return {list, end};
}

inline std::vector<Move> captures_of(Position& pos) {
  Move list[MAX_MOVES];
  Move* end = generate_captures(pos, list);
  return {list, end};
}

inline std::vector<std::string> texts(const std::vector<Move>& moves) {
  std::vector<std::string> out;
  for (const Move& m : moves) out.push_back(text(m));
  return out;
}

// The generated move with this text; fails the test when there is none.
inline Move find_move(Position& pos, const std::string& t) {
  for (const Move& m : moves_of(pos))
    if (text(m) == t) return m;
  ADD_FAILURE() << "no move " << t;
  return Move{};
}

// Makes a move given by text on the global position as the game does.
inline void play(const std::string& t) {
  make_move(position, find_move(position, t));
  position.side = -position.side;
}

inline std::vector<std::string> list_squares(const Position& pos, int type) {
  std::vector<std::string> out;
  const PieceList& l = piece_list(pos, type);
  for (int i = 0; i < l.count; ++i) out.push_back(square_name(l.squares[i]));
  return out;
}

// The same position with colours exchanged and the board turned upside down.
inline std::string mirror_fen(const std::string& fen) {
  char placement[128], side[8], castling[8], ep[8];
  if (std::sscanf(fen.c_str(), "%127s %7s %7s %7s", placement, side, castling, ep) != 4) return "";
  auto swap_case = [](char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
  };
  std::vector<std::string> ranks;
  std::string current;
  for (const char* p = placement; *p; ++p) {
    if (*p == '/') {
      ranks.push_back(current);
      current.clear();
    } else {
      current += swap_case(*p);
    }
  }
  ranks.push_back(current);
  std::string out;
  for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) out += (out.empty() ? "" : "/") + *r;
  out += side[0] == 'w' ? " b " : " w ";
  std::string rights;
  for (const char* p = castling; *p; ++p) rights += swap_case(*p);
  // Keep the usual KQkq order.
  std::string ordered;
  for (char c : std::string("KQkq"))
    if (rights.find(c) != std::string::npos) ordered += c;
  // Rook file letters (Shredder-FEN, X-FEN) follow, White's first.
  for (char c : rights)
    if (c >= 'A' && c <= 'H' && c != 'K' && c != 'Q') ordered += c;
  for (char c : rights)
    if (c >= 'a' && c <= 'h') ordered += c;
  out += ordered.empty() ? "-" : ordered;
  out += ' ';
  if (ep[0] >= 'a' && ep[0] <= 'h')
    out += std::string{ep[0], static_cast<char>('1' + '8' - ep[1])};
  else
    out += "-";
  return out;
}

struct PerftCase {
  std::string fen;
  std::vector<unsigned long long> counts;  // counts[d - 1] for depth d
};

inline std::vector<PerftCase> read_perft_file(const char* path) {
  std::vector<PerftCase> cases;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return cases;
  char line[1024];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char* semi = std::strchr(line, ';');
    if (semi == nullptr) continue;
    PerftCase c;
    c.fen.assign(line, semi);
    while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
    for (char* p = semi; (p = std::strstr(p, ";D")) != nullptr; ++p) {
      int depth = 0;
      unsigned long long n = 0;
      if (std::sscanf(p, ";D%d %llu", &depth, &n) == 2 &&
          depth == static_cast<int>(c.counts.size()) + 1)
        c.counts.push_back(n);
    }
    cases.push_back(c);
  }
  std::fclose(f);
  return cases;
}

// Keys are drawn once per test program.
class BoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_keys(); }
};

}  // namespace board_test
