// Segment parsers, colour tables and pixel decoding, driven through the
// payload callback of the linked library objects.
#include <gtest/gtest.h>

#include "bits.h"
#include "decoder_fixture.h"
#include "dvbsub_internal.h"

namespace dvbsub_test {
namespace {

// The order must follow the members of Api, as the functions are matched by position; the payload
// callback comes last.
const Api kLinked = {RMDVBSubsOpen, RMDVBSubsRegisterCallback, RMDVBSubsSendData, RMDVBSubsFlushAll,
                     RMDVBSubsClose, parser_spu_rmvdemux_callback};

using dvbsub_host::Record;

// Inherits the check that no block stays live. A Decoder local to a test body is closed before
// that check runs, so tests need no clean-up of their own for it.
class dvbsubDecode : public NoLeakTest {};

// Collected pixels take one byte each whatever the region's depth, and rows follow each other
// without padding, so row 1 of a region 16 wide is bytes 16 to 31.
Bytes Row(const Record& r, unsigned row) {
  return Bytes(r.pixels.begin() + (long)row * r.width, r.pixels.begin() + (long)(row + 1) * r.width);
}

// One page (id 1, time-out 5, mode change) with one region 0 at (10, 20)
// holding object 7 at (x, 0).
Bytes OneObjectSet(unsigned depth, unsigned width, unsigned height, unsigned x, unsigned bg, const Bytes& top,
                   const Bytes& bottom, bool nonModifying = false) {
  // The order matters: the region must list object 7 before its data arrives, or the object has no
  // place to be drawn. `depth` is the coded value, where 1, 2 and 3 stand for 2, 4 and 8 bits per
  // pixel. Colour table 0 is used, and the fill flag is set so that undrawn pixels show `bg`.
  return DataField({PageComposition(1, 5, 2, {{0, 10, 20}}),
                    RegionComposition(1, 0, width, height, depth, 0, bg, true, {{7, x, 0}}),
                    ObjectData(1, 7, top, bottom, nonModifying), EndOfDisplaySet(1)});
}

// ---- colour tables --------------------------------------------------------

TEST_F(dvbsubDecode, ClutEntriesInBothForms) {
  // From the top byte down an entry holds opacity, Cr, Y, Cb: Cr 239, Y 81 and Cb 90 give FF EF 51
  // 5A. Opacity is 255 - T, so T 64 gives 191, or BF. In the transparent row the ARGB word has
  // opacity 0 but still carries colour bits, so it is not zero.
  struct Case {
    const char* name;
    unsigned id, flags, y, cr, cb, t;
    std::uint32_t ycrcb256, argb256;
  } cases[] = {
      {"full range", 1, 0x20, 81, 239, 90, 0, 0xFFEF515Au, 0xFFEC0E0Du},
      {"Y 0 is transparent", 2, 0x20, 0, 200, 100, 0, 0x00000000u, 0x00009700u},
      {"T 64 gives opacity 191", 3, 0x20, 128, 128, 128, 64, 0xBF808080u, 0xBF808080u},
  };
  for (const Case& c : cases) {
    dvbsub::RMDVBSubsClutTables t = {};
    dvbsub::_store_clut_entry(&t, (RMuint8)c.id, (RMuint8)c.flags, (RMuint8)c.y, (RMuint8)c.cr, (RMuint8)c.cb,
                              (RMuint8)c.t);
    EXPECT_EQ(t.ycrcb256[c.id], c.ycrcb256) << c.name;
    EXPECT_EQ(t.argb256[c.id], c.argb256) << c.name;
  }
}

// Flags 0x80 and 0x40 address the 4-entry and the 16-entry table, and 0x20, unset here, the
// 256-entry one. With Y 100 and T 0 a written word has opacity 255, so non-zero is enough to tell
// that an entry was stored.
TEST_F(dvbsubDecode, ClutEntryIdsBeyondATableSkipIt) {
  for (unsigned id = 0; id < 256; id++) {
    dvbsub::RMDVBSubsClutTables t = {};
    dvbsub::RMDVBSubsClutTables before = t;
    dvbsub::_store_clut_entry(&t, (RMuint8)id, 0x80 | 0x40, 100, 128, 128, 0);
    // Masking keeps the lookup inside the table and catches an id that wrapped: id 4 would show up
    // in entry 0. Id 5 must reach entry 5 of the 16-entry table and leave entry 1 of this one at
    // zero.
    EXPECT_EQ(t.ycrcb4[id & 3] != 0, id < 4) << id;
    EXPECT_EQ(t.ycrcb16[id & 15] != 0, id < 16) << id;
    EXPECT_EQ(0, memcmp(t.ycrcb256, before.ycrcb256, sizeof(t.ycrcb256))) << id;
  }
  // Id 5 would fit the 16-entry table, but a flag for the small table alone must not move it over
  // there.
  dvbsub::RMDVBSubsClutTables t = {};
  dvbsub::_store_clut_entry(&t, 5, 0x80, 100, 128, 128, 0);  // 4-entry flag only
  for (std::uint32_t w : t.ycrcb4) EXPECT_EQ(w, 0u);
  for (std::uint32_t w : t.ycrcb16) EXPECT_EQ(w, 0u);
}

TEST_F(dvbsubDecode, DefaultTables) {
  Decoder d(kLinked);
  // Read straight from the handle with nothing fed, so these are the values that opening the
  // decoder put there.
  const dvbsub::RMDVBSubsClutTables& t = d.handle()->defaults;
  EXPECT_EQ(t.argb16[9], 0xFF7F0000u);
  EXPECT_EQ(t.argb256[129], 0xFF2A0000u);
  EXPECT_EQ(t.argb256[24], 0x7FAA0000u);
  EXPECT_EQ(t.argb256[16], 0xFF000000u);
  EXPECT_EQ(t.argb256[3], 0x3FFFFF00u);
  EXPECT_EQ(t.argb4[3], 0xFF7F7F7Fu);
  EXPECT_EQ(t.argb4[0], 0u);
  // defaults pack opacity, Y, Cr, Cb; transparent is black with opacity 0
  EXPECT_EQ(t.ycrcb4[0], 0x00108080u);
  EXPECT_EQ(t.ycrcb256[0], 0x00108080u);
  // Entry 2 is opaque black, Y 16 with Cr and Cb 128. It differs from the transparent entry 0 only
  // in the opacity byte.
  EXPECT_EQ(t.ycrcb4[2], 0xFF108080u);
  // The shift binds tighter than the mask, so this picks out one byte; 0.257 * 255 + 16 is 81.5,
  // cut to 81.
  EXPECT_EQ(t.ycrcb16[1] >> 16 & 255, (unsigned)(0.257 * 255 + 16));  // red: Y in bits 23-16
}

// Table 4 gets two entries of its own and region 0 refers to it. Entry 1 has all three table flags
// and full range, entry 2 the 16-entry flag and reduced range; the others must show the defaults.
TEST_F(dvbsubDecode, ReportedClutFollowsColourFormAndDepth) {
  Bytes set = DataField({PageComposition(1, 5, 2, {{0, 0, 0}}),
                         ClutDefinition(1, 4, {{1, 0xE0, 81, 239, 90, 0}, {2, 0x40, 100, 128, 128, 0, false}}),
                         RegionComposition(1, 0, 4, 2, 2, 4, 0, true, {{7, 0, 0}}),
                         ObjectData(1, 7, CodeString(0x11, "0001 0010 0000 0000"), {}), EndOfDisplaySet(1)});
  // Form 0 reports the YCrCb words and form 1 the ARGB words of the same table.
  for (unsigned form : {0u, 1u}) {
    Decoder d(kLinked, 1, 2, form);
    d.Feed(set);
    ASSERT_EQ(d.records().size(), 1u);
    const Record& r = d.records()[0];
    // The region is 4 bits deep, so the 16-entry table is the one reported.
    ASSERT_EQ(r.clut.size(), 16u);
    if (form == 1) {
      // The same Y 81, Cr 239, Cb 90 as in ClutEntriesInBothForms, now by way of a parsed segment.
      EXPECT_EQ(r.clut[1], 0xFFEC0E0Du);
      EXPECT_EQ(r.clut[0], 0u);                      // default, transparent
      EXPECT_EQ(r.clut[9], 0xFF7F0000u);             // default
    } else {
      EXPECT_EQ(r.clut[1], 0xFFEF515Au);
      EXPECT_EQ(r.clut[2], 0xFF806480u);             // reduced range: Y 100 -> 100 & 0xFC
      EXPECT_EQ(r.clut[0], 0x00108080u);
    }
  }
}

// ---- display definition, page and region composition ---------------------

TEST_F(dvbsubDecode, DisplayDefinitionReachesTheRecords) {
  Decoder d(kLinked);
  // One pixel of colour 5 in an 8-bit string, then the two zero bytes that end the string.
  Bytes object = CodeString(0x12, "00000101 00000000 00000000");
  d.Feed(DataField({DisplayDefinition(1, 1280, 720), PageComposition(1, 5, 2, {{0, 0, 0}}),
                    RegionComposition(1, 0, 1000, 2, 3, 0, 0, true, {{7, 0, 0}}), ObjectData(1, 7, object, {}),
                    EndOfDisplaySet(1)}));
  ASSERT_EQ(d.records().size(), 1u);
  EXPECT_EQ(d.records()[0].displayWidth, 1280);
  EXPECT_EQ(d.records()[0].displayHeight, 720);
  // Without a window the maxima are the display size itself, 1280 and 720, and not the last column
  // and row.
  EXPECT_EQ(d.handle()->dds->horizontalMax, 1280);
  EXPECT_EQ(d.handle()->dds->verticalMax, 720);
  EXPECT_EQ(d.records()[0].pixels[0], 5);
}

TEST_F(dvbsubDecode, WindowedDisplayDefinitionIsStored) {
  Decoder d(kLinked);
  // The upper four bits are the version and bit 3 is the window flag: 0001 1 000.
  Bytes body = {0x18};  // version 1, window
  // The size is sent less one, so 1919 must be stored as a width of 1920. The window edges that
  // follow, left, right, top and bottom, are kept as sent.
  Put16(body, 1919);
  Put16(body, 1079);
  for (unsigned v : {100u, 1800u, 50u, 1000u}) Put16(body, v);
  // No page has been composed yet, so a display definition has to be taken even while the decoder
  // waits for an acquisition point.
  d.Feed(DataField({Segment(0x14, 1, body)}));
  const dvbsub::RMDVBSubsDisplayDef& dds = *d.handle()->dds;
  EXPECT_EQ(dds.version, 1);
  EXPECT_EQ(dds.windowFlag, 1);
  EXPECT_EQ(dds.displayWidth, 1920);
  EXPECT_EQ(dds.horizontalMin, 100);
  EXPECT_EQ(dds.horizontalMax, 1800);
  EXPECT_EQ(dds.verticalMin, 50);
  EXPECT_EQ(dds.verticalMax, 1000);
}

TEST_F(dvbsubDecode, PageEntriesFollowTheSegmentLength) {
  // length 2: no entry, the object has no place and is not reported;
  // length 8: one entry; 9: one entry and a skipped byte
  Bytes region = RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}});
  Bytes object = ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {});
  // In each body 5 is the time-out and 0x0B holds version 0 and state 2, a mode change. The entry
  // after it is region 0, a filler byte, then x 1 and y 2 in two bytes each.
  struct Case {
    Bytes page;
    size_t records;
  } cases[] = {
      {Segment(0x10, 1, {5, 0x0B}), 0},
      {Segment(0x10, 1, {5, 0x0B, 0, 0xFF, 0, 1, 0, 2}), 1},
      {Segment(0x10, 1, {5, 0x0B, 0, 0xFF, 0, 1, 0, 2, 0x42}), 1},
  };
  for (const Case& c : cases) {
    Decoder d(kLinked);
    d.Feed(DataField({c.page, region, object, EndOfDisplaySet(1)}));
    ASSERT_EQ(d.records().size(), c.records);
    if (c.records) {
      EXPECT_EQ(d.records()[0].x, 1);
      EXPECT_EQ(d.records()[0].y, 2);
    }
  }
}

