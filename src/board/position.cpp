// The global position and the primitives that keep board, piece lists, the
// four hash words and phase in step; the game-history re-base.
#include "board/position.h"

#include <cstring>

#include "board/keys.h"

Position position;

namespace {

// Phase weight per type index (type + 6): rook 5, bishop 3, queen 9, knight 3.
constexpr int PHASE_WEIGHT[13] = {0, 0, 3, 9, 3, 5, 0, 5, 3, 9, 3, 0, 0};

inline void set_cell(Position& pos, int square, int type) {
  const auto code = static_cast<int16_t>(type * PIECE_CODE);
  pos.board[square + CELL_OFFSET] = Cell{code, code};
}

inline void toggle_keys(Position& pos, int type, int square) {
  const uint64_t* k = key_table[type + 6][square];
  for (int w = 0; w < 4; ++w) pos.keys[w] ^= k[w];
}

// Removes square from the list, keeping the order of the others.
inline void list_remove(PieceList& list, int square) {
  int i = list.count - 1;
  while (list.squares[i] != square) --i;
  for (; i < list.count - 1; ++i) list.squares[i] = list.squares[i + 1];
  --list.count;
}

inline void list_replace(PieceList& list, int from, int to) {
  int i = list.count - 1;
  while (list.squares[i] != from) --i;
  list.squares[i] = to;
}

// Takes the piece of the given type off the square: list, keys, phase (the
// cell is left to the caller).
inline void take_off(Position& pos, int square, int type) {
  list_remove(piece_list(pos, type), square);
  toggle_keys(pos, type, square);
  pos.phase -= PHASE_WEIGHT[type + 6];
}

inline void add_on(Position& pos, int square, int type) {
  PieceList& list = piece_list(pos, type);
  list.squares[list.count++] = square;
  toggle_keys(pos, type, square);
  pos.phase += PHASE_WEIGHT[type + 6];
}

}  // namespace

void clear_position(Position& pos) {
  for (Cell& c : pos.board) c = Cell{1, -1};
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) set_cell(pos, square_of(rank, file), 0);
  for (PieceList& list : pos.piece_lists) list.count = 0;
  std::memset(pos.repetition, 0, sizeof pos.repetition);
  for (uint64_t& k : pos.keys) k = 0;
  pos.ep_square = 0;
  pos.castling = 0;
  pos.side = 1;
  pos.fifty = 0;
  pos.phase = 0;
  pos.undo_top = pos.undo_root = &pos.undo_stack[0];
}

int put_piece(Position& pos, int square, int type) {
  const int old = piece_on(pos, square);
  if (old != 0) take_off(pos, square, old);
  add_on(pos, square, type);
  set_cell(pos, square, type);
  return old;
}

int remove_piece(Position& pos, int square) {
  const int type = piece_on(pos, square);
  take_off(pos, square, type);
  set_cell(pos, square, 0);
  return type;
}

int move_piece(Position& pos, int from, int to) {
  const int mover = piece_on(pos, from);
  const int taken = piece_on(pos, to);
  if (taken != 0) take_off(pos, to, taken);
  list_replace(piece_list(pos, mover), from, to);
  toggle_keys(pos, mover, from);
  toggle_keys(pos, mover, to);
  set_cell(pos, from, 0);
  set_cell(pos, to, mover);
  return taken;
}

void unmove_piece(Position& pos, int now, int back, int captured) {
  const int mover = piece_on(pos, now);
  list_replace(piece_list(pos, mover), now, back);
  toggle_keys(pos, mover, now);
  toggle_keys(pos, mover, back);
  set_cell(pos, back, mover);
  if (captured != 0) add_on(pos, now, captured);
  set_cell(pos, now, captured);
}

// When the history reaches HISTORY_LIMIT entries, the game is re-based: the
// last few moves are taken back, the position reached then becomes the base
// entry, and the moves are made again, refilling the repetition table from
// scratch with exactly the positions still on the path.  Only the plies since
// the last capture or pawn move can recur, so keeping `fifty` of them (at
// most HISTORY_KEEP, at least 2 so the last moves can still be taken back)
// keeps repetition detection exact within that span.
void compact_history(Position& pos) {
  const int used = static_cast<int>(pos.undo_top - pos.undo_stack);
  if (used < HISTORY_LIMIT) return;
  int keep = pos.fifty < HISTORY_KEEP ? pos.fifty : HISTORY_KEEP;
  if (keep < 2) keep = 2;
  if ((used - keep) % 2 != 0) ++keep;  // keep the parity of the move numbers

  Move replay[HISTORY_KEEP + 1];
  for (int i = keep - 1; i >= 0; --i) {
    replay[i] = pos.undo_top->move;
    pos.side = -pos.side;
    unmake_move(pos);
  }
  pos.undo_stack[0] = *pos.undo_top;
  pos.undo_top = &pos.undo_stack[0];
  std::memset(pos.repetition, 0, sizeof pos.repetition);
  repetition_insert(pos);
  for (int i = 0; i < keep; ++i) {
    make_move(pos, replay[i]);
    pos.side = -pos.side;
    repetition_insert(pos);
  }
  pos.undo_root = pos.undo_top;
}
