// The command interpreter of the XBoard protocol and the console.
#pragma once

void interpret_words(char** words);
void apply_user_move(const char* text);
// Before a command works on the game position: takes back a predicted move
// and stops the search.
void release_position();
