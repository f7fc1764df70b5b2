#include "report/analyse/real_timeline.h"

#include <algorithm>

namespace ombrilo::report {

std::int64_t offsetAt(const ZoneRule& rule, std::int64_t utc) {
  return rule.fixedOffset ? *rule.fixedOffset : localOffsetAt(utc);
}

int offsetsOf(const ZoneRule& rule, std::int64_t local, std::int64_t out[2]) {
  if (rule.fixedOffset) {
    out[0] = *rule.fixedOffset;
    return 1;
  }
  // A zone changes its offset at most once within a day either side.
  const std::int64_t before = localOffsetAt(local - 86400);
  const std::int64_t after = localOffsetAt(local + 86400);
  int count = 0;
  for (const std::int64_t offset : {before, after}) {
    if ((count == 0 || out[0] != offset) && localOffsetAt(local - offset) == offset) {
      out[count++] = offset;
    }
  }
  // A local time that never happened (the hour skipped in spring): as if
  // the old offset still held.
  if (count == 0) out[count++] = before;
  // The larger offset is the earlier pass.
  if (count == 2 && out[1] > out[0]) std::swap(out[0], out[1]);
  return count;
}

std::int64_t utcOf(const ZoneRule& rule, std::int64_t local) {
  std::int64_t offsets[2] = {0, 0};
  offsetsOf(rule, local, offsets);
  return local - offsets[0];
}

ShownTime shownTime(const ZoneRule& rule, std::int64_t real, const Probe& anchor) {
  // Within the hour of `anchor` the clock kept its offset: no reading of the rules.
  const std::int64_t sameOffset = anchor.time + (real - anchor.real());
  const auto hour = [](std::int64_t local) { return (local >= 0 ? local : local - 3599) / 3600; };
  if (rule.fixedOffset || hour(sameOffset) == hour(anchor.time)) {
    return {sameOffset, anchor.secondPass};
  }
  const std::int64_t utc = real - anchor.skew();
  ShownTime shown{utc + offsetAt(rule, utc), false};
  std::int64_t offsets[2] = {0, 0};
  shown.secondPass = offsetsOf(rule, shown.local, offsets) == 2 && shown.local - offsets[1] == utc;
  return shown;
}

int RealTimeline::candidates(std::int64_t local, std::int64_t out[2]) {
  if (rule_.fixedOffset) return offsetsOf(rule_, local, out);
  // Reading the zone's rules is slow: once an hour, unless the offsets change
  // within it.
  const std::int64_t hour = (local >= 0 ? local : local - 3599) / 3600;
  if (hour != cachedHour_) {
    cachedHour_ = hour;
    std::int64_t last[2];
    cachedCount_ = offsetsOf(rule_, hour * 3600, cachedOffsets_);
    const int lastCount = offsetsOf(rule_, hour * 3600 + 3599, last);
    hourIsUniform_ = lastCount == cachedCount_ && last[0] == cachedOffsets_[0] &&
                     (lastCount == 1 || last[1] == cachedOffsets_[1]);
  }
  if (!hourIsUniform_) return offsetsOf(rule_, local, out);
  for (int i = 0; i < cachedCount_; ++i) out[i] = cachedOffsets_[i];
  return cachedCount_;
}

void RealTimeline::resume(const State& state) {
  skew_ = state.skew;
  previousReal_ = state.previousReal;
  previousLocal_ = state.previousLocal;
}

void RealTimeline::place(Probe& probe) {
  const std::int64_t local = probe.time;
  std::int64_t offsets[2] = {0, 0};
  const int count = candidates(local, offsets);
  int chosen = 0;
  std::int64_t real = local - offsets[0] + skew_;
  if (previousReal_) {
    // Two monitors appending to one file may write a second or two apart out
    // of order: a stamp less than an interval back is no step.
    const std::int64_t earliest = *previousReal_ - probeIntervalSeconds;
    chosen = count - 1;
    for (int i = 0; i < count; ++i) {
      if (local - offsets[i] + skew_ >= earliest) {
        chosen = i;
        break;
      }
    }
    real = local - offsets[chosen] + skew_;
    if (real < earliest && !fileIsShared()) {
      const std::int64_t next = *previousReal_ + probeIntervalSeconds;
      if (steps_.size() < maxSteps) steps_.push_back({*previousLocal_, next - real});
      ++stepCount_;
      skew_ += next - real;
      real = next;
    }
    real = std::max(real, *previousReal_);
  }
  std::int64_t& oldest = recent_[recentCount_ % recent_.size()];
  if (recentCount_ >= recent_.size() && real - oldest <= crowdSeconds) fileIsShared_ = true;
  oldest = real;
  ++recentCount_;
  previousReal_ = real;
  previousLocal_ = local;
  probe.elapsed = real;
  probe.utcOffset = static_cast<std::int32_t>(offsets[chosen]);
  probe.secondPass = count == 2 && chosen == 1;
}

}  // namespace ombrilo::report
