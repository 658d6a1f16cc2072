// The packet cutter on packets from the test writer: valid layouts give
// payloads inside the packet, hostile ones their refusal.
#include <gtest/gtest.h>

#include <ostream>

#include "asf_writer.h"
#include "testtools/asf_packet.h"

namespace {

using testtools::AsfCut;
using testtools::AsfPayload;
using tttest::AsfPacketLayout;
using tttest::AsfPayloadSpec;

constexpr uint32_t kSize = 256;

// Fills the data with one byte derived from the stream, 0xA1 for stream 1, so a cut that starts in
// the headers or runs into the zero padding shows up when the data is compared.
AsfPayloadSpec Payload(uint8_t stream, uint32_t offset, uint32_t time, size_t bytes) {
  AsfPayloadSpec p;
  p.stream = stream;
  p.objectOffset = offset;
  p.time = time;
  p.data = std::string(bytes, static_cast<char>(0xA0 + stream));
  return p;
}

// Leaves `multiple` false: the packet has no payload count and no payload length field, so the
// cutter must derive the length from packet size and padding.
AsfPacketLayout Single(AsfPayloadSpec p) {
  AsfPacketLayout s;
  s.payloads = {p};
  return s;
}

AsfPacketLayout Multiple(std::vector<AsfPayloadSpec> p) {
  AsfPacketLayout s;
  s.multiple = true;
  s.payloads = std::move(p);
  return s;
}

// For a refusal `lengths` stays empty and is not looked at; on kOk it holds one entry per payload,
// in packet order.
struct CutCase {
  const char* name;
  AsfPacketLayout packet;
  AsfCut result;
  std::vector<uint32_t> lengths;  // on kOk
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Works on a copy, and a lambda without captures converts to the function pointer, so a case can
// change one field within a single expression.
AsfPacketLayout With(AsfPacketLayout s, void (*change)(AsfPacketLayout&)) {
  change(s);
  return s;
}

class Cut : public testing::TestWithParam<CutCase> {};

TEST_P(Cut, PayloadsOrRefusal) {
  const CutCase& c = GetParam();
  const std::string bytes = tttest::BuildPacket(c.packet, kSize);
  AsfPayload payloads[testtools::kAsfMaxPayloads];
  // No case has 99 payloads, so a cutter that answers kOk without setting the count fails, even
  // where zero payloads are expected.
  uint32_t count = 99;
  const AsfCut cut = CutAsfPacket(reinterpret_cast<const RMuint8*>(bytes.data()), kSize, payloads, &count);
  ASSERT_EQ(static_cast<int>(cut), static_cast<int>(c.result));
  if (cut != AsfCut::kOk) return;
  ASSERT_EQ(count, c.lengths.size());
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(payloads[i].length, c.lengths[i]);
    EXPECT_LE(payloads[i].offset + payloads[i].length, kSize);
    const std::string data = bytes.substr(payloads[i].offset, payloads[i].length);
    EXPECT_EQ(data, c.packet.payloads[i].data);
    EXPECT_EQ(payloads[i].presentationTime, c.packet.payloads[i].time);
    // Offset 0 marks the first piece of a media object; in MultiplePayloads the second payload, at
    // offset 50, continues one.
    EXPECT_EQ(payloads[i].objectStart, c.packet.payloads[i].objectOffset == 0);
  }
}

// SinglePayload by numbers: 12 bytes of packet header and 15 of payload header precede 200 of
// data, which leaves 29 of padding, and 256 - 27 - 29 gives 200 back. The refusals break such sums
// or the field codes: ReplicatedPastThePacket wants 250 bytes after the first 19,
// PaddingPastThePacket leaves 1 byte for everything else, and property 0x5C turns the replicated
// length code from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Packets, Cut,
    testing::Values(
        CutCase{"SinglePayload", Single(Payload(0x81, 0, 1000, 200)), AsfCut::kOk, {200}},
        CutCase{"MultiplePayloads", Multiple({Payload(1, 0, 40, 50), Payload(1, 50, 40, 60)}), AsfCut::kOk, {50, 60}},
        CutCase{"NoErrorCorrection", With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.errorCorrection = false; }),
                AsfCut::kOk, {100}},
        // Without error correction the first byte is the length type flags:
        // 0x10 there is a two-byte padding field, not opaque data.
        CutCase{"BitsOfLengthTypeWithoutErrorCorrection",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.errorCorrection = false; s.lengthFlags = 0x70; }),
                AsfCut::kOk, {100}},
        CutCase{"OpaqueWithErrorCorrection",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.errorCorrectionFlags = 0x92; }), AsfCut::kOpaque, {}},
        CutCase{"ErrorCorrectionLengthType",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.errorCorrectionFlags = 0xA2; }), AsfCut::kError, {}},
        CutCase{"CompressedReplicated",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.payloads[0].replicated = 1; }),
                AsfCut::kCompressed, {}},
        CutCase{"ReplicatedBelowEight",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.payloads[0].replicated = 4; }), AsfCut::kError, {}},
        CutCase{"ReplicatedPastThePacket",
                With(Single(Payload(1, 0, 0, 0)), [](AsfPacketLayout& s) { s.payloads[0].replicated = 250; }), AsfCut::kError, {}},
        CutCase{"NoReplicatedLengthField",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.property = 0x5C; }), AsfCut::kError, {}},
        CutCase{"PayloadPastThePacket",
                With(Multiple({Payload(1, 0, 0, 50)}), [](AsfPacketLayout& s) { s.payloadLength = 300; }), AsfCut::kError, {}},
        CutCase{"PaddingPastThePacket",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.padding = 255; }), AsfCut::kError, {}},
        CutCase{"FourBytePaddingField",
                With(Single(Payload(1, 0, 0, 100)), [](AsfPacketLayout& s) { s.lengthFlags = 0x18; s.padding = 0x7fffffff; }),
                AsfCut::kError, {}},
        CutCase{"NoPayloadLengthField",
                With(Multiple({Payload(1, 0, 0, 50)}), [](AsfPacketLayout& s) { s.payloadLengthCode = 0; }), AsfCut::kError, {}},
        CutCase{"ZeroPayloads", Multiple({}), AsfCut::kOk, {}}),
    [](const testing::TestParamInfo<CutCase>& tp) { return std::string(tp.param.name); });

// The default flags carry no packet length field, so the size argument is the only bound the
// cutter has. The buffer always holds all 256 bytes, so reading past `size` would not crash; the
// offset check is what notices a payload beyond it. Being a plain TEST, it can share the name Cut,
// as the parameterized suite registers as Packets/Cut.
TEST(Cut, EveryPrefixOfAPacketIsCutInsideIt) {
  const std::string bytes = tttest::BuildPacket(Multiple({Payload(1, 0, 0, 80), Payload(1, 80, 0, 90)}), kSize);
  for (uint32_t size = 1; size <= kSize; ++size) {
    AsfPayload payloads[testtools::kAsfMaxPayloads];
    uint32_t count = 0;
    // A refusal is a fine answer for a shortened packet; only accepted ones have payloads to
    // check.
    if (CutAsfPacket(reinterpret_cast<const RMuint8*>(bytes.data()), size, payloads, &count) != AsfCut::kOk) continue;
    for (uint32_t i = 0; i < count; ++i) EXPECT_LE(payloads[i].offset + payloads[i].length, size);
  }
}

}  // namespace
