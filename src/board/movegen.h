// Pseudo-legal move generation with running scores.
#pragma once

#include "board/position.h"

// All pseudo-legal moves of the side to move; returns the end of the list.
Move* generate_moves(Position& pos, Move* out);
// Captures and queen promotions only (for the quiescence search).
Move* generate_captures(Position& pos, Move* out);
// 1 when a piece of colour c (+1 White, -1 Black) attacks square s.
int square_attacked(const Position& pos, int square, int colour);
