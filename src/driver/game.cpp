// STUB: replaced by the driver subsystem.
#include "driver/game.h"
#include <cstdlib>
void new_game() {}
void split_line(char*) {}
void react_to_finished_search() {}
void engine_main(int, char**) { std::exit(0); }
