// The engine's own console commands.  Each returns to the interpreter.
#pragma once

void help_command();
void log_command();
void nolog_command();
void debug_command(char** args);
void book_command();
void nobook_command();
// hash, hashp and hasha: the size in MiB of the main table, the pawn cache
// and each of the two piece caches.
void main_table_size_command(char** args);
void pawn_cache_size_command(char** args);
void piece_cache_size_command(char** args);
// memory N: N MB for the main table and the caches together (XBoard).
void memory_command(char** args);
// cores N: the threads of the searches from the next one on.
void cores_command(char** args);
void auto_command();
void eval_command();
void search_command(char** args);  // console search of the game position
// minmaxbook [PLIES], with the engine's threads and thinking lines.
void minmaxbook_console_command(char** args);
