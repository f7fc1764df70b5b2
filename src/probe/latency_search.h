#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ombrilo {

/// Finds the first latency in a utility's raw (GBK) output as it arrives in
/// pieces, in memory that does not grow with the output: the text is decoded
/// and searched a window at a time, and the end of each window is kept for
/// the next one, so that a time field split between pieces is still found.
class LatencySearch {
 public:
  using Reader = std::function<std::optional<double>(std::string_view utf8)>;

  /// `read` finds the first latency in decoded text, e.g. `readPingLatency`.
  explicit LatencySearch(Reader read);

  void feed(std::string_view rawPiece);
  /// The first latency of everything fed, or nothing.
  std::optional<double> finish();

  /// Text kept between windows; a time field longer than this is no time
  /// the utility could have printed.
  static constexpr std::size_t overlap = 4096;
  static constexpr std::size_t windowSize = std::size_t{64} * 1024;

 private:
  void searchWindow();

  Reader read_;
  std::string pendingLead_;  // a GBK lead byte whose trail byte has not arrived
  std::string window_;       // decoded text not yet ruled out
  std::optional<double> found_;
};

}  // namespace ombrilo
