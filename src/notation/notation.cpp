// Move texts: long algebraic for the engine's moves, a lenient reader for
// the opponent's, and the principal variation in standard algebraic notation.
#include "notation/notation.h"

#include <cstdio>
#include <cstring>

#include "board/attack.h"
#include "board/movegen.h"
#include "search/hash_table.h"

namespace {

constexpr char PIECE_LETTERS[] = " RBQNPK";

// Promotion letter of a move kind, 0 for the other kinds.
constexpr char promotion_letter(int kind) {
  switch (kind) {
    case KIND_PROMOTE_QUEEN: return 'Q';
    case KIND_PROMOTE_KNIGHT: return 'N';
    case KIND_PROMOTE_BISHOP: return 'B';
    case KIND_PROMOTE_ROOK: return 'R';
    default: return 0;
  }
}

constexpr char file_letter(int square) { return static_cast<char>('a' + file_of(square)); }
constexpr char rank_digit(int square) { return static_cast<char>('1' + rank_of(square)); }

inline int absolute(int x) { return x < 0 ? -x : x; }

char* put_square(char* out, int square) {
  *out++ = file_letter(square);
  *out++ = rank_digit(square);
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

// From and to squares and a lower-case promotion letter; castling is the
// king's own step (e1g1) or the king taking its rook (e1h1).
char* put_coordinates(char* out, const Move& m, CastlingText castling) {
  out = put_square(out, m.from & 127);
  out = put_square(out, castling == CastlingText::king_takes_rook && is_castling(m) ? castling_rook(position, m) & 127
                                                                                  : m.to & 127);
  if (const char p = promotion_letter(m.kind)) *out++ = static_cast<char>(p - 'A' + 'a');
  return out;
}

// What parse_move has read from the kept text; -1 = not given.
struct MoveQuery {
  int to = -1;
  int from_file = -1;
  int from_rank = -1;
  int piece = -1;  // absolute type
  int kind = -1;
};

bool query_matches(const MoveQuery& q, const Move& m) {
  return m.to == q.to && (q.from_file < 0 || file_of(m.from) == q.from_file) &&
         (q.from_rank < 0 || rank_of(m.from) == q.from_rank) &&
         (q.piece < 0 || absolute(m.piece) == q.piece) && (q.kind < 0 || m.kind == q.kind);
}

// Counts into count and keeps the last match in found.
void count_matches(const MoveQuery& q, const Move* first, const Move* end, int& count, const Move*& found) {
  for (const Move* m = first; m != end; ++m) {
    if (query_matches(q, *m)) {
      ++count;
      found = m;
    }
  }
}

// The lenient reader: a piece letter in either case; -1 for others.
int lenient_piece_of_letter(char c) {
  switch (c) {
    case 'B': case 'b': return BISHOP;
    case 'K': case 'k': return KING;
    case 'N': case 'n': return KNIGHT;
    case 'Q': case 'q': return QUEEN;
    case 'R': case 'r': return ROOK;
    default: return -1;
  }
}

bool is_castling_letter(char c) { return c == '0' || c == 'o' || c == 'O'; }

// Standard algebraic text of m, made in the position whose generated moves
// are [first, end); the position is the one after m, captured the type taken.
char* put_san(char* out, const Position& pos, const Move& m, int captured, const Move* first, const Move* end) {
  if (m.kind == KIND_CASTLE_QUEEN) {
    out = put_text(out, "0-0-0");
  } else if (m.kind == KIND_CASTLE_KING) {
    out = put_text(out, "0-0");
  } else {
    const int type = absolute(m.piece);
    const bool capture = captured != 0 || m.kind == KIND_EN_PASSANT;
    if (type != PAWN)
      *out++ = PIECE_LETTERS[type];
    else if (capture)
      *out++ = file_letter(m.from);
    // Disambiguation among listed moves of the same piece, kind and target.
    int rivals = 0, same_file = 0, same_rank = 0;
    for (const Move* o = first; o != end; ++o) {
      if (o->to != m.to || o->piece != m.piece || o->kind != m.kind || o->from == m.from) continue;
      ++rivals;
      if (file_of(o->from) == file_of(m.from)) ++same_file;
      if (rank_of(o->from) == rank_of(m.from)) ++same_rank;
    }
    if (rivals > 0) {
      if (same_file == 0) {
        if (!(type == PAWN && capture)) *out++ = file_letter(m.from);
      } else if (same_rank == 0) {
        *out++ = rank_digit(m.from);
      } else {
        out = put_square(out, m.from);
      }
    }
    if (capture) *out++ = 'x';
    out = put_square(out, m.to);
    if (const char p = promotion_letter(m.kind)) *out++ = p;
  }
  if (king_attacked(pos, -pos.side)) *out++ = '+';
  return out;
}

}  // namespace

int promotion_kind_of_letter(char c) {
  switch (c) {
    case 'Q': case 'q': return KIND_PROMOTE_QUEEN;
    case 'N': case 'n': return KIND_PROMOTE_KNIGHT;
    case 'B': case 'b': return KIND_PROMOTE_BISHOP;
    case 'R': case 'r': return KIND_PROMOTE_ROOK;
    default: return -1;
  }
}

const char* move_to_text(const Move& move) {
  static char text[16];
  char* out = text;
  if (move.kind == KIND_CASTLE_QUEEN) {
    out = put_text(out, "0-0-0");
  } else if (move.kind == KIND_CASTLE_KING) {
    out = put_text(out, "0-0");
  } else {
    const int type = absolute(move.piece);
    if (type != PAWN && type >= 1 && type <= KING) *out++ = PIECE_LETTERS[type];
    out = put_square(out, move.from & 127);
    *out++ = move.captures ? 'x' : '-';
    out = put_square(out, move.to & 127);
    if (const char p = promotion_letter(move.kind)) *out++ = p;
  }
  if (move.gives_check) *out++ = '+';
  *out = 0;
  return text;
}

const char* game_move_text(const Move& move) {
  // The root moves are generated without the opponent king's squares
  // stamped, so their check flags say nothing (and no generated flag covers
  // discovered checks or castling): the move is made once to find out.
  Move checked = move;
  const int mover = position.side;
  make_move(position, checked);
  checked.gives_check = static_cast<uint8_t>(king_attacked(position, -mover));
  unmake_move(position);
  return move_to_text(checked);
}

bool parse_move(const char* text, Move* out, const Move* first, const Move* end) {
  // Step 1: the kept text.
  char kept[6];
  int length = 0;
  for (const char* c = text; *c; ++c) {
    const char ch = *c;
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'R') || (ch >= 'a' && ch <= 'r')) {
      if (length == 5) return false;
      kept[length++] = ch;
    }
  }
  if (length < 2) return false;

  int count = 0;
  const Move* found = nullptr;

  // The king taking its own rook (e1h1, b1a1) is castling and nothing else:
  // no king move ends on an own piece.
  if (length == 4 && kept[0] >= 'a' && kept[0] <= 'h' && kept[1] >= '1' && kept[1] <= '8' && kept[2] >= 'a' &&
      kept[2] <= 'h' && kept[3] >= '1' && kept[3] <= '8') {
    const int from = square_of(kept[1] - '1', kept[0] - 'a');
    const int to = square_of(kept[3] - '1', kept[2] - 'a');
    for (const Move* m = first; m != end; ++m)
      if (is_castling(*m) && m->from == from && castling_rook(position, *m) == to) {
        *out = *m;
        return true;
      }
  }

  // Step 2: castling with zeros or letters.
  if ((length == 2 || length == 3) && is_castling_letter(kept[0]) && kept[1] == kept[0] &&
      (length == 2 || kept[2] == kept[0])) {
    const int kind = length == 3 ? KIND_CASTLE_QUEEN : KIND_CASTLE_KING;
    for (const Move* m = first; m != end; ++m) {
      if (m->kind == kind) {
        ++count;
        found = m;
      }
    }
  } else {
    // Step 3: read from the right.
    MoveQuery q;
    int left = length;  // characters not yet read: kept[0 .. left)
    const int promotion = promotion_kind_of_letter(kept[left - 1]);
    if (promotion >= 0) {
      q.kind = promotion;
      --left;
    }
    if (left < 2) return false;
    // A destination off the board (NF3, e9) names no move; its letters are
    // never folded onto another square.
    const char to_file = kept[left - 2], to_rank = kept[left - 1];
    if (to_file < 'a' || to_file > 'h' || to_rank < '1' || to_rank > '8') return false;
    q.to = square_of(to_rank - '1', to_file - 'a');
    left -= 2;
    bool read = false;
    if (left == 0) {
      q.piece = PAWN;
      read = true;
    }
    if (!read && kept[left - 1] >= '1' && kept[left - 1] <= '8') {
      q.from_rank = kept[left - 1] - '1';
      --left;
      if (left == 0) read = true;
    }
    if (!read && kept[left - 1] >= 'a' && kept[left - 1] <= 'h') {
      const int file = kept[left - 1] - 'a';
      if (left == 1) {
        if (q.from_rank >= 0 || kept[0] != 'b') {
          q.from_file = file;
          read = true;
        } else {
          // bxc3: a b-pawn capture when exactly one exists, else a bishop.
          MoveQuery pawn = q;
          pawn.piece = PAWN;
          pawn.from_file = file;
          for (const Move* m = first; m != end; ++m) {
            if (query_matches(pawn, *m) && file_of(m->to) != file) {
              ++count;
              found = m;
            }
          }
          if (count == 1) {
            *out = *found;
            return true;
          }
        }
      } else {
        q.from_file = file;
        --left;
      }
    }
    if (!read) {
      // Step 3.6: a piece letter, and nothing left of it.
      if (left != 1) return false;
      q.piece = lenient_piece_of_letter(kept[0]);
      if (q.piece < 0) return false;
    }
    // Step 4.
    count_matches(q, first, end, count, found);
  }
  if (count != 1) return false;
  *out = *found;
  return true;
}

