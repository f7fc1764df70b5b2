/*
 * Follows a typed target from raw bytes to host name. readAnswerLine pulls one bounded line out of
 * a ByteSource, rawTargetFromAnswer trims it and falls back to the default target, and
 * normaliseTarget strips the scheme and path. Each step is tested alone, with the odd inputs that
 * the step before it can let through.
 */
#include "run/target.h"

#include <gtest/gtest.h>

#include <cstring>

#include "records/log_format.h"
#include "run/console_texts.h"

namespace ombrilo {
namespace {

TEST(NormaliseTarget, KeepsTheHostPartOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://example.test/path?q=1", "example.test"},
      {"http://https://example.test", "example.test"},
      {"https://http://example.test", "http:"},  // prefixes come off in one order only
      {"HTTP://Example.test/x", "HTTP:"},
      {" example.test ", " example.test "},
      {"example.test:8080", "example.test:8080"},
      {"user@host:22", "user@host:22"},
      {"/path", ""},
      {"http://", ""},
      {"", ""},
      {"10.0.0.1", "10.0.0.1"},
  };
  for (const auto& [raw, host] : cases) EXPECT_EQ(normaliseTarget(raw), host) << raw;
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" \t\r\n\v\fhost \t", "host"},
      {"\u3000host\u3000", "host"},
      {"\u00a0\u0085host\u2028\u205f\u202f\u2000\u200a\u1680", "host"},
      {"a b\u3000c", "a b\u3000c"},
      {"\u200bhost\u200b", "\u200bhost\u200b"},  // zero-width space is not white space
      {"\u180ehost", "\u180ehost"},
      {"\xffhost\xe3\x80", "\xffhost\xe3\x80"},  // invalid UTF-8 stays
      {"\xe3\x80\x80\xe3\x80", "\xe3\x80"},
      {" \u3000 ", ""},
      {"", ""},
  };
  // Trimming works on whole characters: of the bytes e3 80 80 e3 80 the first three are U+3000 and
  // go, while the unfinished pair after them stays.
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimWhiteSpace(text), trimmed) << text;
}

TEST(RawTargetFromAnswer, FallsBackToTheDefaultForAnEmptyAnswer) {
  EXPECT_EQ(rawTargetFromAnswer(" \t\u3000"), defaultTarget);
  EXPECT_EQ(rawTargetFromAnswer(""), defaultTarget);
  // The path survives here; cutting it off is left to normaliseTarget.
  EXPECT_EQ(rawTargetFromAnswer("  host/x "), "host/x");
}

// Serves `input` in pieces of at most `piece` bytes, then the end (or an error).
ByteSource source(const std::string& input, std::size_t piece, bool failAtEnd = false,
                  std::size_t* bytesServed = nullptr) {
  // Shared, so that copies of the source go on from one position. The input is held by reference
  // and must outlive the source.
  auto offset = std::make_shared<std::size_t>(0);
  return [=, &input](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    const std::size_t count = std::min({piece, capacity, input.size() - *offset});
    // Zero is the end of the input and -1 a failed read.
    if (count == 0) return failAtEnd ? -1 : 0;
    std::memcpy(buffer, input.data() + *offset, count);
    *offset += count;
    if (bytesServed) *bytesServed = *offset;
    return static_cast<std::ptrdiff_t>(count);
  };
}

TEST(ReadAnswerLine, TakesOneLineUnderTheSizeLimit) {
  // One byte short of the maximum, so that the line feed just fits; any further byte, even a
  // carriage return, makes the answer empty.
  const std::string limit(maxAnswerBytes - 1, 'x');
  const struct {
    std::string input;
    std::string line;
  } cases[] = {
      {"host\nrest\n", "host"},
      {"host\r\n", "host"},
      {"host\r\r\n", "host\r"},
      {"host", "host"},
      {"host\r", "host"},
      {"\n", ""},
      {"", ""},
      {limit + "\n", limit},
      {limit + "x\n", ""},
      {limit + "\r\n", ""},  // the carriage return counts
      {limit + "x", ""},
  };
  for (const auto& c : cases) {
    // Small pieces split the line, and the carriage return from its line feed, across reads; the
    // largest hands over everything the reader has room for.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      EXPECT_EQ(readAnswerLine(source(c.input, piece)), c.line)
          << c.input.substr(0, 20) << " in pieces of " << piece;
    }
  }
}

TEST(ReadAnswerLine, AReadErrorIsNoAnswer) {
  // All of "host" arrives before the error and is still dropped, whereas a plain end of input
  // keeps it.
  EXPECT_EQ(readAnswerLine(source("host", 2, true)), "");
}

TEST(ReadAnswerLine, StopsReadingOnceTheLineIsTooLong) {
  const std::string endless(10 * maxAnswerBytes, 'x');
  std::size_t served = 0;
  EXPECT_EQ(readAnswerLine(source(endless, 4096, false, &served)), "");
  // One byte past the maximum is enough to know that the line is too long, so the reader may not
  // take more, whatever is left.
  EXPECT_LE(served, maxAnswerBytes + 1);
}

}  // namespace
}  // namespace ombrilo
