/*
 * Turns route traces into the text of the daily route file and back. routeBlockText writes a first
 * line with quoted fields, the tracer's output behind a prefix, and an end line saying how the
 * trace ended. parseRouteFile walks the lines and lets parseFirstLine open a block and
 * parseEndLine close it; these consume their line piece by piece through word, field and unquoted,
 * each of which shortens the view it is given. The wording of the end lines is shared by writer
 * and reader, so a change to one side needs the other.
 */
#include "records/route_log.h"

#include <charconv>
#include <cstdio>

namespace ombrilo {
namespace {

constexpr std::string_view outputPrefix = "| ";
constexpr std::string_view outputBoundText = "output cut at 64 KiB, tracer ended";
// Stops the build if the limit changes while the text above still says 64 KiB.
static_assert(maxTraceOutput == std::size_t{64} * 1024);

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Without the cast, a signed char would make UTF-8 bytes negative and so below 0x20, and they
    // would be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      // Two digits always, since the reader takes exactly two: a tab becomes \x09.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// The quoted text at the start of `text`, which it leaves after the closing
// quote; nothing if there is none.
std::optional<std::string> unquoted(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // The view moves only once the closing quote is found; on failure it stays where it was.
      text.remove_prefix(i + 1);
      return out;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    const char next = text[++i];
    if (next == '"' || next == '\\') {
      // The bound leaves room for both hex digits, so the range read below ends within the text.
      out.push_back(next);
    } else if (next == 'x' && i + 2 < text.size()) {
      unsigned value = 0;
      const auto [end, error] =
          std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      // The end is checked too, because from_chars would accept "\x4g" after one digit.
      if (error != std::errc{} || end != text.data() + i + 3) return std::nullopt;
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// `name="..."` at the start of `text`, then one space or the end.
std::optional<std::string> field(std::string_view& text, std::string_view name) {
  // A different name leaves the text untouched, which lets the caller try an optional field and go
  // on to the next.
  if (!text.starts_with(name) || text.substr(name.size(), 1) != "=") return std::nullopt;
  text.remove_prefix(name.size() + 1);
  auto value = unquoted(text);
  if (value && text.starts_with(' ')) text.remove_prefix(1);
  return value;
}

// The next word of `text`, up to a space.
std::string_view word(std::string_view& text) {
  const std::size_t space = text.find(' ');
  const std::string_view first = text.substr(0, space);
  text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  return first;
}

std::optional<RouteBlock> parseFirstLine(std::string_view line) {
  if (!line.starts_with("trace ")) return std::nullopt;
  line.remove_prefix(6);
  RouteBlock block;
  block.date = word(line);
  block.time = word(line);
  block.utcOffset = word(line);
  const std::string_view reason = word(line);
  if (reason != "baseline" && reason != "outage") return std::nullopt;
  block.reason = reason == "outage" ? TraceReason::outage : TraceReason::baseline;
  auto target = field(line, "target");
  auto address = field(line, "address");
  // Missing when the traced address was the one that last answered; the line then still stands at
  // "command". The fields are read in the order they are written, so another order is refused.
  auto answeredAddress = field(line, "answered_address");
  auto command = field(line, "command");
  // A rest after the command means the line is not a block's first line, however well it began.
  if (!target || !address || !command || !line.empty() || block.date.size() != 10 ||
      block.time.size() != 8) {
    return std::nullopt;
  }
  block.target = std::move(*target);
  block.address = std::move(*address);
  block.answeredAddress = std::move(answeredAddress).value_or("");
  block.command = std::move(*command);
  return block;
}

bool parseEndLine(std::string_view line, RouteBlock& block) {
  if (!line.starts_with("end ")) return false;
  line.remove_prefix(4);
  const std::size_t colon = line.find(": ");
  // The colons inside "07:06:07" have no space after them, so the first ": " comes at 8, right
  // after the time.
  if (colon != 8) return false;
  block.endTime = line.substr(0, colon);
  line.remove_prefix(colon + 2);
  if (line == "cut at 60 s") {
    block.end = TraceEnd::cutAtTimeLimit;
  } else if (line == "cut at stop") {
    block.end = TraceEnd::cutAtStop;
  } else if (line == outputBoundText) {
    block.end = TraceEnd::cutAtOutputBound;
  } else if (line.starts_with("finished, exit status ")) {
    line.remove_prefix(22);
    const auto [end, error] =
        std::from_chars(line.data(), line.data() + line.size(), block.exitStatus);
    // The number must fill the rest of the line; a negative status is read as well.
    if (error != std::errc{} || end != line.data() + line.size()) return false;
    block.end = TraceEnd::finished;
  } else if (line.starts_with("could not start: ")) {
    block.notStarted = line.substr(17);
    block.end = TraceEnd::notStarted;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string routeFileName(std::string_view fileNameTarget, std::string_view date) {
  return "route_" + std::string(fileNameTarget) + "_" + std::string(date) + ".txt";
}

std::optional<LogFileName> parseRouteFileName(std::string_view fileName) {
  if (!fileName.starts_with("route_") || !fileName.ends_with(".txt")) return std::nullopt;
  // Borrows the CSV name's rules by swapping the ends: "route_10_0_0_1_2026_12_14.txt" is read as
  // "ping_10_0_0_1_2026_12_14.csv". The 10 is the six characters of "route_" and the four of
  // ".txt".
  return parseLogFileName("ping_" + std::string(fileName.substr(6, fileName.size() - 10)) + ".csv");
}

std::string routeBlockText(const RouteBlock& block) {
  std::string text =
      "trace " + block.date + " " + block.time + " " + block.utcOffset +
      (block.reason == TraceReason::outage ? " outage" : " baseline") +
      " target=" + quoted(block.target) + " address=" + quoted(block.address) +
      (block.answeredAddress.empty() ? "" : " answered_address=" + quoted(block.answeredAddress)) +
      " command=" + quoted(block.command) + "\n";
  std::string_view output = block.output;
  // "a\n\nb" gives "| a", "| " and "| b". A final line feed adds no empty line, and a last line
  // without one gets it, so reading back yields "a\n\nb\n".
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    text += outputPrefix;
    text += output.substr(0, end);
    text += '\n';
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  text += "end " + block.endTime + ": ";
  switch (block.end) {
    case TraceEnd::finished:
      text += "finished, exit status " + std::to_string(block.exitStatus);
      break;
    case TraceEnd::cutAtTimeLimit:
      text += "cut at 60 s";
      break;
    case TraceEnd::cutAtStop:
      text += "cut at stop";
      break;
    case TraceEnd::cutAtOutputBound:
      text += outputBoundText;
      break;
    case TraceEnd::notStarted:
    case TraceEnd::unknown:
      text += "could not start: " + block.notStarted;
      break;
  }
  return text + "\n";
}

std::string routeNoteText(std::string_view date, std::string_view time, std::string_view utcOffset,
                          std::string_view note) {
  return "note " + std::string(date) + " " + std::string(time) + " " + std::string(utcOffset) +
         ": " + std::string(note) + "\n";
}

// The count is added to, not reset, so the caller sets its start value.
std::vector<RouteBlock> parseRouteFile(std::string_view text, std::size_t& unreadLines) {
  std::vector<RouteBlock> blocks;
  bool open = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Tried even while a block is open: a new first line starts the next block, and the unfinished
    // one keeps its unknown end. Tracer output cannot trigger this, as it sits behind the prefix.
    if (auto first = parseFirstLine(line)) {
      blocks.push_back(std::move(*first));
      open = true;
    } else if (open && line.starts_with(outputPrefix)) {
      blocks.back().output.append(line.substr(outputPrefix.size())).push_back('\n');
    } else if (open && parseEndLine(line, blocks.back())) {
      // After the end line, output lines no longer belong to a block and count as unread until the
      // next first line.
      open = false;
    } else if (!line.starts_with("note ") && !line.empty()) {
      ++unreadLines;
    }
  }
  return blocks;
}

}  // namespace ombrilo
