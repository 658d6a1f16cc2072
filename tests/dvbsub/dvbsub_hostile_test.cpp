// Hostile subtitle data: each case gives at most one error line and no
// record for the broken object, writes nothing out of bounds (ASan/UBSan
// builds), and the next acquisition point decodes.
#include <gtest/gtest.h>

#include "bits.h"
#include "decoder_fixture.h"
#include "dvbsub_internal.h"

namespace dvbsub_test {
namespace {

// Feeds malformed subtitle fields to a decoder and checks the error text, the number of records,
// and whether a good display set sent afterwards still decodes. Cases() is the shared table: one
// test replays it whole, others cut it into pieces or repeat the time stamp on them, so a new row
// is picked up by all of these. The other tests build their own input for cut segments, refused
// sizes and a failed allocation. Small builders supply the valid segments around a broken one.
// Decoders run on the linked functions in kLinked, and some tests also read the state behind the
// handle.
const Api kLinked = {RMDVBSubsOpen, RMDVBSubsRegisterCallback, RMDVBSubsSendData, RMDVBSubsFlushAll,
                     RMDVBSubsClose, parser_spu_rmvdemux_callback};

class dvbsubHostile : public NoLeakTest {};

// Page 1 with a time-out of 5 seconds, showing region 0 at the origin. State 2 lets a decoder
// start here, which is why the same page also opens the good set used for recovery.
Bytes Page() { return PageComposition(1, 5, 2, {{0, 0, 0}}); }
// Region 0 on page 1, holding object 7 at its top left corner. Depth codes 1, 2 and 3 mean 2, 4
// and 8 bits per pixel, so the default of 2 matches the 4-bit string from Good().
Bytes Region(unsigned w = 16, unsigned h = 4, unsigned depth = 2) {
  return RegionComposition(1, 0, w, h, depth, 0, 0, true, {{7, 0, 0}});
}
// A 4-bit string: pixel 1, pixel 2, then the zero codes that end it. The first pixel is what the
// recovery check looks for.
Bytes Good() { return CodeString(0x11, "0001 0010 0000 0000"); }
// An empty bottom field is sent with length 0, which makes the decoder reuse the top field's lines
// for the bottom ones. Several cases depend on that copy.
Bytes Object(const Bytes& top, const Bytes& bottom = {}) { return ObjectData(1, 7, top, bottom); }

// Builds an object segment whose declared segment and field lengths need not agree with the data.
// Seven bytes precede the field data: two for the object id, one for the flags and two for each
// field length. A consistent segment therefore has length = 7 + top + bottom, apart from padding.
Bytes ObjectWithLength(unsigned length, unsigned top, unsigned bottom, const Bytes& data) {
  Bytes b = {0x00, 0x07, 0x01};
  Put16(b, top);
  Put16(b, bottom);
  Append(b, data);
  return SegmentWithLength(0x13, 1, length, b);
}

Bytes Repeat(std::uint8_t v, std::size_t n) { return Bytes(n, v); }

struct Case {
  const char* name;
  Bytes field;
  const char* error;  // part of the one error line; null: no error
  size_t records;     // records the hostile field itself yields
};

// Each row carries one defect, or an oddity the decoder has to tolerate, in which case error is
// null and one record is expected. A row that causes two error lines fails the first test, so keep
// the rest of its field valid.
std::vector<Case> Cases() {
  // 0x0B holds state 2, as in Page(). With 256 entries of 6 bytes the segment is 2 + 1536 = 1538
  // bytes long and internally consistent, so only the number of entries can be refused.
  Bytes bigPage = {5, 0x0B};
  for (int i = 0; i < 256; i++) bigPage.insert(bigPage.end(), {0, 0xFF, 0, 0, 0, 0});
  // The ten fixed bytes describe a valid 16x4 region of depth 2 (the 0x4B byte). The 256 objects
  // that follow have distinct ids, 0 to 255, one more than the limit named in the expected error.
  Bytes manyObjects = {0, 0x07, 0, 16, 0, 4, 0x4B, 0, 0, 0};
  for (int i = 0; i < 256; i++) manyObjects.insert(manyObjects.end(), {0, (std::uint8_t)i, 0, 0, 0, 0});
  // Width and height are stored minus one: 0xFFFF gives 65536 and 0x023F gives 576. A width kept
  // in 16 bits would wrap to 0 here.
  Bytes dds65535 = {0x00, 0xFF, 0xFF, 0x02, 0x3F};
  Bytes lines;  // thousands of end-of-line codes
  Append(lines, Repeat(0xF0, 5000));
  // 0xDF sets the flags for the 4- and 16-entry tables and leaves the 256-entry one clear. Ids
  // from 4 up do not fit the first table and ids from 16 up do not fit the second, so the decoder
  // must check the id against each table it writes.
  Bytes clutFlags = {0, 0x0F};
  for (unsigned id = 4; id < 256; id++) clutFlags.insert(clutFlags.end(), {(std::uint8_t)id, 0xDF, 200, 10, 10, 0});
  // Half of the ten fixed bytes, sent with a truthful length of 5, so the segment is complete but
  // too short to describe a region.
  Bytes region5 = RegionBody(0, 16, 4, 2, 0, 0, true, {});
  region5.resize(5);
  return {
      {"segment longer than the PES", DataField({Page(), Region(), ObjectWithLength(1000, 993, 0, {0x11, 0x12})}),
       "cut by the next PES", 0},
      {"segment length short of the fields", DataField({Page(), Segment(0x11, 1, region5)}), "cuts the fixed fields", 0},
      {"object length beyond its fields", DataField({Page(), Region(), ObjectWithLength(20, 4, 0, Good())}),
       "length 20, fields 4+0", 0},
      {"object fields past the segment", DataField({Page(), Region(), ObjectWithLength(11, 400, 0, Good())}),
       "length 11, fields 400+0", 0},
      {"page composition length 0", DataField({SegmentWithLength(0x10, 1, 0, {}), Region(), Object(Good())}),
       "length 0 cuts the fixed fields", 0},
      {"page composition length 1", DataField({Segment(0x10, 1, {5}), Region(), Object(Good())}),
       "length 1 cuts the fixed fields", 0},
      {"page composition length 9", DataField({Segment(0x10, 1, {5, 0x0B, 0, 0xFF, 0, 0, 0, 0, 7}), Region(),
                                               Object(Good())}),
       nullptr, 1},
      {"page composition with 256 entries", DataField({Segment(0x10, 1, bigPage), Region(), Object(Good())}),
       "256 region entries", 0},
      {"region listing 256 objects", DataField({Page(), Segment(0x11, 1, manyObjects)}), "more than 255 objects", 0},
      {"object below its region", DataField({Page(), RegionComposition(1, 0, 16, 4, 2, 0, 0, true, {{7, 0, 9}}),
                                             Object(Good())}),
       "line 9 is below region 0", 0},
      {"object right of its region", DataField({Page(), RegionComposition(1, 0, 16, 4, 2, 0, 0, true, {{7, 40, 0}}),
                                                Object(Good())}),
       nullptr, 1},
      {"object below its region, bottom length 0",
       DataField({Page(), RegionComposition(1, 0, 16, 4, 2, 0, 0, true, {{7, 0, 3}}), Object({0xF0})}),
       "line 3 copied below region 0", 0},
      {"run past the edge", DataField({Page(), Region(), Object(CodeString(0x11, "0000 1 1 11 11111111 0011 0000 0000"))}),
       nullptr, 1},
      {"lines past the bottom", DataField({Page(), Region(16, 4), Object(Bytes{0xF0, 0xF0, 0x11, 0x10, 0x00}, {0x11, 0x00})}),
       "line 4 is below region 0", 0},
      {"region 0x0", DataField({Page(), Region(0, 0), Object(Good())}), "region 0 is 0x0, display 720x576", 0},
      {"region 65535x65535", DataField({Page(), Region(65535, 65535), Object(Good())}),
       "region 0 is 65535x65535, display 720x576", 0},
      {"region larger than the display", DataField({Page(), Region(4000, 2000), Object(Good())}),
       "region 0 is 4000x2000, display 720x576", 0},
      {"display definition field 65535", DataField({Segment(0x14, 1, dds65535), Page(), Region(), Object(Good())}),
       "display 65536x576 is too large", 0},
      {"reserved depth 0", DataField({Page(), Region(16, 4, 0), Object(Good())}), "reserved depth 0", 0},
      {"reserved depth 5", DataField({Page(), Region(16, 4, 5), Object(Good())}), "reserved depth 5", 0},
      {"8-bit string in a 2-bit region", DataField({Page(), Region(16, 4, 1), Object({0x12, 0x05, 0x00, 0x00})}),
       "8-bit string in 2-bit region 0", 0},
      {"4-bit string in a 2-bit region", DataField({Page(), Region(16, 4, 1), Object(Good())}),
       "4-bit string in 2-bit region 0", 0},
      {"8-bit string in a 4-bit region", DataField({Page(), Region(16, 4, 2), Object({0x12, 0x05, 0x00, 0x00})}),
       "8-bit string in 4-bit region 0", 0},
      {"CLUT entry ids 4-255 with the 4- and 16-entry flags",
       DataField({Page(), Segment(0x12, 1, clutFlags), Region(), Object(Good())}), nullptr, 1},
      {"undefined CLUT id", DataField({Page(), RegionComposition(1, 0, 16, 4, 2, 9, 0, true, {{7, 0, 0}}), Object(Good())}),
       nullptr, 1},
      {"unterminated string", DataField({Page(), Region(), Object(CodeString(0x11, "0001 0010 0011"))}),
       "top field ends inside a code string", 0},
      {"map table cut by the field end", DataField({Page(), Region(), Object({0x22, 1, 2, 3})}),
       "top field ends inside a code string or map table", 0},
      {"thousands of end-of-line codes", DataField({Page(), Region(), Object(lines)}), "copied below region 0", 0},
      {"thousands of end-of-line codes with a bottom field",
       DataField({Page(), Region(), Object(lines, {0x11, 0x10, 0x00})}), nullptr, 1},
      {"coding method 2", DataField({Page(), Region(), Segment(0x13, 1, {0x00, 0x07, 0x09, 0, 0, 0, 0})}),
       "coding method 2", 0},
      {"unknown data type", DataField({Page(), Region(), Object({0x13, 0x00})}), "unknown data type 0x13", 0},
      {"bad sync byte", Bytes{0x20, 0x00, 0x0E, 0x10}, "bad sync byte 0x0e", 0},
      {"character object length", DataField({Page(), Region(), Segment(0x13, 1, {0x00, 0x07, 0x05, 3, 0, 0x41})}),
       "length 6 for 3 codes", 0},
  };
}

// The capture spans both feeds because a segment still waiting for bytes is reported only when the
// next PES arrives. Time stamps count 90 per millisecond, hence 90 * 9000 for a start of 9000 ms.
TEST_F(dvbsubHostile, OneErrorNoRecordNextAcquisitionPointDecodes) {
  Bytes next = DataField({Page(), Region(), Object(Good()), EndOfDisplaySet(1)});
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Decoder d(kLinked);
    std::string out = CaptureOutput([&] {
      d.Feed(c.field, 90 * 1000);
      EXPECT_EQ(d.records().size(), c.records);
      d.Feed(next, 90 * 9000);
    });
    if (c.error) {
      EXPECT_EQ(CountLines(out), 1) << out;
      EXPECT_NE(out.find(c.error), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
    // Must be an ASSERT: back() on an empty list would be undefined.
    ASSERT_EQ(d.records().size(), c.records + 1);
    EXPECT_EQ(d.records().back().startMs, 9000u);
    EXPECT_EQ(d.records().back().pixels[0], 1);
  }
}

// Splitting the input into single bytes puts a boundary inside every header, length and code
// string. Both decoders must report the same text, so an error may not depend on how much of a
// segment arrived at once.
TEST_F(dvbsubHostile, SameCasesCutByteByByte) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Decoder whole(kLinked), bytes(kLinked);
    std::string a = CaptureOutput([&] { whole.Feed(c.field, 0); });
    std::string b = CaptureOutput([&] { bytes.Feed(c.field, 0, 1); });
    EXPECT_EQ(whole.records().size(), bytes.records().size());
    EXPECT_EQ(a, b);
  }
}

// Turns the records into text, so that one comparison covers both their number and what
// FormatRecord prints, and a mismatch shows up readable.
std::string Lines(const std::vector<dvbsub_host::Record>& records) {
  std::string out;
  for (const dvbsub_host::Record& r : records) out += dvbsub_host::FormatRecord(r, false) + "\n";
  return out;
}

// The same cases, each followed by a good display set, from a demultiplexer
// that repeats the time stamp on every piece: the records and error lines of
// whole PES.
TEST_F(dvbsubHostile, SameCasesWithTheStampOnEveryPiece) {
  Bytes next = DataField({Page(), Region(), Object(Good()), EndOfDisplaySet(1)});
  for (const Case& c : Cases()) {
    Decoder whole(kLinked);
    std::string a = CaptureOutput([&] {
      whole.Feed(c.field, 90 * 1000);
      whole.Feed(next, 90 * 9000);
    });
    // One byte splits everything, 7 falls out of step with the 6-byte headers and entries, and 188
    // is the size of a transport packet.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{188}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      Decoder cut(kLinked);
      std::string b = CaptureOutput([&] {
        cut.Feed(c.field, 90 * 1000, piece, Decoder::Stamp::Every);
        cut.Feed(next, 90 * 9000, piece, Decoder::Stamp::Every);
      });
      EXPECT_EQ(Lines(cut.records()), Lines(whole.records()));
      EXPECT_EQ(b, a);
    }
  }
}

