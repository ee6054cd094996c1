// Inline bodies of the board primitives, shared by their exported forms
// (position.cpp) and by make/unmake, which run at every node and need them
// inlined.  They keep cell, piece list, the four hash words and phase in step
// and never test their preconditions.
#pragma once

#include "board/keys.h"
#include "board/position.h"

namespace board_ops {

// Phase weight of a piece type (none, rook, bishop, queen, knight, pawn,
// king): what the phase counts of the material on the board.
inline constexpr int PHASE_WEIGHT_OF_TYPE[7] = {0, 5, 3, 9, 3, 0, 0};

// The same per type index (type + 6), for both colours.
struct PhaseWeights {
  int weight[13] = {};
  constexpr PhaseWeights() {
    for (int type = -6; type <= 6; ++type) weight[type + 6] = PHASE_WEIGHT_OF_TYPE[type < 0 ? -type : type];
  }
  constexpr int operator[](int index) const { return weight[index]; }
};
inline constexpr PhaseWeights PHASE_WEIGHT;

// Type on a square; cells of squares hold exact multiples of 512.
inline int type_at(const Position& pos, int square) {
  return pos.board[square + CELL_OFFSET].white_view >> 9;
}

inline void set_cell(Position& pos, int square, int type) {
  const auto code = static_cast<int16_t>(type * PIECE_CODE);
  pos.board[square + CELL_OFFSET] = Cell{code, code};
}

inline void toggle_keys(Position& pos, const uint64_t* k) {
  const uint64_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  pos.keys[0] ^= k0;
  pos.keys[1] ^= k1;
  pos.keys[2] ^= k2;
  pos.keys[3] ^= k3;
}

// One piece leaving one square for another: both key entries at once.
inline void toggle_keys(Position& pos, const uint64_t* a, const uint64_t* b) {
  const uint64_t k0 = a[0] ^ b[0], k1 = a[1] ^ b[1], k2 = a[2] ^ b[2], k3 = a[3] ^ b[3];
  pos.keys[0] ^= k0;
  pos.keys[1] ^= k1;
  pos.keys[2] ^= k2;
  pos.keys[3] ^= k3;
}

// Removal keeps the order of the remaining entries; additions go last.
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

// List, keys and phase of one piece taken off or added (cell left to caller).
inline void take_off(Position& pos, int square, int type) {
  list_remove(piece_list(pos, type), square);
  toggle_keys(pos, key_table[type + 6][square]);
  pos.phase -= PHASE_WEIGHT[type + 6];
}

inline void add_on(Position& pos, int square, int type) {
  PieceList& list = piece_list(pos, type);
  list.squares[list.count++] = square;
  toggle_keys(pos, key_table[type + 6][square]);
  pos.phase += PHASE_WEIGHT[type + 6];
}

inline int put(Position& pos, int square, int type) {
  const int old = type_at(pos, square);
  if (old != 0) take_off(pos, square, old);
  add_on(pos, square, type);
  set_cell(pos, square, type);
  return old;
}

inline int remove(Position& pos, int square) {
  const int type = type_at(pos, square);
  take_off(pos, square, type);
  set_cell(pos, square, 0);
  return type;
}

inline int move(Position& pos, int from, int to) {
  const int mover = type_at(pos, from);
  const int taken = type_at(pos, to);
  if (taken != 0) take_off(pos, to, taken);
  list_replace(piece_list(pos, mover), from, to);
  toggle_keys(pos, key_table[mover + 6][from], key_table[mover + 6][to]);
  set_cell(pos, from, 0);
  set_cell(pos, to, mover);
  return taken;
}

inline void unmove(Position& pos, int now, int back, int captured) {
  const int mover = type_at(pos, now);
  list_replace(piece_list(pos, mover), now, back);
  toggle_keys(pos, key_table[mover + 6][now], key_table[mover + 6][back]);
  set_cell(pos, back, mover);
  if (captured != 0) add_on(pos, now, captured);
  set_cell(pos, now, captured);
}

}  // namespace board_ops
