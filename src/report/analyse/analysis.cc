#include "report/analyse/analysis.h"

#include <algorithm>
#include <cmath>

#include "common/text_format.h"

namespace ombrilo::report {

std::string percentText(std::int64_t part, std::int64_t whole) {
  const double percent = percentOf(part, whole);
  std::string text = fixedDecimals(percent, 2);
  for (int decimals = 3; decimals <= 12 && part != 0 && part != whole; ++decimals) {
    if (text.find_first_not_of("0.") != std::string::npos && !text.starts_with("100")) break;
    text = fixedDecimals(percent, decimals);
  }
  return text;
}

namespace {

// Steps of 1/128 octave from 2^-20 ms to 2^60 ms; smaller and larger values
// share the first and the last.
constexpr int stepsPerOctave = 128;
constexpr int lowestOctave = -20;
constexpr int octaves = 80;
constexpr std::size_t stepCount = std::size_t{octaves} * stepsPerOctave;

std::size_t stepOf(double latency) {
  int exponent = 0;
  const double mantissa = std::frexp(latency, &exponent);  // in [0.5, 1)
  if (latency <= 0 || exponent <= lowestOctave) return 0;
  if (exponent > lowestOctave + octaves || !std::isfinite(latency)) return stepCount - 1;
  const auto within = static_cast<int>((mantissa - 0.5) * 2 * stepsPerOctave);
  return static_cast<std::size_t>(exponent - lowestOctave - 1) * stepsPerOctave +
         static_cast<std::size_t>(within);
}

// The smallest value of a step.
double stepFloor(std::size_t step) {
  if (step == 0) return 0;
  const int octave = static_cast<int>(step) / stepsPerOctave;
  const int within = static_cast<int>(step) % stepsPerOctave;
  return std::ldexp(0.5 + within / (2.0 * stepsPerOctave), octave + lowestOctave + 1);
}

}  // namespace

void LatencyCounts::addOther(double latency) {
  ++total_;
  if (steps_.empty()) {
    const auto found = exactCounts_.find(latency);
    if (found != exactCounts_.end()) {
      ++found->second;
      return;
    }
    if (exactCounts_.size() < exactLimit) {
      exactCounts_.emplace(latency, 1);
      return;
    }
    steps_.resize(stepCount);
    for (const auto& [value, count] : exactCounts_) countInSteps(value, count);
    exactCounts_.clear();
  }
  countInSteps(latency, 1);
}

void LatencyCounts::countInSteps(double latency, std::int64_t count) {
  steps_[stepOf(latency)] += count;
}

double LatencyCounts::percentile(double fraction) const {
  if (total_ == 0) return 0;
  std::vector<std::pair<double, std::int64_t>> sorted(exactCounts_.begin(), exactCounts_.end());
  for (std::int64_t ms = 0; ms < directLimit; ++ms) {
    if (wholeCounts_[static_cast<std::size_t>(ms)] > 0)
      sorted.emplace_back(static_cast<double>(ms), wholeCounts_[static_cast<std::size_t>(ms)]);
  }
  for (std::size_t step = 0; step < steps_.size(); ++step) {
    if (steps_[step] > 0) sorted.emplace_back(stepFloor(step), steps_[step]);
  }
  std::sort(sorted.begin(), sorted.end());
  const auto rank = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(total_))), 1, total_);
  std::int64_t seen = 0;
  for (const auto& [value, count] : sorted) {
    seen += count;
    if (seen >= rank) return value;
  }
  return sorted.back().first;
}

SeriesAccumulator::SeriesAccumulator(std::int64_t from, std::int64_t to, int columns,
                                     bool windowEdges, int minOutage, std::int64_t chartFrom,
                                     std::int64_t chartTo, ZoneRule zone)
    : from_(from),
      to_(to),
      windowEdges_(windowEdges),
      minOutage_(std::max(minOutage, 1)),
      timeline_(chartFrom < chartTo ? chartFrom : from, chartFrom < chartTo ? chartTo : to,
                columns),
      zone_(zone) {}

DayFigures* SeriesAccumulator::dayFigures(std::int64_t time) {
  const std::int64_t day = dayOf(time);
  const auto found = std::find_if(result_.days.rbegin(), result_.days.rend(),
                                  [day](const DayFigures& figures) { return figures.day == day; });
  return found == result_.days.rend() ? nullptr : &*found;
}

// An outage's time goes to the days it covers, split at their midnights on
// the real timeline; it counts as begun on the day of its first lost probe.
void SeriesAccumulator::addOutageTime(const Outage& outage) {
  std::int64_t from = outage.realStart;
  bool began = true;
  const auto add = [&](std::int64_t day, std::int64_t until) {
    DayFigures* figures = dayFigures(day * 86400);
    if (figures == nullptr) return;
    figures->outageSeconds += until - from;
    ++(began ? figures->outages : figures->outagesContinued);
    from = until;
    began = false;
  };
  for (const auto& [day, until] : runDays_) add(day, until);
  // Its last interval may reach past the next midnight, into a day with probes.
  const std::int64_t lastDay = dayOf(lastLost_.time);
  const std::int64_t midnight = realOfLocal(zone_, (lastDay + 1) * 86400, lastLost_);
  if (midnight > from && midnight < outage.realEnd && dayFigures((lastDay + 1) * 86400)) {
    add(lastDay, midnight);
    add(lastDay + 1, outage.realEnd);
  } else {
    add(lastDay, outage.realEnd);
  }
}

