/*
 * Writes the whole report as one JSON document, in order and without building a tree first. Small
 * helpers return finished JSON text for a value, an object or an array, and the writer at the top
 * gathers it and passes it to the sink in pieces. Outages and gaps go to the writer item by item,
 * as do the incidents, so long lists do not pile up in one string. Separators are placed by hand
 * before each element but the first, so keys, commas and closing brackets depend on the order of
 * the statements. Missing figures become null, which keeps them apart from a true zero.
 */
#include "report/page/json_output.h"

#include <cstdio>

#include "common/text_format.h"
#include "report/analyse/incidents.h"

namespace ombrilo::report {
namespace {

// A JSON string; bytes that are no UTF-8 (a file name can hold any) become U+FFFD.
std::string quote(std::string_view text) {
  // Walks the text one UTF-8 sequence at a time. A length of 0 marks a byte that starts no valid
  // sequence; just that byte is replaced and skipped, so the loop moves on and the text after it
  // survives: "a", 0xFF, "b" becomes a, U+FFFD, b.
  std::string out = "\"";
  while (!text.empty()) {
    const char c = text.front();
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out.append(escape);
    } else {
      // Copied as a whole sequence, as a multi-byte character must not be split.
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out + "\"";
}

// Three decimals at most, without trailing zeros: 1.25 is printed as 1.250 and cut to 1.25, and 23
// goes from 23.000 by way of "23." to 23. The point stops the trimming, so the zeros of 100 stay.
// Values that round to nothing, such as 0.0004, come out as 0.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string optionalNumber(const std::optional<double>& value) {
  return value ? number(*value) : "null";
}

// A target without an answer gets null for the whole object, so readers test once and not for each
// figure.
std::string latencyObject(const std::optional<LatencyFigures>& latency) {
  if (!latency) return "null";
  return "{\"min\": " + number(latency->min) + ", \"average\": " + number(latency->average) +
         ", \"max\": " + number(latency->max) + ", \"p50\": " + number(latency->p50) +
         ", \"p95\": " + number(latency->p95) + ", \"p99\": " + number(latency->p99) +
         ", \"jitter\": " + number(latency->jitter) + "}";
}

// Text gathered into pieces of about 64 KiB for a sink.
class PieceWriter {
 public:
  // Keeps a reference to the sink, not a copy, so the sink must outlive the writer.
  explicit PieceWriter(const TextSink& put) : put_(put) {}
  // Hands over what is left below the limit, so the document is complete only after the writer is
  // destroyed. The sink must accept an empty piece, which it gets when the last append emptied the
  // buffer.
  ~PieceWriter() { put_(text_); }
  // Appends first and checks the size after, so an addition is never split and a piece can exceed
  // the limit: 65,000 bytes waiting and 2,000 more go out as one piece of 67,000. The right-hand
  // side of += is built in full before it gets here, so very long lists are better appended in
  // steps.
  PieceWriter& operator+=(std::string_view more) {
    text_ += more;
    if (text_.size() >= 65536) {
      put_(text_);
      text_.clear();
    }
    return *this;
  }

