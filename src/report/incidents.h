#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis.h"

namespace ombrilo::report {

/// Whether a target, as shown, is an address of the user's own network side:
/// private IPv4 (RFC 1918), shared address space (100.64.0.0/10), link-local
/// (169.254.0.0/16, fe80::/10).
bool isOwnNetworkAddress(std::string_view target);

/// How a series that was not down answered during an incident.
struct ProbesDuring {
  std::size_t series = 0;
  std::int64_t probes = 0;
  std::int64_t answered = 0;
};

/// The outages of all series merged by overlapping time.
struct Incident {
  std::int64_t start = 0;  // local times as logged
  std::int64_t end = 0;
  std::int64_t realStart = 0;  // on the real timeline
  std::int64_t realEnd = 0;
  std::vector<std::size_t> down;       // series with an outage in it
  std::vector<std::size_t> answering;  // series measured throughout that answered every probe
  // Series not down that lost probes or were not measured throughout.
  std::vector<ProbesDuring> partly;
  std::vector<std::size_t> toCount;  // series whose probes in it are still to be counted
  std::int64_t duration() const { return realEnd - realStart; }
};

/// `series` in the page's order; incidents in time order. The series that
/// answered every probe of an incident are found from their lost probes
/// where they can be; the others are left in `toCount`, for an
/// `IncidentProbeCounter`.
std::vector<Incident> mergeIncidents(const std::vector<const TargetAnalysis*>& series);

/// Counts the probes of one series during the incidents that left it in
/// `toCount`, one probe at a time in time order; `finish` tells each of
/// them whether the series answered every probe of it, or how many.
class IncidentProbeCounter {
 public:
  IncidentProbeCounter(std::vector<Incident>& incidents, std::size_t series);
  void add(const Probe& probe);
  void finish(const TargetAnalysis& analysis);

 private:
  std::vector<Incident>& incidents_;
  std::size_t series_;
  std::vector<ProbesDuring> counts_;  // one per incident
};

/// The targets of the user's own network side that were not down during an
/// incident but lost probes in it, each with its count ("192.168.1.1
/// answered 13 of 39"), in English and in Chinese; empty if there are none.
struct OwnNetworkLosses {
  std::string english, chinese;
};
OwnNetworkLosses ownNetworkLosses(const Incident& incident,
                                  const std::vector<const TargetAnalysis*>& series);

/// "answered 13 of 39", and "应答 13/39".
std::string answeredCount(const ProbesDuring& p);
std::string answeredCountZh(const ProbesDuring& p);

/// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE (U+2068, U+2069) in UTF-8.
inline constexpr char isolateStart[] = {'\xE2', '\x81', '\xA8', '\0'};
inline constexpr char isolateEnd[] = {'\xE2', '\x81', '\xA9', '\0'};

/// The name of a series as the page shows it in running text: isolated, so
/// that right-to-left characters in it never turn the text around it.
std::string isolated(std::string_view name);

/// What the targets show about where the break was, in English and Chinese;
/// empty when no target of the user's own network side says anything.
std::string incidentVerdict(const Incident& incident,
                            const std::vector<const TargetAnalysis*>& series);

}  // namespace ombrilo::report
