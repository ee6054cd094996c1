// Shared set-up of the fuzz targets: the engine's tables built once, small
// hash tables, a private working directory for the files the engine writes,
// and the engine's own output sent to /dev/null.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/position.h"
#include "driver/game.h"
#include "eval/eval_tables.h"
#include "search/hash_table.h"
// The tests start the engine the same way.
#include "../tests/engine_setup.h"

namespace fuzz {

// Aborts (a finding for libFuzzer) with the fault and the input's context.
[[noreturn]] inline void fail(const char* what, const char* detail = "") {
  std::fprintf(stderr, "FUZZ FAULT: %s %s\n", what, detail);
  std::abort();
}

inline void require(bool ok, const char* what, const char* detail = "") {
  if (!ok) fail(what, detail);
}

// Once per process.  The working directory is a fresh temporary one, so
// eval.csv, logs and book files stay out of the tree.
inline void init_engine(bool quiet = true) {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/velto_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) fail("no temporary directory");
  if (quiet && std::getenv("VELTO_FUZZ_VERBOSE") == nullptr) {
    std::fflush(stdout);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
  }
  start_small_engine();
}

// The input as a NUL-terminated text, cut at the first NUL byte.
inline std::string text_of(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  s.resize(std::strlen(s.c_str()));
  return s;
}

inline void write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) fail("cannot write", name);
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
