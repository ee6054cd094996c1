// Writing a file of the engine's folder in one piece: the text goes to a
// new file of a fresh name beside it, which is then renamed over it.  A
// reader (another engine in the same folder) sees the old file or the new
// one, never a cut one, and a link of that name is replaced, never followed.
#pragma once

#include <cstdio>

struct ReplacementFile {
  std::FILE* file = nullptr;
  char temp_name[64] = "";
  const char* name = nullptr;
};

// Creates the temporary file for `name` (a plain name in the current
// folder); false when it cannot be created.
bool open_replacement(ReplacementFile& r, const char* name);
// Closes the file and renames it into place; false, with the temporary file
// removed and the old file untouched, when any write, the close or the
// rename failed.  write_ok: whether the caller's own writes succeeded.
bool finish_replacement(ReplacementFile& r, bool write_ok = true);
