// ASF data packets built by hand: the payload forms ffmpeg does not write
// (compressed payloads, dword lengths, explicit padding), error correction
// data, and fields cut short.
#include <gtest/gtest.h>

#include "source_asf_internal.h"

namespace {

using Bytes = std::vector<RMuint8>;

void Le(Bytes* b, RMuint32 v, int n) {
  for (int i = 0; i < n; i++) b->push_back(static_cast<RMuint8>(v >> (8 * i)));
}

// Error correction (2 bytes), then the payload parsing information:
// flags, property flags, packet length (word), padding (byte), send time,
// duration. Property flags: replicated byte, offset dword, object byte,
// stream byte.
Bytes Head(RMuint8 flags, RMuint32 packetLength, RMuint32 padding) {
  Bytes b = {0x82, 0x00, 0x00, flags, 0x5D};
  Le(&b, packetLength, 2);
  Le(&b, padding, 1);
  Le(&b, 1234, 4);
  Le(&b, 0, 2);
  return b;
}

constexpr RMuint8 kSingle = 0x40 | 0x08;          // packet length word, padding byte
constexpr RMuint8 kMultiple = kSingle | 0x01;

struct Parsed {
  bool ok;
  std::vector<kv_sp::asf::Payload> payloads;
};

Parsed Parse(const Bytes& b) {
  Parsed p;
  p.ok = kv_sp::asf::ParsePacket(kv_sp::ByteView{b.data(), b.size()}, &p.payloads);
  return p;
}

TEST(AsfPacket, SinglePayloadWithPadding) {
  Bytes b = Head(kSingle, 0, 3);
  b.push_back(0x82);  // key frame of stream 2
  b.push_back(7);     // object 7
  Le(&b, 0, 4);       // offset 0
  b.push_back(8);     // replicated: object size, presentation time
  Le(&b, 4, 4);
  Le(&b, 5000, 4);
  for (RMuint8 c : {1, 2, 3, 4}) b.push_back(c);
  for (int i = 0; i < 3; i++) b.push_back(0);  // padding
  const Parsed p = Parse(b);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.payloads.size(), 1u);
  const auto& x = p.payloads[0];
  EXPECT_EQ(x.stream, 2u);
  EXPECT_TRUE(x.key);
  EXPECT_EQ(x.object, 7u);
  EXPECT_EQ(x.objectSize, 4u);
  EXPECT_EQ(x.timeMs, 5000u);
  ASSERT_EQ(x.data.n, 4u);
  EXPECT_EQ(x.data.p[3], 4);
}

TEST(AsfPacket, MultiplePayloadsAndACompressedOne) {
  Bytes b = Head(kMultiple, 0, 0);
  b.push_back(0xC0 | 2);  // two payloads, dword lengths
  // a fragment: offset 10 of a 30-byte object
  b.push_back(0x01);
  b.push_back(3);
  Le(&b, 10, 4);
  b.push_back(8);
  Le(&b, 30, 4);
  Le(&b, 700, 4);
  Le(&b, 5, 4);
  for (int i = 0; i < 5; i++) b.push_back(0xAA);
  // compressed: three objects of 2, 0 and 1 bytes, 40 ms apart from 900 ms
  b.push_back(0x03);
  b.push_back(9);
  Le(&b, 900, 4);
  b.push_back(1);
  b.push_back(40);
  Le(&b, 6, 4);
  for (RMuint8 c : {2, 0x11, 0x12, 0, 1, 0x13}) b.push_back(c);
  const Parsed p = Parse(b);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.payloads.size(), 4u);
  EXPECT_EQ(p.payloads[0].offset, 10u);
  EXPECT_EQ(p.payloads[0].objectSize, 30u);
  EXPECT_EQ(p.payloads[0].data.n, 5u);
  const RMuint32 times[] = {900, 940, 980};
  const std::size_t sizes[] = {2, 0, 1};
  for (int i = 0; i < 3; i++) {
    const auto& x = p.payloads[static_cast<std::size_t>(1 + i)];
    EXPECT_EQ(x.stream, 3u);
    EXPECT_EQ(x.offset, 0u);
    EXPECT_EQ(x.timeMs, times[i]);
    EXPECT_EQ(x.objectSize, sizes[i]);
    EXPECT_EQ(x.data.n, sizes[i]);
  }
  EXPECT_EQ(p.payloads[3].data.p[0], 0x13);
}

TEST(AsfPacket, DamagedPacketsAreRefused) {
  Bytes good = Head(kMultiple, 0, 0);
  good.push_back(0xC0 | 1);
  good.push_back(0x01);
  good.push_back(3);
  Le(&good, 0, 4);
  good.push_back(8);
  Le(&good, 3, 4);
  Le(&good, 700, 4);
  Le(&good, 3, 4);
  for (int i = 0; i < 3; i++) good.push_back(0x55);
  ASSERT_TRUE(Parse(good).ok);
  for (std::size_t n = 0; n < good.size(); n++) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Parse(cut).ok) << "cut at " << n;
  }
  struct Patch {
    const char* what;
    std::size_t at;
    RMuint8 value;
  } patches[] = {
      {"payload length past the packet", good.size() - 7, 0xFF},
      {"replicated length past the packet", 21, 0xF0},
      {"padding past the packet", 7, 0xFF},
      {"error correction length type", 0, 0xE2},
      {"replicated data too short", 21, 4},
  };
  for (const Patch& p : patches) {
    Bytes bad = good;
    bad[p.at] = p.value;
    EXPECT_FALSE(Parse(bad).ok) << p.what;
  }
}

}  // namespace
