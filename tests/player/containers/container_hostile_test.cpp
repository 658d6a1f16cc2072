// Damaged and hostile files through every reader: truncations, huge box,
// object and chunk sizes, huge table counts, zero length, random bytes.
// Each either fails Open with RM_ERROR or plays to an end (0 or < 0) in
// bounded time; the sanitizers catch any bad read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "containers_test_support.h"
#include "sdk_test_support.h"

namespace {

using sptest::Container;
using Bytes = std::vector<RMuint8>;

// kOpenFails demands RM_ERROR from Open. kAny also accepts a file that opens, as long as playing
// it comes to an end.
enum class Expect { kOpenFails, kAny };

// Offset of the first `tag` at or after `from`, or npos.
std::size_t Find(const Bytes& b, const void* tag, std::size_t n, std::size_t from = 0) {
  // Testing i + n against the size keeps memcmp inside the buffer. A buffer shorter than the tag
  // never enters the loop and gives npos.
  for (std::size_t i = from; i + n <= b.size(); i++)
    if (std::memcmp(b.data() + i, tag, n) == 0) return i;
  return std::string::npos;
}
std::size_t Find(const Bytes& b, const char* tag) { return Find(b, tag, std::strlen(tag)); }

// Overwrites four bytes in place, highest first, without growing the buffer: the caller has to
// keep at + 3 inside it. 0x7FFFFFF0 becomes 7F FF FF F0.
void PutBe32(Bytes* b, std::size_t at, RMuint32 v) {
  for (int i = 0; i < 4; i++) (*b)[at + static_cast<std::size_t>(i)] = static_cast<RMuint8>(v >> (24 - 8 * i));
}
// The same in little-endian order, as ASF and AVI store their numbers: 0x7FFFFFF0 becomes F0 FF FF
// 7F.
void PutLe32(Bytes* b, std::size_t at, RMuint32 v) {
  for (int i = 0; i < 4; i++) (*b)[at + static_cast<std::size_t>(i)] = static_cast<RMuint8>(v >> (8 * i));
}
void PutLe64(Bytes* b, std::size_t at, RMuint64 v) {
  for (int i = 0; i < 8; i++) (*b)[at + static_cast<std::size_t>(i)] = static_cast<RMuint8>(v >> (8 * i));
}
void PutBe64(Bytes* b, std::size_t at, RMuint64 v) {
  for (int i = 0; i < 8; i++) (*b)[at + static_cast<std::size_t>(i)] = static_cast<RMuint8>(v >> (56 - 8 * i));
}

// The identifiers are kept in the byte order they have in the file, so Find can compare them
// directly.
const RMuint8 kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const RMuint8 kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const RMuint8 kAsfStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const RMuint8 kAsfSimpleIndex[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                     0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

// Changes the fixture's bytes; false when the place to change is missing.
using Mutate = std::function<bool(Bytes*)>;

// One damaged file: the fixture is read whole, changed in memory by `mutate`, written to a
// temporary path and opened with the reader for `container`.
struct HostileCase {
  const char* name;
  Container container;
  const char* file;
  Mutate mutate;
  Expect expect;
};

Mutate TruncateTo(std::size_t n) {
  return [n](Bytes* b) {
    // A file that is already this short would stay unchanged, so the case reports failure instead
    // of passing without any damage.
    if (b->size() <= n) return false;
    b->resize(n);
    return true;
  };
}
Mutate CutTail(std::size_t n) {
  return [n](Bytes* b) {
    if (b->size() <= n) return false;
    b->resize(b->size() - n);
    return true;
  };
}
// The 32-bit big-endian field `delta` bytes after the first `tag`.
Mutate Mp4Field(const char* tag, std::ptrdiff_t delta, RMuint32 value) {
  // The tag is the four-character box type, and deltas count from its first byte. The box size
  // stands just before the type, hence a delta of -4, which is why the sum is done in signed
  // arithmetic. Only the first match changes, so in a file with several tracks the other tables
  // stay intact.
  return [=](Bytes* b) {
    const std::size_t at = Find(*b, tag);
    if (at == std::string::npos) return false;
    PutBe32(b, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + delta), value);
    return true;
  };
}
// `delta` counts from the start of the 16-byte identifier, so the object's 64-bit size is at 16.
// With `bytes` other than 8, the low 32 bits of the value are written.
Mutate AsfField(const RMuint8* guid, std::size_t delta, RMuint64 value, int bytes) {
  return [=](Bytes* b) {
    const std::size_t at = Find(*b, guid, 16);
    if (at == std::string::npos) return false;
    if (bytes == 8) PutLe64(b, at + delta, value);
    else PutLe32(b, at + delta, static_cast<RMuint32>(value));
    return true;
  };
}
// In RIFF a chunk's size follows its tag (+4 for "strh" and "idx1"), but a list's type comes after
// the list size (-4 for "hdrl" and "movi").
Mutate AviField(const char* tag, std::ptrdiff_t delta, RMuint32 value) {
  return [=](Bytes* b) {
    const std::size_t at = Find(*b, tag);
    if (at == std::string::npos) return false;
    PutLe32(b, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + delta), value);
    return true;
  };
}
// Every byte from `from` on XORed with a seeded stream.
Mutate Scramble(std::size_t from, unsigned seed) {
  return [=](Bytes* b) {
    if (b->size() <= from) return false;
    // The output of mt19937 is fixed by the standard, so a seed gives the same damage on every run
    // and a failing case can be repeated.
    std::mt19937 rng(seed);
    for (std::size_t i = from; i < b->size(); i++) (*b)[i] ^= static_cast<RMuint8>(rng() & 0xFF);
    return true;
  };
}

