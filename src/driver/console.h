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
// searchtype classic|modern: the search of the next searches.
void search_type_command(char** args);
// modernoff [PART...|none]: parts of the Modern search left out, to measure
// what each gains.
void modern_off_command(char** args);
// strength ELO (1000 to 2400; 0: full strength): the level of game moves.
void strength_command(char** args);
// bookfile [FILE]: a Polyglot book in place of Velto's own (none: the own
// book again); bestbookmove on|off: its highest weight or a draw by weight.
void book_file_command(char** args);
void best_book_move_command(char** args);
void auto_command();
void eval_command();
void search_command(char** args);  // console search of the game position
// minmaxbook [PLIES], with the engine's threads and thinking lines.
void minmaxbook_console_command(char** args);
