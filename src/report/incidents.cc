/*
 * Groups outages that overlap in time across several measured targets into incidents, sorts the
 * other targets by how they fared meanwhile, and words a verdict in English and Chinese.
 * mergeIncidents comes first and settles what the analyses alone can prove, leaving the undecided
 * series in toCount. An IncidentProbeCounter then takes one such series through add, probe by
 * probe, and finish files it under answering or partly. The verdict functions read those lists, so
 * they need the counting done. Incidents stay ordered by realStart without overlapping, which the
 * counter's binary search relies on.
 */
#include "report/incidents.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

#include "report/log_data.h"

namespace ombrilo::report {
namespace {

// Both ranges are half-open, so ranges that merely touch do not overlap: [0, 10) and [10, 20) fail
// on 10 < 10.
bool overlaps(std::int64_t aStart, std::int64_t aEnd, std::int64_t bStart, std::int64_t bEnd) {
  return aStart < bEnd && bStart < aEnd;
}

// Measured all through [start, end) on the real timeline: no stretch without data in it.
bool measuredThroughout(const TargetAnalysis& a, std::int64_t start, std::int64_t end) {
  // The last probe is taken to cover one further probe interval, so a series may end that much
  // before the range does and still count.
  if (a.probes == 0 || a.realFirst > start || a.realLast + probeIntervalSeconds < end) {
    return false;
  }
  return std::none_of(a.gaps.begin(), a.gaps.end(), [&](const Gap& gap) {
    return overlaps(gap.realStart, gap.realEnd, start, end);
  });
}

std::string names(const std::vector<std::size_t>& indices,
                  const std::vector<const TargetAnalysis*>& series) {
  std::string text;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    text += (i ? ", " : "") + isolated(series[indices[i]]->name);
  }
  return text;
}

}  // namespace

std::string answeredCount(const ProbesDuring& p) {
  return "answered " + std::to_string(p.answered) + " of " + std::to_string(p.probes);
}

std::string answeredCountZh(const ProbesDuring& p) {
  return "应答 " + std::to_string(p.answered) + "/" + std::to_string(p.probes);
}

bool isOwnNetworkAddress(std::string_view target) {
  if (const auto a = parseIpv4(target, '.')) {
    const auto& p = *a;
    return p[0] == 10 || (p[0] == 172 && p[1] >= 16 && p[1] <= 31) ||
           (p[0] == 192 && p[1] == 168) || (p[0] == 100 && p[1] >= 64 && p[1] <= 127) ||
           (p[0] == 169 && p[1] == 254);
  }
  // IPv6 link-local: fe80::/10.
  if (target.size() >= 4 && target.find(':') != std::string_view::npos) {
    int first = 0;
    const std::size_t colon = target.find(':');
    const auto [ptr, error] = std::from_chars(target.data(), target.data() + colon, first, 16);
    // The whole group before the first colon must parse as hex. The mask keeps its top ten bits,
    // so febf still gives fe80 while fec0 does not.
    return error == std::errc{} && ptr == target.data() + colon && colon <= 4 &&
           (first & 0xFFC0) == 0xFE80;
  }
  return false;
}

std::vector<Incident> mergeIncidents(const std::vector<const TargetAnalysis*>& series) {
  struct Entry {
    Outage outage;
    std::size_t index;
  };
  std::vector<Entry> all;
  for (std::size_t i = 0; i < series.size(); ++i) {
    for (const Outage& o : series[i]->outages) all.push_back({o, i});
  }
  // Ordering by start lets the single pass below compare each outage with the latest incident
  // only; the index settles equal starts.
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.outage.realStart, a.index) < std::tie(b.outage.realStart, b.index);
  });
  std::vector<Incident> incidents;
  for (const Entry& entry : all) {
    const Outage& o = entry.outage;
    // An outage starting exactly at the current end opens a new incident: 100-160, 150-200 and
    // 200-230 become 100-200 and 200-230.
    if (incidents.empty() || o.realStart >= incidents.back().realEnd) {
      incidents.push_back({o.start, o.end, o.realStart, o.realEnd, {}, {}, {}, {}});
    }
    Incident& incident = incidents.back();
    // An outage nested inside the incident must not shorten it. Both end fields move together, so
    // they describe the same outage.
    if (o.realEnd > incident.realEnd) {
      incident.realEnd = o.realEnd;
      incident.end = o.end;
    }
    // One series can have several outages in an incident when another series' outage bridges them,
    // yet it is listed once.
    if (std::find(incident.down.begin(), incident.down.end(), entry.index) == incident.down.end())
      incident.down.push_back(entry.index);
  }
  for (Incident& incident : incidents) {
    // The binary search below needs ascending indices, but they were added in order of outage
    // start.
    std::sort(incident.down.begin(), incident.down.end());
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (std::binary_search(incident.down.begin(), incident.down.end(), i)) continue;
      const TargetAnalysis& a = *series[i];
      const auto lost = std::lower_bound(a.scatteredLossTimes.begin(), a.scatteredLossTimes.end(),
                                         incident.realStart);
      // An incomplete list of loss times cannot prove that nothing was lost, so such a series has
      // to be counted.
      const bool noneLost = a.scatteredLossTimesComplete &&
                            (lost == a.scatteredLossTimes.end() || *lost >= incident.realEnd);
      // Measured throughout at least every 6 s, so it holds a probe.
      if (noneLost && incident.duration() >= gapThreshold &&
          measuredThroughout(a, incident.realStart, incident.realEnd)) {
        incident.answering.push_back(i);
      } else if (a.probes > 0) {
        // Undecided series wait for their probes to be counted; one with no probes at all joins
        // neither list.
        incident.toCount.push_back(i);
      }
    }
  }
  return incidents;
}

