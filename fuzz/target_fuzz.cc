// Reading the answer line and reducing it to a host never fails, and each
// step yields a piece of what it was given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "records/log_format.h"
#include "run/console_texts.h"
#include "run/target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] + 1u;  // the first byte sets how the input arrives
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t offset = 0;
  const std::string line = ombrilo::readAnswerLine([&](char* buffer, std::size_t capacity) {
    const std::size_t count = std::min({piece, capacity, input.size() - offset});
    std::memcpy(buffer, input.data() + offset, count);
    offset += count;
    return static_cast<std::ptrdiff_t>(count);
  });
  if (line.size() >= ombrilo::maxAnswerBytes || input.find(line) == std::string_view::npos)
    std::abort();

  const std::string_view trimmed = ombrilo::trimWhiteSpace(line);
  if (std::string_view(line).find(trimmed) == std::string_view::npos) std::abort();
  const std::string raw = ombrilo::rawTargetFromAnswer(line);
  if (raw != ombrilo::defaultTarget && raw != trimmed) std::abort();
  for (const std::string_view rawTarget : {std::string_view(raw), input}) {
    const std::string_view host = ombrilo::normaliseTarget(rawTarget);
    if (rawTarget.find(host) == std::string_view::npos ||
        host.find('/') != std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