TEST_F(dvbsubDecode, RegionWithoutObjectEntriesRefusesItsObjects) {
  Decoder d(kLinked);
  std::string out = CaptureOutput([&] {
    d.Feed(DataField({PageComposition(1, 5, 2, {{0, 0, 0}}), RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {}),
                      ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {})}));
  });
  // The region is on the page, yet an object is reported only where a region lists it; otherwise
  // one message is printed and its data is dropped.
  EXPECT_EQ(d.records().size(), 0u);
  EXPECT_NE(out.find("object 7 is in no region"), std::string::npos) << out;
  EXPECT_EQ(CountLines(out), 1);
}

TEST_F(dvbsubDecode, RegionRedefinitionKeepsOrRefillsPixels) {
  Decoder d(kLinked);
  // Two pixels of colour 5, then the end of the string. The other half of the row keeps background
  // 3.
  Bytes draw = ObjectData(1, 7, CodeString(0x11, "0101 0101 0000 0000"), {});
  d.Feed(DataField({PageComposition(1, 5, 2, {{0, 0, 0}}),
                    RegionComposition(1, 0, 4, 2, 2, 0, 3, true, {{7, 0, 0}}), draw}));
  ASSERT_EQ(d.records().size(), 1u);
  EXPECT_EQ(Row(d.records()[0], 0), (Bytes{5, 5, 3, 3}));
  // same size, fill flag 0: the pixels stay; a normal case keeps the region
  Bytes other = ObjectData(1, 8, CodeString(0x11, "0000 0000"), {});
  d.Feed(DataField({PageComposition(1, 5, 0, {{0, 0, 0}}),
                    RegionComposition(1, 0, 4, 2, 2, 0, 9, false, {{8, 0, 1}}), other}));
  // Object 8 has an empty string: it draws nothing, but its arrival triggers a report that shows
  // what the region holds. Had the fill been done, row 0 would be all 9.
  ASSERT_EQ(d.records().size(), 2u);
  EXPECT_TRUE(d.records()[1].normalCase);
  EXPECT_EQ(Row(d.records()[1], 0), (Bytes{5, 5, 3, 3}));
  // new size: a new buffer filled with the background, whatever the flag
  d.Feed(DataField({PageComposition(1, 5, 0, {{0, 0, 0}}),
                    RegionComposition(1, 0, 3, 2, 2, 0, 1, false, {{8, 0, 1}}), other}));
  ASSERT_EQ(d.records().size(), 3u);
  // The width goes from 4 to 3, so the buffer is 3 * 2 = 6 bytes, and none of the old pixels may
  // show.
  EXPECT_EQ(d.records()[2].pixels, (Bytes{1, 1, 1, 1, 1, 1}));
}

