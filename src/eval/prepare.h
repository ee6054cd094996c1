// Root-time rebuild of the piece-square tables.
#pragma once

#include "board/position.h"

// 0 after a rebuild, 1 for dead-draw material (tables left as they were).
// Also resets the running score of undo_top and rewrites "eval.csv".
int prepare_evaluation(Position& pos);
// Prints one line per square where a White entry differs from the negated,
// rank-mirrored Black entry.
void check_pst_symmetry(const Position& pos);

// Building blocks of prepare_evaluation.  Tables are [rank][file] in 1/64
// pawn from White's side; v is the base material value in pawns.
void fill_piece_table(Position& pos, int kind, const float mg[8][8], const float eg[8][8],
                      float v);
// From (x, y) step by (dx, dy) while on the board, adding v to table t1 and
// v / 2 to t2; v halves beyond every pawn met.
void add_ray(Position& pos, int x, int y, int dx, int dy, int t1, int t2, float v);
// Replaces both king tables by a x c / 128 (White) and b x c / 128 (Black),
// c the distance measure from the centre (2 in the centre, 14 in a corner).
void set_king_edge_tables(Position& pos, float a, float b);
