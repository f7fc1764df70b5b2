// The address ping's output names, for a route trace without a name lookup.
#include "probe/pinged_address.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

TEST(PingedAddress, FromEachPingsFirstLine) {
  // Brackets or parentheses win over the host name before them, and nested ones yield the inner
  // address: example.com(example.com (2001:db8::7)) gives 2001:db8::7. Windows prints a target
  // given as an address bare, so it has to be found among the words, whatever their language or
  // encoding. Bracketed text counts only if it is an address, hence no result for "(not an
  // address)".
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"PING example.com (203.0.113.7) 56(84) bytes of data.\n64 bytes from 203.0.113.7",
       "203.0.113.7"},
      {"PING 198.51.100.1 (198.51.100.1) 56(84) bytes of data.\n", "198.51.100.1"},
      {"PING example.com(example.com (2001:db8::7)) 56 data bytes\n", "2001:db8::7"},
      {"PING ::1(::1) 56 data bytes\n", "::1"},
      {"\r\nPinging example.com [203.0.113.7] with 32 bytes of data:\r\n", "203.0.113.7"},
      {"\r\nPinging 198.51.100.1 with 32 bytes of data:\r\n", "198.51.100.1"},
      {"\r\n正在 Ping example.com [203.0.113.7] 具有 32 字节的数据:\r\n", "203.0.113.7"},
      {"\r\n正在 Ping 198.51.100.1 具有 32 字节的数据:\r\n", "198.51.100.1"},
      {"\r\n\xd5\xfd\xd4\xda Ping example.com [203.0.113.7] \xbe\xdf\xd3\xd0 32:\r\n",
       "203.0.113.7"},  // as the Chinese ping writes it, in GBK
      {"\r\nPinging fe80::1 with 32 bytes of data:\r\n", "fe80::1"},
      {"ping: example.invalid: Name or service not known\n", std::nullopt},
      {"Ping request could not find host example.invalid.\r\n", std::nullopt},
      {"PING example.com (not an address) 56(84)\n", std::nullopt},
      {"", std::nullopt},
  };
  // Both sides are optional, so a case expecting std::nullopt fails if any text comes back.
  for (const auto& [output, address] : cases) EXPECT_EQ(pingedAddress(output), address) << output;
}

}  // namespace
}  // namespace ombrilo
