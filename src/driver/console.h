// The engine's own console commands.  Each returns to the interpreter.
#pragma once

void help_command();
void log_command();
void nolog_command();
void debug_command(char** args);
void book_command();
void nobook_command();
void hash_command(char** args, int which);  // 0 main, 1 pawn, 2 piece tables
void auto_command();
void eval_command();
void search_command(char** args);  // console search of the game position
