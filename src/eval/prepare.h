// Root-time rebuild of the piece-square tables.
#pragma once

#include "board/position.h"

int prepare_evaluation(Position& pos);
void check_pst_symmetry(const Position& pos);
