// Fixture streams from libavcodec's encoder through the loaded library and
// the SDK demultiplexer: records equal libavcodec's decoding (committed
// oracle dumps), whatever the cuts, packet sizes or container.
#include <gtest/gtest.h>

#include <random>

#include "loaded_api.h"
#include "oracle_compare.h"
#include "sim/sim_vdemux.h"

namespace dvbsub_test {
namespace {

const char* const kStreams[] = {"sub2bit", "sub4bit", "sub8bit", "sub4bit_hd"};

// The simulated demultiplexer's settings live outside any Decoder, so they are reset on both sides
// of each test. A piece size chosen by one test must not reach another, even when an assertion
// ends the test early.
class dvbsubStreams : public NoLeakTest {
 protected:
  void SetUp() override {
    NoLeakTest::SetUp();
    sim_vdemux_reset();
  }
  void TearDown() override {
    sim_vdemux_reset();
    NoLeakTest::TearDown();
  }
};

// Pushes `data` through SendData in pieces chosen by `cut` (bytes for the next call).
template <typename Cut>
std::string Decode(const Bytes& data, unsigned demuxType, Cut cut) {
  Decoder d(Loaded(), 1, 2, 0, demuxType);
  std::size_t pos = 0;
  while (pos < data.size()) {
    // The cut must be at least 1, or the loop would not advance. The last piece is shortened to
    // what is left: 1000 bytes cut by 661 go out as 661 and 339.
    std::size_t n = std::min(cut(), data.size() - pos);
    Bytes piece(data.begin() + (long)pos, data.begin() + (long)(pos + n));
    EXPECT_EQ(d.Send(piece), RM_OK);
    pos += n;
  }
  return FormatAll(d.records());
}

// The cut equals the full size, so the loop in Decode runs once. Empty data causes no Send at all.
std::string DecodeWhole(const Bytes& data, unsigned demuxType = RM_VDEMUX_TYPE_TS188) {
  return Decode(data, demuxType, [&] { return data.size(); });
}

// PES packets of the transport stream, in order (test-side demultiplexing).
std::vector<Bytes> PesPackets(const Bytes& ts) {
  // Continuation packets are joined to the latest PES without a look at their PID, so the input
  // may carry only one elementary stream beside its tables.
  std::vector<Bytes> out;
  for (std::size_t i = 0; i + 188 <= ts.size(); i += 188) {
    const std::uint8_t* p = &ts[i];
    // The PID is 13 bits: the low five of p[1], then p[2]. With p[1] = 0x41 and p[2] = 0x00 it is
    // 0x100, and the 0x40 bit marks the start of a PES.
    unsigned pid = ((p[1] & 0x1F) << 8) | p[2];
    if (pid == 0 || pid >= 0x1000 || !(p[3] & 0x10)) continue;  // PAT, PMT, SDT: sections
    // An adaptation field puts a length byte and that many bytes before the payload. A length of 7
    // starts the payload at 12; a length of 183 gives 188, which means no payload, and the packet
    // is skipped.
    std::size_t off = (p[3] & 0x20) ? 5u + p[4] : 4u;
    if (off >= 188) continue;
    if (p[1] & 0x40) {
      if (p[off] != 0 || p[off + 1] != 0 || p[off + 2] != 1) continue;
      out.emplace_back();
    }
    // Payload seen before the first PES start has nothing to belong to and is dropped.
    if (!out.empty()) out.back().insert(out.back().end(), p + off, p + 188);
  }
  for (Bytes& pes : out) {  // cut to PES_packet_length
    // The length field counts the bytes after the first six. Bytes 0x01 0x02 mean 258, so the PES
    // is cut to 264 and anything after it in the last packet goes away.
    std::size_t len = 6u + ((pes[4] << 8) | pes[5]);
    if (pes.size() > len) pes.resize(len);
  }
  return out;
}

Bytes PackHeader() {
  return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
}

TEST_F(dvbsubStreams, MatchLibavcodec) {
  for (const char* name : kStreams) {
    SCOPED_TRACE(name);
    Bytes ts = ReadFile(Fixture(std::string(name) + ".ts"));
    ASSERT_FALSE(ts.empty());
    std::string ours = DecodeWhole(ts);
    std::string oracle = ReadText(Fixture(std::string(name) + ".avdump"));
    ASSERT_FALSE(oracle.empty());
    // CompareWithOracle reports differences as text, so an empty string means the records agree.
    EXPECT_EQ(CompareWithOracle(ParseDump(ours), ParseDump(oracle)), "");
  }
}

TEST_F(dvbsubStreams, SameRecordsWhateverTheCuts) {
  for (const char* name : {"sub2bit", "sub8bit"}) {
    SCOPED_TRACE(name);
    Bytes ts = ReadFile(Fixture(std::string(name) + ".ts"));
    std::string whole = DecodeWhole(ts);
    ASSERT_NE(whole, "");
    EXPECT_EQ(Decode(ts, RM_VDEMUX_TYPE_TS188, [] { return std::size_t{1}; }), whole) << "byte by byte";
    // The fixed seed repeats the same cuts, from 1 to 700 bytes, in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    EXPECT_EQ(Decode(ts, RM_VDEMUX_TYPE_TS188, [&] { return std::size_t(1 + rng() % 700); }), whole) << "random cuts";
    // Pieces of 661 bytes drift through the packets: successive cuts fall 97, 6 and 103 bytes into
    // a packet, so headers and payloads are both split.
    EXPECT_EQ(Decode(ts, RM_VDEMUX_TYPE_TS188, [] { return std::size_t{188 * 3 + 97}; }), whole) << "odd offsets";
    // Here the input arrives whole and the demultiplexer's output is cut instead, which tests
    // reassembly behind the payload callback.
    for (unsigned piece : {1u, 7u, 183u}) {
      sim_vdemux_set_piece_size(piece);
      EXPECT_EQ(DecodeWhole(ts), whole) << "PES pieces of " << piece;
    }
    sim_vdemux_set_piece_size(0);
  }
}

TEST_F(dvbsubStreams, SameRecordsFromTs192AndProgramStreams) {
  Bytes ts = ReadFile(Fixture("sub4bit.ts"));
  std::string whole = DecodeWhole(ts);
  Bytes m2ts;
  for (std::size_t i = 0; i + 188 <= ts.size(); i += 188) {
    // TS-192 packets have four bytes before the 188-byte packet. Their value is arbitrary here,
    // and the records must not depend on it.
    m2ts.insert(m2ts.end(), {0x01, 0x23, 0x45, 0x67});
    m2ts.insert(m2ts.end(), ts.begin() + (long)i, ts.begin() + (long)i + 188);
  }
  std::mt19937 rng(99);
  EXPECT_EQ(Decode(m2ts, RM_VDEMUX_TYPE_TS192, [&] { return std::size_t(1 + rng() % 500); }), whole) << "TS-192";

  Bytes bare, packed;
  for (const Bytes& pes : PesPackets(ts)) {
    Append(bare, pes);
    Append(packed, PackHeader());
    // A padding packet stands between the pack header and the subtitle PES. Its length field says
    // 3, matching the three filler bytes, and the demultiplexer has to step over it without
    // producing a record.
    Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x00, 0x03, 0xFF, 0xFF, 0xFF};
    Append(packed, padding);
    Append(packed, pes);
  }
  packed.insert(packed.end(), {0x00, 0x00, 0x01, 0xB9});
  EXPECT_EQ(DecodeWhole(bare, RM_VDEMUX_TYPE_PS), whole) << "bare PES";
  EXPECT_EQ(Decode(packed, RM_VDEMUX_TYPE_PS, [&] { return std::size_t(1 + rng() % 300); }), whole) << "program stream";
}

// A demultiplexer may mark only a PES's first piece with its time stamp or
// repeat the stamp on every piece: the records are those of whole PES.
TEST_F(dvbsubStreams, PayloadCallbackCutAnywhere) {
  using Stamp = Decoder::Stamp;
  for (const char* name : kStreams) {
    Bytes ts = ReadFile(Fixture(std::string(name) + ".ts"));
    std::string whole = DecodeWhole(ts);
    ASSERT_NE(whole, "") << name;
    for (Stamp stamp : {Stamp::First, Stamp::Every}) {
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{188}, std::size_t{4096}}) {
        // A new decoder for each combination keeps half-assembled data or page state from an
        // earlier one out of the result.
        Decoder d(Loaded());
        std::string out = CaptureOutput([&] {
          for (const Bytes& pes : PesPackets(ts)) {
            // The fixed PES header is nine bytes and byte 8 gives the length of the optional
            // fields after it: 5 puts the payload at 14.
            std::size_t header = 9u + pes[8];
            // The 33-bit stamp is spread over five bytes with marker bits between its parts, which
            // the shifts drop. Bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one
            // second at 90 kHz. The flags are not consulted, so each PES must carry a PTS.
            std::uint64_t pts = ((std::uint64_t)((pes[9] >> 1) & 7) << 30) | ((std::uint64_t)pes[10] << 22) |
                                ((std::uint64_t)(pes[11] >> 1) << 15) | ((std::uint64_t)pes[12] << 7) | (pes[13] >> 1);
            d.Feed(Bytes(pes.begin() + (long)header, pes.end()), pts, piece, stamp);
          }
        });
        EXPECT_EQ(out, "") << name << ", pieces of " << piece;
        EXPECT_EQ(FormatAll(d.records()), whole)
            << name << ", pieces of " << piece << (stamp == Stamp::Every ? ", stamp on every piece" : "");
      }
    }
  }
}

}  // namespace
}  // namespace dvbsub_test
