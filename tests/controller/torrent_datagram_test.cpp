// The download agent's datagram reader and the row formatters.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controller/bt_datagram.h"

namespace {

using Kind = AgentDatagram::Kind;

// Shifting the values out byte by byte fixes the order as little-endian on any host: 1017 (0x3F9)
// becomes F9 03 00 00. The size is only what the header claims; no payload is added, so a case can
// make the two disagree.
std::vector<unsigned char> Header(std::uint32_t command, std::uint32_t size) {
  std::vector<unsigned char> d(8);
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<unsigned char>(command >> (8 * i));
    d[4 + i] = static_cast<unsigned char>(size >> (8 * i));
  }
  return d;
}

// The claimed size is independent of the text's length, and no closing zero is appended.
std::vector<unsigned char> Discover(const std::string& text, std::uint32_t claimed) {
  std::vector<unsigned char> d = Header(BT_CMD_DISCOVER, claimed);
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

// The result must hold its own address text: callers pass a temporary vector that is gone before
// they read d.address.
AgentDatagram Parse(const std::vector<unsigned char>& d) { return ParseAgentDatagram(d.data(), d.size()); }

TEST(TorrentDatagram, StatusRecordReadsLittleEndianFields) {
  // Both byte counts exceed 32 bits, so a field cut to 32 bits would show: 5000000000 would come
  // back as 705032704.
  const BT_update_t in{4321, 7, 5000000000LL, 9000000000LL, 123456, BT_STATUS_SEEDING};
  unsigned char buf[64];
  ASSERT_EQ(FormatStatusDatagram(in, buf, sizeof buf), CMD_SIZE + BT_UPDATE_SIZE);
  const AgentDatagram d = ParseAgentDatagram(buf, CMD_SIZE + BT_UPDATE_SIZE);
  ASSERT_EQ(d.kind, Kind::Status);
  EXPECT_EQ(d.status.pid, 4321);
  EXPECT_EQ(d.status.connections, 7);
  EXPECT_EQ(d.status.done, 5000000000LL);
  EXPECT_EQ(d.status.total, 9000000000LL);
  EXPECT_EQ(d.status.speed, 123456);
  EXPECT_EQ(d.status.status, BT_STATUS_SEEDING);
}

// Every size and header that is not exactly one record is refused, and the
// reader never looks past the bytes it was given.
TEST(TorrentDatagram, MalformedDatagramsAreRefusedByKind) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::size_t len;  // 0: bytes.size()
    Kind kind;
  };
  // Header and payload agree on 31 here, so the record size alone is wrong. claims32 is the
  // reverse: a valid record size with only 20 bytes behind it.
  std::vector<unsigned char> status31 = Header(BT_CMD_STATUS, 31);
  status31.resize(8 + 31);
  std::vector<unsigned char> status0 = Header(BT_CMD_STATUS, 0);
  std::vector<unsigned char> claims32 = Header(BT_CMD_STATUS, 32);
  claims32.resize(8 + 20);
  // 8 + 1017 is 1025, so the header is truthful for the whole buffer and becomes a mismatch only
  // when the length passed is cut.
  std::vector<unsigned char> huge = Header(BT_CMD_STATUS, 1017);
  huge.resize(1025);
  std::vector<unsigned char> unknown = Header(0x12345678, 0);
  // The kinds also pin the order of the checks: a claim of 2000 with no payload is ArgTooBig, not
  // ProtocolError. The text with an inner zero needs its explicit length 13, or the string would
  // end at the zero.
  const Case cases[] = {
      {{}, 0, Kind::Empty},
      {{1, 2, 3, 4, 5, 6, 7}, 0, Kind::Short},
      {status31, 0, Kind::BadStatus},
      {status0, 0, Kind::BadStatus},
      {claims32, 0, Kind::ProtocolError},
      {Header(BT_CMD_STATUS, 2000), 0, Kind::ArgTooBig},
      {huge, BT_DATAGRAM_MAX, Kind::ProtocolError},  // cut to what the agent reads
      {huge, 1025, Kind::Oversize},                  // its true size
      {unknown, 0, Kind::Unknown},
      {Discover("1.2.3", 5), 0, Kind::BadDiscover},
      {Discover("1.2.3.4.5.6.7.8", 15), 0, Kind::BadDiscover},
      {Discover(std::string("198.18.0.2\0xx", 13), 13), 0, Kind::BadDiscover},
      {Discover("198.18.0.256", 12), 0, Kind::BadDiscover},
      {Discover("198.18.0.2", 11), 0, Kind::ProtocolError},
      {Discover("1234567890123456", 16), 0, Kind::BadDiscover},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy: a read past the end shows under the sanitizer.
    const std::size_t len = c.len ? c.len : c.bytes.size();
    std::vector<unsigned char> copy(c.bytes.begin(), c.bytes.begin() + std::min(len, c.bytes.size()));
    // The empty case passes a null pointer with length 0, which the reader must accept.
    const AgentDatagram d = ParseAgentDatagram(copy.empty() ? nullptr : copy.data(), len);
    EXPECT_EQ(int(d.kind), int(c.kind)) << "case of " << len << " bytes";
  }
}

