#include <gtest/gtest.h>

#include "platform/wide_text-win.h"

namespace ombrilo {
namespace {

// U+1F600 is the pair D83D DE00: a console write must never end between them.
TEST(ConsoleChunk, NeverSplitsASurrogatePair) {
  const std::wstring text = std::wstring(8191, L'a') + L"\xD83D\xDE00" + L"b";
  EXPECT_EQ(consoleChunk(text, 8192), 8191u);
  EXPECT_EQ(consoleChunk(std::wstring_view(text).substr(8191), 8192), 3u);
  EXPECT_EQ(consoleChunk(text, 8193), 8193u);
  EXPECT_EQ(consoleChunk(L"ab", 8192), 2u);
  EXPECT_EQ(consoleChunk(L"", 8192), 0u);
}

}  // namespace
}  // namespace ombrilo
