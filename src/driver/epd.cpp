// Reading EPD lines: operation values, the test message, the solutions.
#include "driver/epd.h"

#include <cstring>

#include "notation/notation.h"

namespace {

// The value of an EPD operation as far as its ';' (or the end of the line).
std::string op_value(const char* start) {
  const char* semicolon = std::strchr(start, ';');
  return semicolon ? std::string(start, semicolon) : std::string(start);
}

// Skips the opcode and its blank; an opcode at the very end yields nothing.
const char* after_opcode(const char* op) {
  for (int i = 0; i < 3; ++i)
    if (op[i] == 0) return op + i;
  return op + 3;
}

}  // namespace

void epd_field(char* out, const char* tag, const char* line) {
  out[0] = 0;
  const char* found = std::strstr(line, tag);
  if (found == nullptr) return;
  const char* value = found + std::strlen(tag);
  const char* semicolon = std::strchr(value, ';');
  size_t n = semicolon ? static_cast<size_t>(semicolon - value) : std::strlen(value);
  std::memcpy(out, value, n);
  out[n] = 0;
}

std::string test_message(const char* line) {
  const char* id = std::strstr(line, "id");
  if (id == nullptr) return {};
  const char* id_value = after_opcode(id);
  std::string message = "position " + op_value(id_value) + " ";
  if (const char* semicolon = std::strchr(id_value, ';')) {
    if (const char* c0 = std::strstr(semicolon + 1, "c0"))
      message += "(" + op_value(after_opcode(c0)) + ") ";
  }
  return message + "loaded";
}

bool epd_blank_line(const char* line) {
  for (; *line; ++line)
    if (*line != ' ' && *line != '\t' && *line != '\n' && *line != '\r') return false;
  return true;
}

void read_solution_moves(const char* bm, SolutionWatch& watch) {
  watch.count = 0;
  std::string word;
  const char* p = bm;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\n' && p[n] != '\r') ++n;
    if (n == 0) break;
    word.assign(p, n);
    p += n;
    Move move;
    if (watch.count < MAX_SOLUTIONS && parse_san(word.c_str(), &move, root_moves, root_moves_end))
      watch.moves[watch.count++] = move;
  }
}
