// The command table is the one list of XBoard and console commands: the
// README's command tables and the help text must name the same commands, and
// "(next)" in the README must mark exactly the commands after which the rest
// of the line runs on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "driver/console.h"
#include "driver/interpreter.h"

namespace {

std::map<std::string, const CommandRow*> rows_by_name() {
  std::map<std::string, const CommandRow*> rows;
  for (const CommandRow& row : command_rows()) {
    EXPECT_TRUE(rows.emplace(row.name, &row).second) << "two rows named " << row.name;
    EXPECT_NE(row.run, nullptr) << row.name;
    EXPECT_TRUE(row.runs_on || row.argument_words == 0) << row.name << ": its line ends anyway";
  }
  return rows;
}

// The commands named in the first column of the README's XBoard and console
// tables (each `name ARGS` group), and whether "(next)" follows the group.
std::map<std::string, bool> readme_commands() {
  std::ifstream in(VELTO_SOURCE_DIR "/README.md");
  EXPECT_TRUE(in) << "README.md not found";
  std::map<std::string, bool> names;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## XBoard commands";
    if (!inside || line.rfind("| `", 0) != 0) continue;
    const std::string first_column = line.substr(2, line.find(" |", 2) - 2);
    // A row may name a command more than once (`exclude MOVE`, `exclude all`).
    std::map<std::string, bool> row_names;
    for (size_t open = first_column.find('`'); open != std::string::npos;) {
      const size_t close = first_column.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string group = first_column.substr(open + 1, close - open - 1);
      const size_t next_group = first_column.find('`', close + 1);
      const std::string after = first_column.substr(close + 1, next_group - close - 1);
      const std::string name = group.substr(0, group.find(' '));
      row_names[name] = row_names[name] || after.find("(next)") != std::string::npos;
      open = next_group;
    }
    for (const auto& [name, next] : row_names)
      EXPECT_TRUE(names.emplace(name, next).second) << name << " stands in two rows of the README's tables";
  }
  return names;
}

TEST(CommandTable, ReadmeTablesListEveryRowWithItsLineRule) {
  const auto rows = rows_by_name();
  const auto readme = readme_commands();
  for (const auto& [name, row] : rows) {
    const auto found = readme.find(name);
    if (found == readme.end()) {
      ADD_FAILURE() << name << " is missing from the README's command tables";
      continue;
    }
    EXPECT_EQ(found->second, row->runs_on) << name << ": \"(next)\" in the README against the row";
  }
  for (const auto& [name, next] : readme)
    EXPECT_TRUE(rows.count(name)) << "the README names " << name << ", which no row has";
}

TEST(CommandTable, HelpNamesOnlyCommandsOfTheTable) {
  // The help text is printed as it has always been; these two of its names
  // (a statistics page, "move" beside go) were never commands.
  const std::set<std::string> never_commands = {"stat", "move"};
  const auto rows = rows_by_name();
  testing::internal::CaptureStdout();
  help_command();
  std::istringstream help(testing::internal::GetCapturedStdout());
  int named = 0;
  for (std::string line; std::getline(help, line);) {
    if (line.empty() || line[0] == ' ') continue;  // blank or continued
    std::istringstream names(line.substr(0, line.find(' ')));
    for (std::string name; std::getline(names, name, '/');) {
      ++named;
      if (never_commands.count(name)) continue;
      EXPECT_TRUE(rows.count(name)) << "the help names " << name << ", which no row has";
    }
  }
  EXPECT_GE(named, 20);
}

}  // namespace
