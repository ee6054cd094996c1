// perft and divide: leaf counts of the legal move tree, through the search's
// own path (generate, make, king-attacked test, unmake).
#include "driver/perft.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/attack_scan.h"
#include "board/movegen.h"
#include "driver/output.h"
#include "notation/notation.h"

namespace {

// For a move that is neither the king's nor en passant, made while the
// mover's king is not attacked, the king can only be exposed along the line
// through the origin square; this answers king_attacked without making it.
template <int SIDE>
bool opens_line(const Position& pos, int king, int from, int to) {
  const int step = RAYS.towards(king, from);
  if (step == 0) return false;
  const Cell* b = pos.board + CELL_OFFSET;
  int at = king + step;
  for (;; at += step) {
    if (at == to) return false;  // still blocked, by the mover itself
    if (at != from && b[at].white_view != 0) break;
  }
  const int v = b[at].white_view;
  const bool diagonal = step == 15 || step == 17 || step == -15 || step == -17;
  return v == -SIDE * QUEEN * PIECE_CODE ||
         v == -SIDE * (diagonal ? BISHOP : ROOK) * PIECE_CODE;
}

// A console perft ends on any input line that arrives while it runs (a
// mistyped depth must not need a kill).  Input is looked for every
// INPUT_POLL_NODES inner nodes; bytes already waiting when the command began
// do not count.
constexpr int INPUT_POLL_NODES = 1 << 16;
bool watching_input = false;
int input_countdown = INPUT_POLL_NODES;
int input_at_start = 0;

int input_waiting() {
  int bytes = 0;
  return ioctl(0, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// Whether input came during the watched command, from then on.
bool stopped_by_input = false;

}  // namespace

bool input_arrived() {
  if (!watching_input) return false;
  if (--input_countdown > 0) return stopped_by_input;
  input_countdown = INPUT_POLL_NODES;
  if (input_waiting() > input_at_start) stopped_by_input = true;
  return stopped_by_input;
}

InputWatch::InputWatch() {
  watching_input = true;
  stopped_by_input = false;
  input_countdown = INPUT_POLL_NODES;
  input_at_start = input_waiting();
}

InputWatch::~InputWatch() { watching_input = false; }

namespace {

template <int SIDE>
uint64_t count_leaves(Position& pos, int depth) {
  if (input_arrived()) return 0;
  Move moves[MAX_MOVES];
  const Move* end = generate_moves(pos, moves);
  const int king = king_square(pos, SIDE);
  const bool in_check = attacked_by<-SIDE>(pos, king);
  uint64_t leaves = 0;
  for (const Move* m = moves; m < end; ++m) {
    if (!in_check && m->piece != SIDE * KING && m->kind != KIND_EN_PASSANT) {
      if (opens_line<SIDE>(pos, king, m->from, m->to)) continue;
      if (depth == 1) {
        ++leaves;  // the last ply is counted without being made
        continue;
      }
      make_move(pos, *m);
    } else {
      make_move(pos, *m);
      if (attacked_by<-SIDE>(pos, king_square(pos, SIDE))) {
        unmake_move(pos);
        continue;
      }
      if (depth == 1) {
        ++leaves;
        unmake_move(pos);
        continue;
      }
    }
    pos.side = -SIDE;
    leaves += count_leaves<-SIDE>(pos, depth - 1);
    pos.side = SIDE;
    unmake_move(pos);
  }
  return leaves;
}

}  // namespace

uint64_t perft(Position& pos, int depth) {
  if (depth <= 0) return 1;
  return pos.side > 0 ? count_leaves<1>(pos, depth) : count_leaves<-1>(pos, depth);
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

// Captures undone inside the tree move pieces to the end of their lists,
// and list order decides the generators' move order: the commands put the
// game position's lists back as they were.
struct SavedLists {
  Position& pos;
  PieceList lists[13];
  explicit SavedLists(Position& p) : pos(p) { std::memcpy(lists, p.piece_lists, sizeof lists); }
  ~SavedLists() { std::memcpy(pos.piece_lists, lists, sizeof lists); }
};

double seconds_since(int64_t start) {
  return static_cast<double>(static_cast<uint64_t>(now_us() - start)) / 1e6;
}

// The depth argument of perft or divide (at least `fewest`), and a position
// with a tree of legal moves; otherwise the command's refusal is printed.
bool tree_command_ready(const char* command, char** args, int fewest, int& depth) {
  if (!read_depth(args, fewest, depth)) {
    std::printf("usage: %s N (N from %d to %d)\n", command, fewest, undo_room(position));
    return false;
  }
  if (king_en_prise(position)) {
    std::printf("%s: the side not to move is in check\n", command);
    return false;
  }
  return true;
}

}  // namespace

void perft_command(char** args) {
  int depth = 0;
  if (!tree_command_ready("perft", args, 0, depth)) return;
  const SavedLists saved(position);
  const InputWatch watch;
  const int64_t start = now_us();
  const uint64_t nodes = perft(position, depth);
  const double seconds = seconds_since(start);
  if (stopped_by_input) {
    std::printf("perft %d stopped by input after %.3f s\n", depth, seconds);
    return;
  }
  const double rate = seconds > 0 ? static_cast<double>(nodes) / seconds / 1e6 : 0.0;
  std::printf("perft %d: %llu nodes in %.3f s (%.2f M nodes/s)\n", depth,
              static_cast<unsigned long long>(nodes), seconds, rate);
}

void divide_command(char** args) {
  int depth = 0;
  if (!tree_command_ready("divide", args, 1, depth)) return;
  const SavedLists saved(position);
  const InputWatch watch;
  const int64_t start = now_us();
  Move moves[MAX_MOVES];
  const Move* end = generate_moves(position, moves);
  uint64_t total = 0;
  for (const Move* m = moves; m < end; ++m) {
    make_move(position, *m);
    if (!king_attacked(position, position.side)) {
      position.side = -position.side;
      const uint64_t nodes = perft(position, depth - 1);
      position.side = -position.side;
      if (stopped_by_input) {
        unmake_move(position);
        std::printf("divide %d stopped by input after %.3f s\n", depth, seconds_since(start));
        return;
      }
      std::printf("%s: %llu\n", move_to_coordinates(*m, coordinate_castling()), static_cast<unsigned long long>(nodes));
      total += nodes;
    }
    unmake_move(position);
  }
  std::printf("total: %llu\n", static_cast<unsigned long long>(total));
}