 private:
  const TextSink& put_;
  std::string text_;
};

// Serves both outages and gaps. It writes to the writer directly instead of returning text, so the
// caller must have written the key just before the call.
template <typename Span>
void spans(PieceWriter& out, const SpillList<Span>& items) {
  out += "[";
  std::size_t i = 0;
  for (const Span& item : items) {
    out += (i++ ? ",\n        " : "\n        ");
    out += "{\"start\": " + quote(localTimestamp(item.start)) +
           ", \"end\": " + quote(localTimestamp(item.end)) +
           ", \"durationSeconds\": " + std::to_string(item.duration());
    // Decided at compile time by whether the item type has probesLost; for other types this block
    // is not compiled, so they need no second-pass members either.
    if constexpr (requires { item.probesLost; }) {
      out += ", \"probesLost\": " + std::to_string(item.probesLost);
      // Only in an hour the clock went through twice: which time it was.
      if (item.startSecondPass) out += ", \"startSecondPass\": true";
      if (item.endSecondPass) out += ", \"endSecondPass\": true";
    }
    out += "}";
  }
  out += "]";
}

// The array index is the hour of the day, and all 24 hours are written, also those without a
// probe, so readers can rely on position.
std::string hoursArray(const std::array<HourFigures, 24>& hours) {
  std::string out = "[";
  for (std::size_t hour = 0; hour < hours.size(); ++hour) {
    const HourFigures& h = hours[hour];
    out += (hour ? ",\n        " : "\n        ");
    out += "{\"hour\": " + std::to_string(hour) + ", \"probes\": " + std::to_string(h.probes) +
           ", \"lost\": " + std::to_string(h.lost) +
           ", \"lossPercent\": " + number(h.lossPercent()) + ", \"p50\": " + optionalNumber(h.p50) +
           ", \"p95\": " + optionalNumber(h.p95) + ", \"p99\": " + optionalNumber(h.p99) + "}";
  }
  return out + "]";
}

std::string daysArray(const std::vector<DayFigures>& days) {
  std::string out = "[";
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayFigures& d = days[i];
    out += (i ? ",\n        " : "\n        ");
    out += "{\"date\": " + quote(isoDate(d.day)) + ", \"probes\": " + std::to_string(d.probes) +
           ", \"lost\": " + std::to_string(d.lost) +
           ", \"lossPercent\": " + number(d.lossPercent()) +
           ", \"monitoredMinutes\": " + std::to_string(d.monitoredMinutes) +
           ", \"answeredMinutes\": " + std::to_string(d.answeredMinutes) +
           ", \"outages\": " + std::to_string(d.outages) +
           ", \"outagesContinued\": " + std::to_string(d.outagesContinued) +
           ", \"outageSeconds\": " + std::to_string(d.outageSeconds) +
           ", \"scatteredLost\": " + std::to_string(d.scatteredLost) +
           ", \"p95\": " + optionalNumber(d.p95) + "}";
  }
  return out + "]";
}

std::string routeTracesArray(const std::vector<RouteTrace>& traces) {
  // Indexed by the numeric value of the trace's end, so the texts must stay in the order of that
  // enumeration and cover each of its values. A new value without a text here would read past the
  // array.
  static constexpr const char* ends[] = {"finished",   "cut at 60 s", "cut at stop",
                                         "output cut", "not started", "unknown"};
  std::string out = "[";
  for (std::size_t i = 0; i < traces.size(); ++i) {
    const RouteTrace& t = traces[i];
    // Built from the inside out: the addresses of one hop, then the hop, then the list, which goes
    // into the trace's object as finished JSON and must not be quoted again.
    std::string hops = "[";
    for (std::size_t h = 0; h < t.hops.size(); ++h) {
      std::string addresses = "[";
      for (std::size_t a = 0; a < t.hops[h].addresses.size(); ++a)
        addresses += (a ? ", " : "") + quote(t.hops[h].addresses[a]);
      // The separator is made a std::string because two character pointers cannot be added; in the
      // address loop the result of quote already is one.
      hops += std::string(h ? ", " : "") + "{\"hop\": " + std::to_string(t.hops[h].number) +
              ", \"addresses\": " + addresses + "]" + ", \"unreachable\": " +
              (t.hops[h].unreachable.empty() ? "null" : quote(t.hops[h].unreachable)) +
              ", \"reached\": " + (t.hops[h].reached ? "true" : "false") + "}";
    }
    const PathFacts& facts = t.facts;
    out += (i ? ",\n        " : "\n        ");
    // An empty answeredAddress is written as null, while the other texts of the block stay strings
    // even when empty.
    out += "{\"time\": " + quote(localTimestamp(t.time)) +
           ", \"utcOffset\": " + quote(t.block.utcOffset) +
           ", \"reason\": " + quote(t.block.reason == TraceReason::outage ? "outage" : "baseline") +
           ", \"address\": " + quote(t.block.address) + ", \"answeredAddress\": " +
           (t.block.answeredAddress.empty() ? "null" : quote(t.block.answeredAddress)) +
           ", \"command\": " + quote(t.block.command) +
           ", \"end\": " + quote(ends[static_cast<std::size_t>(t.block.end)]) +
           ", \"hops\": " + hops + "]" + ", \"state\": " + quote(traceStateName(t.state)) +
           ", \"lastAnsweringHop\": " + std::to_string(facts.lastHop) +
           ", \"reachedTarget\": " + (facts.reachedTarget ? "true" : "false") +
           ", \"ranOutOfHops\": " + (facts.ranOutOfHops ? "true" : "false") +
           ", \"shows\": " + quote(traceShows(t.read())) + "}";
  }
  return out + "]";
}

std::string stringList(const std::vector<std::string>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + quote(list[i]);
  return text + "]";
}

}  // namespace

std::string renderJson(const Report& report) {
  std::string json;
  // Appending is enough here: the writer inside writeJson is destroyed before that call returns,
  // so its last piece has arrived by the time `json` is returned.
  writeJson(report, [&](std::string_view piece) { json += piece; });
  return json;
}

