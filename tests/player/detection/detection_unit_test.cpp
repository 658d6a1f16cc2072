// Detection pieces on their own: the external-player test, the codec
// table, the hand-made fixtures and the JPEG header walk.
#include <gtest/gtest.h>

#include <cstring>

#include "detection_test_support.h"
#include "sim/sim_core.h"

namespace {

using dettest::Detect;
using dettest::HandmadeDir;

// The answer is 5 for an mkv extension in either case and 1 for the rest. What counts is the text
// after the last dot of the last component: "a.mkv.txt" gives 1, and so does "x.mkv.d/clip", where
// the dot belongs to a folder. An empty or null path also gives 1.
TEST(SpecialVideo, ExtensionOfTheLastComponent) {
  struct Case {
    const char* path;
    RMuint32 expected;
  };
  const Case cases[] = {
      {"/mnt/usb/Movie.MKV", 5},        {"/mnt/usb/clip.mkv", 5},     {"/mnt/a.mkv.txt", 1},
      {"/mnt/usb/noextension", 1},      {"/mnt/x.mkv.d/clip", 1},     {"relative.Mkv", 5},
      {"/mnt/dir.d/file.avi", 1},       {"", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(p_detect_special_video(c.path), c.expected) << c.path;
  EXPECT_EQ(p_detect_special_video(nullptr), 1u);
}

TEST(SpecialVideo, LongPathIsCutNotOverrun) {
  std::string path(3000, 'a');
  path += ".mkv";  // the extension lies past the 1023 characters that are kept
  EXPECT_EQ(p_detect_special_video(path.c_str()), 1u);
}

TEST(VideoFormatToCodec, CodecWordsForHdAndSd) {
  struct Case {
    RMuint32 format, hd, sd, answer;
  };
  const Case cases[] = {{1, 3, 3, 1},  {2, 6, 4, 1},  {3, 6, 6, 1}, {4, 33, 32, 1}, {5, 27, 26, 1}, {6, 37, 36, 1},
                        {7, 29, 28, 1}, {9, 7, 5, 1}, {0, 0, 0, 0}, {8, 0, 0, 0},   {10, 0, 0, 0},  {12, 0, 0, 0}};
  for (const Case& c : cases) {
    // Each format runs with the sd option off and on. Format 2 must give codec 6 when it is off
    // and 4 when it is on. Formats with answer 0 must leave the zeroed codec as it was.
    for (RMuint8 sd = 0; sd <= 1; sd++) {
      video_options v{};
      rfp_detect_options o{sd};
      EXPECT_EQ(VideoFormatToCodec(c.format, &v, &o), c.answer) << c.format;
      EXPECT_EQ(v.codec, sd ? c.sd : c.hd) << c.format;
      EXPECT_EQ(v.codec_profile, v.codec);
    }
  }
  video_options v{};
  // Format 11 fills picture_codec and leaves codec at 0. It also has to work without an options
  // record, which the formats above are given.
  EXPECT_EQ(VideoFormatToCodec(11, &v, nullptr), 1u);
  EXPECT_EQ(v.picture_codec, 8u);
  EXPECT_EQ(v.codec, 0u);
}

// One fixture and its expected outcome. `result` is compared with the detector's raw answer, the
// other numbers with the full detection, and `printed` only has to occur somewhere in the captured
// output.
struct Handmade {
  const char* file;
  RMuint32 result;
  RMstatus status;
  rfp_application application;
  RMuint32 format;
  const char* printed;
};

class HandmadeTable : public testing::TestWithParam<Handmade> {};

TEST_P(HandmadeTable, Detects) {
  const Handmade& h = GetParam();
  const std::string path = HandmadeDir() + "/" + h.file;
  EXPECT_EQ(dettest::RawResult(path), h.result);
  dettest::Run r = Detect(path);
  EXPECT_EQ(r.status, h.status) << r.err;
  // The application is compared only for a row that expects success; a failing row needs no
  // meaningful value there.
  if (h.status == RM_OK) {
    EXPECT_EQ(r.application, h.application) << r.err;
  }
  EXPECT_EQ(r.info.format, h.format);
  EXPECT_NE(r.err.find(h.printed), std::string::npos) << r.err;
  EXPECT_EQ(dettest::Leaks(), "");
}

// The first row shows that an unsupported format is not a failure: the status is RM_OK while
// application and format stay 0, and the printed line carries the reason.
const Handmade kHandmade[] = {
    {"cdxa.dat", 622, RM_OK, 0, 0, "riff/cdxa, format not supported\n"},
    {"vc1.vc1", 605, RM_OK, 2, 6, "video type is vc1 HD\n"},
    {"pmt_vc1_wma.ts", 615, RM_OK, 1, 6, "audio type is wmats\n"},
    {"ts_no_pts.ts", 615, RM_OK, 1, 1, "system audio mpeg1\n"},
    {"exif_ii.jpg", 609, RM_OK, 4, 11, "jpg\n"},
    {"rgb.jpg", 609, RM_OK, 4, 11, "jpg\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, HandmadeTable, testing::ValuesIn(kHandmade),
                         [](const testing::TestParamInfo<Handmade>& i) {
                           // googletest accepts only letters, digits and underscores in a
                           // parameter's name, so "vc1.vc1" becomes "vc1_vc1". The names must also
                           // stay distinct after the replacement.
                           std::string n = i.param.file;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(HandmadeDetection, PrivatePmtTypes) {
  dettest::Run r = Detect(HandmadeDir() + "/pmt_vc1_wma.ts");
  EXPECT_NE(r.err.find("system video vc1\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.info.audio_type, 19u);
  EXPECT_EQ(r.audio[0].codec, 7u);
  EXPECT_EQ(r.audio[0].wma_parameter, 31267u);
  // PTS ticks run at 90 kHz, 90 to the millisecond: (100800 - 90000) / 90 = 120. The start time
  // below comes from the first PTS, 90000 / 90 = 1000.
  EXPECT_EQ(r.play.duration_ms, 120u);  // PTS 90000 .. 100800
  EXPECT_EQ(r.video.start_time_ms, 1000u);
}

TEST(HandmadeDetection, StreamWithoutPtsHasNoDurationNorStartTime) {
  dettest::Run r = Detect(HandmadeDir() + "/ts_no_pts.ts");
  // Checked first because the zeros below would also be found after a detection that failed early.
  ASSERT_EQ(r.status, RM_OK) << r.err;
  EXPECT_EQ(r.play.duration_ms, 0u);
  EXPECT_EQ(r.video.start_time_ms, 0u);
}

// Orientation and frame size come from different segments, so they fail separately: a damaged Exif
// entry falls back to orientation 1 but keeps the real 16x16, while a missing or short frame
// header gives the default size and sampling.
TEST(HandmadeDetection, ExifOrientationAndSize) {
  struct Case {
    const char* file;
    RMuint32 orientation, width, height, sampling;
  };
  const Case cases[] = {
      {"exif_ii.jpg", 6, 16, 16, 2211},
      {"exif_mm.jpg", 8, 16, 16, 2211},
      // a bad orientation entry: the walk goes on from the segment's end and
      // still finds the frame header
      {"exif_bad_type.jpg", 1, 16, 16, 2211},
      {"hostile/exif_offset_4.jpg", 1, 16, 16, 2211},
      {"hostile/exif_offset_fffffff0.jpg", 1, 16, 16, 2211},
      {"rgb.jpg", 1, 16, 16, 2221},
      // no frame header: the default size
      {"hostile/jpeg_rst_end.jpg", 1, 3264, 2448, 255},
      {"hostile/jpeg_sof_short.jpg", 1, 3264, 2448, 255},
  };
  for (const Case& c : cases) {
    dettest::Run r = Detect(HandmadeDir() + "/" + c.file);
    EXPECT_EQ(r.video.jpeg_orientation, c.orientation) << c.file;
    EXPECT_EQ(r.video.jpeg_width, c.width) << c.file;
    EXPECT_EQ(r.video.jpeg_height, c.height) << c.file;
    EXPECT_EQ(r.video.jpeg_sampling, c.sampling) << c.file;
  }
}

// A scratch JPEG for the header functions, positioned after its marker.
RMfile OpenAt(const std::vector<unsigned char>& bytes, RMint64 at) {
  // Each call overwrites the same scratch file, so a test closes one handle before it asks for the
  // next. The result is null when the file cannot be opened, and the caller owns the handle.
  std::string path = dettest::WriteScratch("header.jpg", bytes);
  RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  if (f) RMSeekFile(f, at, RM_FILE_SEEK_START);
  return f;
}

TEST(JpegHeader, SofShorterThanItsFixedPartWritesNothing) {
  // The length field counts its own 2 bytes, then precision 1, height 2, width 2 and component
  // count 1, which makes 8; 7 is therefore the longest that is too short. The bytes after it would
  // read as a plausible frame, so only the length can cause the refusal. The 77s show that no
  // output was touched.
  for (unsigned length : {0u, 2u, 5u, 7u}) {
    RMfile f = OpenAt({0, static_cast<unsigned char>(length), 8, 1, 2, 3, 4, 3, 1, 0x22, 0}, 0);
    ASSERT_NE(f, nullptr);
    RMuint32 w = 77, h = 77, s = 77;
    RMint64 position = 4;
    EXPECT_EQ(jpeg_header_get_sof(f, &w, &h, &s, &position), RM_ERROR) << length;
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 77u);
    EXPECT_EQ(s, 77u);
    RMCloseFile(f);
  }
}

TEST(JpegHeader, SofLengthPastTheFileIsRefused) {
  // The length reads 0xFFF0, 65520 bytes, in a file of 8.
  RMfile f = OpenAt({0xFF, 0xF0, 8, 0, 16, 0, 16, 3}, 0);
  ASSERT_NE(f, nullptr);
  RMuint32 w = 0, h = 0, s = 0;
  RMint64 position = 4;
  EXPECT_EQ(jpeg_header_get_sof(f, &w, &h, &s, &position), RM_ERROR);
  EXPECT_EQ(w, 0u);
  RMCloseFile(f);
}

TEST(JpegHeader, App1OffsetBelowEightSeeksToTheSegmentEnd) {
  // length 30: "Exif" 0 0 "II" 42 offset 4, then filler
  std::vector<unsigned char> seg = {0, 30, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 4, 0, 0, 0};
  // The length counts its own two bytes, so a segment starting at 0 ends at 30. The extra byte
  // lies beyond it and keeps the segment's end apart from the end of the file. Offset 4 would
  // point back into the 8-byte TIFF header, which is why it is refused.
  seg.resize(30, 0);
  seg.push_back(0xAB);
  RMfile f = OpenAt(seg, 0);
  ASSERT_NE(f, nullptr);
  RMuint32 orientation = 0;
  RMint64 position = 0;
  EXPECT_EQ(jpeg_header_get_app1(f, &orientation, &position), RM_ERROR);
  // `position` goes in as the segment's start and comes out as its end, even on an error. The file
  // has to stand there too, because the walk reads the next marker from that place.
  EXPECT_EQ(position, 30);
  RMint64 at = 0;
  RMGetCurrentPositionOfFile(f, &at);
  EXPECT_EQ(at, 30);
  RMCloseFile(f);
}

TEST(JpegHeader, WalkEndsOnAShortReadAfterRestartMarkers) {
  // a JPEG that ends after RST markers and a lone 0xFF
  std::string path = dettest::WriteScratch("rst.jpg", {0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0xD7, 0xFF});
  RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  ASSERT_NE(f, nullptr);
  // Restart markers carry no length field, so the walk steps over them by their two bytes alone.
  // The last 0xFF has no code after it, and the failed read has to end the loop.
  video_options v{};
  jpeg_header_parse(f, &v);  // returns: the test would hang otherwise
  EXPECT_EQ(v.jpeg_width, 3264u);
  EXPECT_EQ(v.jpeg_height, 2448u);
  RMCloseFile(f);
}

TEST(JpegHeader, NoFileGivesTheDefaults) {
  video_options v{};
  jpeg_header_parse(nullptr, &v);
  EXPECT_EQ(v.jpeg_sampling, 255u);
  EXPECT_EQ(v.jpeg_orientation, 1u);
  EXPECT_EQ(v.jpeg_width, 3264u);
  EXPECT_EQ(v.jpeg_height, 2448u);
  EXPECT_EQ(v.jpeg_scaling, -2);
}

TEST(Detection, EachDetectionLeavesATraceLine) {
  std::string trace = dettest::ScratchDir() + "/trace.jsonl";
  sim_trace_open(trace.c_str());
  Detect(HandmadeDir() + "/exif_mm.jpg");
  sim_trace_open(nullptr);
  std::vector<unsigned char> bytes = dettest::ReadAll(trace);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("\"call\":\"RMFDetectOnOpenFile\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"result\":609,\"name\":\"jpg\""), std::string::npos) << text;
  EXPECT_NE(text.find("exif_mm.jpg"), std::string::npos) << text;
}

TEST(Detection, UnreadableFileGives9) {
  // a folder opens but does not read: the detector's answer is not 6
  dettest::Run r = Detect(dettest::ScratchDir());
  EXPECT_EQ(r.status, RM_ERROR);
  // Still the value a Run starts with: a failed detection stores no application.
  EXPECT_EQ(r.application, 0xFFFFFFFFu);
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(AsfDuration, PrerollLongerThanThePlayGivesZero) {
  detection_record rec{};
  RMASFFileProperties p{};
  // The play duration counts 100 ns units and the preroll milliseconds. Here 20000000 / 10000 =
  // 2000 is less than 3100, and an unsigned subtraction would wrap to a huge duration, so 0 is
  // expected. Below, 5100 - 3100 leaves 2000.
  p.play_duration = 20000000;  // 2 s
  p.preroll = 3100;
  detect_asf_parameters_file_properties_callback(&rec, &p);
  EXPECT_EQ(rec.asf_duration_ms, 0u);
  p.play_duration = 51000000;
  detect_asf_parameters_file_properties_callback(&rec, &p);
  EXPECT_EQ(rec.asf_duration_ms, 2000u);
}

// An MPEG-1 layer II frame header (48 kHz, 192 kbit/s: 576 bytes).
std::vector<unsigned char> Mp2Frames(int count) {
  std::vector<unsigned char> out;
  for (int i = 0; i < count; i++) {
    const unsigned char h[4] = {0xFF, 0xFD, 0xA4, 0x04};
    out.insert(out.end(), h, h + 4);
    // 4 header bytes and 572 of filler make 576, which is 144 * 192000 / 48000. The filler holds
    // no 0xFF, so no false sync word can appear between headers.
    out.resize(out.size() + 572, 0x55);
  }
  return out;
}

// A header counts as confirmed once another is found one frame later. The second header is at byte
// 576: the first call stops at 300, the second reaches 900. The detector therefore has to carry
// its state and position from one call to the next.
TEST(AudioDetector, HeaderConfirmedAcrossCalls) {
  RMFDetector d = RMFDetectorCreate();
  ASSERT_NE(d, nullptr);
  std::vector<unsigned char> frames = Mp2Frames(3);
  RMuint32 type = 0, rate = 0, channels = 0;
  RMuint8 found = 0;
  // the first part ends inside the first frame: only an unconfirmed header
  ASSERT_EQ(RMFDetectAudio(d, frames.data(), 300, &type, &rate, &channels, &found), RM_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(type, RM_AUDIO_UNCONFIRMED);
  // the rest confirms it
  ASSERT_EQ(RMFDetectAudio(d, frames.data() + 300, 600, &type, &rate, &channels, &found), RM_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(type, RM_AUDIO_MPEG1);
  EXPECT_EQ(rate, 48000u);
  EXPECT_EQ(channels, 2u);
  // Drops the confirmed stream, so the noise is judged on its own. `found` still holds 1 from
  // before, which makes the 0 below proof that the call writes it.
  RMFDetectorReset(d);
  std::vector<unsigned char> noise(4000, 0x55);
  ASSERT_EQ(RMFDetectAudio(d, noise.data(), static_cast<RMuint32>(noise.size()), &type, &rate, &channels, &found),
            RM_OK);
  EXPECT_EQ(found, 0);
  RMFAudioSpecificInfo info{};
  EXPECT_EQ(RMFGetAudioSpecificInfo(d, RM_AUDIO_AAC_ADTS, &info), RM_OK);
  EXPECT_EQ(info.type, 0u);
  EXPECT_EQ(RMFGetAudioSpecificInfo(d, RM_AUDIO_AC3, &info), RM_ERROR);
  RMFDetectorDestruct(d);
}

TEST(Detection, NullRecordsAreRefused) {
  rfp_stream_info info{};
  rfp_application app = 0;
  EXPECT_EQ(p_rfp_detect(nullptr, nullptr, &app, &info), RM_ERROR);
  // The record exists, but its option pointers are all null, and that is refused just like a
  // missing record.
  mono_info m{};
  EXPECT_EQ(p_rfp_detect(&m, nullptr, &app, &info), RM_ERROR);
}

}  // namespace
