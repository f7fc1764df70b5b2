/*
 * Carries out disk requests and converts requests and replies to bytes and back. DiskWrites::write
 * passes a request to the log, the route file or the console and answers with its kind, its
 * sequence number and the error lines it caused. encode puts a header with the length before each
 * body, by which MessageReader cuts a byte stream into messages again, however the reads split it.
 * Numbers travel in the machine's own layout, so both ends must agree on it.
 */
#include "run/disk_writes.h"

#include <cstring>

#include "run/route_file.h"

namespace ombrilo {
namespace {

// A message: kind (1 byte), sequence (8), body length (4), body.
constexpr std::size_t headerSize = 1 + 8 + 4;

// Body "hi\n" gives 13 + 3 = 16 bytes, with the length 3 at offset 9. Offsets 1 and 9 are not
// aligned for these numbers, hence memcpy.
std::string message(char kind, std::uint64_t sequence, std::string_view body) {
  std::string bytes(headerSize, '\0');
  bytes[0] = kind;
  const auto length = static_cast<std::uint32_t>(body.size());
  std::memcpy(bytes.data() + 1, &sequence, 8);
  std::memcpy(bytes.data() + 9, &length, 4);
  return bytes.append(body);
}

// Copied byte by byte, so it may hold plain values only; encode and nextRequest must agree on the
// order of the fields.
struct ProbeBody {
  int fields[6];
  double latency;
  int isSuccess;
};

}  // namespace

// log_ moves targetHost away, so targetHost_ has to be declared, and thereby initialized, before
// it. The callback holds `this`: the object must stay where it is.
DiskWrites::DiskWrites(std::string targetHost, ConsoleWriter console)
    : targetHost_(targetHost),
      console_(std::move(console)),
      log_(std::move(targetHost), localNow,
           [this](std::string_view line) { errors_.append(line); }) {}

DiskReply DiskWrites::write(const DiskRequest& request) {
  // The last reply moved errors_ out, which leaves its content unspecified.
  errors_.clear();
  if (request.kind == DiskRequest::Kind::probe) {
    log_.write(request.probe);
  } else if (request.kind == DiskRequest::Kind::route) {
    appendToRouteFile(targetHost_, request.date, request.text,
                      [this](std::string_view line) { errors_.append(line); });
  } else if (console_) {
    console_(request.text);
  }
  return {request.kind, request.sequence, std::move(errors_)};
}

std::string encode(const DiskRequest& request) {
  if (request.kind == DiskRequest::Kind::console)
    return message('C', request.sequence, request.text);
  if (request.kind == DiskRequest::Kind::route) {
    // The first newline ends the date, so the date must not contain one, while the text may:
    // "d\na\nb" is read back as "d" and "a\nb".
    std::string body(request.date);
    body.push_back('\n');
    body.append(request.text);
    return message('R', request.sequence, body);
  }
  const LocalTime& t = request.probe.stamp;
  const ProbeBody body{{t.year, t.month, t.day, t.hour, t.minute, t.second},
                       request.probe.latency,
                       request.probe.isSuccess ? 1 : 0};
  return message('P', request.sequence,
                 std::string_view(reinterpret_cast<const char*>(&body), sizeof body));
}

std::string encode(const DiskReply& reply) {
  // The kind byte is the enum value itself, which nextReply casts back, so it has to fit in a
  // char.
  return message(static_cast<char>(reply.kind), reply.sequence, reply.errorLines);
}

std::optional<std::string> MessageReader::nextBody(char& kind, std::uint64_t& sequence) {
  const std::string_view rest = std::string_view(buffered_).substr(start_);
  if (rest.size() < headerSize) return std::nullopt;
  std::uint32_t length;
  kind = rest[0];
  std::memcpy(&sequence, rest.data() + 1, 8);
  std::memcpy(&length, rest.data() + 9, 4);
  // An incomplete message leaves start_ alone, and the next call tries it again: with a length of
  // 3, 15 buffered bytes are too few and 16 are enough.
  if (rest.size() < headerSize + length) return std::nullopt;
  std::string body(rest.substr(headerSize, length));
  start_ += headerSize + length;
  return body;
}

std::optional<DiskRequest> MessageReader::nextRequest() {
  DiskRequest request;
  char kind;
  const std::optional<std::string> body = nextBody(kind, request.sequence);
  if (!body) return std::nullopt;
  if (kind == 'C') {
    request.kind = DiskRequest::Kind::console;
    request.text = *body;
  } else if (kind == 'R') {
    request.kind = DiskRequest::Kind::route;
    const std::size_t end = body->find('\n');
    request.date = body->substr(0, end);
    request.text = body->substr(end + 1);
  } else {
    // Whatever is neither 'C' nor 'R' is read as a probe. The copy is bounded by both sizes, so a
    // short body leaves the remaining fields zero.
    ProbeBody probe{};
    std::memcpy(&probe, body->data(), std::min(body->size(), sizeof probe));
    const int* f = probe.fields;
    request.probe = {{f[0], f[1], f[2], f[3], f[4], f[5]}, probe.latency, probe.isSuccess != 0};
  }
  return request;
}

std::optional<DiskReply> MessageReader::nextReply() {
  DiskReply reply;
  char kind;
  std::optional<std::string> body = nextBody(kind, reply.sequence);
  if (!body) return std::nullopt;
  reply.kind = static_cast<DiskRequest::Kind>(kind);
  reply.errorLines = std::move(*body);
  return reply;
}

}  // namespace ombrilo
