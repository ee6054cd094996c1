// STUB: replaced by the search subsystem.
#include "book/book.h"
BookRecord* book;
uint32_t book_count;
void load_book() {}
Move* book_moves(Position&, Move* list) { return list; }
