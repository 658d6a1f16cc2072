// Every container fixture through its reader against ffprobe's packets
// (count, times, key flags, sizes and SHA-256 of the bytes) and against
// what ffmpeg's own stream copy writes for the decoder-side framing:
// h264_mp4toannexb, the m4v and adts muxers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "containers_test_support.h"

namespace {

using sptest::Container;

// How a stream is checked. The value decides how many leading bytes ComparePackets skips in each
// sample and which ffmpeg output CompareStream sets against the joined samples.
enum class Oracle {
  kPackets,  // bytes as stored: each sample is ffprobe's packet
  kAnnexB,   // H.264: the NAL units of ffmpeg's h264_mp4toannexb output
  kM4v,      // MPEG-4 video: extradata, then ffmpeg's m4v output
  kAdts,     // AAC: ADTS header + ffprobe's packet; all equal ffmpeg's adts output
};

// Video and audio have separate oracles because one file can need different framing for each.
// `audioTracks` is the exact number expected and also the number of passes over the file.
struct PeerCase {
  const char* file;
  Container container;
  Oracle video;
  Oracle audio;
  RMuint32 audioTracks;
};

// GoogleTest finds this overload by name and uses it to print the parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.file; }

const PeerCase kCases[] = {
    {"mp4.mp4", Container::kMp4, Oracle::kAnnexB, Oracle::kAdts, 1},
    {"mov.mov", Container::kMp4, Oracle::kAnnexB, Oracle::kAdts, 1},
    {"mp4_two_audio.mp4", Container::kMp4, Oracle::kM4v, Oracle::kAdts, 2},
    {"asf.asf", Container::kAsf, Oracle::kPackets, Oracle::kPackets, 1},
    {"asf_two_audio.asf", Container::kAsf, Oracle::kPackets, Oracle::kPackets, 2},
    {"avi.avi", Container::kAvi, Oracle::kPackets, Oracle::kPackets, 1},
    {"avi_two_audio.avi", Container::kAvi, Oracle::kPackets, Oracle::kPackets, 2},
};

// Copies one stream without re-encoding and returns what ffmpeg writes to standard output. `tail`
// goes in before the final "-" because ffmpeg applies output options to the output named after
// them.
std::vector<RMuint8> Copy(const std::string& path, const std::string& stream, std::vector<std::string> tail) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:" + stream, "-c", "copy"};
  argv.insert(argv.end(), tail.begin(), tail.end());
  argv.push_back("-");
  return sptest::RunForOutput(argv);
}

// Drops sequence and picture parameter sets (types 7 and 8) so that the remaining units can be
// compared even if the two sides place the sets differently. `sets` counts type 7 only, one for
// each SPS and PPS pair.
std::vector<std::vector<RMuint8>> WithoutParameterSets(const std::vector<std::vector<RMuint8>>& nals,
                                                       std::size_t* sets) {
  std::vector<std::vector<RMuint8>> out;
  *sets = 0;
  for (const auto& n : nals) {
    // The type is in the low five bits: 0x67 & 0x1F = 7. An empty unit gets -1, is kept, and so
    // shows up as a difference.
    const int type = n.empty() ? -1 : (n[0] & 0x1F);
    if (type == 7) ++*sets;
    if (type != 7 && type != 8) out.push_back(n);
  }
  return out;
}

