// perft and divide: leaf counts of the legal move tree.
#pragma once

#include <cstdint>

#include "board/position.h"

uint64_t perft(Position& pos, int depth);
void perft_command(char** args);
void divide_command(char** args);
