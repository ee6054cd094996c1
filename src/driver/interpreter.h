// The command interpreter of the XBoard protocol and the console.
#pragma once

void interpret_words(char** words);
void apply_user_move(const char* text);