// Times, key flags and packet bytes per sample; `strip` bytes of our own
// framing come before the packet (ADTS).
void ComparePackets(const std::vector<kv_sp::Sample>& ours, const std::vector<sptest::PeerPacket>& peer,
                    Oracle oracle, bool video, const std::vector<RMuint8>& extradata) {
  ASSERT_FALSE(peer.empty());
  // Equal counts are required first because the loop indexes both lists. A failed ASSERT leaves
  // only this helper; CompareStream carries on with its own checks.
  ASSERT_EQ(ours.size(), peer.size());
  for (std::size_t i = 0; i < ours.size(); i++) {
    SCOPED_TRACE("sample " + std::to_string(i));
    if (peer[i].hasPts) {
      EXPECT_TRUE(ours[i].hasPts);
      // Times before the start (encoder delay) are clamped at 0.
      const RMint64 want = peer[i].ptsUs < 0 ? 0 : peer[i].ptsUs;
      // The tolerance is 1000 microseconds, which allows for times that a container stores in
      // whole milliseconds.
      EXPECT_NEAR(static_cast<double>(ours[i].ptsUs), static_cast<double>(want), 1000.0);
    }
    // Each audio sample must be marked as a key, whatever ffprobe says about the packet.
    EXPECT_EQ(ours[i].key, video ? peer[i].key : true);
    // Annex B samples carry start codes and added parameter sets, so their size and hash cannot
    // match the stored packet. CompareStream checks their content by NAL unit.
    if (oracle == Oracle::kAnnexB) continue;
    // An ADTS header without a checksum is 7 bytes long and precedes every AAC packet. The MPEG-4
    // extradata precedes the first sample only.
    std::size_t skip = oracle == Oracle::kAdts ? 7 : 0;
    if (oracle == Oracle::kM4v && i == 0) skip = extradata.size();
    // Without this check a short sample would put the start of the range below past its end.
    ASSERT_GE(ours[i].bytes.size(), skip);
    std::vector<RMuint8> payload(ours[i].bytes.begin() + static_cast<std::ptrdiff_t>(skip), ours[i].bytes.end());
    EXPECT_EQ(payload.size(), peer[i].size);
    EXPECT_EQ(sptest::Sha256Hex(payload), peer[i].sha256);
  }
}

void CompareStream(const std::string& path, const std::vector<kv_sp::Sample>& ours, Oracle oracle,
                   const std::string& stream, bool video) {
  std::vector<RMuint8> extradata;
  if (oracle == Oracle::kM4v) extradata = sptest::ProbeExtradata(path, stream);
  ComparePackets(ours, sptest::ProbePackets(path, stream), oracle, video, extradata);
  const std::vector<RMuint8> all = sptest::Concat(ours);
  if (oracle == Oracle::kAdts) {
    // Comparing inside EXPECT_TRUE keeps a failure from printing both streams byte by byte.
    EXPECT_TRUE(all == Copy(path, stream, {"-f", "adts"})) << "ADTS stream differs from ffmpeg's";
  } else if (oracle == Oracle::kM4v) {
    ASSERT_FALSE(extradata.empty());
    // The expected stream is put together in the order a decoder needs: configuration first, then
    // the frames.
    std::vector<RMuint8> peer = extradata;
    const std::vector<RMuint8> m4v = Copy(path, stream, {"-f", "m4v"});
    peer.insert(peer.end(), m4v.begin(), m4v.end());
    EXPECT_TRUE(all == peer) << "MPEG-4 stream differs from extradata + ffmpeg's m4v";
  } else if (oracle == Oracle::kAnnexB) {
    std::size_t ourSets = 0, peerSets = 0;
    const auto oursNals = WithoutParameterSets(sptest::NalUnits(all), &ourSets);
    const auto peerNals = WithoutParameterSets(
        sptest::NalUnits(Copy(path, stream, {"-bsf:v", "h264_mp4toannexb", "-f", "h264"})), &peerSets);
    ASSERT_FALSE(peerNals.empty());
    EXPECT_TRUE(oursNals == peerNals) << "NAL units differ: " << oursNals.size() << " vs " << peerNals.size();
    // The parameter sets open every key frame.
    std::size_t keys = 0;
    for (const kv_sp::Sample& s : ours) {
      if (!s.key) continue;
      keys++;
      const auto nals = sptest::NalUnits(s.bytes);
      // Both parameter sets and at least one more unit; the check also protects the two index
      // accesses below.
      ASSERT_GE(nals.size(), 3u);
      EXPECT_EQ(nals[0][0] & 0x1F, 7);
      EXPECT_EQ(nals[1][0] & 0x1F, 8);
    }
    // Together with the loop above this allows exactly one SPS for each key frame, and none in any
    // other sample.
    EXPECT_EQ(ourSets, keys);
    EXPECT_EQ(peerSets, keys);
  }
}

// Shared by the parameterized test and the piped file. Each audio track gets a newly opened
// source, so every pass reads from the start with that track selected.
void ExpectSamplesMatchFfmpeg(const PeerCase& c) {
  const std::string path = sptest::MediaPath(c.file);
  for (RMuint32 track = 0; track < c.audioTracks; track++) {
    SCOPED_TRACE("audio track " + std::to_string(track));
    sptest::Opened o(c.container, path);
    ASSERT_EQ(o.status, RM_OK);
    const kv_sp::SourceInfo& info = o.source->Info();
    EXPECT_TRUE(info.hasVideo);
    ASSERT_EQ(info.audioTracks, c.audioTracks);
    ASSERT_EQ(info.audio.size(), c.audioTracks);
    ASSERT_EQ(o.source->SelectAudio(track), RM_OK);
    EXPECT_EQ(o.source->SelectedAudio(), track);
    sptest::Collected got = sptest::Collect(o.source.get());
    EXPECT_EQ(got.end, 0);
    // The video does not depend on the chosen audio track, so one comparison is enough and saves
    // further ffmpeg runs.
    if (track == 0) {
      SCOPED_TRACE("video");
      CompareStream(path, got.video, c.video, "v:0", true);
    }
    SCOPED_TRACE("audio");
    CompareStream(path, got.audio, c.audio, "a:" + std::to_string(track), false);
  }
}

