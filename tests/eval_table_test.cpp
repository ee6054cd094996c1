// Fifty varied positions (the BK set, the perft set, eleven bench positions)
// against tests/data/eval_table.txt, which tests/make_eval_table.sh records
// from the console of a fresh process (setboard, eval) and from the cksum
// tool: here the same set-ups run in one process one after the other, the
// evaluation is read directly, and the file's checksum is computed by the
// test.  Caches and tables left by one position must not leak into the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "book_support.h"
#include "engine_setup.h"
#include "eval/evaluate.h"

namespace {

// POSIX cksum: CRC-32 with polynomial 0x04C11DB7, MSB first, over the bytes
// and then the length (low byte first), complemented.
uint32_t posix_cksum(const std::string& bytes) {
  uint32_t crc = 0;
  auto feed = [&crc](uint8_t byte) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  };
  for (char c : bytes) feed(static_cast<uint8_t>(c));
  for (size_t n = bytes.size(); n != 0; n >>= 8) feed(static_cast<uint8_t>(n & 0xff));
  return ~crc;
}

struct Row {
  std::string fen;
  std::string eval_line;  // eval TOTAL positional P running R
  std::string checksum;   // CRC and length, as cksum prints them
};

std::vector<Row> read_table() {
  std::ifstream in(VELTO_TEST_DATA "/eval_table.txt");
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(" | "), b = line.find(" | ", a + 3);
    if (a == std::string::npos || b == std::string::npos) continue;
    rows.push_back({line.substr(0, a), line.substr(a + 3, b - a - 3), line.substr(b + 3)});
  }
  return rows;
}

class EvalTable : public TempDirTest {};

TEST_F(EvalTable, MatchesTheConsole) {
  const std::vector<Row> rows = read_table();
  ASSERT_EQ(rows.size(), 50u);
  start_small_engine();
  for (const Row& row : rows) {
    ASSERT_TRUE(set_fen(row.fen.c_str())) << row.fen;
    const float positional = evaluate(position);
    const float running = position.undo_top->move.score;
    char text[128];
    std::snprintf(text, sizeof text, "eval %+.6f positional %+.6f running %+.6f",
                  static_cast<double>(positional + running), static_cast<double>(positional),
                  static_cast<double>(running));
    EXPECT_EQ(text, row.eval_line) << row.fen;
    std::ifstream csv("eval.csv", std::ios::binary);
    std::ostringstream bytes;
    bytes << csv.rdbuf();
    const std::string content = bytes.str();
    EXPECT_EQ(std::to_string(posix_cksum(content)) + " " + std::to_string(content.size()), row.checksum)
        << "eval.csv of " << row.fen;
  }
}

}  // namespace
