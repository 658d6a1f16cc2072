// The SDK demultiplexer: transport streams of 188 and 192 bytes, program
// streams and bare PES, cut anywhere; PES data fields of private stream 1
// delivered with their PTS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "host_memory.h"
#include "rmvdemux.h"
#include "sim/sim_core.h"
#include "sim/sim_vdemux.h"
#include "stream_builder.h"

namespace dvbsub_test {
namespace {

struct Piece {
  Bytes data;
  std::uint64_t pts;
  bool ptsValid;
  unsigned kind, streamId, pid;
};

struct Sink {
  std::vector<Piece> pieces;
  static void Callback(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid, RMuint32 kind,
                       RMuint32 streamId, RMuint32 pid, void* context) {
    // The context is the Sink that Open registered. The chunk is copied, so the tests can inspect
    // it after the demultiplexer has moved on.
    static_cast<Sink*>(context)->pieces.push_back(
        {Bytes(chunk, chunk + size), pts, ptsValid != 0, kind, streamId, pid});
  }
  // 0xFFFF selects every piece; it cannot clash with a real PID, which has only 13 bits.
  Bytes All(unsigned pid = 0xFFFF) const {
    Bytes out;
    for (const Piece& p : pieces)
      if (pid == 0xFFFF || p.pid == pid) Append(out, p.data);
    return out;
  }
};

// Holds one demultiplexer and the sink it reports to. A test that deletes demux_ itself must set
// it to nullptr, or TearDown deletes it a second time. TearDown also requires that no host memory
// block is still live.
class dvbsubVdemux : public ::testing::Test {
 protected:
  void SetUp() override { sim_vdemux_reset(); }
  void TearDown() override {
    if (demux_) {
      EXPECT_EQ(RMDeleteVdemux(demux_), RM_OK);
    }
    sim_vdemux_reset();
    EXPECT_EQ(dvbsub_host::Memory().liveBlocks, 0);
  }
  // Overwrites demux_ without deleting the old handle, and leaves earlier pieces in sink_. A test
  // that opens several times has to delete and clear in between.
  void Open(unsigned type) {
    ASSERT_EQ(RMCreateVdemux(&demux_, type), RM_OK);
    RMvdemuxSetCallbackData(demux_, Sink::Callback, &sink_);
  }
  // Feeds `data` in pieces of `cut` bytes (0: whole).
  void Feed(const Bytes& data, std::size_t cut = 0) {
    for (std::size_t pos = 0; pos < data.size();) {
      // The last piece is whatever remains: 10 bytes with a cut of 4 go in as 4, 4 and 2.
      std::size_t n = cut && cut < data.size() - pos ? cut : data.size() - pos;
      ASSERT_EQ(RMvdemuxDemux(demux_, data.data() + pos, (RMuint32)n, 0), RM_OK);
      pos += n;
    }
  }
  SimVdemuxCounters Counters() {
    SimVdemuxCounters c;
    sim_vdemux_counters(&c);
    return c;
  }
  RMvdemux demux_ = nullptr;
  Sink sink_;
};

// Bytes step by 7 modulo 256, so lost or shifted data shows up. A shorter field is a prefix of a
// longer one with the same seed, which the truncation test relies on.
Bytes Field(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; i++) b[i] = (std::uint8_t)(seed + i * 7);
  return b;
}

TEST_F(dvbsubVdemux, TypesAndCreation) {
  // Starts as a non-null value so that the check below proves a failed create clears the handle.
  RMvdemux d = reinterpret_cast<RMvdemux>(0x1);
  EXPECT_EQ(RMCreateVdemux(&d, 1234), RM_ERROR);
  EXPECT_EQ(d, nullptr);
  // The injected code must come back unchanged. Setting RM_OK afterwards lets the later creates
  // succeed.
  sim_vdemux_fail_create(17);
  EXPECT_EQ(RMCreateVdemux(&d, RM_VDEMUX_TYPE_TS188), 17);
  sim_vdemux_fail_create(RM_OK);
  dvbsub_host::FailAllocation(1);
  EXPECT_EQ(RMCreateVdemux(&d, RM_VDEMUX_TYPE_TS188), 40);
  dvbsub_host::ResetMemoryFaults();
  for (unsigned type : {RM_VDEMUX_TYPE_TS188, RM_VDEMUX_TYPE_TS192, RM_VDEMUX_TYPE_PS}) {
    ASSERT_EQ(RMCreateVdemux(&d, type), RM_OK);
    // A refused type must leave the handle usable: the next change and the delete still succeed.
    EXPECT_EQ(RMvdemuxSetType(d, 99), RM_ERROR);
    EXPECT_EQ(RMvdemuxSetType(d, RM_VDEMUX_TYPE_PS), RM_OK);
    EXPECT_EQ(RMDeleteVdemux(d), RM_OK);
  }
  EXPECT_EQ(RMvdemuxDemux(nullptr, nullptr, 0, 0), RM_ERROR);
}

TEST_F(dvbsubVdemux, TransportStreamPiecesAndPts) {
  Open(RM_VDEMUX_TYPE_TS188);
  Bytes field = Field(500, 3);
  unsigned cc = 0;
  // The PTS has its 33rd bit set, so a 32-bit truncation would be caught. With 14 header bytes the
  // PES is 514 bytes long and fills packets with 184, 184 and 146 bytes.
  Bytes ts = TsPackets(Pes(field, 0x1ABCDEF01ull), 0x123, &cc);
  Feed(ts);
  ASSERT_EQ(sink_.pieces.size(), 3u);  // one piece per transport payload
  EXPECT_TRUE(sink_.pieces[0].ptsValid);
  EXPECT_EQ(sink_.pieces[0].pts, 0x1ABCDEF01ull);
  // The time stamp belongs to the start of the PES, so later pieces of the same packet are not
  // marked with one.
  EXPECT_FALSE(sink_.pieces[1].ptsValid);
  EXPECT_EQ(sink_.pieces[0].kind, RM_VDEMUX_KIND_PRIVATE);
  EXPECT_EQ(sink_.pieces[0].streamId, 0xBDu);
  EXPECT_EQ(sink_.pieces[0].pid, 0x123u);
  EXPECT_EQ(sink_.All(), field);
}

TEST_F(dvbsubVdemux, CutAnywhereAndResynchronise) {
  Bytes fields[3] = {Field(1000, 1), Field(10, 2), Field(2000, 3)};
  unsigned cc = 0;
  Bytes ts = {0x12, 0x34, 0x00};  // garbage before the first packet
  for (int i = 0; i < 3; i++) Append(ts, TsPackets(Pes(fields[i], 900u * i), 0x100, &cc));
  Bytes want;
  for (const Bytes& f : fields) Append(want, f);
  std::mt19937 rng(5);
  // Cuts of 187 and 189 drift by one byte against the 188-byte packets, so the split point wanders
  // through them; 1 splits everywhere and 0 feeds the stream whole.
  for (std::size_t cut : {std::size_t{1}, std::size_t{187}, std::size_t{189}, std::size_t{0}}) {
    sink_.pieces.clear();
    Open(RM_VDEMUX_TYPE_TS188);
    Feed(ts, cut);
    EXPECT_EQ(sink_.All(), want) << cut;
    // Deleted here because Open would lose the handle on the next turn.
    RMDeleteVdemux(demux_);
    demux_ = nullptr;
  }
  // Each of the four runs begins with the garbage bytes, and the test does not reset the counters
  // between them; only a lower bound is checked.
  EXPECT_GE(Counters().syncLosses, 3u);
}

TEST_F(dvbsubVdemux, ContinuityAdaptationAndErrors) {
  Open(RM_VDEMUX_TYPE_TS188);
  unsigned cc = 0;
  Bytes a = TsPackets(Pes(Field(600, 1), 0), 0x100, &cc);  // 4 packets
  Bytes b = TsPackets(Pes(Field(50, 9), 90), 0x100, &cc);
  Bytes gap(a.begin(), a.begin() + 188);  // packets 0 and 2: a gap
  // Resumes at the third packet, so the continuity counter runs 0, 2, 3 and the PES has a hole.
  gap.insert(gap.end(), a.begin() + 376, a.end());
  Feed(gap);
  Feed(b);
  // Only the damaged PES counts as dropped. The next one carries on at counter 4, fits a single
  // packet and must arrive whole.
  EXPECT_EQ(Counters().pesDropped, 1u);
  ASSERT_FALSE(sink_.pieces.empty());
  EXPECT_EQ(sink_.pieces.back().data, Field(50, 9));

  // a duplicate packet, an adaptation-only packet and a packet marked in
  // error change nothing
  sink_.pieces.clear();
  cc = 0;
  Bytes c = TsPackets(Pes(Field(400, 4), 0), 0x101, &cc);
  Bytes odd(c.begin(), c.begin() + 188);
  Append(odd, Bytes(c.begin(), c.begin() + 188));
  Bytes adaptation(188, 0xFF);
  // Control bits 0x20 mean no payload, and length 183 fills the packet: 4 + 1 + 183 = 188. Its
  // counter of 5 is out of sequence, which must not count as a gap.
  adaptation[0] = 0x47, adaptation[1] = 0x01, adaptation[2] = 0x01, adaptation[3] = 0x20 | 5, adaptation[4] = 183;
  adaptation[5] = 0;
  Append(odd, adaptation);
  Bytes broken(c.begin() + 188, c.begin() + 376);
  // Sets the transport error flag. The intact copy with the same counter follows, so accepting the
  // broken one would upset the sequence.
  broken[1] |= 0x80;
  Append(odd, broken);
  odd.insert(odd.end(), c.begin() + 188, c.end());
  Feed(odd);
  EXPECT_EQ(sink_.All(0x101), Field(400, 4));
}

TEST_F(dvbsubVdemux, PesLengthsAndOtherStreams) {
  Open(RM_VDEMUX_TYPE_TS188);
  unsigned cc = 0;
  Bytes audio = Pes(Field(100, 1), 0);
  audio[3] = 0xC0;  // not private stream 1: not delivered
  Feed(TsPackets(audio, 0x200, &cc));
  Bytes shortLength = Pes(Field(300, 2), 0);
  // The length covers 3 fixed bytes, 5 of PTS and 50 of data, though 300 data bytes are sent.
  // Delivery must stop at the stated length.
  shortLength[4] = 0, shortLength[5] = 8 + 50;  // header and 50 data bytes
  Feed(TsPackets(shortLength, 0x201, &cc));
  Bytes lying = Pes(Field(30, 3), 0);
  // Header and PTS alone need 8, so a length of 4 leaves no room for data and nothing may be
  // delivered.
  lying[5] = 4;  // PES length shorter than its own header
  Feed(TsPackets(lying, 0x202, &cc));
  EXPECT_EQ(sink_.All(0x200), Bytes{});
  EXPECT_EQ(sink_.All(0x201), Field(50, 2));
  EXPECT_EQ(sink_.All(0x202), Bytes{});
}

TEST_F(dvbsubVdemux, PinnedPidAndPieceSize) {
  unsigned cc1 = 0, cc2 = 0;
  Bytes ts = TsPackets(Pes(Field(300, 1), 0), 0x100, &cc1);
  Append(ts, TsPackets(Pes(Field(300, 2), 0), 0x200, &cc2));
  // The PID and the piece size are set before Open, so they are in force from the first byte.
  sim_vdemux_pin_pid(0x200);
  sim_vdemux_set_piece_size(7);
  Open(RM_VDEMUX_TYPE_TS188);
  Feed(ts);
  EXPECT_EQ(sink_.All(0x100), Bytes{});
  EXPECT_EQ(sink_.All(0x200), Field(300, 2));
  for (const Piece& p : sink_.pieces) EXPECT_LE(p.data.size(), 7u);
  // The small pieces all come from one PES, and only its first may carry the PTS.
  EXPECT_TRUE(sink_.pieces[0].ptsValid);
  EXPECT_FALSE(sink_.pieces[1].ptsValid);
}

TEST_F(dvbsubVdemux, Ts192) {
  unsigned cc = 0;
  Bytes ts = TsPackets(Pes(Field(700, 5), 1234), 0x100, &cc, true);
  Open(RM_VDEMUX_TYPE_TS192);
  // The 714-byte PES makes four 192-byte packets. With cuts of 5 no later packet boundary falls on
  // a cut, so prefixes and headers arrive split.
  Feed(ts, 5);
  EXPECT_EQ(sink_.All(), Field(700, 5));
  EXPECT_EQ(sink_.pieces[0].pts, 1234u);
}

TEST_F(dvbsubVdemux, ProgramStreamAndBarePes) {
  Bytes mpeg2Pack = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xFA, 0xAA, 0xBB};
  Bytes mpeg1Pack = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
  Bytes system = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x03, 0x80, 0x00, 0x01};
  Bytes video = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x05, 0x80, 0x00, 0x00, 0x00, 0x01};  // a start code inside
  Bytes ps;
  Append(ps, mpeg2Pack);
  Append(ps, system);
  Append(ps, video);
  Append(ps, Pes(Field(3000, 1), 4500));
  Append(ps, mpeg1Pack);
  Append(ps, Pes(Field(20, 2), 9000));
  ps.insert(ps.end(), {0x00, 0x00, 0x01, 0xB9});
  // Only the private stream data is expected. The video packet must be skipped by its length,
  // since scanning it for start codes would stop at the one inside.
  Bytes want = Field(3000, 1);
  Append(want, Field(20, 2));
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{13}}) {
    sink_.pieces.clear();
    Open(RM_VDEMUX_TYPE_PS);
    Feed(ps, cut);
    EXPECT_EQ(sink_.All(), want) << cut;
    EXPECT_EQ(sink_.pieces[0].pts, 4500u);
    // A program stream has no PIDs; the callback reports 0.
    EXPECT_EQ(sink_.pieces[0].pid, 0u);
    RMDeleteVdemux(demux_);
    demux_ = nullptr;
  }
  // PES packets with no pack header before them are accepted through the program stream type too.
  Bytes bare = Pes(Field(10, 3), 1);
  Append(bare, Pes(Field(11, 4), 2));
  sink_.pieces.clear();
  Open(RM_VDEMUX_TYPE_PS);
  Feed(bare, 3);
  Bytes wantBare = Field(10, 3);
  Append(wantBare, Field(11, 4));
  EXPECT_EQ(sink_.All(), wantBare);
}

TEST_F(dvbsubVdemux, TraceLines) {
  // A writable array, because mkstemp replaces the Xs in place.
  char path[] = "/tmp/vdemux-trace-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  sim_trace_open(path);
  Open(RM_VDEMUX_TYPE_TS192);
  RMvdemuxReset(demux_);
  RMDeleteVdemux(demux_);
  // The delete has to happen while tracing, as its line is checked below; the null keeps TearDown
  // from repeating it.
  demux_ = nullptr;
  sim_trace_open(nullptr);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  EXPECT_NE(text.str().find("\"call\":\"RMCreateVdemux\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\"type\":4777"), std::string::npos);
  EXPECT_NE(text.str().find("\"call\":\"RMDeleteVdemux\""), std::string::npos);
}

}  // namespace
}  // namespace dvbsub_test