TEST_F(dvbsubDecode, DepthChangeForcesTheFill) {
  Decoder d(kLinked);
  d.Feed(DataField({PageComposition(1, 5, 2, {{0, 0, 0}}), RegionComposition(1, 0, 2, 2, 3, 0, 200, true, {{7, 0, 0}}),
                    ObjectData(1, 7, CodeString(0x12, "00000000 00000000"), {})}));
  ASSERT_EQ(d.records().size(), 1u);
  // The object's string is empty, so these four pixels come from the fill alone.
  EXPECT_EQ(d.records()[0].pixels, (Bytes{200, 200, 200, 200}));
  // back to 2-bit without fill flag: codes of 200 would index past 4 entries
  d.Feed(DataField({PageComposition(1, 5, 0, {{0, 0, 0}}), RegionComposition(1, 0, 2, 2, 1, 0, 2, false, {{7, 0, 0}}),
                    ObjectData(1, 7, CodeString(0x10, "00 0 0 00"), {})}));
  ASSERT_EQ(d.records().size(), 2u);
  EXPECT_EQ(d.records()[1].pixels, (Bytes{2, 2, 2, 2}));
  // Four entries for 2-bit pixels; the fill with 2 keeps every stored code below that.
  EXPECT_EQ(d.records()[1].clut.size(), 4u);
}

