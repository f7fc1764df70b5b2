#include "probe/latency_reader.h"

#include <gtest/gtest.h>

#include "probe/gbk_to_utf8.h"
#include "probe/latency_search.h"

namespace ombrilo {
namespace {

struct OutputCase {
  std::string_view output;
  std::optional<double> latency;
};

TEST(WindowsLatency, FirstEqualsOrLessThanWithDigitsAndMs) {
  const OutputCase cases[] = {
      {"Reply from 1.2.3.4: bytes=32 time=23ms TTL=54", 23},
      {"Reply from 127.0.0.1: bytes=32 time<1ms TTL=128", 1},
      {"来自 1.2.3.4 的回复: 字节=32 时间=7ms TTL=54", 7},
      {"time=0ms", 0},
      {"time=007ms", 7},
      {"x=5ms then time=9ms", 5},    // the first match decides
      {"bytes=32 time=23ms", 23},    // "=32 " is no match, "=23ms" is
      {"time= 23ms", std::nullopt},  // a blank after the sign
      {"time=23 ms", std::nullopt},  // a blank before the unit
      {"time=23.5ms", std::nullopt},
      {"time=23s", std::nullopt},
      {"=ms", std::nullopt},
      {"Request timed out.", std::nullopt},
      {"", std::nullopt},
      {"=<=<5ms", 5},
      {"=12=34ms", 34},
  };
  for (const auto& c : cases) EXPECT_EQ(readWindowsLatency(c.output), c.latency) << c.output;
}

TEST(IputilsLatency, TimeFieldInWholeMillisecondsAtLeastOne) {
  const OutputCase cases[] = {
      {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.051 ms", 1},
      {"64 bytes from 1.2.3.4: icmp_seq=1 ttl=54 time=23.7 ms", 23},
      {"64 bytes from 1.2.3.4: icmp_seq=1 ttl=54 time=123 ms", 123},
      {"time=0 ms", 1},
      {"time<1 ms", 1},
      {"time=1999.999 ms", 1999},
      {"1 packets transmitted, 1 received, 0% packet loss, time 0ms", std::nullopt},
      {"rtt min/avg/max/mdev = 0.051/0.051/0.051/0.000 ms", std::nullopt},
      {"time=23.7ms", std::nullopt},
      {"time=23.7  ms", std::nullopt},
      {"time=23. ms", std::nullopt},
      {"time=.5 ms", std::nullopt},
      {"time=1.2.3 ms", std::nullopt},
      {"time= 5 ms", std::nullopt},
      {"timetime=5 ms", 5},
      {"time=x time=8 ms time=9 ms", 8},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readIputilsLatency(c.output), c.latency) << c.output;
}

TEST(Latency, NumbersBeyondADoubleAreNoTime) {
  const std::string huge(400, '9');
  EXPECT_EQ(readWindowsLatency("=" + huge + "ms"), std::nullopt);
  EXPECT_EQ(readIputilsLatency("time=" + huge + ".5 ms"), std::nullopt);
  EXPECT_EQ(readWindowsLatency("=" + std::string(30, '9') + "ms"), 1e30);
}

// Any output is read in one pass: long adversarial outputs neither crash nor stall.
// `unit` again and again, to `size` bytes (doubling: cheap to build).
std::string repeated(std::string_view unit, std::size_t size) {
  std::string text(unit);
  while (text.size() < size) text += text;
  text.resize(size);
  return text;
}

TEST(Latency, HugeAdversarialOutputs) {
  const std::string windows = repeated("=<1234567890=", 64u << 20);
  const std::string iputils = repeated("time=123.456 mztime<9.", 64u << 20);
  EXPECT_EQ(readWindowsLatency(windows), std::nullopt);
  EXPECT_EQ(readIputilsLatency(iputils), std::nullopt);
  EXPECT_EQ(readWindowsLatency(std::string(64u << 20, '9') + "=1ms"), 1);
}

// The text handed on is what one decoding of the whole output gives, wherever
// the pieces split it: pairs whose trail byte is at either end of its range.
TEST(LatencySearch, CharactersSplitBetweenPiecesDecodeWhole) {
  const std::string output = "\xA1\xFE\xB0\xA1 \x81\x40\xFE\xFE\xC4\xE3 time=7 ms";
  for (std::size_t split = 0; split <= output.size(); ++split) {
    std::string seen;
    LatencySearch search([&](std::string_view text) {
      seen = text;
      return std::optional<double>();
    });
    search.feed(std::string_view(output).substr(0, split));
    search.feed(std::string_view(output).substr(split));
    search.finish();
    EXPECT_EQ(seen, GbkToUtf8(output)) << "split at " << split;
  }
}

}  // namespace
}  // namespace ombrilo

namespace ombrilo {
namespace {

// Fed in pieces of any size, the search finds what one reading of the whole
// output finds: the first match, even one split between pieces or after
// megabytes of other text, and GBK characters split between pieces.
TEST(LatencySearch, PiecesFindWhatTheWholeOutputFinds) {
  const std::string junk(300 * 1024, 'x');
  const std::string gbkJunk = std::string(100 * 1024, '\xB0');
  const std::string outputs[] = {
      "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=23.7 ms\n",
      junk + "time=5 ms" + junk + "time=9 ms",
      junk + "time=5" + std::string(3000, '0') + " ms",
      gbkJunk + "\xca\xb1\xbc\xe4 time=7 ms",
      "time=1 ms" + junk,
      junk,
      "",
      "\xb0",
  };
  for (const std::string& output : outputs) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                    std::size_t{65537}, output.size() + 1}) {
      if (piece == 1 && output.size() > 100000) continue;
      LatencySearch search(readIputilsLatency);
      for (std::size_t pos = 0; pos < output.size(); pos += piece) {
        search.feed(std::string_view(output).substr(pos, piece));
      }
      EXPECT_EQ(search.finish(), readIputilsLatency(GbkToUtf8(output)))
          << output.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace ombrilo