// counts_ runs parallel to the incidents, so none may be added, removed or reordered before
// finish.
IncidentProbeCounter::IncidentProbeCounter(std::vector<Incident>& incidents, std::size_t series)
    : incidents_(incidents), series_(series), counts_(incidents.size()) {}

void IncidentProbeCounter::add(const Probe& probe) {
  // Finds the first incident starting after the probe, so only the one before it can contain the
  // probe. With incidents 100-200 and 300-350, a probe at 250 picks the first and is dropped, as
  // 250 is past its end.
  const auto after =
      std::upper_bound(incidents_.begin(), incidents_.end(), probe.real(),
                       [](std::int64_t time, const Incident& i) { return time < i.realStart; });
  if (after == incidents_.begin()) return;
  const auto index = static_cast<std::size_t>(after - incidents_.begin()) - 1;
  if (probe.real() >= incidents_[index].realEnd) return;
  const std::vector<std::size_t>& toCount = incidents_[index].toCount;
  if (std::find(toCount.begin(), toCount.end(), series_) == toCount.end()) return;
  ++counts_[index].probes;
  if (!probe.lost()) ++counts_[index].answered;
}

// Call once, after the last add: toCount is not cleared, so a second call would append the series
// again. A series with no probes in the incident enters neither list.
void IncidentProbeCounter::finish(const TargetAnalysis& analysis) {
  for (std::size_t i = 0; i < incidents_.size(); ++i) {
    Incident& incident = incidents_[i];
    if (std::find(incident.toCount.begin(), incident.toCount.end(), series_) ==
        incident.toCount.end()) {
      continue;
    }
    ProbesDuring counts = counts_[i];
    counts.series = series_;
    if (counts.probes > 0 && counts.answered == counts.probes &&
        measuredThroughout(analysis, incident.realStart, incident.realEnd)) {
      incident.answering.push_back(series_);
      std::sort(incident.answering.begin(), incident.answering.end());
    } else if (counts.probes > 0) {
      // This also takes a series that answered everything but was not measured throughout, such as
      // 5 of 5 with a gap.
      incident.partly.push_back(counts);
    }
  }
}

std::string isolated(std::string_view name) {
  return isolateStart + std::string(name) + isolateEnd;
}

OwnNetworkLosses ownNetworkLosses(const Incident& incident,
                                  const std::vector<const TargetAnalysis*>& series) {
  OwnNetworkLosses losses;
  for (const ProbesDuring& p : incident.partly) {
    // Full counts can appear in partly because of measurement gaps; they show no loss, so they are
    // skipped.
    if (!isOwnNetworkAddress(series[p.series]->target) || p.answered == p.probes) continue;
    const std::string name = isolated(series[p.series]->name);
    losses.english += (losses.english.empty() ? "" : ", ") + name + " " + answeredCount(p);
    losses.chinese += (losses.chinese.empty() ? "" : "，") + name + " " + answeredCountZh(p);
  }
  return losses;
}

// The order of the checks is the precedence: an own-network target that was down outweighs one
// with partial losses, which outweighs one that kept answering. The result is empty when none of
// them applies. series must be the vector given to mergeIncidents, since incidents hold indices
// into it.
std::string incidentVerdict(const Incident& incident,
                            const std::vector<const TargetAnalysis*>& series) {
  std::vector<std::size_t> ownDown, ownAnswering;
  for (const std::size_t i : incident.down) {
    if (isOwnNetworkAddress(series[i]->target)) ownDown.push_back(i);
  }
  for (const std::size_t i : incident.answering) {
    if (isOwnNetworkAddress(series[i]->target)) ownAnswering.push_back(i);
  }
  if (!ownDown.empty()) {
    return names(ownDown, series) +
           " (your own network side) was down too: your own network or router was affected. / "
           "本地网络侧也中断：用户自己的网络或路由器受到影响。";
  }
  if (const OwnNetworkLosses losses = ownNetworkLosses(incident, series); !losses.english.empty()) {
    return losses.english +
           " (your own network side): your own network was unstable too. / 本地网络侧 " +
           losses.chinese + "：用户自己的网络同样不稳定。";
  }
  if (!ownAnswering.empty()) {
    return names(ownAnswering, series) +
           " (your own network side) kept answering: the break was beyond it. / "
           "本地网络侧一直应答：中断发生在其之外。";
  }
  return {};
}

}  // namespace ombrilo::report
