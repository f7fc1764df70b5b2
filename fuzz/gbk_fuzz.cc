// GbkToUtf8 always yields valid UTF-8, and on input made only of characters
// (no malformed byte, no pair without a character) it agrees with glibc iconv.
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "probe/cp936_table.h"
#include "probe/gbk_to_utf8.h"

namespace {

// Decodes by hand rather than calling the converter's own helpers, so a mistake there cannot hide
// itself. Each pass of the loop consumes one whole sequence, and empty text is valid.
bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xE4 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x80 matches no case and gives 0.
    std::size_t length = byte < 0x80         ? 1
                         : (byte >> 5) == 6  ? 2
                         : (byte >> 4) == 14 ? 3
                         : (byte >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t cp = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Only characters iconv knows too: ASCII and the two-byte table (iconv's GBK lacks 0x80).
bool onlyCharacters(std::string_view gbk) {
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead < 0x80) continue;
    if (lead == 0x80 || lead == 0xFF || i + 1 == gbk.size()) return false;
    const auto trail = static_cast<unsigned char>(gbk[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    // The table has no slot for trail 0x7F, so trails above it move down by one: 0x7E is slot 62
    // and 0x80 is slot 63.
    const std::size_t slot = trail < 0x7F ? trail - 0x40 : trail - 0x41;
    if (ombrilo::cp936TwoByteTable[(lead - 0x81) * ombrilo::cp936TrailSlots + slot] == 0)
      return false;
  }
  return true;
}

std::string iconvGbk(std::string_view input) {
  static const iconv_t converter = iconv_open("UTF-8", "GBK");
  // The converter is kept between runs, so this call puts it back in its initial state first.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // A two-byte character becomes at most three bytes and ASCII stays one, so the output cannot run
  // out of room.
  std::string output(input.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) std::abort();
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = ombrilo::GbkToUtf8(input);
  if (!isValidUtf8(utf8)) std::abort();
  // The filter has to come first: iconvGbk aborts on input that iconv rejects.
  if (onlyCharacters(input) && utf8 != iconvGbk(input)) std::abort();
  return 0;
}
