// The same media through the readers' other paths: an ASF file without
// its Simple Index (key frames found by walking the packets) and an AVI
// file without 'idx1' (chunks found by walking 'movi', frame types read
// from the frames) give the same samples, key frames and seek positions.
#include <gtest/gtest.h>

#include <cstring>

#include "containers_test_support.h"
#include "sdk_test_support.h"

namespace {

using sptest::Container;

const RMuint8 kSimpleIndex[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                  0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

struct VariantCase {
  const char* file;
  Container container;
  const void* cutAt;  // the file ends where this tag first appears
  std::size_t tagSize;
};

const VariantCase kCases[] = {
    {"asf.asf", Container::kAsf, kSimpleIndex, 16},
    {"asf_two_audio.asf", Container::kAsf, kSimpleIndex, 16},
    {"avi.avi", Container::kAvi, "idx1", 4},
    {"avi_two_audio.avi", Container::kAvi, "idx1", 4},
};

void ExpectSameSamples(const std::vector<kv_sp::Sample>& a, const std::vector<kv_sp::Sample>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].ptsUs, b[i].ptsUs) << i;
    EXPECT_EQ(a[i].key, b[i].key) << i;
    EXPECT_TRUE(a[i].bytes == b[i].bytes) << i;
  }
}

TEST(ContainerVariants, WithoutIndexTheSamplesAndSeeksAreTheSame) {
  sdktest::TempDir dir;
  for (const VariantCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = sptest::MediaPath(c.file);
    std::vector<RMuint8> bytes = sptest::ReadFileBytes(path);
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i + c.tagSize <= bytes.size() && cut == std::string::npos; i++)
      if (std::memcmp(bytes.data() + i, c.cutAt, c.tagSize) == 0) cut = i;
    ASSERT_NE(cut, std::string::npos);
    bytes.resize(cut);
    const std::string bare = dir.Path() + "/bare";
    ASSERT_TRUE(sptest::WriteFileBytes(bare, bytes));

    sptest::Opened full(c.container, path), plain(c.container, bare);
    ASSERT_EQ(full.status, RM_OK);
    ASSERT_EQ(plain.status, RM_OK);
    for (RMuint32 track = 0; track < full.source->Info().audioTracks; track++) {
      ASSERT_EQ(full.source->SelectAudio(track), RM_OK);
      ASSERT_EQ(plain.source->SelectAudio(track), RM_OK);
      for (RMuint32 s = 0; s <= 2; s++) {
        RMuint32 a = 100, b = 200;
        EXPECT_EQ(full.source->SeekPosition(s, &a), plain.source->SeekPosition(s, &b));
        EXPECT_EQ(a, b) << "seconds " << s;
      }
      ASSERT_EQ(full.source->SeekSeconds(0), RM_OK);
      ASSERT_EQ(plain.source->SeekSeconds(0), RM_OK);
      const sptest::Collected x = sptest::Collect(full.source.get()), y = sptest::Collect(plain.source.get());
      ExpectSameSamples(x.video, y.video);
      ExpectSameSamples(x.audio, y.audio);
      std::size_t keys = 0;
      for (const kv_sp::Sample& v : x.video) keys += v.key;
      EXPECT_GT(keys, 1u);
      EXPECT_LT(keys, x.video.size());
    }
  }
}

}  // namespace
