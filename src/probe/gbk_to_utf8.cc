#include "probe/gbk_to_utf8.h"

#include <cstdint>
#include <cstring>

#include "probe/cp936_table.h"

namespace ombrilo {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Returns the slot of a trail byte in a lead's row, or -1 if it cannot be a trail.
int trailSlot(unsigned char trail) {
  if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
  if (trail >= 0x80 && trail <= 0xFE) return trail - 0x80 + 0x3F;
  return -1;
}

// Every code point here lies in the Basic Multilingual Plane.
char* appendUtf8(char* out, char32_t cp) {
  if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

bool eightAsciiBytes(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* const end = in + gbk.size();
  std::string utf8;
  utf8.reserve(gbk.size() + gbk.size() / 2);

  // Decode through a small stack buffer: each step writes at most 8 bytes.
  char chunk[16384];
  constexpr std::size_t flushAt = sizeof chunk - 8;
  char* out = chunk;
  while (in < end) {
    if (static_cast<std::size_t>(out - chunk) >= flushAt) {
      utf8.append(chunk, out);
      out = chunk;
    }
    if (end - in >= 8 && eightAsciiBytes(in)) {
      std::memcpy(out, in, 8);
      in += 8;
      out += 8;
      continue;
    }
    const unsigned char byte = *in++;
    if (byte < 0x80) {
      *out++ = static_cast<char>(byte);
    } else if (byte == 0x80) {
      out = appendUtf8(out, 0x20AC);
    } else if (byte == 0xFF || in == end || trailSlot(*in) < 0) {
      out = appendUtf8(out, replacementCharacter);
    } else {
      const std::size_t index = (byte - 0x81u) * cp936TrailSlots + trailSlot(*in++);
      const char32_t cp = cp936TwoByteTable[index];
      out = appendUtf8(out, cp != 0 ? cp : replacementCharacter);
    }
  }
  utf8.append(chunk, out);
  return utf8;
}

}  // namespace ombrilo
