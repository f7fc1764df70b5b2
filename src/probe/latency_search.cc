#include "probe/latency_search.h"

#include <utility>

#include "probe/gbk_to_utf8.h"

namespace ombrilo {
namespace {

// The length of the longest prefix of `gbk` that decodes on its own: only a
// final lead byte (0x81-0xFE) that is not itself the trail of a pair waits
// for the byte after it.
std::size_t completePrefix(std::string_view gbk) {
  std::size_t pos = 0;
  while (pos < gbk.size()) {
    const auto byte = static_cast<unsigned char>(gbk[pos]);
    if (byte < 0x81 || byte == 0xFF) {
      ++pos;
    } else if (pos + 1 == gbk.size()) {
      return pos;
    } else {
      const auto trail = static_cast<unsigned char>(gbk[pos + 1]);
      const bool pairs = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
      pos += pairs ? 2 : 1;
    }
  }
  return pos;
}

}  // namespace

LatencySearch::LatencySearch(Reader read) : read_(std::move(read)) {}

void LatencySearch::feed(std::string_view rawPiece) {
  if (found_ || rawPiece.empty()) return;
  // Only a lead byte left over from the last piece needs joining to this one.
  std::string joined;
  if (!pendingLead_.empty()) {
    joined = std::exchange(pendingLead_, {});
    joined.append(rawPiece);
    rawPiece = joined;
  }
  const std::size_t complete = completePrefix(rawPiece);
  pendingLead_.assign(rawPiece.substr(complete));
  window_ += GbkToUtf8(rawPiece.substr(0, complete));
  if (window_.size() >= windowSize) searchWindow();
}

void LatencySearch::searchWindow() {
  found_ = read_(window_);
  if (found_ || window_.size() <= overlap) return;
  window_.erase(0, window_.size() - overlap);
}

std::optional<double> LatencySearch::finish() {
  if (!found_) {
    window_ += GbkToUtf8(std::exchange(pendingLead_, {}));
    found_ = read_(window_);
  }
  window_.clear();
  window_.shrink_to_fit();
  return found_;
}

}  // namespace ombrilo
