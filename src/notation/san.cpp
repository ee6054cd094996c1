// Standard algebraic notation as written in files (EPD best moves, PGN lines).
// Unlike the lenient reader for typed moves, an upper-case letter always names
// a piece and a leading lower-case file always names a pawn, and only legal
// moves of the game position count, so "cxd5" is never taken for a knight on
// the c-file and a pinned piece never makes a move ambiguous.
#include <cstring>

#include "board/attack.h"
#include "notation/notation.h"

namespace {

struct SanPattern {
  int piece = PAWN;  // absolute type
  int from_file = -1;
  int from_rank = -1;
  int to = -1;
  int kind = -1;  // promotion or castling kind; -1 when no such kind is asked for
  bool castle = false;
};

// Standard algebraic: upper-case piece letters only (b is a file); 0 for
// others.
int san_piece_of_letter(char c) {
  switch (c) {
    case 'K': return KING;
    case 'Q': return QUEEN;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    default: return 0;
  }
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// Castling: O-O, 0-0 or o-o (hyphens optional), three letters for the queen side.
bool read_castling(const char* s, size_t n, SanPattern& p) {
  int count = 0;
  char letter = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c == '-') continue;
    if (c != 'O' && c != '0' && c != 'o') return false;
    if (letter != 0 && c != letter) return false;
    letter = c;
    ++count;
  }
  if (count != 2 && count != 3) return false;
  p.castle = true;
  p.kind = count == 3 ? KIND_CASTLE_QUEEN : KIND_CASTLE_KING;
  return true;
}

// [piece] [from-file] [from-rank] [x|-] to-square [[=]promotion]
bool read_pattern(const char* text, SanPattern& p) {
  size_t n = std::strlen(text);
  // Check and mate marks and annotation glyphs carry no move information.
  while (n > 0 && std::strchr("+#!?", text[n - 1]) != nullptr) --n;
  if (n == 0) return false;
  if (read_castling(text, n, p)) return true;

  size_t i = 0;
  if (int piece = san_piece_of_letter(text[0]); piece != 0) {
    p.piece = piece;
    i = 1;
  }
  // Promotion at the end: "e8=Q", "e8Q" or "e8q".
  if (n >= 3 && promotion_kind_of_letter(text[n - 1]) >= 0 && is_rank(text[n - 2 - (text[n - 2] == '=')])) {
    p.kind = promotion_kind_of_letter(text[n - 1]);
    n -= text[n - 2] == '=' ? 2 : 1;
  }
  if (n < i + 2 || !is_file(text[n - 2]) || !is_rank(text[n - 1])) return false;
  p.to = square_of(text[n - 1] - '1', text[n - 2] - 'a');
  size_t end = n - 2;
  bool capture = end > i && text[end - 1] == 'x';
  if (end > i && (capture || text[end - 1] == '-')) --end;
  if (i < end && is_file(text[i])) p.from_file = text[i++] - 'a';
  if (i < end && is_rank(text[i])) p.from_rank = text[i++] - '1';
  if (i != end) return false;
  if (p.kind >= 0 && p.piece != PAWN) return false;
  // A pawn capture names the file it comes from.
  if (capture && p.piece == PAWN && p.from_file < 0) return false;
  // A file letter with no rank before a pawn's destination is a capture.
  if (p.piece == PAWN && p.from_file >= 0 && p.from_rank < 0 && p.from_file == file_of(p.to))
    return false;
  return true;
}

bool matches(const SanPattern& p, const Move& m) {
  if (p.castle) return m.kind == p.kind;
  if (m.to != p.to || (m.piece < 0 ? -m.piece : m.piece) != p.piece) return false;
  if (m.kind == KIND_CASTLE_KING || m.kind == KIND_CASTLE_QUEEN) return false;
  if (p.from_file >= 0 && file_of(m.from) != p.from_file) return false;
  if (p.from_rank >= 0 && rank_of(m.from) != p.from_rank) return false;
  bool promotes = m.kind == KIND_PROMOTE_QUEEN || m.kind == KIND_PROMOTE_KNIGHT ||
                  m.kind == KIND_PROMOTE_BISHOP || m.kind == KIND_PROMOTE_ROOK;
  return promotes ? m.kind == p.kind : p.kind < 0;
}

}  // namespace

bool parse_san(const char* text, Move* out, const Move* first, const Move* end) {
  SanPattern pattern;
  if (!read_pattern(text, pattern)) return false;
  const Move* found = nullptr;
  int count = 0;
  for (const Move* m = first; m < end; ++m) {
    if (!matches(pattern, *m) || !is_legal_move(position, *m)) continue;
    found = m;
    ++count;
  }
  if (count != 1) return false;
  *out = *found;
  return true;
}
