/*
 * Merges the outages of all targets that overlap in real time into incidents, and says what the
 * other targets did meanwhile. `mergeIncidents` settles this from the analyses where it can and
 * marks the remaining series as still to count. `IncidentProbeCounter` then takes the probes of
 * those series, in time order, and overwrites each mark with the result; `finish` must follow the
 * last probe. The incidents are kept as flat records and members and are put together again when
 * read. The sentences about the user's own network are built from them last.
 */
#include "report/analyse/incidents.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <queue>
#include <tuple>

#include "report/analyse/route_hops.h"
#include "report/read/log_data.h"

namespace ombrilo::report {
namespace {

// Names in a sentence: a dozen at most, then how many more.
constexpr std::size_t maxNamed = 12;

// For example, 15 names give " +3 more".
std::string moreThanNamed(std::size_t count) {
  return count <= maxNamed ? std::string() : " +" + std::to_string(count - maxNamed) + " more";
}

// The indices are positions in `series`, which must be the same list the incidents were merged
// from.
std::string names(const std::vector<std::size_t>& indices,
                  const std::vector<const TargetAnalysis*>& series) {
  std::string text;
  for (std::size_t i = 0; i < indices.size() && i < maxNamed; ++i) {
    text += (i ? ", " : "") + isolated(series[indices[i]]->name);
  }
  return text + moreThanNamed(indices.size());
}

}  // namespace

std::string answeredCount(const ProbesDuring& p) {
  return "answered " + std::to_string(p.answered) + " of " + std::to_string(p.probes);
}

std::string answeredCountZh(const ProbesDuring& p) {
  return "应答 " + std::to_string(p.answered) + "/" + std::to_string(p.probes);
}

bool isOwnNetworkAddress(std::string_view target) { return isPrivateAddress(target); }

// The gap position only moves forward, so one object must be asked about spans in time order; a
// gap passed for a later span is not seen again for an earlier one.
bool MeasuredThroughout::operator()(std::int64_t start, std::int64_t end) {
  // Where a span begins and ends is known to a probe interval: data that
  // begins or ends, or a stretch without data that reaches, no further into
  // it than that leaves it measured throughout.
  if (a_.probes == 0 || a_.realFirst - start > probeIntervalSeconds ||
      end - a_.realLast > probeIntervalSeconds) {
    return false;
  }
  // With a 3 s interval, the span 100 to 130 is checked from 103 to 127: a gap that ends at 103 or
  // starts at 127 is tolerated, one from 110 to 120 is not.
  const std::int64_t innerStart = start + probeIntervalSeconds;
  const std::int64_t innerEnd = end - probeIntervalSeconds;
  while (gap_ != a_.gaps.end() && gap_->realEnd <= innerStart) ++gap_;
  return gap_ == a_.gaps.end() || gap_->realStart >= innerEnd;
}

void IncidentList::push_back(const Incident& incident) {
  // Taken before anything is added: a record keeps the position of its first member and their
  // number, so its members must lie next to each other.
  const std::size_t first = members_.size();
  const auto add = [&](std::size_t series, IncidentMember::Role role, std::int64_t probes = 0,
                       std::int64_t answered = 0) {
    members_.push_back({static_cast<std::uint32_t>(series), role, probes, answered});
  };
  for (const std::size_t i : incident.down) add(i, IncidentMember::Role::down);
  for (const std::size_t i : incident.answering) add(i, IncidentMember::Role::answering);
  for (const ProbesDuring& p : incident.partly)
    add(p.series, IncidentMember::Role::partly, p.probes, p.answered);
  // These go in with zero counts, as places that `IncidentProbeCounter` fills in later.
  for (const std::size_t i : incident.toCount) add(i, IncidentMember::Role::toCount);
  records_.push_back({incident.start, incident.end, incident.realStart, incident.realEnd, first,
                      members_.size() - first, incident.startSecondPass, incident.endSecondPass});
}

// Reads the record's members and leaves `member` just behind them, which is where the next
// record's members begin.
Incident IncidentList::assemble(const Record& record,
                                SpillList<IncidentMember>::const_iterator& member) {
  Incident incident{record.start, record.end, record.realStart, record.realEnd, {}, {}, {}, {}};
  incident.startSecondPass = record.startSecondPass;
  incident.endSecondPass = record.endSecondPass;
  for (std::size_t i = 0; i < record.members; ++i, ++member) {
    const IncidentMember m = *member;
    switch (m.role) {
      case IncidentMember::Role::down:
        incident.down.push_back(m.series);
        break;
      case IncidentMember::Role::answering:
        incident.answering.push_back(m.series);
        break;
      case IncidentMember::Role::partly:
        incident.partly.push_back({m.series, m.probes, m.answered});
        break;
      case IncidentMember::Role::toCount:
        incident.toCount.push_back(m.series);
        break;
      // No probe of this series fell into the incident, so there is nothing to report of it.
      case IncidentMember::Role::none:
        break;
    }
  }
  // A place counted later may have become `answering` behind those known from the start: series 0
  // and 3 followed by a counted 1 would be out of order.
  std::sort(incident.answering.begin(), incident.answering.end());
  return incident;
}

Incident IncidentList::operator[](std::size_t i) const {
  // Finds the members anew on each call; going through the list with its iterator avoids that.
  const Record record = records_[i];
  auto member = SpillList<IncidentMember>::const_iterator(&members_, record.firstMember);
  return assemble(record, member);
}

// At the end there is no record to read, so the member position is the end of the members.
IncidentList::const_iterator::const_iterator(const IncidentList* list, std::size_t index)
    : list_(list),
      index_(index),
      record_(&list->records_, index),
      member_(&list->members_,
              index < list->size() ? list->records_[index].firstMember : list->members_.size()) {}

const Incident& IncidentList::const_iterator::operator*() const {
  // Assembling moves `member_`, so it may happen only once per record; repeated reads return the
  // stored incident. The reference shows another incident once the iterator has moved on and been
  // read again.
  if (!read_) {
    current_ = assemble(*record_, member_);  // moves `member_` on past its members
    read_ = true;
  }
  return current_;
}

IncidentList::const_iterator& IncidentList::const_iterator::operator++() {
  // An incident that was never read still has its members ahead; they must be skipped while
  // `record_` still tells how many there are.
  if (!read_) {
    for (std::size_t i = 0; i < record_->members; ++i) ++member_;
  }
  ++record_;
  ++index_;
  read_ = false;
  return *this;
}

IncidentList mergeIncidents(const std::vector<const TargetAnalysis*>& series) {
  // The series' outages, each list in time order, merged by start.
  using Outages = SpillList<Outage>::const_iterator;
  std::vector<Outages> next, ends;
  using Head = std::pair<std::int64_t, std::size_t>;
  // Holds the next outage of each series that has one left, earliest start first and, at equal
  // starts, the lower series first.
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  std::vector<MeasuredThroughout> measured;
  for (std::size_t i = 0; i < series.size(); ++i) {
    next.push_back(series[i]->outages.begin());
    ends.push_back(series[i]->outages.end());
    if (next[i] != ends[i]) heads.push({next[i]->realStart, i});
    measured.emplace_back(*series[i]);
  }
  IncidentList incidents;
  std::optional<Incident> open;
  const auto close = [&] {
    Incident& incident = *open;
    // The binary search below needs this order.
    std::sort(incident.down.begin(), incident.down.end());
    for (std::size_t i = 0; i < series.size(); ++i) {
      const TargetAnalysis& a = *series[i];
      // A series without a probe near it has nothing to say.
      if (a.probes == 0 || a.realLast + probeIntervalSeconds <= incident.realStart ||
          a.realFirst >= incident.realEnd ||
          std::binary_search(incident.down.begin(), incident.down.end(), i)) {
        continue;
      }
      // The first scattered loss at or after the start decides: for an incident from 100 to 130, a
      // loss at 130 is already outside, one at 129 is not.
      const auto lost = std::lower_bound(a.scatteredLossTimes.begin(), a.scatteredLossTimes.end(),
                                         incident.realStart);
      // A list that was cut short cannot prove that nothing was lost, so such a series has to be
      // counted.
      const bool noneLost = a.scatteredLossTimesComplete &&
                            (lost == a.scatteredLossTimes.end() || *lost >= incident.realEnd);
      // Measured throughout at least every 6 s, so it holds a probe.
      if (noneLost && incident.duration() >= gapThreshold &&
          measured[i](incident.realStart, incident.realEnd)) {
        incident.answering.push_back(i);
      } else {
        // Not a finding yet: the analysis alone cannot tell, and the series' probes must be gone
        // through again.
        incident.toCount.push_back(i);
      }
    }
    incidents.push_back(incident);
    open.reset();
  };
  while (!heads.empty()) {
    const std::size_t index = heads.top().second;
    heads.pop();
    // Copied before the iterator moves on below.
    const Outage o = *next[index];
    if (++next[index] != ends[index]) heads.push({next[index]->realStart, index});
    // An outage that starts no earlier than the open incident (a clock set
    // back between two days' files can break that) but after its end opens
    // the next one.
    if (open && o.realStart >= open->realEnd && o.realStart >= open->realStart) close();
    if (!open) {
      open = Incident{o.start, o.end, o.realStart, o.realEnd, {}, {}, {}, {}};
      open->startSecondPass = o.startSecondPass;
      open->endSecondPass = o.endSecondPass;
    } else if (o.realEnd > open->realEnd) {
      // The local end and its pass flag belong to the outage that ends last, so they move together
      // with the real end. Outages 100 to 130 and 120 to 150 give one incident from 100 to 150;
      // another that starts at 150 opens a new one.
      open->realEnd = o.realEnd;
      open->end = o.end;
      open->endSecondPass = o.endSecondPass;
    }
    // One series can have several outages in an incident when a longer outage of another series
    // spans them; it is listed once.
    if (std::find(open->down.begin(), open->down.end(), index) == open->down.end())
      open->down.push_back(index);
  }
  // Nothing comes after the last incident to close it in the loop.
  if (open) close();
  return incidents;
}

IncidentProbeCounter::IncidentProbeCounter(IncidentList& incidents, std::size_t series,
                                           const TargetAnalysis& analysis)
    : incidents_(incidents), series_(series), measured_(analysis) {}

std::vector<IncidentProbeCounter> IncidentProbeCounter::forEach(
    IncidentList& incidents, const std::vector<const TargetAnalysis*>& series) {
  std::vector<IncidentProbeCounter> counters;
  counters.reserve(series.size());
  for (std::size_t i = 0; i < series.size(); ++i) counters.push_back({incidents, i, *series[i]});
  // Members are stored record after record, so one iterator keeps step with the records; it has to
  // advance past members of other roles too.
  auto member = incidents.members().begin();
  for (const IncidentList::Record& record : incidents.records()) {
    for (std::size_t i = 0; i < record.members; ++i, ++member) {
      if (member->role != IncidentMember::Role::toCount) continue;
      IncidentProbeCounter& counter = counters[member->series];
      // Keeps the member's position in the whole list, so that the result can be written back to
      // that very place.
      counter.spans_.push_back({record.realStart, record.realEnd, record.firstMember + i});
      // The file of the day before may end with a probe of the first day.
      const std::int64_t last = dayOf(std::max(record.start, record.end));
      // The local end can be earlier than the local start when the clock was set back, hence the
      // minimum and maximum. An incident from day 10 to day 11 asks for days 9, 10 and 11.
      for (std::int64_t day = dayOf(std::min(record.start, record.end)) - 1; day <= last; ++day) {
        if (counter.days_.empty() || counter.days_.back() < day) counter.days_.push_back(day);
      }
    }
  }
  for (IncidentProbeCounter& counter : counters) {
    // `wantsDay` searches by halves and relies on this order.
    std::sort(counter.days_.begin(), counter.days_.end());
    counter.days_.erase(std::unique(counter.days_.begin(), counter.days_.end()),
                        counter.days_.end());
  }
  return counters;
}

void IncidentProbeCounter::start() {
  // The position is taken at the first probe or at `finish`, not on construction, because
  // `forEach` adds the spans only after it has made the counters.
  if (started_) return;
  next_ = spans_.begin();
  started_ = true;
}

bool IncidentProbeCounter::wantsDay(std::int64_t day) const {
  return std::binary_search(days_.begin(), days_.end(), day);
}

// Expects probes in order of real time. A probe at or after a span's end closes that span first,
// so with spans 100 to 130 and 130 to 160 a probe at 130 counts for the second only.
void IncidentProbeCounter::add(const Probe& probe) {
  start();
  const std::int64_t time = probe.real();
  while (next_ != spans_.end() && next_->realEnd <= time) close();
  if (next_ == spans_.end() || time < next_->realStart) return;
  ++probes_;
  if (!probe.lost()) ++answered_;
}

// What the series showed in the span at `next_`, and on to the next.
void IncidentProbeCounter::close() {
  const Span span = *next_;
  IncidentMember member{static_cast<std::uint32_t>(series_), IncidentMember::Role::none, probes_,
                        answered_};
  // Answering every probe is not enough: with a stretch unmeasured the series counts as `partly`,
  // even at 5 of 5. Without a single probe the role stays `none`.
  if (probes_ > 0 && answered_ == probes_ && measured_(span.realStart, span.realEnd)) {
    member.role = IncidentMember::Role::answering;
  } else if (probes_ > 0) {
    member.role = IncidentMember::Role::partly;
  }
  incidents_.setMember(span.member, member);
  // The counts belong to one span and must start from zero for the next.
  probes_ = answered_ = 0;
  ++next_;
}

// Closes the spans that no later probe has closed, including those no probe ever reached, so that
// none is left marked as still to count.
void IncidentProbeCounter::finish() {
  start();
  while (next_ != spans_.end()) close();
}

std::string isolated(std::string_view name) {
  return isolateStart + std::string(name) + isolateEnd;
}

OwnNetworkLosses ownNetworkLosses(const Incident& incident,
                                  const std::vector<const TargetAnalysis*>& series) {
  OwnNetworkLosses losses;
  std::size_t named = 0;
  for (const ProbesDuring& p : incident.partly) {
    // Series that answered all their probes can be among the partly measured ones; they lost
    // nothing and are not named.
    if (!isOwnNetworkAddress(series[p.series]->target) || p.answered == p.probes) continue;
    // Counting goes on past the dozen so that the rest can be given as a number: 14 such series
    // end in " +2 more".
    if (++named > maxNamed) continue;
    const std::string name = isolated(series[p.series]->name);
    losses.english += (losses.english.empty() ? "" : ", ") + name + " " + answeredCount(p);
    losses.chinese += (losses.chinese.empty() ? "" : "，") + name + " " + answeredCountZh(p);
  }
  if (named > maxNamed) {
    losses.english += moreThanNamed(named);
    losses.chinese += " +" + std::to_string(named - maxNamed);
  }
  return losses;
}

// The first case that applies wins: an own address that was down, then one that lost some probes,
// then one that kept answering. So a router with losses outweighs another own device that answered
// throughout.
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
  // No address of the user's own network has anything to say about this incident, so no verdict is
  // given.
  return {};
}

}  // namespace ombrilo::report
