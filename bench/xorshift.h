#pragma once

#include <cstdint>

namespace ombrilo::bench {

/// xorshift32: the same numbers on every platform and library, unlike the
/// standard distributions.
struct Xorshift {
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }
  double unit() { return next() / 4294967296.0; }
};

}  // namespace ombrilo::bench
