// Helpers for the tests of the book builder and the measuring commands: a
// fresh working directory per test, files in and out of it, and the engine
// binary run inside it on a script of commands.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"

// Runs each test in its own temporary directory, so that the files the
// commands read and write never land in the source or build tree.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/velto_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

inline void write_text(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<BookRecord> read_records(const std::string& name) {
  std::string bytes = read_text(name);
  std::vector<BookRecord> records(bytes.size() / sizeof(BookRecord));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(BookRecord));
  return records;
}

inline void write_records(const std::string& name, const std::vector<BookRecord>& records) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(records.data()),
            static_cast<std::streamsize>(records.size() * sizeof(BookRecord)));
}

struct EngineRun {
  int status;
  std::string output;
};

// The engine started in the current directory with the commands on its input.
inline EngineRun run_engine(const std::string& commands) {
  write_text("commands.txt", commands);
  std::string line = std::string("timeout 300 ") + VELTO_BINARY + " < commands.txt > output.txt 2>&1";
  int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text("output.txt")};
}

inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