// ---- pixel strings ----------------------------------------------------------

struct PixelCase {
  const char* name;
  // `depth` is the coded depth, `x` the object's column in the region and `bg` the fill that shows
  // wherever nothing is drawn.
  unsigned depth, width, x, bg;
  // Pixel data of the two interlaced fields, top for row 0 and bottom for row 1. An empty bottom
  // is sent as length 0 and makes the top data serve both rows.
  Bytes top, bottom;
  // When set, pixels of colour 1 move the position on but leave what is already there.
  bool nonModifying;
  // Expected rows; an empty row1 means that the second row is not checked.
  Bytes row0, row1;
};

TEST_F(dvbsubDecode, PixelStrings) {
  // The code that ends a line of pixels. It stands outside the strings, each of which ends with a
  // zero code of its own.
  const Bytes eol = {0xF0};
  auto field = [&](Bytes s) {
    Append(s, eol);
    return s;
  };
  // In the first row 0x11 opens a 4-bit string, 0x35 0x79 are pixels 3, 5, 7, 9, and 0x00 closes
  // it; with x 2 they land in columns 2 to 5. In "4-bit run forms", 0000 0 011 is 3 + 2 = 5 pixels
  // of 0, 0000 1 0 10 0111 is 2 + 4 = 6 of colour 7, and the last two forms give two pixels of 0
  // and one. In the long forms 0 stands for 9 pixels and, with eight length bits, for 25.
  PixelCase cases[] = {
      {"4-bit fields", 2, 16, 2, 14, {0x11, 0x35, 0x79, 0x00, 0xF0}, {0x11, 0x9A, 0xBC, 0x00, 0xF0}, false,
       {14, 14, 3, 5, 7, 9, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14},
       {14, 14, 9, 10, 11, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}},
      {"bottom length 0 copies the top line", 2, 16, 2, 14, {0x11, 0x35, 0x79, 0x00, 0xF0}, {}, false,
       {14, 14, 3, 5, 7, 9, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14},
       {14, 14, 3, 5, 7, 9, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}},
      {"4-bit run forms", 2, 16, 0, 14,
       field(CodeString(0x11, "0001 0000 0 011 0000 1 0 10 0111 0000 1 1 01 0000 1 1 00 0000 0 000")), {}, false,
       {1, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 0, 0, 0, 14}, {1, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 0, 0, 0, 14}},
      {"4-bit long runs", 2, 40, 0, 14,
       field(CodeString(0x11, "0000 1 1 10 0000 0011 0000 1 1 11 00000000 0100 0000 0 000")), {}, false,
       Bytes{3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
             14, 14, 14, 14, 14, 14},
       {}},
      {"run past the edge is dropped", 2, 16, 0, 14,
       field(CodeString(0x11, "0001 0001 0000 1 1 11 00000010 0101 0011 0000 0 000")), {}, false,
       {1, 1, 3, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}, {}},
      {"2-bit string", 1, 12, 0, 0, field(CodeString(0x10, "01 10 11 00 1 011 10 00 0 0 00")), {}, false,
       {1, 2, 3, 2, 2, 2, 2, 2, 2, 0, 0, 0}, {}},
      {"2-bit run forms", 1, 50, 0, 3,
       field(CodeString(0x10, "00 0 1 00 0 0 01 00 0 0 10 0001 01 00 0 0 11 00000001 10 00 0 0 00")), {}, false,
       Bytes{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
             2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3},
       {}},
      {"8-bit string", 3, 12, 0, 0x33,
       field({0x12, 0x05, 0x06, 0x00, 0x03, 0x00, 0x84, 0x09, 0x00, 0x00}), {}, false,
       {5, 6, 0, 0, 0, 9, 9, 9, 9, 0x33, 0x33, 0x33}, {}},
      {"map table skipped", 2, 8, 0, 14, field(Bytes{0x20, 0x12, 0x34, 0x11, 0x35, 0x00}), {}, false,
       {3, 5, 14, 14, 14, 14, 14, 14}, {}},
      {"2-bit string in a 4-bit region keeps codes 0-3", 2, 8, 0, 14,
       field(CodeString(0x10, "01 10 11 00 0 0 00")), {}, false, {1, 2, 3, 14, 14, 14, 14, 14}, {}},
      {"2-bit string in an 8-bit region", 3, 4, 0, 99, field(CodeString(0x10, "11 01 00 0 0 00")), {}, false,
       {3, 1, 99, 99}, {}},
      {"non-modifying colour, 4-bit", 2, 8, 0, 14, field(CodeString(0x11, "0011 0001 0000 1 0 01 0001 0101 0000 0000")),
       {}, true, {3, 14, 14, 14, 14, 14, 14, 5}, {}},
      {"non-modifying colour, 2-bit", 1, 6, 0, 2, field(CodeString(0x10, "11 01 00 1 000 01 11 00 0 0 00")), {}, true,
       {3, 2, 2, 2, 2, 3}, {}},
      {"non-modifying colour, 8-bit", 3, 6, 0, 50, field({0x12, 0x07, 0x01, 0x00, 0x82, 0x01, 0x08, 0x00, 0x00}), {},
       true, {7, 50, 50, 50, 8, 50}, {}},
      // 0x00 0xf0 after a full line: the end of the line where a data type
      // or the field's end follows, else a run of 112 (dropped at the edge)
      {"8-bit 0x00 0xf0 after a full line, then a data type or the field end", 3, 4, 0, 50,
       {0x12, 1, 2, 3, 4, 0x00, 0xF0, 0xF0}, {0x12, 5, 6, 7, 8, 0x00, 0xF0}, false, {1, 2, 3, 4}, {5, 6, 7, 8}},
      {"8-bit run of 112 after a full line", 3, 4, 0, 50,
       {0x12, 1, 2, 3, 4, 0x00, 0xF0, 0x05, 0x00, 0x00, 0xF0}, {}, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"object outside its region draws nothing", 2, 4, 6, 14, field(CodeString(0x11, "0011 0000 0000")), {}, false,
       {14, 14, 14, 14}, {}},
  };
  // Some rows need counting. The dropped run is 2 + 25 = 27 pixels at column 2 of 16: none of it
  // is drawn and the position stays, so the next pixel, 3, lands in column 2. The 2-bit long runs
  // add 12 and 29 to their length bits: 13 pixels of 1 and 30 of 2. In the 4-bit non-modifying row
  // one pixel and a run of five, all colour 1, leave six background pixels between 3 and 5.
  for (const PixelCase& c : cases) {
    // Piece 0 feeds the field whole and 1 cuts it after every byte, so parser and pixel state must
    // survive from one payload call to the next, even inside a run code.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (piece ? ", byte by byte" : ""));
      Decoder d(kLinked);
      std::string out = CaptureOutput([&] {
        d.Feed(OneObjectSet(c.depth, c.width, 2, c.x, c.bg, c.top, c.bottom, c.nonModifying), 0, piece);
      });
      // Dropped runs and an object beside its region are passed over without a message.
      EXPECT_EQ(out, "");
      ASSERT_EQ(d.records().size(), 1u);
      EXPECT_EQ(Row(d.records()[0], 0), c.row0);
      if (!c.row1.empty()) {
        EXPECT_EQ(Row(d.records()[0], 1), c.row1);
      }
    }
  }
}

