// STUB: replaced by the book builder.
#include "book/minimax.h"
BookRecord minimax_table[MINIMAX_SLOTS];
void minmaxbook_command() {}
void makebook_command(char**) {}