// Builds the whole table: 21 general cases for each of the 7 base files (147), then patches of
// single fields, 38 for MP4, 26 for ASF and 20 for AVI, 231 in all.
std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;
  const struct {
    Container c;
    const char* file;
  } bases[] = {{Container::kMp4, "mp4.mp4"}, {Container::kMp4, "mp4_two_audio.mp4"}, {Container::kMp4, "mov.mov"},
               {Container::kAsf, "asf.asf"}, {Container::kAsf, "asf_two_audio.asf"}, {Container::kAvi, "avi.avi"},
               {Container::kAvi, "avi_two_audio.avi"}};
  for (const auto& base : bases) {
    // Even the first 1000 bytes are too few to open. A file that has lost only its tail may still
    // play, so either result is accepted there.
    for (std::size_t n : {1, 10, 100, 1000}) {
      cases.push_back({"truncated", base.c, base.file, TruncateTo(n), Expect::kOpenFails});
      cases.push_back({"tail cut", base.c, base.file, CutTail(n), Expect::kAny});
    }
    cases.push_back({"empty", base.c, base.file, TruncateTo(0), Expect::kOpenFails});
    for (unsigned seed = 1; seed <= 4; seed++) {
      // Scrambling from byte 0 destroys the signature, so Open must fail. Starting at 64 or 2000
      // leaves a readable beginning, which takes the damage deeper into the parser.
      cases.push_back({"random", base.c, base.file, Scramble(0, seed), Expect::kOpenFails});
      cases.push_back({"random after 64", base.c, base.file, Scramble(64, seed), Expect::kAny});
      cases.push_back({"random after 2000", base.c, base.file, Scramble(2000, seed), Expect::kAny});
    }
  }
  // Adds the case once for each of the two MP4 files, which differ in video codec and number of
  // audio tracks.
  const auto mp4 = [&](const char* name, Mutate m, Expect e) {
    for (const char* f : {"mp4.mp4", "mp4_two_audio.mp4"}) cases.push_back({name, Container::kMp4, f, m, e});
  };
  mp4("moov size 0xFFFFFFFF", Mp4Field("moov", -4, 0xFFFFFFFFu), Expect::kOpenFails);
  mp4("moov 64-bit size 2^63", [](Bytes* b) {
    const std::size_t at = Find(*b, "moov");
    if (at == std::string::npos) return false;
    // A 32-bit size of 1 says that the real size follows the type as 64 bits, so both fields have
    // to be written. 2^63 is also negative when taken as a signed number.
    PutBe32(b, at - 4, 1);
    PutBe64(b, at + 4, 1ull << 63);
    return true;
  }, Expect::kOpenFails);
  mp4("moov size 0 (to the end)", Mp4Field("moov", -4, 0), Expect::kAny);
  mp4("trak size past moov", Mp4Field("trak", -4, 0x7FFFFFF0u), Expect::kOpenFails);
  // Counted from the type: version and flags at 4, the size common to all samples at 8, the sample
  // count at 12, the first entry of the size table at 16.
  mp4("stsz count 2^31", Mp4Field("stsz", 12, 0x80000000u), Expect::kOpenFails);
  mp4("stsz fixed size huge", Mp4Field("stsz", 8, 0xFFFFFFF0u), Expect::kOpenFails);
  mp4("stsz size past the file", Mp4Field("stsz", 16, 0xFFFFFFF0u), Expect::kOpenFails);
  // The entry count is at 8 and the first chunk offset at 12.
  mp4("stco count huge", Mp4Field("stco", 8, 0x7FFFFFFFu), Expect::kOpenFails);
  mp4("chunk offset past the file", Mp4Field("stco", 12, 0xFFFFFF00u), Expect::kOpenFails);
  // After the count at 8, the first entry holds its first chunk at 12 and its samples per chunk at
  // 16. Chunks are numbered from 1, so 0 is not valid.
  mp4("stsc count huge", Mp4Field("stsc", 8, 0x40000000u), Expect::kOpenFails);
  mp4("stsc first chunk 0", Mp4Field("stsc", 12, 0), Expect::kOpenFails);
  mp4("stsc samples per chunk huge", Mp4Field("stsc", 16, 0xFFFFFFFFu), Expect::kAny);
  // The first entry holds a sample count at 12 and the time delta of those samples at 16.
  mp4("stts count huge", Mp4Field("stts", 8, 0x7FFFFFFFu), Expect::kOpenFails);
  mp4("stts delta huge", Mp4Field("stts", 16, 0xFFFFFFFFu), Expect::kAny);
  mp4("stss count huge", Mp4Field("stss", 8, 0x7FFFFFFFu), Expect::kOpenFails);
  // Media times are counted in units of 1/timescale second, so a zero here would become a divisor.
  mp4("timescale 0", Mp4Field("mdhd", 16, 0), Expect::kAny);
  mp4("stsd entry size huge", Mp4Field("stsd", 12, 0x7FFFFFFFu), Expect::kOpenFails);
  mp4("esds size huge", Mp4Field("esds", -4, 0x7FFFFFFFu), Expect::kAny);
  // Offset 10 holds the 16-bit length of the first parameter set, which becomes 65535. The other
  // two bytes written fall on the start of the set itself. Only mp4.mp4 is used, since the
  // two-audio file carries MPEG-4 video and no avcC.
  cases.push_back({"avcC lengths huge", Container::kMp4, "mp4.mp4", Mp4Field("avcC", 10, 0xFFFFFFFFu), Expect::kAny});
  cases.push_back({"NAL length huge", Container::kMp4, "mp4.mp4", Mp4Field("mdat", 4, 0x7FFFFFFFu), Expect::kAny});

  const auto asf = [&](const char* name, Mutate m, Expect e) {
    for (const char* f : {"asf.asf", "asf_two_audio.asf"}) cases.push_back({name, Container::kAsf, f, m, e});
  };
  asf("header size 2^63", [](Bytes* b) {
    // The header object opens the file, so no search is needed: its size is at 16 and its object
    // count at 24.
    PutLe64(b, 16, 1ull << 63);
    return true;
  }, Expect::kOpenFails);
  asf("header object count huge", [](Bytes* b) {
    PutLe32(b, 24, 0xFFFFFFFFu);
    return true;
  }, Expect::kOpenFails);
  asf("file properties size 2^63", AsfField(kAsfFileProperties, 16, 1ull << 63, 8), Expect::kOpenFails);
  asf("packet size 0", AsfField(kAsfFileProperties, 92, 0, 4), Expect::kOpenFails);
  asf("packet size huge", [](Bytes* b) {
    // The minimum packet size is at 92 and the maximum at 96. Both get the same value, so the file
    // has to be refused for the size and not because the two differ.
    return AsfField(kAsfFileProperties, 92, 0xFFFFFFF0u, 4)(b) && AsfField(kAsfFileProperties, 96, 0xFFFFFFF0u, 4)(b);
  }, Expect::kOpenFails);
  asf("stream properties size 2^63", AsfField(kAsfStreamProperties, 16, 1ull << 63, 8), Expect::kOpenFails);
  asf("type-specific length huge", AsfField(kAsfStreamProperties, 64, 0xFFFFFFF0u, 4), Expect::kOpenFails);
  asf("data size 2^63", AsfField(kAsfData, 16, 1ull << 63, 8), Expect::kAny);
  asf("data packet count 2^63", AsfField(kAsfData, 40, 1ull << 63, 8), Expect::kAny);
  asf("simple index size 2^63", AsfField(kAsfSimpleIndex, 16, 1ull << 63, 8), Expect::kAny);
  asf("simple index count huge", AsfField(kAsfSimpleIndex, 52, 0x7FFFFFFFu, 4), Expect::kAny);
  asf("simple index packets past the end", [](Bytes* b) {
    const std::size_t at = Find(*b, kAsfSimpleIndex, 16);
    if (at == std::string::npos) return false;
    // Index entries start 56 bytes into the object and take six bytes each: a 32-bit packet
    // number, changed here, and a 16-bit packet count, left alone. The loop runs on to the end of
    // the file.
    for (std::size_t e = at + 56; e + 6 <= b->size(); e += 6) PutLe32(b, e, 0x7FFFFFF0u);
    return true;
  }, Expect::kAny);
  asf("data packets scrambled", [](Bytes* b) {
    const std::size_t at = Find(*b, kAsfData, 16);
    // The Data object's own header takes 50 bytes, so the scrambling starts with the first packet
    // and the object still looks valid.
    return at != std::string::npos && Scramble(at + 50, 7)(b);
  }, Expect::kAny);

  const auto avi = [&](const char* name, Mutate m, Expect e) {
    for (const char* f : {"avi.avi", "avi_two_audio.avi"}) cases.push_back({name, Container::kAvi, f, m, e});
  };
  avi("RIFF size huge", [](Bytes* b) {
    PutLe32(b, 4, 0xFFFFFFF0u);
    return true;
  }, Expect::kAny);
  avi("hdrl size huge", AviField("hdrl", -4, 0xFFFFFFF0u), Expect::kOpenFails);
  avi("strh size huge", AviField("strh", 4, 0xFFFFFFF0u), Expect::kOpenFails);
  // Rate is at 32 and scale at 28; rate divided by scale gives samples per second, so zero leaves
  // the stream without a usable frame time.
  avi("strh rate 0", AviField("strh", 32, 0), Expect::kAny);
  avi("movi size huge", AviField("movi", -4, 0xFFFFFFF0u), Expect::kAny);
  // The first chunk's tag follows "movi" at 4 and its size is at 8.
  avi("first chunk past movi", AviField("movi", 8, 0x7FFFFFF0u), Expect::kAny);
  avi("idx1 size huge", AviField("idx1", 4, 0xFFFFFFF0u), Expect::kAny);
  avi("idx1 entries past movi", [](Bytes* b) {
    const std::size_t at = Find(*b, "idx1");
    if (at == std::string::npos) return false;
    // Entries start after the tag and size and take 16 bytes: chunk id, flags, offset at 8 and
    // size at 12. This case changes the offsets, the next one the sizes.
    for (std::size_t e = at + 8; e + 16 <= b->size(); e += 16) PutLe32(b, e + 8, 0x7FFFFFF0u);
    return true;
  }, Expect::kAny);
  avi("idx1 sizes huge", [](Bytes* b) {
    const std::size_t at = Find(*b, "idx1");
    if (at == std::string::npos) return false;
    for (std::size_t e = at + 8; e + 16 <= b->size(); e += 16) PutLe32(b, e + 12, 0xFFFFFFF0u);
    return true;
  }, Expect::kAny);
  avi("no idx1, scrambled movi", [](Bytes* b) {
    const std::size_t at = Find(*b, "idx1");
    const std::size_t movi = Find(*b, "movi");
    if (at == std::string::npos || movi == std::string::npos) return false;
    // Cutting the file here removes the index and everything after it, so the reader has to do
    // without it. The first 3000 bytes of chunks stay readable before the damage begins.
    b->resize(at);
    return Scramble(movi + 4 + 3000, 9)(b);
  }, Expect::kAny);
  return cases;
}