void writeJson(const Report& report, const TextSink& put) {
  PieceWriter out(put);
  // The window is written in any case, but both ends of the data are null when the range is empty,
  // the same test the page uses before it says that there was no probe.
  out += "{\n  \"generatedAt\": " + quote(report.generatedAt) +
         ",\n  \"utcOffsetOfReportMachine\": " + quote(report.utcOffset) +
         ",\n  \"timesAre\": \"local time of the monitoring machine\"" +
         ",\n  \"windowStart\": " + quote(localTimestamp(report.windowStart)) +
         ",\n  \"windowEnd\": " + quote(localTimestamp(report.windowEnd)) + ",\n  \"dataStart\": " +
         (report.dataStart < report.dataEnd ? quote(localTimestamp(report.dataStart)) : "null") +
         ",\n  \"dataEnd\": " +
         (report.dataStart < report.dataEnd ? quote(localTimestamp(report.dataEnd)) : "null") +
         ",\n  \"farDatedFilesLeftOut\": " + stringList(report.farDatedFiles) +
         ",\n  \"utcOffsetsInRouteFiles\": " + stringList(report.loggedUtcOffsets) +
         ",\n  \"monitoringMachineUtcOffset\": " +
         (report.monitorUtcOffset.empty() ? "null" : quote(report.monitorUtcOffset)) +
         ",\n  \"minOutageProbes\": " + std::to_string(report.minOutage) +
         ",\n  \"copiesSetAside\": " + std::to_string(report.copiesSetAside) +
         ",\n  \"notLogFiles\": " + stringList(report.notLogFiles) + ",\n  \"targets\": [";
  for (std::size_t i = 0; i < report.targets.size(); ++i) {
    const TargetData& data = report.targets[i];
    const TargetAnalysis& a = data.analysis;
    out += (i ? ",\n    {" : "\n    {");
    // Without probes the first and last time and the loss share are null, while the counts stay 0:
    // a share of nothing has no value, a count has.
    out += "\n      \"target\": " + quote(a.target) +
           ",\n      \"fileNameTarget\": " + quote(data.nameTarget) +
           ",\n      \"folder\": " + (data.folder.empty() ? "null" : quote(data.folder)) +
           ",\n      \"files\": " + std::to_string(data.files) +
           ",\n      \"unparsedLines\": " + std::to_string(data.unparsedLines) +
           ",\n      \"firstProbe\": " + (a.probes ? quote(localTimestamp(a.first)) : "null") +
           ",\n      \"lastProbe\": " + (a.probes ? quote(localTimestamp(a.last)) : "null") +
           ",\n      \"probes\": " + std::to_string(a.probes) +
           ",\n      \"answered\": " + std::to_string(a.answered) +
           ",\n      \"lost\": " + std::to_string(a.lost()) +
           ",\n      \"lossPercent\": " + (a.probes ? number(a.lossPercent()) : "null") +
           ",\n      \"latencyMs\": " + latencyObject(a.latency) +
           ",\n      \"percentilesApproximate\": " + (a.percentilesApproximate ? "true" : "false") +
           ",\n      \"outages\": ";
    // Each call fills in the value of the key written just before it, so nothing may be appended
    // in between.
    spans(out, a.outages);
    out += ",\n      \"gaps\": ";
    spans(out, a.gaps);
    // The second append is needed because the gaps went straight to the writer; it starts with the
    // comma that follows their closing bracket.
    out +=
        ",\n      \"scatteredLost\": " + std::to_string(a.scatteredLost) +
        ",\n      \"scatteredRuns\": " + std::to_string(a.scatteredRuns) +
        ",\n      \"label\": " + (labelOf(report, data) ? quote(*labelOf(report, data)) : "null") +
        ",\n      \"ownNetworkSide\": " + (isOwnNetworkAddress(a.target) ? "true" : "false") +
        ",\n      \"routeTraces\": " + routeTracesArray(data.routeTraces) +
        ",\n      \"routeTracesLeftOut\": " + std::to_string(data.routeTracesLeftOut) +
        ",\n      \"days\": " + daysArray(a.days) + ",\n      \"hours\": " + hoursArray(a.hours) +
        "\n    }";
  }
  out += "\n  ],\n  \"incidents\": [";
  // Has one entry for each target in report order, so an index held by an incident finds its
  // analysis. Leaving a target out would shift the names of all that follow.
  std::vector<const TargetAnalysis*> series;
  for (const TargetData& data : report.targets) series.push_back(&data.analysis);
  // Turns target indices into an array of names; an empty list gives an empty array, not null.
  const auto indices = [&](const std::vector<std::size_t>& list) {
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      text += (i ? ", " : "") + quote(series[list[i]]->name);
    }
    return text + "]";
  };
  const auto partly = [&](const std::vector<ProbesDuring>& list) {
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      text += std::string(i ? ", " : "") + "{\"target\": " + quote(series[list[i].series]->name) +
              ", \"probes\": " + std::to_string(list[i].probes) +
              ", \"answered\": " + std::to_string(list[i].answered) + "}";
    }
    return text + "]";
  };
  // Counts incidents for the separator, as the range loop offers no index. Unlike the page, this
  // lists them all.
  std::size_t i = 0;
  for (const Incident& incident : report.incidents) {
    out += (i++ ? ",\n    " : "\n    ");
    // The second-pass keys appear only when true, so readers should take a missing key as false.
    out += "{\"start\": " + quote(localTimestamp(incident.start)) +
           ", \"end\": " + quote(localTimestamp(incident.end)) +
           ", \"durationSeconds\": " + std::to_string(incident.duration()) +
           (incident.startSecondPass ? ", \"startSecondPass\": true" : "") +
           (incident.endSecondPass ? ", \"endSecondPass\": true" : "") +
           ", \"down\": " + indices(incident.down) +
           ", \"answered\": " + indices(incident.answering) +
           ", \"partlyAnswered\": " + partly(incident.partly) +
           ", \"verdict\": " + quote(incidentVerdict(incident, series)) + "}";
  }
  // Closes the array and the document. The text still waiting in the writer reaches the sink when
  // `out` is destroyed at the end of this function.
  out += "\n  ]\n}\n";
}

}  // namespace ombrilo::report
