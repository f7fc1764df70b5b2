#include "platform/windows_command_line.h"

#include <utility>

namespace ombrilo {

// Backslashes are literal except right before a quote, where each pair
// stands for one backslash; so double every run that ends at a quote,
// including the closing one.
std::string quoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string windowsCommandLine(std::string_view program,
                               const std::vector<std::string>& arguments) {
  std::string line = "\"";
  line.append(program).append("\"");
  for (const std::string& argument : arguments)
    line.append(" ").append(quoteWindowsArgument(argument));
  return line;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program name ends at the next quote if it starts with one, else at the
// first blank; backslashes mean nothing in it.
std::size_t afterProgramName(std::string_view line) {
  if (line.starts_with('"')) {
    const std::size_t quote = line.find('"', 1);
    return quote == std::string_view::npos ? line.size() : quote + 1;
  }
  std::size_t pos = 0;
  while (pos < line.size() && !isBlank(line[pos])) ++pos;
  return pos;
}

}  // namespace

std::vector<std::string> windowsArguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t pos = afterProgramName(line);
  for (;;) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos >= line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (pos < line.size() && (quoted || !isBlank(line[pos]))) {
      std::size_t backslashes = 0;
      while (pos < line.size() && line[pos] == '\\') {
        ++backslashes;
        ++pos;
      }
      if (pos < line.size() && line[pos] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
          argument.push_back('"');  // "" inside quotes: a quote, and still quoted
          ++pos;
        } else {
          quoted = !quoted;
        }
        ++pos;
      } else {
        argument.append(backslashes, '\\');
        if (pos < line.size() && (quoted || !isBlank(line[pos]))) argument.push_back(line[pos++]);
      }
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace ombrilo
