// The global position and the primitives that keep board, piece lists, the
// four hash words and phase in step; the game-history re-base.
#include "board/position.h"

#include <cstring>

#include "board/board_ops.h"
#include "board/keys.h"

Position position;

using board_ops::set_cell;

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
  pos.base_ply = 0;
  pos.phase = 0;
  pos.undo_top = pos.undo_root = &pos.undo_stack[0];
  standard_castling(pos);
}

namespace {

constexpr int CORNER[4] = {square_of(0, 0), square_of(0, 7), square_of(7, 0), square_of(7, 7)};

// Key of right i held with its rook on the given file: splitmix64 of a
// fixed number, apart from the book's key table, whose draws are frozen.
constexpr uint64_t right_file_key(int i, int file) {
  uint64_t z = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(1 + 8 * i + file);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void standard_castling(Position& pos) {
  const int rooks[4] = {-1, -1, -1, -1};
  set_castling_rooks(pos, rooks);
  std::memset(pos.rook_rights, 0, sizeof pos.rook_rights);
  for (int i = 0; i < 4; ++i) pos.rook_rights[CORNER[i]] = static_cast<uint8_t>(1 << i);
  pos.shredder_castling = false;
}

void set_castling_rooks(Position& pos, const int rooks[4]) {
  std::memset(pos.rook_rights, 0, sizeof pos.rook_rights);
  uint64_t part[4];
  for (int i = 0; i < 4; ++i) {
    const bool given = rooks[i] >= 0;
    pos.castle_rook[i] = given ? rooks[i] : CORNER[i];
    if (given) pos.rook_rights[rooks[i]] |= static_cast<uint8_t>(1 << i);
    part[i] = pos.castle_rook[i] == CORNER[i] ? 0 : right_file_key(i, file_of(pos.castle_rook[i]));
  }
  for (int mask = 0; mask < 16; ++mask) {
    uint64_t key = 0;
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) key ^= part[i];
    pos.rights_key[mask] = key;
  }
}

bool castle_rook_outermost(const Position& pos, int i) {
  const int rook = pos.castle_rook[i];
  const int own = (i < 2 ? 1 : -1) * ROOK;
  const int step = (i & 1) ? 1 : -1;
  for (int s = rook + step; on_board(s); s += step)
    if (piece_on(pos, s) == own) return false;
  return true;
}

int put_piece(Position& pos, int square, int type) { return board_ops::put(pos, square, type); }

int remove_piece(Position& pos, int square) { return board_ops::remove(pos, square); }

int move_piece(Position& pos, int from, int to) { return board_ops::move(pos, from, to); }

void unmove_piece(Position& pos, int now, int back, int captured) {
  board_ops::unmove(pos, now, back, captured);
}

// When the history reaches HISTORY_LIMIT entries, the game is re-based: the
// last few moves are taken back, the position reached then becomes the base
// entry, and the moves are made again, refilling the repetition table from
// scratch with exactly the positions still on the path.  Only the plies since
// the last capture or pawn move can recur, so keeping `fifty` of them (at
// most HISTORY_KEEP, at least 2 so the last moves can still be taken back)
// keeps repetition detection exact within that span.
namespace {

// The colour that made a move of the game path.  white and black can set
// the side to move between two moves, so it is taken from the moving piece,
// not from alternation.
int mover_of(const Move& move) { return move.piece > 0 ? 1 : -1; }

// Takes back the last `plies` moves into replay[0 .. plies), oldest first.
// Leaves the side to move at the mover of the last move taken back.
void unmake_into(Position& pos, Move* replay, int plies) {
  for (int i = plies - 1; i >= 0; --i) {
    replay[i] = pos.undo_top->move;
    pos.side = mover_of(replay[i]);
    unmake_move(pos);
  }
}

// Makes the moves again, each by its own mover and entered in the
// repetition table.
void remake_entered(Position& pos, const Move* replay, int plies) {
  for (int i = 0; i < plies; ++i) {
    pos.side = mover_of(replay[i]);
    make_move(pos, replay[i]);
    pos.side = -pos.side;
    repetition_insert(pos);
  }
}

}  // namespace

void play_on_game_path(Position& pos, const Move& move) {
  make_move(pos, move);
  pos.side = -pos.side;
  repetition_insert(pos);
  compact_history(pos);
}

void compact_history(Position& pos) {
  const int used = static_cast<int>(pos.undo_top - pos.undo_stack);
  pos.undo_root = pos.undo_top;
  if (used < HISTORY_LIMIT) return;
  int keep = pos.fifty < HISTORY_KEEP ? pos.fifty : HISTORY_KEEP;
  if (keep < 2) keep = 2;
  if ((used - keep) % 2 != 0) ++keep;  // keep the parity of the move numbers

  const int side = pos.side;
  pos.base_ply += used - keep;
  Move replay[HISTORY_KEEP + 1];
  unmake_into(pos, replay, keep);
  pos.undo_stack[0] = *pos.undo_top;
  pos.undo_top = &pos.undo_stack[0];
  std::memset(pos.repetition, 0, sizeof pos.repetition);
  repetition_insert(pos);
  remake_entered(pos, replay, keep);
  pos.side = side;
  pos.undo_root = pos.undo_top;
}

namespace {

bool repetition_holds(const Position& pos) {
  const uint64_t key = pos.keys[0];
  int i = repetition_slot(pos);
  for (int probes = 0; probes < REPETITION_SLOTS && pos.repetition[i] != 0; ++probes) {
    if (pos.repetition[i] == key) return true;
    i = (i + 1) & (REPETITION_SLOTS - 1);
  }
  return false;
}

}  // namespace

// The whole history is unmade to its base and the remaining moves made again:
// a position that occurred twice is stored once, so removing keys one by one
// could drop one still on the path.
bool retract_moves(Position& pos, int plies) {
  const int used = static_cast<int>(pos.undo_top - pos.undo_stack);
  if (plies < 0 || plies > used) return false;
  static Move replay[UNDO_ENTRIES];
  const int side = pos.side;
  unmake_into(pos, replay, used);
  // A set-up position is not entered in the table; a re-based one is.
  const bool base_entered = repetition_holds(pos);
  std::memset(pos.repetition, 0, sizeof pos.repetition);
  if (base_entered) repetition_insert(pos);
  remake_entered(pos, replay, used - plies);
  // The mover of the first move taken back is on move again.
  pos.side = plies > 0 ? mover_of(replay[used - plies]) : side;
  pos.undo_root = pos.undo_top;
  return true;
}
