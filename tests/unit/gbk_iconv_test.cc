/*
 * Runs each possible GBK byte pair through both GbkToUtf8 and the system's iconv, and requires the
 * same text or a refusal from both.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>

#include "probe/gbk_to_utf8.h"

namespace ombrilo {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// glibc's own GBK decoder, for valid input only: it stops at the first bad byte.
std::optional<std::string> iconvGbk(std::string_view input) {
  const iconv_t converter = iconv_open("UTF-8", "GBK");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room for four bytes of output per input byte, so a valid pair can't fail for lack of space.
  std::string output(input.size() * 4 + 4, '\0');
  // iconv takes a non-const pointer but only advances it; the input bytes stay unchanged.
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
      // 0x7F is no trail byte in GBK.
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string ours = GbkToUtf8(pair);
      const std::optional<std::string> theirs = iconvGbk(pair);
      if (ours == replacementCharacter) {
        EXPECT_FALSE(theirs) << std::hex << lead << trail;
      } else {
        ++characters;
        EXPECT_EQ(ours, theirs) << std::hex << lead << trail;
      }
    }
  }
  // Of 126 * 190 = 23940 pairs, 2149 are refused. The fixed count catches pairs lost on both sides
  // at once, which the comparison alone would accept.
  EXPECT_EQ(characters, 21791);
}

}  // namespace
}  // namespace ombrilo