TEST_F(dvbsubDecode, SeveralObjectsPerRegionAndObjectInTwoRegions) {
  Decoder d(kLinked);
  // Two pixels of colour 1 for object 7 and a single pixel of colour 2 for object 8, so that the
  // two can be told apart in the rows.
  Bytes a = CodeString(0x11, "0001 0001 0000 0000");
  Bytes b = CodeString(0x11, "0010 0000 0000");
  d.Feed(DataField({PageComposition(1, 5, 2, {{0, 0, 0}, {1, 0, 100}}),
                    RegionComposition(1, 0, 6, 2, 2, 0, 0, true, {{7, 0, 0}, {8, 4, 0}}),
                    RegionComposition(1, 1, 6, 2, 2, 0, 0, true, {{8, 1, 0}}),
                    ObjectData(1, 7, a, {}), ObjectData(1, 8, b, {})}));
  // Each object's data makes its own record, for the region it was drawn into: object 7 gives
  // region 0 and object 8 region 1.
  ASSERT_EQ(d.records().size(), 2u);
  EXPECT_EQ(d.records()[0].regionId, 0);
  EXPECT_EQ(Row(d.records()[0], 0), (Bytes{1, 1, 0, 0, 0, 0}));
  // object 8 is drawn only into the newest region listing it (region 1)
  EXPECT_EQ(d.records()[1].regionId, 1);
  EXPECT_EQ(d.records()[1].y, 100);
  // Region 1 lists object 8 at x 1, so the 2 lands in column 1 and not in column 4, its place in
  // region 0.
  EXPECT_EQ(Row(d.records()[1], 0), (Bytes{0, 2, 0, 0, 0, 0}));
}

