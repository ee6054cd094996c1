// The command interpreter of the XBoard protocol and the console.
#pragma once

#include <span>

// One command of the XBoard protocol or the console.
struct CommandRow {
  const char* name;
  void (*run)(char** args);  // args: the words after the command
  bool runs_on;              // the rest of the line runs as further commands
  bool releases_position;    // release_position() runs before the command
  int argument_words = 0;    // words of a runs_on command passed over after it
};
// The command table.
std::span<const CommandRow> command_rows();

void interpret_words(char** words);
void apply_user_move(const char* text);
// Before a command works on the game position: takes back a predicted move
// and stops the search.
void release_position();
// release_position for a console command, which says so when it stopped an
// analysis or a search for the engine's own move.
void release_position_for(const char* command);
