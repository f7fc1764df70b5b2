#include "probe/gbk_to_utf8.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

TEST(GbkToUtf8, SingleBytesAndMalformedInput) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"ping 127.0.0.1", "ping 127.0.0.1"},
      {std::string_view("a\0b", 3), std::string("a\0b", 3)},
      {"\x80", "\u20ac"},
      {"\xA1\xA1", "\u3000"},
      {"\xC4\xE3\xBA\xC3", "你好"},
      {"\xFF", std::string(replacement)},
      {"\x81", std::string(replacement)},            // lead at the end
      {"\x81\x30", std::string(replacement) + "0"},  // bad trail is decoded anew
      {"\x81\x7F", std::string(replacement) + "\x7F"},
      {"\x81\xFF", std::string(replacement) + std::string(replacement)},
      {"\x81\x81\x40", std::string("\u4E96") + "@"},  // 0x81 0x81 is a pair
      {"\xAA\xA1", std::string(replacement)},         // user-defined: one U+FFFD
      {"\xA2\xA0", std::string(replacement)},         // reserved cell
      {"\xFE\xFE", std::string(replacement)},
      {"\x80\xC4\xE3", "\u20ac你"},
  };
  for (const auto& [gbk, utf8] : cases) EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

// The eight-byte ASCII steps must hand over cleanly at every alignment.
TEST(GbkToUtf8, MixedTextAcrossFastPathBoundaries) {
  for (std::size_t asciiRun = 0; asciiRun < 20; ++asciiRun) {
    const std::string ascii(asciiRun, 'a');
    const std::string gbk = ascii + "\xC4\xE3" + ascii + "\xBA\xC3\xFF" + ascii;
    const std::string utf8 = ascii + "你" + ascii + "好" + std::string(replacement) + ascii;
    EXPECT_EQ(GbkToUtf8(gbk), utf8) << asciiRun;
  }
  std::string large;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    large += "time=5ms \xC4\xE3";
    expected += "time=5ms 你";
  }
  EXPECT_EQ(GbkToUtf8(large), expected);
}

}  // namespace
}  // namespace ombrilo
