// Per-file pawn extremes and counts, shared by the root set-up and the
// per-node pawn structure.
#pragma once

#include <algorithm>

#include "board/position.h"

struct FilePawns {
  // Index file + 1; indices 0 and 9 are the empty files beside the board.
  int wmin[10], wmax[10], wcnt[10];
  int bmin[10], bmax[10], bcnt[10];
};

inline void count_file_pawns(const Position& pos, FilePawns& fp) {
  for (int i = 0; i < 10; ++i) {
    fp.wmin[i] = 7, fp.wmax[i] = 0, fp.wcnt[i] = 0;
    fp.bmin[i] = 7, fp.bmax[i] = 0, fp.bcnt[i] = 0;
  }
  const PieceList& white = piece_list(pos, PAWN);
  for (int i = 0; i < white.count; ++i) {
    int f = file_of(white.squares[i]) + 1, r = rank_of(white.squares[i]);
    fp.wmin[f] = std::min(fp.wmin[f], r);
    fp.wmax[f] = std::max(fp.wmax[f], r);
    ++fp.wcnt[f];
  }
  const PieceList& black = piece_list(pos, -PAWN);
  for (int i = 0; i < black.count; ++i) {
    int f = file_of(black.squares[i]) + 1, r = rank_of(black.squares[i]);
    fp.bmin[f] = std::min(fp.bmin[f], r);
    fp.bmax[f] = std::max(fp.bmax[f], r);
    ++fp.bcnt[f];
  }
}