// A PES that ends inside a segment: the next PES (a new time stamp) names
// what was cut and decodes.
TEST_F(dvbsubHostile, SegmentCutByTheNextPes) {
  struct Cut {
    const char* name;
    Bytes tail;
    const char* error;
  };
  // The count in the message leaves out the sync byte 0x0F: two bytes sent means 1 of the 5 that
  // follow it. The body case declares 0x20 = 32 bytes and delivers 2. The last case also stops
  // early, 2 of 10 bytes, but expects no message because nothing in that body is used.
  const Cut cuts[] = {
      {"one header byte", {0x0F, 0x13}, "dvbsub intake: partial segment header (1 of 5 bytes) cut by the next PES\n"},
      {"four header bytes", {0x0F, 0x13, 0x00, 0x01, 0x00},
       "dvbsub intake: partial segment header (4 of 5 bytes) cut by the next PES\n"},
      {"body", {0x0F, 0x13, 0x00, 0x01, 0x00, 0x20, 0x00, 0x07}, "dvbsub intake: segment 0x13 cut by the next PES\n"},
      {"end of display set body, skipped by count", {0x0F, 0x80, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x00}, ""},
  };
  Bytes next = DataField({Page(), Region(), Object(Good()), EndOfDisplaySet(1)});
  for (const Cut& c : cuts) {
    for (Decoder::Stamp stamp : {Decoder::Stamp::First, Decoder::Stamp::Every}) {
      SCOPED_TRACE(std::string(c.name) + (stamp == Decoder::Stamp::Every ? ", stamp on every piece" : ""));
      // Put together by hand because DataField would append the end marker, and the field has to
      // stop inside the tail.
      Bytes field = {0x20, 0x00};
      Append(field, Page());
      Append(field, Region());
      Append(field, c.tail);
      Decoder d(kLinked);
      std::string out = CaptureOutput([&] {
        d.Feed(field, 90 * 1000, 3, stamp);
        d.Feed(next, 90 * 9000, 3, stamp);
      });
      EXPECT_EQ(out, c.error);
      ASSERT_EQ(d.records().size(), 1u);
      EXPECT_EQ(d.records().back().startMs, 9000u);
    }
  }
}

