#include "platform/windows_command_line.h"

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

}  // namespace ombrilo
