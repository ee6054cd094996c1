/*
 * Hands the command line to engine_main, which never returns here.
 */
#include "driver/game.h"

int main(int argc, char** argv) { engine_main(argc, argv); }