// Open, then everything a run might do, bounded.
void Exercise(Container c, const std::string& path, Expect expect) {
  sptest::Opened o(c, path);
  // A wrong success is recorded without leaving, so a file that opened unexpectedly is still
  // played through below.
  if (expect == Expect::kOpenFails) {
    EXPECT_EQ(o.status, RM_ERROR);
  }
  if (o.status != RM_OK) return;
  sptest::Collected got = sptest::Collect(o.source.get(), 100000);
  // An end value above 0 means that samples were still coming when the limit of 100000 was
  // reached.
  EXPECT_LE(got.end, 0) << "no end within the bound";
  // The results are ignored because a damaged file may refuse any of these calls; they only have
  // to return. The second Collect then reads from wherever the last seek and the track change left
  // the source.
  for (RMuint32 s : {0u, 1u, 5u}) {
    RMuint32 position = 0;
    o.source->SeekPosition(s, &position);
    o.source->SeekSeconds(s);
  }
  o.source->SelectAudio(1);
  got = sptest::Collect(o.source.get(), 100000);
  EXPECT_LE(got.end, 0);
}

TEST(ContainerHostile, DamagedFilesFailCleanly) {
  sdktest::TempDir dir;
  std::size_t run = 0;
  for (const HostileCase& c : Cases()) {
    Bytes bytes = sptest::ReadFileBytes(sptest::MediaPath(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    // A mutation that finds nothing to change fails the test, so a new fixture without the
    // expected field cannot quietly drop a case.
    if (!c.mutate(&bytes)) {
      ADD_FAILURE() << c.name << ": nothing to change in " << c.file;
      continue;
    }
    // Every case reuses one path. Exercise destroys its source before returning, so the file is no
    // longer in use when the next case overwrites it.
    const std::string path = dir.Path() + "/case";
    ASSERT_TRUE(sptest::WriteFileBytes(path, bytes));
    SCOPED_TRACE(std::string(c.name) + " on " + c.file);
    Exercise(c.container, path, c.expect);
    run++;
  }
  // Guards against a table that has shrunk, where the loop would pass after testing next to
  // nothing.
  EXPECT_GT(run, 100u);
}

// Every reader on every other container's files: never mistaken for its own.
TEST(ContainerHostile, ForeignFilesAreRefused) {
  // The WAV file is the closest match: it starts with RIFF just as AVI does, so the reader has to
  // check the form type as well.
  const struct {
    Container c;
    const char* file;
  } foreign[] = {{Container::kMp4, "asf.asf"}, {Container::kMp4, "avi.avi"}, {Container::kMp4, "mkv.mkv"},
                 {Container::kAsf, "mp4.mp4"}, {Container::kAsf, "avi.avi"}, {Container::kAsf, "ts_h264.ts"},
                 {Container::kAvi, "mp4.mp4"}, {Container::kAvi, "asf.asf"}, {Container::kAvi, "audio.wav"}};
  for (const auto& f : foreign) {
    SCOPED_TRACE(std::string(sptest::ContainerName(f.c)) + " on " + f.file);
    sptest::Opened o(f.c, sptest::MediaPath(f.file));
    EXPECT_EQ(o.status, RM_ERROR);
  }
}

}  // namespace
