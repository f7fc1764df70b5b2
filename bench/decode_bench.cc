// GbkToUtf8 against glibc iconv on the same 16 MiB of GBK, and the latency
// readers on typical outputs and on adversarial ones of growing size.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include "gbk_sample.h"
#include "probe/gbk_to_utf8.h"
#include "probe/latency_reader.h"
#include "probe/ping_probe.h"

namespace {

// Generated once, on the first call, and then shared, so both converters work on identical bytes.
const std::string& sample() {
  static const std::string buffer = ombrilo::bench::makeGbkSample(16u << 20);
  return buffer;
}

void GbkToUtf8_16MiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ombrilo::GbkToUtf8(sample()));
  // Counts GBK bytes read, not UTF-8 bytes written, and Iconv_16MiB does the same, so the two
  // throughputs compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample().size()));
}
BENCHMARK(GbkToUtf8_16MiB)->Unit(benchmark::kMillisecond);

void Iconv_16MiB(benchmark::State& state) {
  const iconv_t converter = iconv_open("UTF-8", "GBK");
  // A two-byte GBK character becomes at most three bytes of UTF-8 and ASCII stays one byte, so
  // twice the input is room enough.
  std::string output(sample().size() * 2, '\0');
  for (auto _ : state) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // iconv advances both pointers and counts down both sizes as it goes, so all four must be set
    // afresh in each iteration. The cast only satisfies its signature; the input is not written
    // to.
    char* in = const_cast<char*>(sample().data());
    std::size_t inLeft = sample().size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      state.SkipWithError("iconv failed");
    }
    benchmark::DoNotOptimize(output.data());
  }
  iconv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample().size()));
}
BENCHMARK(Iconv_16MiB)->Unit(benchmark::kMillisecond);

const std::string windowsOutput =
    "\r\nPinging 10.0.0.1 with 32 bytes of data:\r\nReply from 10.0.0.1: bytes=32 time=23ms "
    "TTL=54\r\n\r\n"
    "Ping statistics for 10.0.0.1:\r\n    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n";
// Kept as GBK bytes, so DecodeAndRead_ChineseWindowsOutput times the conversion and the reading
// together.
const std::string chineseOutput =
    "\r\n\xd5\xfd\xd4\xda Ping 10.0.0.1 \xbe\xdf\xd3\xd0 32 "
    "\xd7\xd6\xbd\xda\xb5\xc4\xca\xfd\xbe\xdd:\r\n"
    "\xc0\xb4\xd7\xd4 10.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4=23ms "
    "TTL=54\r\n";
const std::string iputilsOutput =
    "PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data.\n64 bytes from 10.0.0.1: icmp_seq=1 ttl=54 "
    "time=23.7 ms\n\n"
    "--- 10.0.0.1 ping statistics ---\n1 packets transmitted, 1 received, 0% packet loss, time "
    "0ms\n"
    "rtt min/avg/max/mdev = 23.700/23.700/23.700/0.000 ms\n";

void WindowsReader_TypicalOutput(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ombrilo::readWindowsLatency(windowsOutput));
}
BENCHMARK(WindowsReader_TypicalOutput);

void IputilsReader_TypicalOutput(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ombrilo::readIputilsLatency(iputilsOutput));
}
BENCHMARK(IputilsReader_TypicalOutput);

void DecodeAndRead_ChineseWindowsOutput(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ombrilo::readWindowsLatency(ombrilo::GbkToUtf8(chineseOutput)));
  }
}
BENCHMARK(DecodeAndRead_ChineseWindowsOutput);

std::string adversarial(std::size_t bytes, std::string_view pattern) {
  std::string text;
  // The last copy of the pattern may overshoot, and the extra room keeps that from reallocating.
  // With a pattern of 13 characters and 1 MiB wanted, 80,660 copies give 1,048,580 bytes and the
  // resize cuts 4. An empty pattern would never end the loop.
  text.reserve(bytes + pattern.size());
  while (text.size() < bytes) text += pattern;
  text.resize(bytes);
  return text;
}

// Signs and digits without the unit, up to 64 MiB: time per byte stays flat.
void Reader_Adversarial(benchmark::State& state, std::optional<double> (*reader)(std::string_view),
                        std::string_view pattern) {
  const std::string text = adversarial(static_cast<std::size_t>(state.range(0)), pattern);
  for (auto _ : state) benchmark::DoNotOptimize(reader(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
// Multiplying by 4 from 1 MiB to 64 MiB gives four sizes: 1, 4, 16 and 64 MiB. Complexity fits
// their times against the N set in Reader_Adversarial.
BENCHMARK_CAPTURE(Reader_Adversarial, Windows, ombrilo::readWindowsLatency, "=<1234567890=")
    ->RangeMultiplier(4)
    ->Range(1 << 20, 64 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// Each repeat comes within one letter of a match: a number, a space and an m, but then an x where
// the unit needs an s.
BENCHMARK_CAPTURE(Reader_Adversarial, Iputils, ombrilo::readIputilsLatency,
                  "time=123.456 mxtime<9.")
    ->RangeMultiplier(4)
    ->Range(1 << 20, 64 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
