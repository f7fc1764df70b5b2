#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ombrilo::bench {

/// A reproducible buffer of valid GBK: about 70% ASCII ping output (English
/// and Chinese Windows reply lines) and 30% common Chinese characters.
std::string makeGbkSample(std::size_t bytes, std::uint32_t seed = 20261214);

}  // namespace ombrilo::bench
