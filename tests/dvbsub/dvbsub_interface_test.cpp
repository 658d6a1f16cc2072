// The exported interface of the loaded library: results, ownership,
// callbacks, flushing and re-entry, out-of-memory paths.
#include <gtest/gtest.h>

#include "bits.h"
#include "loaded_api.h"
#include "sim/sim_vdemux.h"

namespace dvbsub_test {
namespace {

using dvbsub_host::Memory;

// Exercises the library through the function table from Loaded(), feeding it transport stream
// packets. FullSet builds a display set, AsTs wraps it into packets, and a Decoder sends them and
// collects the records. The continuity counter is carried from one AsTs call to the next, so
// packets have to be sent in the order they were built. The simulated demultiplexer keeps global
// state, which is reset around each test, and live_ is the block count that leak checks compare
// against.
class dvbsubInterface : public NoLeakTest {
 protected:
  void SetUp() override {
    NoLeakTest::SetUp();
    sim_vdemux_reset();
  }
  void TearDown() override {
    sim_vdemux_reset();
    NoLeakTest::TearDown();
  }
  const Api& api = Loaded();
};

// Adds the end-of-line code, which moves the object's next string two lines down.
Bytes Line(Bytes string) {
  string.push_back(0xF0);
  return string;
}

// Page `page`, CLUT 1, two regions with one object each and a character
// object in a third: five records when the page is reported.
Bytes FullSet(unsigned page, unsigned state = 2) {
  return DataField(
      {DisplayDefinition(page, 720, 576), PageComposition(page, 7, state, {{0, 10, 400}, {1, 10, 450}, {2, 0, 0}}),
       ClutDefinition(page, 1, {{1, 0xE0, 200, 100, 150, 0}, {2, 0x60, 50, 128, 128, 128, false}}),
       RegionComposition(page, 0, 64, 8, 2, 1, 0, true, {{10, 0, 0}}),
       RegionComposition(page, 1, 32, 4, 1, 1, 0, true, {{11, 4, 0}}),
       RegionComposition(page, 2, 20, 2, 2, 0, 0, true, {{12, 0, 0, 1, 1, 0}}),
       ObjectData(page, 10, CodeString(0x11, "0001 0010 0000 1 1 11 00000001 0011 0000 0 000"), {}),
       ObjectData(page, 11, Line(CodeString(0x10, "01 10 00 1 111 01 00 0 0 00")), {0x10, 0x00}),
       CharacterObject(page, 12, {0x48, 0x69}), EndOfDisplaySet(page)});
}

// Advances *cc by the packets it makes, so that the next call continues the sequence on the same
// PID.
Bytes AsTs(const Bytes& field, std::uint64_t pts, unsigned* cc) { return TsPackets(Pes(field, pts), 0x100, cc); }

TEST_F(dvbsubInterface, OpenResults) {
  RMDVBSubsParams good = {RM_VDEMUX_TYPE_TS188, 1, 2, 0};
  RMDVBSubsParams zero = {0, 1, 2, 0};
  RMDVBSubsParams unknown = {1234, 1, 2, 0};
  RMDVBSubsHandle* const noWord = nullptr;
  // failAllocation counts from 1 and 0 means no failure. allocates is checked only when false:
  // those calls must be turned down before any memory is requested.
  struct Case {
    const char* name;
    const RMDVBSubsParams* params;
    bool word;
    RMstatus failCreate;
    std::uint64_t failAllocation;
    RMstatus want;
    bool allocates;
  } cases[] = {
      {"null parameters", nullptr, true, RM_OK, 0, 9, false},
      {"null handle word", &good, false, RM_OK, 0, 9, false},
      {"demux type 0", &zero, true, RM_OK, 0, 9, false},
      {"unknown demux type", &unknown, true, RM_OK, 0, 9, true},
      {"create fails with 17", &good, true, 17, 0, 17, true},
      {"no memory for the handle", &good, true, RM_OK, 1, 40, true},
      {"no memory for the demultiplexer", &good, true, RM_OK, 2, 40, true},
      {"no memory for the display definition", &good, true, RM_OK, 3, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_vdemux_fail_create(c.failCreate);
    dvbsub_host::FailAllocation(c.failAllocation);
    std::uint64_t allocations = Memory().allocations;
    RMDVBSubsHandle h = reinterpret_cast<RMDVBSubsHandle>(0x1);  // stale value the call must clear
    EXPECT_EQ(api.Open(c.params, c.word ? &h : noWord), c.want);
    if (c.word) {
      EXPECT_EQ(h, nullptr);
    }
    if (!c.allocates) {
      EXPECT_EQ(Memory().allocations, allocations);
    }
    // A failed Open gives the caller no handle to close, so it must have released everything
    // itself.
    EXPECT_EQ(Memory().liveBlocks, live_);
    sim_vdemux_fail_create(RM_OK);
    dvbsub_host::ResetMemoryFaults();
  }
  RMDVBSubsHandle h = nullptr;
  ASSERT_EQ(api.Open(&good, &h), RM_OK);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(api.Close(h), RM_OK);
  SimVdemuxCounters counters;
  sim_vdemux_counters(&counters);
  // Includes the case where the display definition fails after the demultiplexer was created, so
  // that one has to be deleted too.
  EXPECT_EQ(counters.created, counters.deleted);
}

// SendData answers a null handle with 9, the code it also uses for a null buffer, while the other
// calls answer 38. A length of 0 with a real buffer is accepted and does nothing.
TEST_F(dvbsubInterface, NullHandles) {
  RMuint8 byte = 0;
  EXPECT_EQ(api.RegisterCallback(nullptr, dvbsub_host::Collector::Callback, nullptr), 38);
  EXPECT_EQ(api.SendData(nullptr, &byte, 1, 0), 9);
  EXPECT_EQ(api.FlushAll(nullptr), 38);
  EXPECT_EQ(api.Close(nullptr), 38);
  Decoder d(api);
  EXPECT_EQ(api.SendData(d.handle(), nullptr, 1, 0), 9);
  EXPECT_EQ(api.SendData(d.handle(), &byte, 0, 0), RM_OK);
}

TEST_F(dvbsubInterface, RecordsOfAFullSet) {
  Decoder d(api, 1, 2, 0);
  unsigned cc = 0;
  EXPECT_EQ(d.Send(AsTs(FullSet(1), 90 * 2000, &cc)), RM_OK);
  ASSERT_EQ(d.records().size(), 3u);
  const dvbsub_host::Record& a = d.records()[0];
  EXPECT_EQ(a.regionId, 0);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 400);
  EXPECT_EQ(a.startMs, 2000u);
  // Start 2000 ms plus the page time-out of 7 seconds.
  EXPECT_EQ(a.endMs, 9000u);
  EXPECT_EQ(a.bitsPerPixel, 4);
  // Pixels 1 and 2 come first, then a run of 25 + 1 = 26 pixels of colour 3. It covers indexes 2
  // to 27, so index 28 is background again.
  EXPECT_EQ((Bytes(a.pixels.begin(), a.pixels.begin() + 6)), (Bytes{1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(a.pixels[27], 3);
  EXPECT_EQ(a.pixels[28], 0);
  EXPECT_EQ(a.clut[1], 0xFF64C896u);  // opacity, Cr, Y, Cb
  // The reduced form keeps 6 bits of Y and 4 of Cr and Cb: Y 50 becomes 48 (0x30), and 128 is
  // unchanged. Transparency 128 gives opacity 255 - 128 = 127 (0x7F).
  EXPECT_EQ(a.clut[2], 0x7F803080u);  // reduced range
  const dvbsub_host::Record& b = d.records()[1];
  EXPECT_EQ(b.bitsPerPixel, 2);
  EXPECT_EQ(b.clut.size(), 4u);
  // The object starts at x = 4 with pixels 1 and 2, followed by a run of 3 + 7 = 10 pixels of
  // colour 1, ending at index 15.
  EXPECT_EQ((Bytes(b.pixels.begin(), b.pixels.begin() + 32)),
            (Bytes{0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.records()[2].codingMethod, 1u);
  EXPECT_EQ(d.records()[2].codes, (std::vector<std::uint16_t>{0x48, 0x69}));
}

// The fourth Decoder argument picks the colour form. Both decoders get the same packets, so any
// difference comes from the conversion alone.
TEST_F(dvbsubInterface, ColourForms) {
  unsigned cc = 0;
  Bytes ts = AsTs(FullSet(1), 0, &cc);
  Decoder argb(api, 1, 2, 1), ycrcb(api, 1, 2, 7);
  argb.Send(ts);
  ycrcb.Send(ts);
  ASSERT_EQ(argb.records().size(), 3u);
  ASSERT_EQ(ycrcb.records().size(), 3u);
  EXPECT_EQ(argb.records()[0].clut[1] >> 24, 255u);
  EXPECT_NE(argb.records()[0].clut[1], ycrcb.records()[0].clut[1]);
  // Transparent black in either form: Y 16 with neutral chroma 128 here, plain zero in ARGB.
  EXPECT_EQ(ycrcb.records()[0].clut[0], 0x00108080u);  // default entry, YCrCb
  EXPECT_EQ(argb.records()[0].clut[0], 0u);
}

// A set passes when its page id equals either configured id. Equal ids must not report it twice,
// and 0 is an ordinary id.
TEST_F(dvbsubInterface, PageIdFiltering) {
  struct Case {
    unsigned pageA, pageB, page;
    size_t records;
  } cases[] = {{1, 2, 1, 3}, {1, 2, 2, 3}, {1, 2, 3, 0}, {5, 5, 5, 3}, {0, 0, 0, 3}};
  for (const Case& c : cases) {
    Decoder d(api, c.pageA, c.pageB);
    unsigned cc = 0;
    d.Send(AsTs(FullSet(c.page), 0, &cc));
    EXPECT_EQ(d.records().size(), c.records) << c.page;
  }
}

TEST_F(dvbsubInterface, CallbackReplacedOrTurnedOff) {
  Decoder d(api);
  dvbsub_host::Collector other;
  unsigned cc = 0;
  d.Send(AsTs(FullSet(1), 0, &cc));
  EXPECT_EQ(api.RegisterCallback(d.handle(), dvbsub_host::Collector::Callback, &other), RM_OK);
  d.Send(AsTs(FullSet(1), 0, &cc));
  EXPECT_EQ(d.records().size(), 3u);
  EXPECT_EQ(other.records.size(), 3u);
  // With no callback the third set is still decoded, only not reported, which the block count
  // below relies on.
  EXPECT_EQ(api.RegisterCallback(d.handle(), nullptr, &other), RM_OK);
  d.Send(AsTs(FullSet(1), 0, &cc));
  EXPECT_EQ(other.records.size(), 3u);
  // handle, demultiplexer, display definition, page and entries, CLUT,
  // three regions with pixels and object lists, codes: no copies
  EXPECT_EQ(Memory().liveBlocks - live_, (std::int64_t)(3 + 2 + 1 + 9 + 1));
}

TEST_F(dvbsubInterface, FlushBetweenCallsMidObject) {
  unsigned cc = 0;
  Bytes big = DataField({PageComposition(1, 5, 2, {{0, 0, 0}}), RegionComposition(1, 0, 700, 100, 3, 0, 0, true, {{1, 0, 0}})});
  Bytes object;
  // Each line takes 1 + 700 + 3 = 704 bytes, so the object is 35200 bytes long, spans many packets
  // and still fits a 16-bit length. Colours run from 1 to 200 because 0 would start an escape
  // code. Fifty top lines and their copies fill the height of 100.
  for (int line = 0; line < 50; line++) {
    object.push_back(0x12);
    for (int i = 0; i < 350; i++) object.insert(object.end(), {(std::uint8_t)(i % 200 + 1), 7});
    object.insert(object.end(), {0x00, 0x00, 0xF0});
  }
  big.pop_back();  // no end marker yet
  Append(big, ObjectData(1, 1, object, {}));
  big.push_back(0xFF);
  Bytes ts = AsTs(big, 0, &cc);
  Bytes next = AsTs(FullSet(1), 90 * 4000, &cc);
  Decoder d(api);
  // Rounded down to whole 188-byte packets, so the cut falls inside the object but not inside a
  // packet.
  std::size_t half = ts.size() / 2 / 188 * 188;
  d.Send(Bytes(ts.begin(), ts.begin() + (long)half));
  EXPECT_EQ(api.FlushAll(d.handle()), RM_OK);
  // The second flush finds nothing left to drop and must succeed as well.
  EXPECT_EQ(api.FlushAll(d.handle()), RM_OK);
  // The rest of the object arrives without its beginning. Any message is discarded, since only the
  // absence of records matters here.
  CaptureOutput([&] { d.Send(Bytes(ts.begin() + (long)half, ts.end())); });
  EXPECT_EQ(d.records().size(), 0u);
  d.Send(next);
  ASSERT_EQ(d.records().size(), 3u);
  EXPECT_EQ(d.records()[0].startMs, 4000u);
}

struct Reentry {
  const Api* api;
  RMDVBSubsHandle handle;
  std::vector<RMstatus> results;
  bool flush = false;
};

// Runs while SendData is still on the stack. Closing at this point would free the handle the outer
// call is using, so Close and the nested SendData must be refused, while FlushAll is allowed.
void CallBack(dvbsub_host::Collector* self, const dvbsub_host::Record&) {
  Reentry* r = static_cast<Reentry*>(self->user);
  RMuint8 bytes[4] = {0x47, 0x01, 0x00, 0x10};
  r->results.push_back(r->api->SendData(r->handle, bytes, sizeof(bytes), 0));
  r->results.push_back(r->api->Close(r->handle));
  if (r->flush) r->results.push_back(r->api->FlushAll(r->handle));
}

TEST_F(dvbsubInterface, ReentryFromTheCallback) {
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "with flush" : "without flush");
    Decoder d(api);
    Reentry r{&api, d.handle(), {}, flush};
    d.collector().onRecord = CallBack;
    d.collector().user = &r;
    unsigned cc = 0;
    d.Send(AsTs(FullSet(1), 0, &cc));
    // a flush inside the first report drops the rest of the set
    ASSERT_EQ(d.records().size(), flush ? 1u : 3u);
    for (std::size_t i = 0; i < r.results.size(); i++) {
      // With flushing each record adds three results in the order send, close, flush, so every
      // third one is the flush.
      bool isFlush = flush && i % 3 == 2;
      EXPECT_EQ(r.results[i], isFlush ? RM_OK : RM_ERROR) << i;
    }
    // Turns the hook off for the second set, which must then arrive complete: 1 + 3 = 4 records
    // after a flush, 3 + 3 = 6 without.
    d.collector().onRecord = nullptr;
    d.Send(AsTs(FullSet(1), 0, &cc));
    EXPECT_EQ(d.records().size(), flush ? 4u : 6u);
  }
}

// Every allocation of a decoding session fails once, in turn: no crash, no
// leak, and a later acquisition point decodes.
TEST_F(dvbsubInterface, EachAllocationFailingInTurn) {
  unsigned cc = 0;
  Bytes first = AsTs(FullSet(1), 0, &cc);
  Bytes second = AsTs(FullSet(1), 90 * 1000, &cc);
  // Has no end condition of its own: it stops at the first n that exceeds the allocations the set
  // needs, when nothing is refused and all three records arrive.
  for (std::uint64_t n = 1;; n++) {
    SCOPED_TRACE(n);
    std::uint64_t before = Memory().refused;
    {
      Decoder d(api);
      ASSERT_EQ(d.status(), RM_OK);
      // Armed after Open has succeeded, so n counts only allocations made while decoding.
      dvbsub_host::FailAllocation(n);
      std::string out = CaptureOutput([&] { d.Send(first); });
      dvbsub_host::ResetMemoryFaults();
      bool refused = Memory().refused != before;
      if (!refused) {
        EXPECT_EQ(d.records().size(), 3u);
        break;
      }
      EXPECT_EQ(CountLines(out), 1) << out;
      EXPECT_LT(d.records().size(), 3u);
      d.Send(second);
      // At least 3, because records reported before the failure stay in the list and the second
      // set adds its own three.
      ASSERT_GE(d.records().size(), 3u);
      EXPECT_EQ(d.records().back().startMs, 1000u);
    }
    // Placed after the inner scope, where the decoder has already been closed.
    EXPECT_EQ(Memory().liveBlocks, live_);
    // Keeps the loop finite should the refusals never stop.
    ASSERT_LT(n, 100u);
  }
}

}  // namespace
}  // namespace dvbsub_test