// The lost probes of a run too short to be an outage, by hour and day.
void SeriesAccumulator::countScatteredLoss() {
  TargetAnalysis& r = result_;
  r.scatteredLost += outage_->probesLost;
  ++r.scatteredRuns;
  const bool known = runLost_.size() == static_cast<std::size_t>(outage_->probesLost);
  if (!known) r.scatteredLossTimesComplete = false;
  for (std::int64_t i = 0; i < outage_->probesLost; ++i) {
    // Past the few kept, an interval apart: the times matter only to the hour.
    const std::int64_t time = known ? runLost_[static_cast<std::size_t>(i)].time
                                    : outage_->start + i * probeIntervalSeconds;
    ++r.hours[hourOf(time)].scatteredLost;
    if (DayFigures* day = dayFigures(time)) ++day->scatteredLost;
    if (!known) continue;
    if (r.scatteredLossTimes.size() < TargetAnalysis::maxLossTimes) {
      r.scatteredLossTimes.push_back(runLost_[static_cast<std::size_t>(i)].real());
    } else {
      r.scatteredLossTimesComplete = false;
    }
  }
}

// A run of lost probes is an outage when long enough, else scattered loss.
void SeriesAccumulator::closeRun() {
  if (!outage_) return;
  if (outage_->probesLost >= minOutage_) {
    const ShownTime start = shownTime(zone_, outage_->realStart, firstLost_);
    const ShownTime end = shownTime(zone_, outage_->realEnd, lastLost_);
    outage_->startSecondPass = start.secondPass;
    outage_->end = end.local;
    outage_->endSecondPass = end.secondPass;
    result_.outages.push_back(*outage_);
    addOutageTime(*outage_);
  } else {
    countScatteredLoss();
  }
  outage_.reset();
  runDays_.clear();
  runLost_.clear();
}

void SeriesAccumulator::closeCell() {
  DayFigures* day = dayFigures(currentDay_ * 86400);
  if (day == nullptr || cellLatencies_.count() == 0) return;
  day->hours[cellHour_].p95 = static_cast<float>(cellLatencies_.percentile(0.95));
  cellLatencies_ = LatencyCounts();
}

void SeriesAccumulator::closeDay() {
  DayFigures* day = dayFigures(currentDay_ * 86400);
  if (day == nullptr) return;
  closeCell();
  if (dayLatencies_.count() > 0) day->p95 = dayLatencies_.percentile(0.95);
  dayLatencies_ = LatencyCounts();
}

void SeriesAccumulator::countMinute(DayFigures& day, std::int64_t time, bool answered) {
  const std::int64_t minute = (time >= 0 ? time : time - 59) / 60;
  if (minute != minute_) {
    minute_ = minute;
    minuteAnswered_ = false;
    ++day.monitoredMinutes;
  }
  if (answered && !minuteAnswered_) {
    minuteAnswered_ = true;
    ++day.answeredMinutes;
  }
}