TEST(TorrentDatagram, DiscoverTakesADottedAddress) {
  const AgentDatagram d = Parse(Discover("198.18.0.2", 10));
  ASSERT_EQ(d.kind, Kind::Discover);
  EXPECT_STREQ(d.address, "198.18.0.2");
  // The bytes 198, 18, 0, 2 are C6 12 00 02 in memory, which a little-endian load reads as
  // 0x020012C6.
  EXPECT_EQ(d.addressValue, 0x020012C6u);  // network byte order on a little-endian host
}

TEST(TorrentDatagram, DiscoverReplyCarriesTheDescriptionWithoutZero) {
  unsigned char buf[CMD_SIZE + BT_NET_INFO_MAX];
  const std::string info = "IP=198.18.0.1;MASK=24;NAME=box";
  ASSERT_EQ(FormatDiscoverReply(info.c_str(), buf, sizeof buf), CMD_SIZE + info.size());
  // buf[3] is widened to unsigned first, as a promoted int shifted by 24 could reach the sign bit.
  EXPECT_EQ(buf[0] | buf[1] << 8 | buf[2] << 16 | std::uint32_t(buf[3]) << 24, BT_CMD_DISCOVER_REPLY);
  // The text has 30 characters, so the low byte of the size field holds it all.
  EXPECT_EQ(buf[4], info.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + CMD_SIZE), info.size()), info);
  const std::string longer(300, 'x');
  // A longer description is cut to the maximum, while a buffer with room for the header alone gets
  // 0 instead of a partial reply.
  EXPECT_EQ(FormatDiscoverReply(longer.c_str(), buf, sizeof buf), CMD_SIZE + BT_NET_INFO_MAX);
  EXPECT_EQ(FormatDiscoverReply(info.c_str(), buf, 8), 0u);
}

TEST(TorrentFormat, SizesInDecimalUnits) {
  // Values are truncated, never rounded up: 999999 stays 999K, which keeps each result within four
  // characters.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0B"},          {999, "999B"},        {1000, "1K"},       {1500, "1K"},
      {999999, "999K"},   {1000000, "1M"},      {2500000000ULL, "2G"}, {999999999999ULL, "999G"},
      {1000000000000ULL, "1T"}, {999999999999999ULL, "999T"}, {1000000000000000ULL, "????"},
      {std::numeric_limits<std::uint64_t>::max(), "????"},
  };
  for (const auto& c : cases) {
    char out[8];
    bytes_size_to_4_char(c.first, out, sizeof out);
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

TEST(TorrentFormat, TimesLeft) {
  // Whole units only, rounded down: 9999998 s is 115.7 days and shows as 115D.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0s"},    {59, "59s"},  {60, "1m"},    {3599, "59m"}, {3600, "1h"},
      {86399, "23h"}, {86400, "1D"}, {9999998, "115D"}, {BT_ETA_UNKNOWN, "?"},
  };
  for (const auto& c : cases) {
    char out[8];
    second_to_4_char(c.first, out, sizeof out);
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

TEST(TorrentFormat, ProgressAndTimeLeftNeverOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(bt_progress_percent(0, 0), 0);
  EXPECT_EQ(bt_progress_percent(50, 100), 50);
  EXPECT_EQ(bt_progress_percent(200, 100), 100);
  EXPECT_EQ(bt_progress_percent(-5, 100), 0);
  // Multiplying by 100 first would overflow 64 bits. kMax is odd, so kMax / 2 is slightly under
  // half: an exact quotient rounded down would give 49, not the 50 expected here.
  EXPECT_EQ(bt_progress_percent(kMax / 2, kMax), 50);
  // Zero speed gives the unknown marker instead of a division by zero.
  EXPECT_EQ(bt_eta_seconds(0, 1000, 0), BT_ETA_UNKNOWN);
  EXPECT_EQ(bt_eta_seconds(0, 1000, 10), 100u);
  // More done than the total: nothing left, no wrap to a huge time.
  EXPECT_EQ(bt_eta_seconds(2000, 1000, 10), 0u);
  // A finite but huge time is capped one below the marker, so it is not mistaken for unknown.
  EXPECT_EQ(bt_eta_seconds(0, kMax, 1), BT_ETA_UNKNOWN - 1);
}

}  // namespace
