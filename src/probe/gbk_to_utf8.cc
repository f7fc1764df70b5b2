#include "probe/gbk_to_utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "probe/cp936_table.h"

namespace ombrilo {
namespace {

// A character ready to copy: up to three UTF-8 bytes, then their count.
using EncodedCharacter = std::array<char, 4>;

constexpr EncodedCharacter encode(char32_t cp) {
  if (cp < 0x800) {
    return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0, 2};
  }
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F)), 3};
}

constexpr EncodedCharacter replacement = encode(0xFFFD);
constexpr EncodedCharacter euroSign = encode(0x20AC);

// The slot of a trail byte in its lead's row, or -1 if it cannot be a trail.
constexpr std::array<std::int16_t, 256> trailSlots = [] {
  std::array<std::int16_t, 256> slots{};
  for (int byte = 0; byte < 256; ++byte) {
    slots[byte] = byte >= 0x40 && byte <= 0x7E   ? static_cast<std::int16_t>(byte - 0x40)
                  : byte >= 0x80 && byte <= 0xFE ? static_cast<std::int16_t>(byte - 0x41)
                                                 : std::int16_t{-1};
  }
  return slots;
}();

// Every pair already in UTF-8, a pair without a character as U+FFFD.
const std::array<EncodedCharacter, cp936TwoByteCount>& encodedPairs() {
  static const auto pairs = [] {
    std::array<EncodedCharacter, cp936TwoByteCount> encoded{};
    for (std::size_t i = 0; i < cp936TwoByteCount; ++i) {
      encoded[i] = cp936TwoByteTable[i] != 0 ? encode(cp936TwoByteTable[i]) : replacement;
    }
    return encoded;
  }();
  return pairs;
}

bool sixteenAsciiBytes(const unsigned char* p) {
  std::uint64_t words[2];
  std::memcpy(words, p, sizeof words);
  return ((words[0] | words[1]) & 0x8080808080808080ULL) == 0;
}

char* put(char* out, const EncodedCharacter& character) {
  std::memcpy(out, character.data(), 4);  // the caller leaves room for the fourth byte
  return out + character[3];
}

// Decodes from `in` until `stop` (a pair may take one byte beyond it, never
// beyond `end`); writes at most three bytes per byte read, plus one.
char* decodeSome(const unsigned char*& in, const unsigned char* stop, const unsigned char* end,
                 char* out, const std::array<EncodedCharacter, cp936TwoByteCount>& pairs) {
  while (in < stop) {
    while (stop - in >= 16 && sixteenAsciiBytes(in)) {
      std::memcpy(out, in, 16);
      in += 16;
      out += 16;
    }
    while (in < stop && *in < 0x80) *out++ = static_cast<char>(*in++);
    while (in < stop && *in >= 0x80) {
      const unsigned char lead = *in++;
      if (lead == 0x80) {
        out = put(out, euroSign);
      } else if (lead == 0xFF || in == end || trailSlots[*in] < 0) {
        out = put(out, replacement);  // the next byte is decoded on its own
      } else {
        out = put(
            out,
            pairs[(lead - 0x81u) * cp936TrailSlots + static_cast<std::size_t>(trailSlots[*in++])]);
      }
    }
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  const auto& pairs = encodedPairs();
  const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* const end = in + gbk.size();
  std::string utf8;
  utf8.reserve(gbk.size() + gbk.size() / 2);

  // Decode through a buffer that stays in the cache, a round at a time.
  char chunk[16384];
  while (in < end) {
    const std::size_t room = (sizeof chunk - 16) / 3;
    const auto* stop = in + std::min<std::size_t>(room, static_cast<std::size_t>(end - in));
    const char* out = decodeSome(in, stop, end, chunk, pairs);
    utf8.append(chunk, static_cast<std::size_t>(out - chunk));
  }
  return utf8;
}

}  // namespace ombrilo
