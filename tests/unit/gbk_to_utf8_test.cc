#include "probe/gbk_to_utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace ombrilo {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// glibc's own GBK decoder, for valid input only: it stops at the first bad byte.
std::optional<std::string> iconvGbk(std::string_view input) {
  const iconv_t converter = iconv_open("UTF-8", "GBK");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string output(input.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

TEST(GbkToUtf8, EveryTwoBytePairAgreesWithIconv) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string ours = GbkToUtf8(pair);
      const std::optional<std::string> theirs = iconvGbk(pair);
      if (ours == replacement) {
        EXPECT_FALSE(theirs) << std::hex << lead << trail;
      } else {
        ++characters;
        EXPECT_EQ(ours, theirs) << std::hex << lead << trail;
      }
    }
  }
  EXPECT_EQ(characters, 21791);
}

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
