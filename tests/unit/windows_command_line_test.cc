#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

// The Microsoft C runtime's reading of a command line's arguments (after the
// program name), written out from its documented rules.
std::vector<std::string> parseArguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
          argument.push_back(line[i++]);
      }
    }
    arguments.push_back(argument);
  }
}

TEST(WindowsCommandLine, EveryArgumentReadsBackExactly) {
  const std::string targets[] = {
      "127.0.0.1",
      "",
      " ",
      "a b",
      "\"",
      "\"\"",
      "a\"b",
      "a\\\"b",
      "\\",
      "a\\",
      "a\\\\",
      "\\\\server\\x",
      "C:\\Program Files\\",
      "tab\there",
      "line\nbreak",
      "中文.例子",
      "%PATH%",
      "a^b&c|d<e>f",
  };
  for (const std::string& target : targets) {
    const std::vector<std::string> arguments = {"-n", "1", "-w", "1500", target};
    const std::string line = windowsCommandLine("C:\\Windows\\system32\\PING.EXE", arguments);
    ASSERT_TRUE(line.starts_with("\"C:\\Windows\\system32\\PING.EXE\" "));
    EXPECT_EQ(parseArguments(line.substr(line.find("\" ") + 2)), arguments) << line;
  }
}

TEST(WindowsCommandLine, PlainArgumentsStayUnquoted) {
  EXPECT_EQ(windowsCommandLine("C:\\p.exe", {"-n", "1", "host"}), "\"C:\\p.exe\" -n 1 host");
  EXPECT_EQ(quoteWindowsArgument("a\\b"), "a\\b");
  EXPECT_EQ(quoteWindowsArgument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
}  // namespace ombrilo