namespace {

// The table walk behind both line texts: standard algebraic with move
// numbers, or bare coordinates.
void write_line(const Move& first_move, char* buffer, bool coordinates, CastlingText castling) {
  Position& pos = position;
  char* out = buffer;
  // Room for the longest move ("9999. Qa1xb2Q+ ") and the final NUL.
  char* const out_limit = buffer + PV_BUFFER_SIZE - 32;
  if (pos.side < 0 && !coordinates) out = put_text(out, "...");
  char* const moves_start = out;

  // The line stops at the undo stack's last entry as well as at its own
  // length limit; the keys let it stop at the first repeated position.
  constexpr int LINE_LIMIT = 16384;
  uint64_t line_keys[UNDO_ENTRIES];
  int made = 0;
  Move m = first_move;
  const UndoEntry* const last_entry = pos.undo_stack + UNDO_ENTRIES - 1;

  for (;;) {
    if (pos.undo_top >= last_entry || out >= out_limit) break;
    Move list[MAX_MOVES];
    Move* const end = generate_moves(pos, list);
    const Move* listed = nullptr;
    for (const Move* g = list; g != end; ++g) {
      if (g->from == m.from && g->to == m.to && g->kind == m.kind) {
        listed = g;
        break;
      }
    }
    if (listed == nullptr) break;
    m = *listed;
    const int mover = pos.side;
    // Numbered as the game is, from the set-up position's move number.
    const int number = (pos.base_ply + static_cast<int>(pos.undo_top - pos.undo_stack)) / 2 + 1;
    make_move(pos, m);
    // A move from the table that leaves the mover's king attacked (a key
    // collision) ends the line rather than being printed.
    if (king_attacked(pos, mover)) {
      unmake_move(pos);
      break;
    }
    if (coordinates) {
      out = put_coordinates(out, m, castling);
    } else {
      if (mover > 0) out += std::snprintf(out, 16, "%d. ", number);
      out = put_san(out, pos, m, pos.undo_top->captured, list, end);
    }
    *out++ = ' ';
    pos.side = -pos.side;
    line_keys[made++] = pos.keys[0];

    bool repeated = false;
    for (int k = 0; k + 1 < made; ++k) repeated |= line_keys[k] == pos.keys[0];
    if (repeated || made >= LINE_LIMIT) break;
    HashEntry e;
    if (!probe_entry(pos, e)) break;
    m = Move{};
    m.from = entry_from(e);
    m.to = entry_to(e);
    m.kind = static_cast<uint8_t>(entry_kind(e));
  }

  // Drop the space after the last move; an empty line has no text at all.
  if (out == moves_start)
    out = buffer;
  else
    --out;
  *out = 0;

  while (made-- > 0) take_back_move(pos);
}

}  // namespace

void pv_to_text(const Move& first_move, char* buffer) {
  write_line(first_move, buffer, false, CastlingText::king_step);
}

void pv_to_coordinates(const Move& first_move, char* buffer, CastlingText castling) {
  write_line(first_move, buffer, true, castling);
}

const char* move_to_coordinates(const Move& move, CastlingText castling) {
  static char text[8];
  if (is_null(move)) return "0000";
  *put_coordinates(text, move, castling) = 0;
  return text;
}

const char* castling_letters(const Move& move) {
  if (move.kind == KIND_CASTLE_KING) return "O-O";
  if (move.kind == KIND_CASTLE_QUEEN) return "O-O-O";
  return nullptr;
}