TEST_F(dvbsubDecode, CharacterObjects) {
  // A character object has no pixels but still carries a colour table, so both colour forms are
  // run.
  for (unsigned form : {0u, 1u}) {
    Decoder d(kLinked, 1, 2, form);
    d.Feed(DataField({PageComposition(1, 5, 1, {{0, 30, 40}}),
                      RegionComposition(1, 0, 100, 20, 2, 0, 0, true, {{9, 0, 0, 1, 3, 4}}),
                      CharacterObject(1, 9, {0x41, 0x42, 0x43}), CharacterObject(1, 9, {})}),
           90 * 12000);
    ASSERT_EQ(d.records().size(), 2u);
    const Record& r = d.records()[0];
    EXPECT_EQ(r.codingMethod, 1u);
    EXPECT_EQ(r.codes, (std::vector<std::uint16_t>{0x41, 0x42, 0x43}));
    // The PTS counts 90 per millisecond, so 90 * 12000 is 12000 ms; the page time-out of 5 seconds
    // puts the end at 17000.
    EXPECT_EQ(r.startMs, 12000u);
    EXPECT_EQ(r.endMs, 17000u);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.bitsPerPixel, 4);
    EXPECT_EQ(r.clut.size(), 16u);
    EXPECT_TRUE(d.records()[1].codes.empty());  // no codes: no array, still reported
    // The colours of a character object are not in the record checked here, so they are read from
    // the region's object list in the handle.
    const dvbsub::RMDVBSubsRegionDef* region = d.handle()->regions;
    EXPECT_EQ(region->objects[0].foreground, 3);
    EXPECT_EQ(region->objects[0].background, 4);
  }
}

TEST_F(dvbsubDecode, TimesAndPageIds) {
  auto set = [&](unsigned page) {
    return DataField({PageComposition(page, 5, 2, {{0, 0, 0}}),
                      RegionComposition(page, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}}),
                      ObjectData(page, 7, CodeString(0x11, "0001 0000 0000"), {})});
  };
  Decoder d(kLinked, 1, 2);
  std::int64_t blocks = dvbsub_host::Memory().liveBlocks;
  std::uint64_t allocations = dvbsub_host::Memory().allocations;
  // Page 3 is neither of the two pages the decoder was opened for. It is still composed, but no
  // record may come of it.
  d.Feed(set(3), 90ull * 12000);
  EXPECT_EQ(d.records().size(), 0u);
  // page 3 builds page, entries, region, pixels and object list; no copy
  EXPECT_EQ(dvbsub_host::Memory().liveBlocks - blocks, 5);
  EXPECT_EQ(dvbsub_host::Memory().allocations - allocations, 5u);
  d.Feed(set(2), 90ull * 12000);
  d.Feed(set(1), (1ull << 33) - 90);  // PTS near the 33-bit wrap
  ASSERT_EQ(d.records().size(), 2u);
  EXPECT_EQ(d.records()[0].startMs, 12000u);
  EXPECT_EQ(d.records()[0].endMs, 17000u);
  // The stamp needs all 33 bits: 8589934502 / 90 is 95443716 when cut to whole milliseconds. A
  // stamp held in 32 bits would give a different start.
  EXPECT_EQ(d.records()[1].startMs, ((1ull << 33) - 90) / 90);
}

