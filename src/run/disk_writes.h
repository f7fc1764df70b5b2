#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/csv_logger.h"

namespace ombrilo {

/// What the disk writer is asked to write: a probe's log line, a route
/// block for the day's route file, or console text when the console is a
/// file (on Linux).
struct DiskRequest {
  enum class Kind : char { probe = 'P', route = 'R', console = 'C' };
  Kind kind = Kind::probe;
  std::uint64_t sequence = 0;  // set by the writer's channel, counting from 1
  StampedProbe probe;          // for a probe
  std::string date;            // for a route block: "YYYY-MM-DD"
  std::string text;            // for a route block, or console text

  static DiskRequest forProbe(const StampedProbe& probe) {
    DiskRequest request;
    request.probe = probe;
    return request;
  }
  static DiskRequest forRoute(std::string date, std::string text) {
    DiskRequest request;
    request.kind = Kind::route;
    request.date = std::move(date);
    request.text = std::move(text);
    return request;
  }
  static DiskRequest forConsole(std::string text) {
    DiskRequest request;
    request.kind = Kind::console;
    request.text = std::move(text);
    return request;
  }
};

/// What came of one request: the error lines it gave, if any.
struct DiskReply {
  DiskRequest::Kind kind = DiskRequest::Kind::probe;
  std::uint64_t sequence = 0;
  std::string errorLines;  // each "\n"-ended; empty when all went well
};

/// Writes what it is asked to, on the writer's side, and says how it went.
class DiskWrites {
 public:
  using ConsoleWriter = std::function<void(std::string_view)>;

  /// `console` writes console text, where the console is a file.
  explicit DiskWrites(std::string targetHost, ConsoleWriter console = nullptr);
  DiskReply write(const DiskRequest& request);

 private:
  std::string targetHost_;
  ConsoleWriter console_;
  std::string errors_;  // of the request being written
  csvLogger log_;
};

// Requests and replies as bytes, for a writer in a process of its own.
std::string encode(const DiskRequest& request);
std::string encode(const DiskReply& reply);

/// Cuts a byte stream into the messages `encode` made.
class MessageReader {
 public:
  void feed(std::string_view bytes) {
    buffered_.erase(0, start_);
    start_ = 0;
    buffered_.append(bytes);
  }
  std::optional<DiskRequest> nextRequest();
  std::optional<DiskReply> nextReply();

 private:
  std::optional<std::string> nextBody(char& kind, std::uint64_t& sequence);
  std::string buffered_;
  std::size_t start_ = 0;
};

}  // namespace ombrilo
