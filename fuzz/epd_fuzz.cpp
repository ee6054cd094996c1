// EPD lines: the field reader on every line (its output buffer exactly as
// long as the line), the test command's message, and the test command
// itself loading a line of the input written as "testsuite.epd".
#include <cstring>
#include <vector>

#include "common.h"
#include "driver/bench.h"
#include "driver/epd.h"

namespace {

void check_line(const char* line) {
  const size_t length = std::strlen(line);
  for (const char* tag : {"bm ", "id ", "c0 ", "am ", ";"}) {
    std::vector<char> out(length + 1);
    epd_field(out.data(), tag, line);
    const size_t n = std::strlen(out.data());
    fuzz::require(n <= length && std::strstr(line, out.data()) != nullptr,
                  "field is no part of the line", tag);
    fuzz::require(std::strchr(out.data(), ';') == nullptr, "field holds its ';'", tag);
  }
  const std::string message = test_message(line);
  const bool has_id = std::strstr(line, "id") != nullptr;
  fuzz::require(message.empty() != has_id, "message without id or id without message");
  fuzz::require(message.size() <= length + 32, "message longer than its line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::init_engine();
  if (size > 1 << 14) return 0;
  // Lines as the test command reads them: at most 1,023 bytes, newline kept.
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < input.size()) {
    size_t stop = input.find('\n', start);
    stop = stop == std::string::npos ? input.size() : stop + 1;
    if (stop - start > 1023) stop = start + 1023;
    check_line(std::string(input.c_str() + start, stop - start).c_str());
    start = stop;
  }
  fuzz::write_file("testsuite.epd", data, size);
  for (const char* text : {"id", "", "/"}) {
    char word[8];
    std::strcpy(word, text);
    char* args[] = {word, nullptr};
    test_command(args);
    if (const char* fault = position_fault(position)) fuzz::fail("after test:", fault);
  }
  return 0;
}
