// The XBoard commands that shape an analysis: engine options (MultiPV) and
// the root moves to consider (exclude, include).
#pragma once

// option NAME=VALUE, as the GUI sends a setting declared by a feature line.
void option_command(char** args);
// exclude MOVE, include MOVE, exclude all, include all.
void exclude_command(char** args, bool exclude);
// The feature lines of these commands, part of protover's answer.
void print_analysis_features();