// Empty, since the fixture only carries the parameter type.
class ContainerPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(ContainerPeer, SamplesMatchFfmpeg) { ExpectSamplesMatchFfmpeg(GetParam()); }

// Written to a pipe, the file keeps the sizes the muxer could not go back to
// fill in (an ASF with the broadcast flag, a Data object of 50 bytes and no
// packet count): every packet to the end of the file plays.
TEST(ContainerPeerPiped, AsfPlaysEveryPacketToTheEnd) {
  const std::vector<RMuint8> file = sptest::ReadFileBytes(sptest::MediaPath("asf_piped.asf"));
  const RMuint8 data[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  const auto at = std::search(file.begin(), file.end(), data, data + 16);
  ASSERT_LT(at + 50, file.end());
  // Byte 16 is the lowest byte of the object's little-endian size. 50 covers just the object's own
  // header (16 + 8 + 16 + 8 + 2), as if no packets followed.
  EXPECT_EQ(at[16], 50) << "the fixture's Data object has a size";
  ExpectSamplesMatchFfmpeg({"asf_piped.asf", Container::kAsf, Oracle::kPackets, Oracle::kPackets, 1});
}

TEST_P(ContainerPeer, DurationAndTracks) {
  const PeerCase& c = GetParam();
  const std::string path = sptest::MediaPath(c.file);
  sptest::Opened o(c.container, path);
  ASSERT_EQ(o.status, RM_OK);
  const RMint64 peer = sptest::ProbeDurationMs(path);
  ASSERT_GT(peer, 0);
  EXPECT_NEAR(static_cast<double>(o.source->Info().durationMs), static_cast<double>(peer), 60.0);
  // Valid indexes end at audioTracks - 1, so this one is just past the last. The refusal must
  // leave track 0 selected.
  EXPECT_EQ(o.source->SelectAudio(c.audioTracks), RM_ERROR);
  EXPECT_EQ(o.source->SelectedAudio(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContainerPeer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PeerCase>& i) {
                           // Test names may hold only letters, digits and underscores, so
                           // "mp4.mp4" becomes "mp4_mp4". The names must also stay distinct after
                           // this change.
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Languages as the containers store them, in UTF-16LE.
struct LanguageCase {
  const char* file;
  Container container;
  const char* first;
  const char* second;
};

// MP4 stores three-letter codes and the ASF file two-letter ones; the reader passes each on as
// stored, without converting between them.
const LanguageCase kLanguages[] = {
    {"mp4_two_audio.mp4", Container::kMp4, "eng", "fra"},
    {"asf_two_audio.asf", Container::kAsf, "en", "fr"},
};

TEST(ContainerLanguages, AudioTracksCarryTheirLanguageNames) {
  for (const LanguageCase& c : kLanguages) {
    SCOPED_TRACE(c.file);
    sptest::Opened o(c.container, sptest::MediaPath(c.file));
    ASSERT_EQ(o.status, RM_OK);
    const kv_sp::SourceInfo& info = o.source->Info();
    ASSERT_EQ(info.audio.size(), 2u);
    EXPECT_EQ(info.audio[0].language, sptest::Utf16(c.first));
    EXPECT_EQ(info.audio[1].language, sptest::Utf16(c.second));
    // Language queries find a track by its stream number, so two tracks sharing one could not be
    // told apart.
    EXPECT_NE(info.audio[0].streamNumber, info.audio[1].streamNumber);
  }
  // A track whose language is undetermined has to report an empty name, not the code itself.
  sptest::Opened plain(Container::kMp4, sptest::MediaPath("mp4.mp4"));
  ASSERT_EQ(plain.status, RM_OK);
  EXPECT_EQ(plain.source->Info().audio[0].language, "");  // "und"
}

}  // namespace
