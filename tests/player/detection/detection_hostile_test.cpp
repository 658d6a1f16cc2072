// Hostile input: each case gives a clear result within the test's time
// limit, and no detector, demultiplexer or file stays alive.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "detection_test_support.h"

namespace {

using dettest::Detect;

// One case: a file in the hostile directory, the type code RawResult must give, and the status a
// whole Detect run must return. The two are separate because a file can be recognised and still
// fail later, as pmt_past_packet.ts does with 615 and RM_ERROR.
struct Expect {
  const char* file;
  RMuint32 result;
  RMstatus status;
};

// The hand-made hostile files: sizes past the file, lengths that wrap.
const Expect kHostile[] = {
    {"mp4_box_ffffffff.mp4", 601, RM_OK},
    {"mp4_box_64bit.mp4", 601, RM_OK},
    {"mp4_moov_past_end.mp4", 601, RM_OK},
    {"asf_header_2e63.asf", 601, RM_OK},
    {"asf_object_2e63.asf", 636, RM_OK},
    {"asf_object_small.asf", 636, RM_OK},
    {"riff_huge.avi", 601, RM_OK},
    {"ebml_huge.mkv", 601, RM_OK},
    {"ebml_child_huge.mkv", 601, RM_OK},
    {"jpeg_len_ffff_end.jpg", 609, RM_OK},
    {"jpeg_rst_end.jpg", 609, RM_OK},
    {"jpeg_sof_count255.jpg", 609, RM_OK},
    {"jpeg_sof_short.jpg", 609, RM_OK},
    {"exif_offset_4.jpg", 609, RM_OK},
    {"exif_offset_fffffff0.jpg", 609, RM_OK},
    {"pmt_past_packet.ts", 615, RM_ERROR},  // no stream: system detection fails
    {"pes_len_0_65535.ts", 615, RM_OK},
    {"ps_pes_len_65535.mpg", 614, RM_OK},
};

class HostileFiles : public testing::TestWithParam<Expect> {};

// Leaks() is read last, after both the type check and the whole detection have run on the file.
TEST_P(HostileFiles, ClearResultNothingLeft) {
  const Expect& e = GetParam();
  const std::string path = dettest::HandmadeDir() + "/hostile/" + e.file;
  EXPECT_EQ(dettest::RawResult(path), e.result);
  dettest::Run r = Detect(path);
  EXPECT_EQ(r.status, e.status) << r.err;
  EXPECT_EQ(dettest::Leaks(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Expect>& i) {
                           // gtest allows just letters, digits and underscores in these names, and
                           // they must differ within the suite. jpeg_sof_short.jpg becomes
                           // jpeg_sof_short_jpg, so two files that differ only in punctuation
                           // would clash.
                           std::string n = i.param.file;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(HostileInput, HugeAsfDurationsDoNotWrap) {
  dettest::Run r = Detect(dettest::HandmadeDir() + "/hostile/asf_object_2e63.asf");
  // Zero means no duration was taken, where a wrapped sum would show as some stray number.
  // Application 6 shows the file still counts as ASF.
  EXPECT_EQ(r.play.duration_ms, 0u);
  EXPECT_EQ(r.application, 6u);
}

TEST(HostileInput, ZeroLengthIsUnknown) {
  std::string path = dettest::WriteScratch("empty", {});
  EXPECT_EQ(dettest::RawResult(path), 601u);
  dettest::Run r = Detect(path);
  // An unknown type is a normal outcome, not a failure: the status is RM_OK and application 0
  // carries the answer.
  EXPECT_EQ(r.status, RM_OK);
  EXPECT_EQ(r.application, 0u);
  EXPECT_NE(r.err.find("unknown type 1!\n"), std::string::npos);
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(HostileInput, TruncatedMediaGivesAClearResultQuickly) {
  const char* const files[] = {"ts_mpeg2.ts", "m2ts.m2ts",  "ps_ac3.mpg",  "vob_pcm_s16be.vob", "m1s.mpg",
                               "mp4.mp4",     "asf.asf",    "avi.avi",     "mkv.mkv",           "es.h264",
                               "audio.mp3",   "audio.aac",  "audio.wav",   "jpeg_420.jpg",      "picture.png"};
  for (const char* f : files) {
    std::vector<unsigned char> data = dettest::ReadAll(dettest::MediaDir() + "/" + f);
    // The largest cut below is 1000, so this keeps data.begin() + cut inside the vector. It has to
    // be an ASSERT, since an EXPECT would carry on to the slice.
    ASSERT_GT(data.size(), 1000u) << f;
    // The cuts fall at different depths of the parsers: 100 bytes is less than one 188-byte
    // transport packet, while 1000 holds five whole ones and 60 bytes of a sixth.
    for (size_t cut : {1u, 10u, 100u, 1000u}) {
      std::vector<unsigned char> part(data.begin(), data.begin() + static_cast<long>(cut));
      std::string path = dettest::WriteScratch("cut", part);
      // A steady clock is not moved by changes to the system time. It starts after the scratch
      // file is written, so only detection is timed.
      auto start = std::chrono::steady_clock::now();
      dettest::Run r = Detect(path);
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      EXPECT_TRUE(r.status == RM_OK || r.status == RM_ERROR) << f << " cut " << cut;
      EXPECT_LT(ms.count(), 5000) << f << " cut " << cut;
      EXPECT_EQ(dettest::Leaks(), "") << f << " cut " << cut;
      if (r.status == RM_ERROR) {
        // A failed run must leave the application at this marker, so that a caller cannot take a
        // half-finished result for a real one.
        EXPECT_EQ(r.application, 0xFFFFFFFFu);
      }
    }
  }
}

TEST(HostileInput, TruncatedContainersWithSizeFieldsAreUnknown) {
  // the size fields reach past the cut: nothing is taken on their word
  for (const char* f : {"mp4.mp4", "avi.avi", "audio.wav"}) {
    std::vector<unsigned char> data = dettest::ReadAll(dettest::MediaDir() + "/" + f);
    std::vector<unsigned char> part(data.begin(), data.begin() + 1000);
    // Uncut, these three fixtures give 619, 621 and 624 in the media table. Here they must give
    // 601, the code of an empty file.
    EXPECT_EQ(dettest::RawResult(dettest::WriteScratch("cut", part)), 601u) << f;
  }
}

TEST(HostileInput, RandomBytes) {
  // The fixed seed gives the same 40 inputs on every run, so the round number printed by a failed
  // check is enough to find its input again.
  std::mt19937 rng(4242);
  for (int round = 0; round < 40; round++) {
    // Sizes run from 0 to 69999, so an empty file is a possible input too.
    std::vector<unsigned char> data(static_cast<size_t>(rng() % 70000));
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    if (round % 4 == 1 && data.size() > 4) {
      // random bytes behind a real signature
      const unsigned char heads[][4] = {{0x47, 0, 0, 0}, {0, 0, 1, 0xBA}, {0xFF, 0xD8, 0xFF, 0xE1}, {0x1A, 0x45, 0xDF, 0xA3}};
      std::copy(heads[round % 4], heads[round % 4] + 4, data.begin());
      if (round % 8 == 1)
        for (size_t i = 0; i < data.size(); i += 188) data[i] = 0x47;
    }
    std::string path = dettest::WriteScratch("random", data);
    dettest::Run r = Detect(path);
    // Random bytes may look like some format by chance, so no particular result is expected, just
    // one of the two statuses.
    EXPECT_TRUE(r.status == RM_OK || r.status == RM_ERROR) << round;
    EXPECT_EQ(dettest::Leaks(), "") << round;
  }
}

}  // namespace
