// The route file's blocks: written and read back by the one module.
#include "records/route_log.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

// A block whose text is as awkward as the format must bear: the target holds a quote, a backslash,
// a bar, a tab and Chinese characters. The end decides which of the optional details is filled in.
RouteBlock block(TraceEnd end) {
  RouteBlock b;
  b.date = "2026-12-14";
  b.time = "23:59:58";
  b.utcOffset = "+08:00";
  b.reason = TraceReason::outage;
  b.target = "中文.example a\"b\\c|d\te";
  b.address = "203.0.113.7";
  b.command = "traceroute -n -q 1 -w 1 -m 15 203.0.113.7";
  // Two of these lines look like a block's own end and header, and one is empty. The reader must
  // take them all as output, or the block would end early or split in two.
  b.output =
      "traceroute to 203.0.113.7 (203.0.113.7), 15 hops max\n"
      " 1  198.51.100.1  0.098 ms\n"
      "end 00:00:01: cut at stop\n"
      "trace 2026-12-14 00:00:00 +08:00 outage target=\"x\" address=\"y\" command=\"z\"\n"
      "\n"
      " 3  *\n";
  // Earlier than the start at 23:59:58, as the trace ran over midnight; the end has a time but no
  // date of its own.
  b.endTime = "00:00:03";
  b.end = end;
  if (end == TraceEnd::finished) b.exitStatus = 2;
  if (end == TraceEnd::notStarted) b.notStarted = "no such file";
  return b;
}

// One block for each way of ending, the second also with the other reason and no output at all.
// The notes written between them must neither become blocks nor count as unread.
TEST(RouteLog, BlocksReadBackAsWrittenWhateverTheOutputHolds) {
  std::vector<RouteBlock> written;
  for (const TraceEnd end :
       {TraceEnd::finished, TraceEnd::cutAtTimeLimit, TraceEnd::cutAtStop, TraceEnd::notStarted}) {
    written.push_back(block(end));
  }
  written[1].reason = TraceReason::baseline;
  written[1].output.clear();
  std::string file;
  for (const RouteBlock& b : written) {
    file += routeBlockText(b);
    file += routeNoteText("2026-12-14", "23:59:59", "+08:00", "no address known yet");
  }
  std::size_t unread = 0;
  EXPECT_EQ(parseRouteFile(file, unread), written);
  EXPECT_EQ(unread, 0u);
}

TEST(RouteLog, ACutShortBlockAndStrayLinesAreToldApart) {
  const std::string whole = routeBlockText(block(TraceEnd::finished));
  // Cut in its last line, with CRLF line ends and stray text around it.
  std::string file = "garbage\r\n" + whole.substr(0, whole.size() - 5);
  std::size_t unread = 0;
  const auto blocks = parseRouteFile(file, unread);
  ASSERT_EQ(blocks.size(), 1u);
  // Without a readable end line the block is still returned, its output whole, but how it ended is
  // not guessed.
  EXPECT_EQ(blocks[0].end, TraceEnd::unknown);
  EXPECT_EQ(blocks[0].output, block(TraceEnd::finished).output);
  EXPECT_EQ(unread, 2u);  // "garbage" and the cut end line
  // In turn: a reason that does not exist, a target whose closing quote is missing, and an output
  // line with no block open.
  for (const char* bad : {"trace 2026-12-14 07:06:05 +08:00 sideways target=\"a\" address=\"b\" "
                          "command=\"c\"",
                          "trace 2026-12-14 07:06:05 +08:00 outage target=\"a address=\"b\"",
                          "| an output line without a block"}) {
    // Set back for each case, so that a count left from the parse before cannot blur this one.
    unread = 0;
    EXPECT_TRUE(parseRouteFile(bad, unread).empty()) << bad;
    EXPECT_EQ(unread, 1u) << bad;
  }
}

TEST(RouteLog, FileNameSitsBesideTheCsv) {
  EXPECT_EQ(routeFileName("192_168_1_1", "2026_12_14"), "route_192_168_1_1_2026_12_14.txt");
  // The target's name has underscores too, so the date is the last three numbers and the rest
  // before it is the name.
  EXPECT_EQ(parseRouteFileName("route_192_168_1_1_2026_12_14.txt"),
            (LogFileName{"192_168_1_1", dayNumber(2026, 12, 14)}));
  // The second has the right form but names 30 February, a day that does not exist.
  for (const char* other :
       {"ping_192_168_1_1_2026_12_14.csv", "route_x_2026_02_30.txt", "route_.txt"})
    EXPECT_FALSE(parseRouteFileName(other)) << other;
}

}  // namespace
}  // namespace ombrilo
