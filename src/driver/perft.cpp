// perft and divide: leaf counts of the legal move tree, through the search's
// own path (generate, make, king-attacked test, unmake).
#include "driver/perft.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "board/movegen.h"
#include "driver/engine_state.h"
#include "search/attack.h"

uint64_t perft(Position& pos, int depth) {
  if (depth <= 0) return 1;
  Move moves[MAX_MOVES];
  const Move* end = generate_moves(pos, moves);
  uint64_t leaves = 0;
  for (const Move* m = moves; m < end; ++m) {
    make_move(pos, *m);
    if (!king_attacked(pos, pos.side)) {
      if (depth == 1) {
        ++leaves;
      } else {
        pos.side = -pos.side;
        leaves += perft(pos, depth - 1);
        pos.side = -pos.side;
      }
    }
    unmake_move(pos);
  }
  return leaves;
}

namespace {

// Deepest line the undo stack still has room for.
int undo_room(const Position& pos) {
  return UNDO_ENTRIES - 1 - static_cast<int>(pos.undo_top - pos.undo_stack);
}

// The depth word: digits only, from lowest to the room left on the stack.
bool read_depth(char** args, int lowest, int& depth) {
  const char* word = args != nullptr ? args[0] : nullptr;
  if (word == nullptr || *word < '0' || *word > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(word, &end, 10);
  if (errno != 0 || *end != '\0' || value < lowest || value > undo_room(position)) return false;
  depth = static_cast<int>(value);
  return true;
}

// A king of the side not to move that stands attacked could be captured: no
// tree of legal moves exists there.
bool king_en_prise(const Position& pos) { return king_attacked(pos, -pos.side) != 0; }

// Coordinate notation: e2e4, e7e8q, e1g1 for castling.
void coordinate_text(const Move& m, char* text) {
  text[0] = static_cast<char>('a' + file_of(m.from));
  text[1] = static_cast<char>('1' + rank_of(m.from));
  text[2] = static_cast<char>('a' + file_of(m.to));
  text[3] = static_cast<char>('1' + rank_of(m.to));
  int n = 4;
  switch (m.kind) {
    case KIND_PROMOTE_QUEEN: text[n++] = 'q'; break;
    case KIND_PROMOTE_KNIGHT: text[n++] = 'n'; break;
    case KIND_PROMOTE_BISHOP: text[n++] = 'b'; break;
    case KIND_PROMOTE_ROOK: text[n++] = 'r'; break;
    default: break;
  }
  text[n] = '\0';
}

double seconds_since(int64_t start) {
  return static_cast<double>(static_cast<uint64_t>(now_us() - start)) / 1e6;
}

}  // namespace

void perft_command(char** args) {
  int depth = 0;
  if (!read_depth(args, 0, depth)) {
    std::printf("usage: perft N (N from 0 to %d)\n", undo_room(position));
    return;
  }
  if (king_en_prise(position)) {
    std::printf("perft: the side not to move is in check\n");
    return;
  }
  const int64_t start = now_us();
  const uint64_t nodes = perft(position, depth);
  const double seconds = seconds_since(start);
  const double rate = seconds > 0 ? static_cast<double>(nodes) / seconds / 1e6 : 0.0;
  std::printf("perft %d: %llu nodes in %.3f s (%.2f M nodes/s)\n", depth,
              static_cast<unsigned long long>(nodes), seconds, rate);
}

void divide_command(char** args) {
  int depth = 0;
  if (!read_depth(args, 1, depth)) {
    std::printf("usage: divide N (N from 1 to %d)\n", undo_room(position));
    return;
  }
  if (king_en_prise(position)) {
    std::printf("divide: the side not to move is in check\n");
    return;
  }
  Move moves[MAX_MOVES];
  const Move* end = generate_moves(position, moves);
  uint64_t total = 0;
  for (const Move* m = moves; m < end; ++m) {
    make_move(position, *m);
    if (!king_attacked(position, position.side)) {
      position.side = -position.side;
      const uint64_t nodes = perft(position, depth - 1);
      position.side = -position.side;
      char text[6];
      coordinate_text(*m, text);
      std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
      total += nodes;
    }
    unmake_move(position);
  }
  std::printf("total: %llu\n", static_cast<unsigned long long>(total));
}