void SeriesAccumulator::add(const Probe& probe) {
  TargetAnalysis& r = result_;
  if (r.probes == 0) {
    r.first = probe.time;
    r.realFirst = probe.real();
    r.realFrom = std::min(realOfLocal(zone_, from_, probe), probe.real());
    // Nothing measured between the window's start and the data is no data too.
    if (windowEdges_ && probe.real() - r.realFrom > gapThreshold)
      r.gaps.push_back({from_, probe.time, r.realFrom, probe.real()});
  }
  // The first and the last as written: a clock set back makes neither the
  // smallest or the largest stamp.
  r.last = probe.time;
  r.realLast = probe.real();
  ++r.probes;

  // Gaps and runs go by real time: a clock step or a change of daylight
  // saving time is neither a gap nor the end of an outage.
  const bool afterGap = previous_ && probe.real() - previous_->real() > gapThreshold;
  if (afterGap) {
    r.gaps.push_back({previous_->time, probe.time, previous_->real(), probe.real()});
  }
  previous_ = probe;

  // Most probes fall in the day of the one before: no division for them.
  const bool sameDay = !r.days.empty() && probe.time >= currentDay_ * 86400 &&
                       probe.time < (currentDay_ + 1) * 86400;
  const std::int64_t dayNumber = sameDay ? currentDay_ : dayOf(probe.time);
  if (!sameDay) {
    closeDay();
    currentDay_ = dayNumber;
    // A clock set back over midnight returns to a day already begun.
    const auto later = std::find_if(r.days.begin(), r.days.end(),
                                    [&](const DayFigures& d) { return d.day >= dayNumber; });
    if (later == r.days.end() || later->day != dayNumber) {
      DayFigures figures;
      figures.day = dayNumber;
      r.days.insert(later, figures);
    }
  }
  // A gap ends an outage: what happened while nothing was measured is unknown.
  if (outage_ && (afterGap || !probe.lost())) closeRun();
  if (!sameDay) currentFigures_ = dayFigures(probe.time);
  DayFigures& day = *currentFigures_;
  ++day.probes;
  if (probe.lost()) ++day.lost;
  const auto hourOfDay = static_cast<std::size_t>(probe.time - currentDay_ * 86400) / 3600;
  if (hourOfDay != cellHour_) {
    closeCell();
    cellHour_ = hourOfDay;
  }
  ++day.hours[hourOfDay].probes;
  if (probe.lost()) ++day.hours[hourOfDay].lost;
  countMinute(day, probe.time, !probe.lost());

  HourFigures& hour = r.hours[hourOfDay];
  ++hour.probes;
  if (probe.lost()) {
    if (!outage_) {
      outage_ = Outage{probe.time, probe.time, 0, probe.real(), probe.real()};
      firstLost_ = probe;
    } else if (dayNumber != dayOf(lastLost_.time)) {
      // Midnight passed within the run: its time so far stays with the day before.
      const std::int64_t dayBefore = dayOf(lastLost_.time);
      const std::int64_t counted = runDays_.empty() ? outage_->realStart : runDays_.back().second;
      const std::int64_t midnight =
          realOfLocal(zone_, std::max(dayNumber, dayBefore) * 86400, probe);
      runDays_.emplace_back(dayBefore, std::clamp(midnight, counted, probe.real()));
    }
    lastLost_ = probe;
    if (runLost_.size() < maxRunLost) runLost_.push_back(probe);
    outage_->end = probe.time + probeIntervalSeconds;
    outage_->realEnd = probe.real() + probeIntervalSeconds;
    ++outage_->probesLost;
    ++hour.lost;
  } else {
    ++r.answered;
    latencies_.add(probe.latency);
    dayLatencies_.add(probe.latency);
    cellLatencies_.add(probe.latency);
    r.wholeMilliseconds = r.wholeMilliseconds && isWholeMilliseconds(probe.latency);
    hourLatencies_[static_cast<std::size_t>(&hour - r.hours.data())].add(probe.latency);
    sum_ += probe.latency;
    if (previousAnswer_) jitterSum_ += std::abs(probe.latency - *previousAnswer_);
    previousAnswer_ = probe.latency;
    if (!r.latency) r.latency = LatencyFigures{probe.latency, 0, probe.latency};
    r.latency->min = std::min(r.latency->min, probe.latency);
    r.latency->max = std::max(r.latency->max, probe.latency);
  }
  timeline_.add(probe);
}

TargetAnalysis SeriesAccumulator::finish(std::string target) {
  closeRun();
  closeDay();
  TargetAnalysis r = std::move(result_);
  std::sort(r.scatteredLossTimes.begin(), r.scatteredLossTimes.end());
  r.target = std::move(target);
  r.name = r.target;
  if (r.probes == 0) {
    r.realFrom = utcOf(zone_, from_);
    r.realTo = std::max(r.realFrom, utcOf(zone_, to_));
    if (windowEdges_ && to_ > from_) r.gaps.push_back({from_, to_, r.realFrom, r.realTo});
  } else {
    r.realTo = std::max(realOfLocal(zone_, to_, *previous_), r.realLast);
    // The stretch after the last probe as written, not after the largest stamp.
    if (windowEdges_ && r.realTo - r.realLast > gapThreshold)
      r.gaps.push_back({r.last, to_, r.realLast, r.realTo});
  }
  if (r.latency) {
    const auto count = static_cast<double>(r.answered);
    r.latency->average = sum_ / count;
    r.latency->jitter = r.answered < 2 ? 0 : jitterSum_ / (count - 1);
    r.latency->p50 = latencies_.percentile(0.50);
    r.latency->p95 = latencies_.percentile(0.95);
    r.latency->p99 = latencies_.percentile(0.99);
    r.percentilesApproximate = latencies_.approximate();
  }
  for (std::size_t hour = 0; hour < 24; ++hour) {
    if (hourLatencies_[hour].count() == 0) continue;
    r.hours[hour].p50 = hourLatencies_[hour].percentile(0.50);
    r.hours[hour].p95 = hourLatencies_[hour].percentile(0.95);
    r.hours[hour].p99 = hourLatencies_[hour].percentile(0.99);
  }
  return r;
}

TargetAnalysis analyse(std::string target, const std::vector<Probe>& probes, int minOutage) {
  SeriesAccumulator accumulator(0, 0, 0, false, minOutage);
  for (const Probe& probe : probes) accumulator.add(probe);
  return accumulator.finish(std::move(target));
}

}  // namespace ombrilo::report
