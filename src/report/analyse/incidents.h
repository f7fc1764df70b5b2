#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "report/analyse/analysis.h"
#include "report/read/spill_list.h"

namespace ombrilo::report {

/// Whether a target, as shown, is an address of the user's own network side:
/// private (RFC 1918, fc00::/7) or link-local (169.254.0.0/16, fe80::/10).
/// Shared address space (100.64.0.0/10) is the carrier's NAT: the ISP's side.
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
  bool startSecondPass = false;      // shown times in an hour the clock went through twice,
  bool endSecondPass = false;        // the second time
  std::int64_t duration() const { return realEnd - realStart; }
};

/// How one series fared in one incident, as an `IncidentList` keeps it.
struct IncidentMember {
  enum class Role : std::uint8_t { down, answering, partly, toCount, none };
  std::uint32_t series = 0;
  Role role = Role::none;
  std::int64_t probes = 0, answered = 0;  // of a series that answered partly
};

/// Incidents in time order, in memory that does not grow with their number.
class IncidentList {
 public:
  struct Record {
    std::int64_t start, end, realStart, realEnd;
    std::size_t firstMember, members;
    bool startSecondPass, endSecondPass;
  };

  void push_back(const Incident& incident);
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  Incident operator[](std::size_t i) const;
  const SpillList<Record>& records() const { return records_; }
  const SpillList<IncidentMember>& members() const { return members_; }
  void setMember(std::size_t i, const IncidentMember& member) { members_.set(i, member); }

  /// Reads the incidents in order, each put together from its record and members.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Incident;
    using difference_type = std::ptrdiff_t;
    using pointer = const Incident*;
    using reference = const Incident&;

    const_iterator() = default;
    const_iterator(const IncidentList* list, std::size_t index);
    const Incident& operator*() const;
    const Incident* operator->() const { return &**this; }
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const IncidentList* list_ = nullptr;
    std::size_t index_ = 0;
    SpillList<Record>::const_iterator record_;
    mutable SpillList<IncidentMember>::const_iterator member_;
    mutable Incident current_;
    mutable bool read_ = false;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  static Incident assemble(const Record& record, SpillList<IncidentMember>::const_iterator& member);
  SpillList<Record> records_;
  SpillList<IncidentMember> members_;
};

/// `series` in the page's order, each with its outages and gaps in time
/// order; incidents in time order. The series that answered every probe of
/// an incident are found from their lost probes where they can be; the
/// others are left to be counted, by an `IncidentProbeCounter`.
IncidentList mergeIncidents(const std::vector<const TargetAnalysis*>& series);

/// Whether one series was measured all through each of a run of spans in
/// time order: no stretch without data in it. Its gaps are walked forward.
class MeasuredThroughout {
 public:
  explicit MeasuredThroughout(const TargetAnalysis& a) : a_(a), gap_(a.gaps.begin()) {}
  bool operator()(std::int64_t realStart, std::int64_t realEnd);

 private:
  const TargetAnalysis& a_;
  SpillList<Gap>::const_iterator gap_;
};

/// Counts the probes of one series during the incidents that left it to be
/// counted, one probe at a time in the order the monitor wrote them; `finish`
/// records for each of them whether the series answered every probe of it,
/// or how many.
class IncidentProbeCounter {
 public:
  /// A counter for each of `series`, from one reading of `incidents`.
  static std::vector<IncidentProbeCounter> forEach(
      IncidentList& incidents, const std::vector<const TargetAnalysis*>& series);
  /// Whether there is nothing to count.
  bool empty() const { return spans_.empty(); }
  /// Whether probes logged on local day `day` may count.
  bool wantsDay(std::int64_t day) const;
  void add(const Probe& probe);
  void finish();

 private:
  struct Span {
    std::int64_t realStart, realEnd;
    std::size_t member;
  };
  IncidentProbeCounter(IncidentList& incidents, std::size_t series, const TargetAnalysis& analysis);
  void start();
  void close();

  IncidentList& incidents_;
  std::size_t series_;
  MeasuredThroughout measured_;
  SpillList<Span> spans_{256};
  std::vector<std::int64_t> days_;        // local days of the spans, sorted, each once
  SpillList<Span>::const_iterator next_;  // set once the counter stays where it is
  bool started_ = false;
  std::int64_t probes_ = 0, answered_ = 0;  // in the span at `next_`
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
