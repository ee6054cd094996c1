// King-attack tests and the check-square marks read by the generators.
#pragma once

#include "board/position.h"

// 1 if the king of colour (> 0 White, else Black) is attacked.
int king_attacked(const Position& pos, int colour);
// Stamps the squares from which enemy pieces would attack the king of the
// side to move; returns 1 as soon as that king is found attacked.
int mark_check_squares(Position& pos);
