#include "gbk_sample.h"

#include "xorshift.h"

namespace ombrilo::bench {
namespace {

// GB2312 level 1, the most common characters: rows 0xB0-0xD7, cells 0xA1-0xFE
// (row 0xD7 ends at 0xF9).
void appendCommonCharacter(std::string& out, Xorshift& random) {
  const auto lead = static_cast<char>(0xB0 + random.below(0xD8 - 0xB0));
  const std::uint32_t cells = lead == static_cast<char>(0xD7) ? 0xF9 - 0xA1 + 1 : 0xFE - 0xA1 + 1;
  out.push_back(lead);
  out.push_back(static_cast<char>(0xA1 + random.below(cells)));
}

std::string address(Xorshift& random) {
  return "10." + std::to_string(random.below(256)) + "." + std::to_string(random.below(256)) + "." +
         std::to_string(1 + random.below(254));
}

}  // namespace

std::string makeGbkSample(std::size_t bytes, std::uint32_t seed) {
  Xorshift random{seed};
  std::string out;
  out.reserve(bytes + 128);
  std::size_t chinese = 0;
  while (out.size() < bytes) {
    if (chinese * 10 < out.size() * 3) {
      const std::uint32_t length = 4 + random.below(24);
      for (std::uint32_t i = 0; i < length; ++i) appendCommonCharacter(out, random);
      chinese += 2 * length;
    } else if (random.below(2) == 0) {
      out += "Reply from " + address(random) +
             ": bytes=32 time=" + std::to_string(1 + random.below(300)) +
             "ms TTL=" + std::to_string(40 + random.below(90)) + "\r\n";
    } else {
      // "来自 ... 的回复: 字节=32 时间=NNms TTL=NN" in GBK; its Chinese counts as ASCII text
      out += "\xc0\xb4\xd7\xd4 " + address(random) +
             " \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 " +
             "\xca\xb1\xbc\xe4=" + std::to_string(1 + random.below(300)) +
             "ms TTL=" + std::to_string(40 + random.below(90)) + "\r\n";
      chinese += 12;
    }
  }
  out.resize(bytes);
  // Never end on half a character.
  std::size_t i = 0;
  while (i < out.size()) i += static_cast<unsigned char>(out[i]) < 0x80 ? 1 : 2;
  if (i > out.size()) out.back() = '\n';
  return out;
}

}  // namespace ombrilo::bench
