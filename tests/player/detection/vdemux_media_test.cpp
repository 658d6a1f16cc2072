// The demultiplexer's media delivery and stream table, on the media
// fixtures: data kinds, selection, carried-over packets, sub-stream headers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "detection_test_support.h"
#include "rmvdemux.h"

namespace {

// What the callbacks gathered during one run. Bytes are joined per stream in delivery order, so
// two runs can be compared whatever the size of their chunks; `kinds` and the LPCM fields keep
// only the latest report.
struct Collected {
  std::map<RMuint32, std::string> bytes;  // by pid (TS) or stream id (PS)
  std::map<RMuint32, RMuint32> kinds;
  std::map<RMuint32, RMuint32> ptsCount;
  RMuint32 lpcmCalls = 0, lpcmRate = 0, lpcmChannels = 0, lpcmBits = 0;
};

void OnPayload(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid, RMuint32 kind,
               RMuint32 streamId, RMuint32 pid, void* context) {
  (void)pts;
  Collected* c = static_cast<Collected*>(context);
  // A program stream has no pid and reports 0, so its stream id becomes the key: 0xE0 for video,
  // 0xBD for private stream 1.
  RMuint32 key = pid ? pid : streamId;
  c->bytes[key].append(reinterpret_cast<const char*>(chunk), size);
  c->kinds[key] = kind;
  if (ptsValid) c->ptsCount[key]++;
}

void OnLpcm(void* context, RMuint32 subId, RMuint32 rate, RMuint32 channels, RMuint32 bits) {
  (void)subId;
  Collected* c = static_cast<Collected*>(context);
  c->lpcmCalls++;
  c->lpcmRate = rate;
  c->lpcmChannels = channels;
  c->lpcmBits = bits;
}

struct Stream {
  RMuint32 pid, sub, type;
};

struct Demuxed {
  Collected got;
  std::vector<Stream> streams;
};

// Demultiplexes a whole file in pieces of `piece` bytes.
Demuxed Demux(const std::string& file, RMuint32 type, RMuint32 piece, bool media = true, RMuint32 audioPid = 0) {
  Demuxed d;
  std::vector<unsigned char> data = dettest::ReadAll(dettest::MediaDir() + "/" + file);
  RMvdemux demux = nullptr;
  EXPECT_EQ(RMCreateVdemux(&demux, type), RM_OK);
  // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
  // the null handle is handled here.
  if (!demux) return d;
  if (media) {
    // Without these two calls no selection is made at all, which is a different state from
    // selecting 0. With 0 on both sides video and every audio stream are delivered.
    RMvdemuxSetVideoStream(demux, 0, 0);
    RMvdemuxSetAudioStream(demux, audioPid, audioPid);
  }
  // The context points into the local result, which is valid because the demultiplexer is deleted
  // before the function returns.
  RMvdemuxSetCallbackData(demux, OnPayload, &d.got);
  EXPECT_EQ(RMvdemuxSetAudioCallbacks(demux, nullptr, OnLpcm, nullptr, nullptr), RM_OK);
  for (size_t at = 0; at < data.size(); at += piece) {
    // The last piece is whatever remains: 1000 bytes in pieces of 512 go in as 512 and 488.
    RMuint32 n = static_cast<RMuint32>(std::min<size_t>(piece, data.size() - at));
    RMvdemuxDemux(demux, data.data() + at, n, 0);
  }
  RMuint32 count = 0;
  RMvdemuxGetNumberOfStreams(demux, &count);
  for (RMuint32 i = 0; i < count; i++) {
    Stream s{};
    EXPECT_EQ(RMvdemuxGetStreamType(demux, i, &s.pid, &s.sub, &s.type), RM_OK);
    d.streams.push_back(s);
  }
  // `count` is one past the last valid index. The null outputs show that the index is refused
  // before anything is written.
  EXPECT_EQ(RMvdemuxGetStreamType(demux, count, nullptr, nullptr, nullptr), RM_ERROR);
  RMDeleteVdemux(demux);
  return d;
}

TEST(VdemuxMedia, TransportStreamTableFromThePmt) {
  Demuxed d = Demux("ts_two_audio.ts", RM_VDEMUX_TYPE_TS188, 512);
  ASSERT_EQ(d.streams.size(), 3u);
  // The table follows the PMT: MPEG-2 video is type 2, MPEG-1 audio type 3 and AC-3 type 129,
  // which is 0x81.
  EXPECT_EQ(d.streams[0].pid, 0x100u);
  EXPECT_EQ(d.streams[0].type, 2u);
  EXPECT_EQ(d.streams[1].type, 3u);
  EXPECT_EQ(d.streams[2].pid, 0x102u);
  EXPECT_EQ(d.streams[2].type, 129u);
  EXPECT_EQ(d.got.kinds[0x100], RM_VDEMUX_KIND_VIDEO);
  EXPECT_EQ(d.got.kinds[0x101], RM_VDEMUX_KIND_AUDIO);
  EXPECT_EQ(d.got.kinds[0x102], RM_VDEMUX_KIND_AUDIO);
  EXPECT_GT(d.got.ptsCount[0x100], 40u);
}

TEST(VdemuxMedia, PrivateTypesDecidedBySyncWord) {
  // ffmpeg gives DTS the PMT type 0x82; its sync word makes it 136
  Demuxed d = Demux("ts_dts.ts", RM_VDEMUX_TYPE_TS188, 4096);
  ASSERT_EQ(d.streams.size(), 2u);
  EXPECT_EQ(d.streams[1].type, 136u);
  EXPECT_EQ(d.got.kinds[d.streams[1].pid], RM_VDEMUX_KIND_AUDIO);
  // Packets of 192 bytes put 4 bytes in front of each 188-byte transport packet, and these must be
  // skipped for the table to come out right.
  Demuxed m2ts = Demux("m2ts.m2ts", RM_VDEMUX_TYPE_TS192, 4096);
  ASSERT_EQ(m2ts.streams.size(), 2u);
  EXPECT_EQ(m2ts.streams[0].type, 27u);
  EXPECT_EQ(m2ts.streams[1].type, 129u);
}

TEST(VdemuxMedia, PacketsCutAnywhereGiveTheSameData) {
  // The piece is larger than the file, so everything goes in with one call and serves as the
  // reference.
  Demuxed whole = Demux("ts_h264.ts", RM_VDEMUX_TYPE_TS188, 1 << 30);
  // 1 splits every header, 7 drifts across the packet borders, 188 matches them, and 1000 holds 5
  // packets and 60 bytes of the next. Each cut must be carried over to the following call without
  // losing or repeating a byte.
  for (RMuint32 piece : {1u, 7u, 188u, 512u, 1000u}) {
    Demuxed cut = Demux("ts_h264.ts", RM_VDEMUX_TYPE_TS188, piece);
    EXPECT_EQ(cut.got.bytes, whole.got.bytes) << piece;
  }
  Demuxed ps = Demux("vob_ac3.vob", RM_VDEMUX_TYPE_VOB, 1 << 30);
  Demuxed psCut = Demux("vob_ac3.vob", RM_VDEMUX_TYPE_VOB, 3);
  EXPECT_EQ(psCut.got.bytes, ps.got.bytes);
}

TEST(VdemuxMedia, SelectionDeliversOnlyTheChosenStream) {
  Demuxed d = Demux("ts_two_audio.ts", RM_VDEMUX_TYPE_TS188, 512, true, 0x102);
  // Video was selected as 0, just as in the runs that deliver everything. Once the audio side
  // names a pid, the side left at 0 delivers nothing, so one key remains.
  EXPECT_EQ(d.got.bytes.size(), 1u);
  EXPECT_GT(d.got.bytes[0x102].size(), 1000u);
  ASSERT_EQ(d.streams.size(), 3u);  // the table still lists every stream
}

TEST(VdemuxMedia, SubtitleDeliveryUnchangedWithoutSelection) {
  // no selection call: only private stream 1 is delivered, and these
  // files have none in a transport stream
  Demuxed ts = Demux("ts_mpeg2.ts", RM_VDEMUX_TYPE_TS188, 512, false);
  EXPECT_TRUE(ts.got.bytes.empty());
  ASSERT_EQ(ts.streams.size(), 2u);  // the stream table is there all the same
}

TEST(VdemuxMedia, ProgramStreamSubStreams) {
  Demuxed ac3 = Demux("ps_ac3.mpg", RM_VDEMUX_TYPE_PS, 512);
  ASSERT_EQ(ac3.streams.size(), 2u);
  EXPECT_EQ(ac3.streams[0].pid, 0xE0u);
  EXPECT_EQ(ac3.streams[0].type, 2u);
  EXPECT_EQ(ac3.streams[1].pid, 0xBDu);
  EXPECT_EQ(ac3.streams[1].sub, 0x80u);
  EXPECT_EQ(ac3.streams[1].type, 129u);
  // the sub-stream header is taken off: the data starts with an AC-3 frame
  const std::string& audio = ac3.got.bytes[0xBD];
  ASSERT_GT(audio.size(), 2u);
  // 0x0B 0x77 is the AC-3 sync word. A sub-stream header left in place would put the sub-stream id
  // 0x80 first.
  EXPECT_EQ(static_cast<unsigned char>(audio[0]), 0x0B);
  EXPECT_EQ(static_cast<unsigned char>(audio[1]), 0x77);

  Demuxed dts = Demux("ps_dca.mpg", RM_VDEMUX_TYPE_PS, 512);
  ASSERT_EQ(dts.streams.size(), 2u);
  EXPECT_EQ(dts.streams[1].type, 136u);

  Demuxed pcm = Demux("ps_pcm_s16be.mpg", RM_VDEMUX_TYPE_PS, 512);
  ASSERT_EQ(pcm.streams.size(), 2u);
  EXPECT_EQ(pcm.streams[1].type, 130u);
  // LPCM has no frame header of its own, so rate, channels and sample size come from the
  // sub-stream header and reach the test through OnLpcm, not with the payload.
  EXPECT_GT(pcm.got.lpcmCalls, 0u);
  EXPECT_EQ(pcm.got.lpcmRate, 48000u);
  EXPECT_EQ(pcm.got.lpcmChannels, 1u);
  EXPECT_EQ(pcm.got.lpcmBits, 16u);
}

TEST(VdemuxMedia, Mpeg1SystemHeaders) {
  Demuxed d = Demux("m1s.mpg", RM_VDEMUX_TYPE_M1S, 512);
  ASSERT_EQ(d.streams.size(), 2u);
  EXPECT_EQ(d.streams[0].type, 1u);
  EXPECT_EQ(d.streams[1].type, 3u);
  // Only a PES packet that carries a time stamp is counted, so this figure is lower than the
  // number of payload calls may be.
  EXPECT_EQ(d.got.ptsCount[0xE0], 19u);  // PES that begin a picture
  EXPECT_EQ(d.got.ptsCount[0xC0], 48u);
  // the video data starts with the sequence header
  const std::string& v = d.got.bytes[0xE0];
  ASSERT_GT(v.size(), 4u);
  // The length is given because the literal holds zero bytes: without it the string would end at
  // the first one and be empty.
  EXPECT_EQ(v.substr(0, 4), std::string("\x00\x00\x01\xB3", 4));
}

TEST(VdemuxMedia, ResetStateKeepsTheTableResetEmptiesIt) {
  std::vector<unsigned char> data = dettest::ReadAll(dettest::MediaDir() + "/ts_mpeg2.ts");
  RMvdemux demux = nullptr;
  ASSERT_EQ(RMCreateVdemux(&demux, RM_VDEMUX_TYPE_TS188), RM_OK);
  RMvdemuxSetVideoStream(demux, 0, 0);
  // Twenty whole packets are enough for the PMT to arrive and fill the table.
  RMvdemuxDemux(demux, data.data(), 188 * 20, 0);
  RMuint32 count = 0;
  RMvdemuxGetNumberOfStreams(demux, &count);
  EXPECT_EQ(count, 2u);
  // Drops the parsing state but keeps the streams already found, whereas RMvdemuxReset below
  // forgets those as well and the count returns to 0.
  RMvdemuxResetState(demux);
  RMvdemuxGetNumberOfStreams(demux, &count);
  EXPECT_EQ(count, 2u);
  RMvdemuxReset(demux);
  RMvdemuxGetNumberOfStreams(demux, &count);
  EXPECT_EQ(count, 0u);
  // The second argument is accepted only as null, as Demux passes it. The value 1 merely has to be
  // non-null, since the call is refused.
  EXPECT_EQ(RMvdemuxSetAudioCallbacks(demux, reinterpret_cast<void*>(1), nullptr, nullptr, nullptr), RM_ERROR);
  RMDeleteVdemux(demux);
}

}  // namespace