// Compares pointers as well as sizes, so freeing the region and allocating an identical one would
// also fail. Sizes must be checked before the old region is touched.
TEST_F(dvbsubHostile, RefusedRegionKeepsTheOldOne) {
  Decoder d(kLinked);
  d.Feed(DataField({Page(), Region(16, 4), Object(Good())}));
  ASSERT_EQ(d.records().size(), 1u);
  const dvbsub::RMDVBSubsRegionDef* r = d.handle()->regions;
  const RMuint8* pixels = r->pixels;
  for (unsigned size : {0u, 65535u, 4000u}) {
    // State 0 continues the current page, so region 0 has to survive. The expected error text is
    // captured and dropped.
    CaptureOutput([&] { d.Feed(DataField({PageComposition(1, 5, 0, {{0, 0, 0}}), Region(size, size)})); });
    // A refused region leaves the decoder waiting for an acquisition point, and the next state 0
    // page would then be skipped without reaching the size check.
    d.handle()->waitingForAcquisition = 0;  // keep the normal case going
    // Checked first and fatally, since r would dangle if the region had been replaced.
    ASSERT_EQ(d.handle()->regions, r);
    EXPECT_EQ(r->width, 16);
    EXPECT_EQ(r->height, 4);
    EXPECT_EQ(r->pixels, pixels);
  }
  // The stored width of 65535 means 65536, which is refused, so the default display of 720 must
  // remain.
  CaptureOutput([&] { d.Feed(DataField({Segment(0x14, 1, {0x00, 0xFF, 0xFF, 0x02, 0x3F})})); });
  EXPECT_EQ(d.handle()->dds->displayWidth, 720);
}

TEST_F(dvbsubHostile, ByteCeiling) {
  // a region as large as the display fails to allocate under a ceiling:
  // error, no record, nothing kept
  Decoder d(kLinked);
  // Set after the decoder is open, so its own blocks are already counted. The region has 720 * 576
  // = 414720 pixels, which exceeds the spare 100000 bytes even at half a byte each.
  dvbsub_host::SetByteCeiling((std::size_t)dvbsub_host::Memory().liveBytes + 100000);
  std::string out = CaptureOutput([&] { d.Feed(DataField({Page(), Region(720, 576), Object(Good())})); });
  dvbsub_host::ResetMemoryFaults();
  EXPECT_EQ(d.records().size(), 0u);
  EXPECT_NE(out.find("no memory for region 0 (720x576)"), std::string::npos) << out;
  // A region whose pixels could not be allocated must not stay linked in the list.
  EXPECT_EQ(d.handle()->regions, nullptr);
}

}  // namespace
}  // namespace dvbsub_test
