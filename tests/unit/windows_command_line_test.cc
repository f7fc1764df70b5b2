/*
 * Checks how a Windows command line is split into arguments and how arguments are quoted to build
 * one. Splitting is first compared with fixed results, then serves as the inverse that reads back
 * each built line. The program name is dropped from what splitting returns.
 */
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

// Microsoft's own examples of how its C runtime splits a command line, and
// the program name's rules (no escapes in it).
TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
  struct Case {
    std::string_view line;
    std::vector<std::string> arguments;
  };
  // In an argument, backslashes are special only before a quote: in a\\\"b three give one
  // backslash and a literal quote, while in a\\\\"b c" four give two and the quote opens a quoted
  // part. A doubled quote inside quotes gives one quote and the text stays quoted.
  const Case cases[] = {
      {R"(x.exe "a b c" d e)", {"a b c", "d", "e"}},
      {R"(x.exe "ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
      {R"(x.exe a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
      {R"(x.exe a\\\"b c d)", {"a\\\"b", "c", "d"}},
      {R"(x.exe a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
      {R"(x.exe a"b"" c d)", {"ab\" c d"}},
      {R"("C:\Program Files\x.exe" 127.0.0.1)", {"127.0.0.1"}},
      {R"("C:\a b\x.exe"next  "")", {"next", ""}},
      {R"(C:\x\"odd".exe host)", {"host"}},
      {"x.exe\t \t", {}},
      {"x.exe", {}},
      {"", {}},
      {"x.exe \"unterminated", {"unterminated"}},
      {"x.exe 中文.例子 \"a\tb\"", {"中文.例子", "a\tb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsArguments(c.line), c.arguments) << c.line;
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
    EXPECT_EQ(windowsArguments(line), arguments) << line;
  }
}

TEST(WindowsCommandLine, PlainArgumentsStayUnquoted) {
  EXPECT_EQ(windowsCommandLine("C:\\p.exe", {"-n", "1", "host"}), "\"C:\\p.exe\" -n 1 host");
  EXPECT_EQ(quoteWindowsArgument("a\\b"), "a\\b");
  // The space forces quotes, so the final backslash is doubled; a single one would escape the
  // closing quote.
  EXPECT_EQ(quoteWindowsArgument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
}  // namespace ombrilo
