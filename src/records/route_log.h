#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/log_format.h"

namespace ombrilo {

// The route file beside each day's CSV log: one block per route trace, written
// by the monitor in one piece when the trace ends and read by the report. Both
// directions side by side, so that a change is made once.
//
//   trace 2026-12-14 07:06:05 +08:00 outage target="192.168.1.1" address="192.168.1.1"
//   command="traceroute -n -q 1 -w 1 -m 15 192.168.1.1" | traceroute to 192.168.1.1 (192.168.1.1),
//   15 hops max, 60 byte packets |  1  192.168.1.1  0.321 ms end 2026-12-14 07:06:07: finished,
//   exit status 0
//
// UTF-8, LF line ends. Every line of the tracer's output follows "| ", so no
// output can pass for a block's first or last line; the quoted fields escape
// '"', '\' and control characters.

/// "route_<target part of the CSV name>_<YYYY_MM_DD>.txt".
std::string routeFileName(std::string_view fileNameTarget, std::string_view date);
/// What a route file's name says, as `parseLogFileName` reads a CSV's.
std::optional<LogFileName> parseRouteFileName(std::string_view fileName);

/// Why a trace ran: the path while all is well, or at the start of an outage.
enum class TraceReason { baseline, outage };

/// How a trace ended.
enum class TraceEnd { finished, cutAtTimeLimit, cutAtStop, cutAtOutputBound, notStarted, unknown };

/// The most hops a trace goes: a trace that printed hop 15 without reaching
/// its target ran out of hops.
inline constexpr int maxTraceHops = 15;
/// The most of a tracer's output that is kept: past it, the tracer is ended.
inline constexpr std::size_t maxTraceOutput = std::size_t{64} * 1024;

struct RouteBlock {
  std::string date;       // "YYYY-MM-DD", local
  std::string time;       // "HH:MM:SS", local
  std::string utcOffset;  // "+08:00": the machine's at that moment
  TraceReason reason = TraceReason::baseline;
  std::string target;   // as typed
  std::string address;  // traced
  // The address the target last answered from, when the one traced (from
  // ping's latest output) differs from it: the host name moved.
  std::string answeredAddress;
  std::string command;  // as run
  std::string output;   // as the tracer printed it, decoded to UTF-8, LF line ends
  std::string endTime;  // "HH:MM:SS"; its date is the block's, or the next day's when earlier
  TraceEnd end = TraceEnd::unknown;
  int exitStatus = 0;      // when finished
  std::string notStarted;  // why, when it could not start
  bool operator==(const RouteBlock&) const = default;
};

/// The block as one piece of text, ending in a line feed.
std::string routeBlockText(const RouteBlock& block);

/// The blocks of a route file, in order. A block whose end line is missing
/// (the monitor was killed while writing) keeps `TraceEnd::unknown`; lines
/// that belong to no block are counted in `unreadLines`.
std::vector<RouteBlock> parseRouteFile(std::string_view text, std::size_t& unreadLines);

/// A line that says, without a trace, why none was taken (no tracer found,
/// no address known yet), e.g. "note 2026-12-14 07:06:05 +08:00: no address known yet".
std::string routeNoteText(std::string_view date, std::string_view time, std::string_view utcOffset,
                          std::string_view note);

}  // namespace ombrilo
