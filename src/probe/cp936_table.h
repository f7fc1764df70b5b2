#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrilo {

// Two-byte characters of Windows code page 936: leads 0x81-0xFE, trails
// 0x40-0x7E and 0x80-0xFE (190 slots per lead).
inline constexpr std::size_t cp936TrailSlots = 190;
inline constexpr std::size_t cp936TwoByteCount = 126 * cp936TrailSlots;

extern const std::uint16_t cp936TwoByteTable[cp936TwoByteCount];

}  // namespace ombrilo