TEST_F(dvbsubDecode, ReportWithoutCallbackAllocatesNothing) {
  Decoder d(kLinked);
  d.Feed(OneObjectSet(2, 4, 2, 0, 0, CodeString(0x11, "0001 0000 0000"), {}));
  ASSERT_EQ(d.records().size(), 1u);
  // The page and region from the first feed stay, so the object below is only drawn again and any
  // new block could come only from preparing a report.
  RMDVBSubsRegisterCallback(d.handle(), nullptr, nullptr);
  std::uint64_t allocations = dvbsub_host::Memory().allocations;
  d.Feed(DataField({ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {})}));
  EXPECT_EQ(dvbsub_host::Memory().allocations, allocations);
}

// ---- intake -----------------------------------------------------------------

TEST_F(dvbsubDecode, IntakeFindsTheDataField) {
  Bytes set = OneObjectSet(2, 4, 2, 0, 0, CodeString(0x11, "0001 0000 0000"), {});
  struct Case {
    const char* name;
    Bytes prefix;
    size_t records;
  } cases[] = {
      {"bytes before the data identifier", {0x01, 0x02, 0x0F, 0x00}, 1},
      {"stream id other than 0", {0x20, 0x01}, 1},
      {"data identifier repeated", {0x20}, 1},
  };
  for (const Case& c : cases) {
    Decoder d(kLinked);
    // The set already starts with its own 0x20 0x00. After a false start the search must go on
    // from there; in 0x20 0x20 0x00 the second 0x20 has to count as a new identifier and not just
    // as a wrong stream id.
    Bytes field = c.prefix;
    Append(field, set);
    d.Feed(field);
    EXPECT_EQ(d.records().size(), c.records) << c.name;
  }
}

TEST_F(dvbsubDecode, SegmentsBeforeTheAcquisitionPointAreIgnored) {
  Decoder d(kLinked);
  Bytes early = DataField({RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}}),
                           ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {})});
  // Three feeds but one line of output: the regions and objects are dropped silently, and only the
  // page in normal case is worth a message.
  std::string out = CaptureOutput([&] {
    d.Feed(early);
    d.Feed(DataField({PageComposition(1, 5, 0, {{0, 0, 0}})}));  // normal case while waiting: error
    d.Feed(early);
  });
  EXPECT_EQ(d.records().size(), 0u);
  EXPECT_EQ(CountLines(out), 1) << out;
  EXPECT_EQ(d.handle()->regions, nullptr);
  // A mode change page is an acquisition point, so the same decoder picks up here without being
  // reopened.
  d.Feed(OneObjectSet(2, 4, 2, 0, 0, CodeString(0x11, "0001 0000 0000"), {}));
  EXPECT_EQ(d.records().size(), 1u);
}

TEST_F(dvbsubDecode, UnknownSegmentTypeLosesTheRestOfTheChunk) {
  Decoder d(kLinked);
  // Type 0x15 stands between a good page and a good region, so what is lost after it can be told
  // from what came before.
  Bytes field = DataField({PageComposition(1, 5, 2, {{0, 0, 0}}), Segment(0x15, 1, {1, 2, 3}),
                           RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}}),
                           ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {})});
  std::string out = CaptureOutput([&] { d.Feed(field); });
  EXPECT_EQ(d.records().size(), 0u);
  EXPECT_NE(out.find("unknown segment type 0x15"), std::string::npos);
  // The decoder goes back to waiting, so the next normal case page will not do and a new
  // acquisition point is needed.
  EXPECT_EQ(d.handle()->waitingForAcquisition, 1);
}

TEST_F(dvbsubDecode, EndOfDisplaySetBodyIsSkipped) {
  Decoder d(kLinked);
  // The body 0x0F 0x13 looks like the start of an object segment. It must be skipped by the
  // segment's length; a search for the next sync byte inside it would misread all that follows.
  d.Feed(DataField({PageComposition(1, 5, 2, {{0, 0, 0}}), Segment(0x80, 1, {0x0F, 0x13, 0x00}),
                    RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}}),
                    ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {}), EndOfDisplaySet(1)}));
  EXPECT_EQ(d.records().size(), 1u);
}

