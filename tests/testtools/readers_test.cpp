// The WAV chunk walk and the ASF header walk on files from the tests'
// writers, hostile ones included.
#include <gtest/gtest.h>

#include <ostream>

#include "asf_writer.h"
#include "rmcore.h"
#include "sdk_test_support.h"
#include "testtools/asf_reader.h"
#include "testtools/wav_reader.h"

namespace {

using testtools::WavResult;

// Appends the low byte first: 44100 is 0xAC44 and goes out as 44 AC 00 00 in four bytes. Bits
// above the requested width are dropped.
void Le(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// Builds id, 4-byte size and body. A negative sizeField means the true body length; any other
// value is written as it is, so a case can claim a false size. The pad byte after an odd body is
// not counted: "abc" states 3 but takes 12 bytes in all.
std::string Chunk(const std::string& id, const std::string& body, int64_t sizeField = -1) {
  std::string c = id;
  Le(&c, sizeField >= 0 ? static_cast<uint64_t>(sizeField) : body.size(), 4);
  c += body;
  if (body.size() & 1) c.push_back('\0');
  return c;
}

// Fills the 16 bytes of a plain format body, then cuts or zero-extends it to the requested size.
// Two channels of 16 bits give 176400 bytes per second and a 4-byte frame; size 14 loses the bit
// depth at the end.
std::string Format(uint16_t tag, uint16_t channels, uint16_t bits, size_t size = 16) {
  std::string f;
  Le(&f, tag, 2);
  Le(&f, channels, 2);
  Le(&f, 44100, 4);
  Le(&f, 44100u * channels * bits / 8, 4);
  Le(&f, channels * bits / 8, 2);
  Le(&f, bits, 2);
  f.resize(size, '\0');
  return f;
}

// The stated size covers "WAVE" and the chunks, not the 8 bytes of id and size before them.
std::string Riff(const std::string& chunks) {
  std::string r = "RIFF";
  Le(&r, 4 + chunks.size(), 4);
  return r + "WAVE" + chunks;
}

const std::string kSamples(1000, '\x11');

struct WavCase {
  const char* name;
  std::string file;
  WavResult result;
  // The offset and size are compared only when the result is kOk; refused cases leave them 0.
  uint64_t dataOffset;
  uint32_t dataSize;
};
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class Wav : public testing::TestWithParam<WavCase> {};

// Writes the bytes to a real file so the walk goes through the same RMfile calls as for any other
// file.
TEST_P(Wav, WalksToTheData) {
  const WavCase& c = GetParam();
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.wav";
  tttest::WriteFile(path, c.file);
  RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  ASSERT_NE(f, nullptr);
  testtools::WavInfo info{};
  // WalkWav is found through the namespace of its WavInfo argument. The casts let gtest print the
  // results as numbers.
  EXPECT_EQ(static_cast<int>(WalkWav(f, &info)), static_cast<int>(c.result));
  if (c.result == WavResult::kOk) {
    EXPECT_EQ(info.dataOffset, c.dataOffset);
    EXPECT_EQ(info.dataSize, c.dataSize);
    RMint64 at = 0;
    EXPECT_EQ(RMGetCurrentPositionOfFile(f, &at), RM_OK);
    // Success must also leave the file at the first sample, so a caller can read on without
    // seeking.
    EXPECT_EQ(static_cast<uint64_t>(at), c.dataOffset);
  }
  RMCloseFile(f);
}

const std::string kFmt = Chunk("fmt ", Format(1, 2, 16));

// The plain offset is 12 bytes of RIFF header, 24 of format chunk and 8 of data header: 44. A
// 26-byte LIST chunk adds 34 for 78, the padded 3-byte chunk adds 12 for 56, and an 18-byte format
// adds 2 for 46. A data size beyond the file is reported as stated, not clamped. "Truncated" stops
// at byte 30, after 10 of the 16 format bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, Wav,
    testing::Values(
        WavCase{"Plain", Riff(kFmt + Chunk("data", kSamples)), WavResult::kOk, 44, 1000},
        WavCase{"ListChunkBeforeData", Riff(kFmt + Chunk("LIST", std::string(26, 'i')) + Chunk("data", kSamples)),
                WavResult::kOk, 78, 1000},
        WavCase{"OddChunkIsPadded", Riff(Chunk("junk", "abc") + kFmt + Chunk("data", kSamples)), WavResult::kOk, 56, 1000},
        WavCase{"LongFormat", Riff(Chunk("fmt ", Format(1, 2, 16, 18)) + Chunk("data", kSamples)), WavResult::kOk, 46, 1000},
        WavCase{"DataSizeBeyondTheFile", Riff(kFmt + Chunk("data", kSamples, 0xFFFFFFFF)), WavResult::kOk, 44,
                0xFFFFFFFFu},
        WavCase{"Float", Riff(Chunk("fmt ", Format(3, 2, 32)) + Chunk("data", kSamples)), WavResult::kNotPcm, 0, 0},
        WavCase{"Extensible", Riff(Chunk("fmt ", Format(0xFFFE, 2, 16, 40)) + Chunk("data", kSamples)),
                WavResult::kNotPcm, 0, 0},
        WavCase{"DataBeforeFormat", Riff(Chunk("data", kSamples) + kFmt), WavResult::kNotWav, 0, 0},
        WavCase{"ShortFormat", Riff(Chunk("fmt ", Format(1, 2, 16, 14)) + Chunk("data", kSamples)), WavResult::kNotWav, 0,
                0},
        WavCase{"NoData", Riff(kFmt), WavResult::kNotWav, 0, 0},
        WavCase{"Truncated", Riff(kFmt).substr(0, 30), WavResult::kNotWav, 0, 0},
        WavCase{"TooShortForRiff", "RIFF", WavResult::kNotWav, 0, 0},
        WavCase{"NotRiff", std::string(64, 'x'), WavResult::kNotWav, 0, 0},
        WavCase{"Empty", "", WavResult::kNotWav, 0, 0}),
    [](const testing::TestParamInfo<WavCase>& tp) { return std::string(tp.param.name); });

// ---- ASF header ----------------------------------------------------------

struct AsfCase {
  const char* name;
  tttest::AsfFileLayout layout;
  bool accepted;
  // The exact standard output expected, which is empty for an accepted header.
  const char* out;
};
void PrintTo(const AsfCase& c, std::ostream* os) { *os << c.name; }

// Starts from the layout's defaults and lets the case alter them. A plain function pointer is
// enough because the lambdas in the table capture nothing; null keeps the defaults.
tttest::AsfFileLayout Audio(void (*change)(tttest::AsfFileLayout&) = nullptr) {
  tttest::AsfFileLayout s;
  if (change) change(s);
  return s;
}

tttest::AsfFileLayout Video(void (*change)(tttest::AsfFileLayout&) = nullptr) {
  tttest::AsfFileLayout s;
  // Set before the change runs, so a case's lambda already sees a video layout.
  s.video = true;
  if (change) change(s);
  return s;
}

class AsfHeader : public testing::TestWithParam<AsfCase> {};

// Builds a file from the layout, walks it as the kind the layout asks for, and checks the printed
// text as well as the verdict. The parsed fields are compared only for accepted headers.
TEST_P(AsfHeader, AcceptsOnlyASoundHeader) {
  const AsfCase& c = GetParam();
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.asf";
  const std::string bytes = tttest::BuildAsf(c.layout);
  tttest::WriteFile(path, bytes);
  RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  ASSERT_NE(f, nullptr);
  testtools::AsfInfo info{};
  // Nothing between the start and end of the capture can leave the test early, so the output is
  // always given back before an expectation might print.
  testing::internal::CaptureStdout();
  const bool ok = WalkAsfHeader(f, c.layout.video ? testtools::AsfKind::kVideo : testtools::AsfKind::kAudio, &info);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  EXPECT_EQ(ok, c.accepted);
  if (ok) {
    RMint64 at = 0;
    EXPECT_EQ(RMGetCurrentPositionOfFile(f, &at), RM_OK);
    // The data object's own header takes 50 bytes: 16 of id, 8 of size and 26 of further fields.
    // The file must then stand at the first packet.
    EXPECT_EQ(static_cast<uint64_t>(at), info.headerSize + 50);
    EXPECT_EQ(info.packetSize, c.layout.packetSize);
    if (c.layout.video) {
      EXPECT_EQ(info.width, c.layout.width);
      EXPECT_EQ(info.codecWord, 0x44332211u);  // the file's bytes, big-endian
    } else {
      EXPECT_EQ(info.samplesPerSecond, 44100u);
      EXPECT_EQ(info.encodeOptions, 0x0Fu);
    }
  }
  RMCloseFile(f);
}

constexpr const char* kHeaderError = "Error parsing the ASF header!\n";

// The cases sit on both sides of each limit: a packet of 65536 bytes passes and 65537 fails. An
// object size of 23 is below the 24 bytes that its id and size fields need. The wrapping size is
// 2^64 - 101, so added to an offset of 101 or more it overflows to a smaller number, and a check
// on the plain sum would take the object as fitting.
INSTANTIATE_TEST_SUITE_P(
    Files, AsfHeader,
    testing::Values(
        AsfCase{"Audio", Audio(), true, ""},
        AsfCase{"Video", Video(), true, ""},
        AsfCase{"LongerFormatDataIsSkipped", Video([](tttest::AsfFileLayout& s) { s.formatDataSize = 60; }), true, ""},
        AsfCase{"LargestPacket", Audio([](tttest::AsfFileLayout& s) { s.packetSize = 65536; }), true, ""},
        AsfCase{"UnknownObjectSkipped", Audio([](tttest::AsfFileLayout& s) { s.extraObjectSize = 32; }), true, ""},
        AsfCase{"NotAsf", Audio([](tttest::AsfFileLayout& s) { s.firstGuid = std::string(16, 'x'); }), false,
                "Not a valid ASF file!\nError parsing the ASF header!\n"},
        AsfCase{"PacketSizeZero", Audio([](tttest::AsfFileLayout& s) { s.packetSize = 0; }), false, kHeaderError},
        AsfCase{"PacketSizeAboveABuffer", Audio([](tttest::AsfFileLayout& s) { s.packetSize = 65537; }), false, kHeaderError},
        AsfCase{"ObjectSize23", Audio([](tttest::AsfFileLayout& s) { s.extraObjectSize = 23; }), false, kHeaderError},
        AsfCase{"ObjectPastTheHeader", Audio([](tttest::AsfFileLayout& s) { s.extraObjectSize = 1 << 20; }), false,
                kHeaderError},
        AsfCase{"ObjectSizeWrapsAround", Audio([](tttest::AsfFileLayout& s) { s.hugeObjectSize = ~0ull - 100; }), false,
                kHeaderError},
        AsfCase{"NoDataObject", Audio([](tttest::AsfFileLayout& s) { s.dataObject = false; }), false, kHeaderError},
        AsfCase{"NoFileProperties", Audio([](tttest::AsfFileLayout& s) { s.fileProperties = false; }), false, kHeaderError},
        AsfCase{"NoStream", Audio([](tttest::AsfFileLayout& s) { s.streams = 0; }), false, kHeaderError},
        AsfCase{"TwoStreams", Video([](tttest::AsfFileLayout& s) { s.streams = 2; }), false, kHeaderError},
        AsfCase{"StreamOfTheOtherKind", Video([](tttest::AsfFileLayout& s) { s.otherKindStream = true; }), false,
                kHeaderError},
        AsfCase{"Wmv2", Video([](tttest::AsfFileLayout& s) { s.fourcc = "WMV2"; }), false, kHeaderError},
        AsfCase{"ShortFormatData", Video([](tttest::AsfFileLayout& s) { s.formatDataSize = 40; }), false, kHeaderError},
        AsfCase{"Wma1", Audio([](tttest::AsfFileLayout& s) { s.formatTag = 0x160; }), false, kHeaderError},
        AsfCase{"ExtraSizeNine", Audio([](tttest::AsfFileLayout& s) { s.extraSize = 9; }), false, kHeaderError}),
    [](const testing::TestParamInfo<AsfCase>& tp) { return std::string(tp.param.name); });

// Cut anywhere before the data object's size field, the header is refused
// (past it the packets simply end).
TEST(AsfHeaderCut, EveryTruncationIsRefused) {
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/f.asf";
  const std::string whole = tttest::BuildAsf(Video());
  const size_t dataFields = 26;  // file id, packet count, reserved: after the data object's size
  // The longest cut is one byte short of completing the data object's size field. The subtraction
  // holds only while the built file ends with those 26 bytes; anything written after them would
  // need a new limit.
  for (size_t size = 0; size < whole.size() - dataFields; ++size) {
    tttest::WriteFile(path, whole.substr(0, size));
    RMfile f = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
    ASSERT_NE(f, nullptr);
    testtools::AsfInfo info{};
    // The refusal text is captured and dropped, since only the verdict matters here and the loop
    // would print it for each length.
    testing::internal::CaptureStdout();
    const bool accepted = WalkAsfHeader(f, testtools::AsfKind::kVideo, &info);
    testing::internal::GetCapturedStdout();
    // The length is added to the message to show which cut was accepted.
    EXPECT_FALSE(accepted) << size;
    RMCloseFile(f);
  }
}

}  // namespace
