// perft and divide: leaf counts of the legal move tree.
#pragma once

#include <cstdint>

#include "board/position.h"

uint64_t perft(Position& pos, int depth);
void perft_command(char** args);
void divide_command(char** args);

// Long console commands (perft, divide, makebook) end on any input line that
// arrives while they run.  An InputWatch watches the input for the life of
// one command; input_arrived, polled often, looks at it every so many calls
// and stays true once input came.
struct InputWatch {
  InputWatch();
  ~InputWatch();
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;
};
bool input_arrived();
