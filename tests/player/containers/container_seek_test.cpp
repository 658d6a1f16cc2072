// Seeking and switching audio: SeekPosition names the key frame SeekSeconds
// goes on from, a seek past the end changes nothing, a switched audio track
// goes on with the other track's samples.
#include <gtest/gtest.h>

#include "containers_test_support.h"

namespace {

using sptest::Container;

struct SeekCase {
  const char* file;
  Container container;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case;
// without it the parameter would appear as raw bytes.
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.file; }

const SeekCase kCases[] = {
    {"mp4.mp4", Container::kMp4},           {"mov.mov", Container::kMp4},
    {"mp4_two_audio.mp4", Container::kMp4}, {"asf.asf", Container::kAsf},
    {"asf_two_audio.asf", Container::kAsf}, {"avi.avi", Container::kAvi},
    {"avi_two_audio.avi", Container::kAvi},
};

class ContainerSeek : public ::testing::TestWithParam<SeekCase> {};

// The size check comes first because stepping back further than the start of `a` would be
// undefined. An empty tail matches everything.
bool EndsWith(const std::vector<RMuint8>& a, const std::vector<RMuint8>& tail) {
  return a.size() >= tail.size() && std::equal(tail.begin(), tail.end(), a.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

// The first video sample from here on.
bool NextVideo(kv_sp::SampleSource* s, kv_sp::Sample* out) {
  // The bound turns a source that never ends into a failed assertion instead of a hanging test.
  for (int i = 0; i < 100000; i++) {
    if (s->Next(out) <= 0) return false;
    if (out->track == kv_sp::Track::kVideo) return true;
  }
  return false;
}

TEST_P(ContainerSeek, SeekLandsOnTheKeyFrameSeekPositionNames) {
  const std::string path = sptest::MediaPath(GetParam().file);
  sptest::Opened o(GetParam().container, path);
  ASSERT_EQ(o.status, RM_OK);
  const sptest::Collected all = sptest::Collect(o.source.get());
  std::size_t keys = 0;
  for (const kv_sp::Sample& v : all.video) keys += v.key;
  ASSERT_GE(keys, 1u);
  for (RMuint32 seconds = 0; seconds <= 1; seconds++) {
    SCOPED_TRACE("seconds " + std::to_string(seconds));
    // The last key frame at or before the time, or the first one when all are later.
    const kv_sp::Sample* expected = nullptr;
    // With key frames at 0, 0.5 and 1.2 s and seconds 1, the first is taken, 0.5 replaces it, and
    // 1.2 is refused because `expected` is no longer past the time. With key frames at 0.2 and 1.2
    // s and seconds 0, the first stays, since 1.2 is not earlier.
    for (const kv_sp::Sample& v : all.video) {
      if (!v.key) continue;
      const bool before = v.ptsUs <= seconds * 1000000ull;
      if (!expected || (before && v.ptsUs >= expected->ptsUs) || (!before && expected->ptsUs > v.ptsUs &&
                                                                  expected->ptsUs > seconds * 1000000ull))
        expected = &v;
    }
    ASSERT_NE(expected, nullptr);
    // A start value that cannot be right, so an RM_OK answer that leaves the output unwritten is
    // noticed.
    RMuint32 position = 999;
    ASSERT_EQ(o.source->SeekPosition(seconds, &position), RM_OK);
    // Positions are whole seconds rounded down: a key frame at 1960000 us is position 1.
    EXPECT_EQ(position, expected->ptsUs / 1000000u);
    ASSERT_EQ(o.source->SeekSeconds(seconds), RM_OK);
    kv_sp::Sample got;
    ASSERT_TRUE(NextVideo(o.source.get(), &got));
    EXPECT_TRUE(got.key);
    EXPECT_EQ(got.ptsUs, expected->ptsUs);
    // Only the end has to match, so the sample read after a seek may carry extra bytes in front of
    // those the straight walk gave.
    EXPECT_TRUE(EndsWith(got.bytes, expected->bytes));
  }
  // Past the end: refused, and the walk goes on where it was.
  ASSERT_EQ(o.source->SeekSeconds(1), RM_OK);
  kv_sp::Sample first, after;
  ASSERT_TRUE(NextVideo(o.source.get(), &first));
  RMuint32 position = 77;
  EXPECT_EQ(o.source->SeekPosition(3600, &position), RM_ERROR);
  EXPECT_EQ(position, 77u);
  EXPECT_EQ(o.source->SeekSeconds(3600), RM_ERROR);
  // Had the refused seek gone back to the key frame, `first` would come again and the strict
  // comparison would fail.
  ASSERT_TRUE(NextVideo(o.source.get(), &after));
  EXPECT_GT(after.ptsUs, first.ptsUs);
  EXPECT_EQ(o.source->SeekPosition(0, nullptr), RM_ERROR);
}

class ContainerSwitch : public ::testing::TestWithParam<SeekCase> {};

TEST_P(ContainerSwitch, SwitchedAudioGoesOnWithTheOtherTrack) {
  const std::string path = sptest::MediaPath(GetParam().file);
  // The reference: this source selects the second track before its first sample, so `second` holds
  // that track from its beginning.
  sptest::Opened probe(GetParam().container, path);
  ASSERT_EQ(probe.status, RM_OK);
  ASSERT_EQ(probe.source->Info().audio.size(), 2u);
  ASSERT_EQ(probe.source->SelectAudio(1), RM_OK);
  const sptest::Collected second = sptest::Collect(probe.source.get());

  sptest::Opened o(GetParam().container, path);
  ASSERT_EQ(o.status, RM_OK);
  kv_sp::Sample s;
  // Plays into the default track until five audio samples have passed, so the switch happens in
  // mid-stream. The comparison adds 1 for an audio sample and 0 for a video one.
  int audio = 0;
  while (audio < 5 && o.source->Next(&s) > 0) audio += s.track == kv_sp::Track::kAudio;
  ASSERT_EQ(o.source->SelectAudio(1), RM_OK);
  const sptest::Collected rest = sptest::Collect(o.source.get());
  // With no audio left the loop below would compare nothing, and back() further down needs an
  // element.
  ASSERT_FALSE(rest.audio.empty());
  // Every later audio sample is the second track's sample of that time.
  std::size_t j = 0;
  // Both lists are walked once, with `j` only moving forward, which relies on ascending times. If
  // `second` has samples at 0, 20 and 40 ms and `rest` begins at 40, `j` stops at 2.
  for (const kv_sp::Sample& a : rest.audio) {
    while (j < second.audio.size() && second.audio[j].ptsUs < a.ptsUs) j++;
    ASSERT_LT(j, second.audio.size());
    EXPECT_EQ(second.audio[j].ptsUs, a.ptsUs);
    EXPECT_TRUE(second.audio[j].bytes == a.bytes);
  }
  // Equal last times show that the switched walk reaches the end of the track and does not stop
  // early.
  EXPECT_EQ(rest.audio.back().ptsUs, second.audio.back().ptsUs);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "mp4.mp4" becomes
// "mp4_mp4". The results must stay unique within a suite.
std::string CaseName(const ::testing::TestParamInfo<SeekCase>& i) {
  std::string n = i.param.file;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// A file listed here must hold exactly two audio tracks, which the test asserts first.
const SeekCase kTwoAudio[] = {
    {"mp4_two_audio.mp4", Container::kMp4},
    {"asf_two_audio.asf", Container::kAsf},
    {"avi_two_audio.avi", Container::kAvi},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ContainerSeek, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Fixtures, ContainerSwitch, ::testing::ValuesIn(kTwoAudio), CaseName);

}  // namespace