TEST_F(dvbsubDecode, ReportFiresWhenTheLengthIsUsedUp) {
  // The object is the last byte of the chunk: no later byte is needed, and
  // the next PES's PTS cannot leak into the record.
  Decoder d(kLinked);
  // Put together by hand instead of with DataField, so that the last byte of the object is also
  // the last byte fed.
  Bytes field = {0x20, 0x00};
  Append(field, PageComposition(1, 5, 2, {{0, 0, 0}}));
  Append(field, RegionComposition(1, 0, 4, 2, 2, 0, 0, true, {{7, 0, 0}}));
  Append(field, ObjectData(1, 7, CodeString(0x11, "0001 0000 0000"), {}));
  d.Feed(field, 90 * 1000);
  ASSERT_EQ(d.records().size(), 1u);
  d.Feed(DataField({EndOfDisplaySet(1)}), 90 * 5000);
  // A report held back until the next PES would carry 5000 here.
  EXPECT_EQ(d.records()[0].startMs, 1000u);
}

}  // namespace
}  // namespace dvbsub_test

namespace dvbsub_test {
namespace {

// Keeps the records just as delivered, where Collector would take them over at once, so that their
// pointers can be compared. Whoever uses it has to pass each record to TakeRecord in the end, or
// its blocks stay live at the leak check.
struct Raw {
  std::vector<RMDVBSubsRegion> records;
  static RMstatus Keep(RMDVBSubsRegion r, void* context) {
    static_cast<Raw*>(context)->records.push_back(r);
    return RM_OK;
  }
};

TEST_F(dvbsubDecode, EachReportStartsFromAClearedRecord) {
  // a pixel record, then a character record without codes: nothing of the
  // first may show through the second's union
  RMDVBSubsParams p = {RM_VDEMUX_TYPE_TS188, 1, 2, 0};
  // Opened directly, because Decoder would register its own collector in place of Raw.
  RMDVBSubsHandle h = nullptr;
  ASSERT_EQ(RMDVBSubsOpen(&p, &h), RM_OK);
  Raw raw;
  RMDVBSubsRegisterCallback(h, Raw::Keep, &raw);
  // A large 8-bit region comes first, so its pixel form leaves non-zero values in the storage that
  // the character form shares with it.
  Bytes set = DataField({PageComposition(1, 5, 2, {{0, 0, 0}, {1, 0, 0}}),
                         RegionComposition(1, 0, 300, 200, 3, 0, 0, true, {{7, 0, 0}}),
                         RegionComposition(1, 1, 8, 2, 2, 0, 0, true, {{9, 0, 0, 1, 0, 0}}),
                         ObjectData(1, 7, CodeString(0x12, "00000101 00000000 00000000"), {}),
                         CharacterObject(1, 9, {})});
  parser_spu_rmvdemux_callback(set.data(), (RMuint32)set.size(), 0, 1, 0, 0, 0, h);
  ASSERT_EQ(raw.records.size(), 2u);
  const RMDVBSubsCharacterForm& c = raw.records[1].form.character;
  EXPECT_EQ(raw.records[1].codingMethod, 1u);
  // With no codes nothing writes these two members after the clearing, so any other value would be
  // left over from the pixel record.
  EXPECT_EQ(c.codes, nullptr);
  EXPECT_EQ(c.codeCount, 0u);
  // Each record has a colour table block of its own. Comparing addresses proves this only while
  // both blocks are live, which is why they are released afterwards.
  EXPECT_NE(c.clut, raw.records[0].form.pixel.clut);
  for (const RMDVBSubsRegion& r : raw.records) dvbsub_host::TakeRecord(r);
  RMDVBSubsClose(h);
}

TEST_F(dvbsubDecode, RegionRecomposedEmptyFreesItsObjectList) {
  Decoder d(kLinked);
  // Each round gives the region a list of two objects and then takes it away. Only the first page
  // is a mode change, so the region lives on through all the rounds, and a list not freed would
  // show as live blocks at the end.
  for (int i = 0; i < 50; i++) {
    d.Feed(DataField({PageComposition(1, 5, i ? 0 : 2, {{0, 0, 0}}),
                      RegionComposition(1, 0, 4, 2, 2, 0, 0, false, {{7, 0, 0}, {8, 0, 1}}),
                      RegionComposition(1, 0, 4, 2, 2, 0, 0, false, {})}));
  }
  // The region itself stays, with count and pointer both cleared, so nothing can follow the
  // pointer to the freed list.
  EXPECT_EQ(d.handle()->regions->objectCount, 0);
  EXPECT_EQ(d.handle()->regions->objects, nullptr);
}

}  // namespace
}  // namespace dvbsub_test
