// One picture through its scaler: the event-waiting property set, what a
// failure at each step leaves behind (nothing), picture kind 0, routes 2
// and 3, the colour-mode offer, the factory-test silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "picture_chip.h"
#include "player/picture_display.h"
#include "sdk_test_support.h"
#include "sim/sim_gfx.h"

namespace {

using picturetest::PictureChip;

// Drives one picture at a time through the display code on the simulated chip and checks both the
// answer and what is still held afterwards. The fixture writes a PNG and a palette BMP, points to
// a ready JPEG, and hands the base fixture's chip handles to the context, so each test needs only
// a path and a kind. Failures are injected by naming a call, with a module and property where it
// has them, and cleared again before the next check. Tests that change simulator or global state
// put it back themselves.
constexpr RMuint32 kGraphicsScaler = 10, kBackgroundScaler = 8;

// Counts the recorded sets of one property on one module. The trace holds its fields as text, so
// the numbers are turned into strings before they are compared.
int SetsOf(const sdktest::TraceCapture& trace, RMuint32 module, RMuint32 property) {
  int n = 0;
  for (const auto& o : trace.Calls("RUASetProperty")) {
    if (o.at("module") == std::to_string(module) && o.at("property") == std::to_string(property)) ++n;
  }
  return n;
}

// An 8-bit BMP of two colours (left half red, right half blue).
void WriteTwoColourBmp(const std::string& path, RMuint32 w, RMuint32 h) {
  // Each row is padded to a multiple of four bytes: a width of 40 stays 40, while 41 would take
  // 44. Pixels start after 54 header bytes and a full table of 256 four-byte colours, at 1078, so
  // the 40 x 20 picture makes a file of 1878 bytes.
  const RMuint32 stride = (w + 3) / 4 * 4, data = 54 + 256 * 4, size = data + stride * h;
  std::vector<unsigned char> b(size, 0);
  // BMP numbers are little-endian. Writing them byte by byte keeps the file the same whatever the
  // host's byte order or alignment.
  auto put32 = [&](std::size_t at, RMuint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, data);
  put32(14, 40);
  put32(18, w);
  // A positive height means that rows are stored bottom-up. All rows here are alike, so the order
  // makes no difference to the picture.
  put32(22, h);
  b[26] = 1;
  b[28] = 8;
  // Only two colours are declared as used, yet the table keeps its full size; the offset written
  // at 10 tells a reader where the pixels really start.
  put32(46, 2);
  put32(54, 0x00ff0000u);  // index 0 red (B, G, R, 0 in the file)
  put32(58, 0x000000ffu);  // index 1 blue
  for (RMuint32 y = 0; y < h; ++y) {
    // With w = 40, columns 0 to 19 get index 0 and 20 to 39 index 1. An odd width would give the
    // extra column to the right half.
    for (RMuint32 x = 0; x < w; ++x) b[data + y * stride + x] = x < w / 2 ? 0 : 1;
  }
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class PictureDisplay : public PictureChip {
 protected:
  // The base set-up has to run first: the context copies its handles, and the property below is
  // stored through rua.
  void SetUp() override {
    PictureChip::SetUp();
    png = dir.Path() + "/p.png";
    bmp = dir.Path() + "/p.bmp";
    jpeg = std::string(KV_DETECT_HANDMADE_DIR) + "/base.jpg";
    std::vector<RMuint32> px(64 * 36, 0xff20c040u);
    ASSERT_EQ(sim_png_write(png.c_str(), px.data(), 64, 36), RM_OK);
    WriteTwoColourBmp(bmp, 40, 20);
    ctx.pRUA = rua;
    ctx.pDCC = dcc;
    const RMuint32 capable = 1;
    // Seeds property 6032 of the graphics scaler with 1 before any picture is shown.
    sim_rua_property_put(rua, kGraphicsScaler, 6032, &capable, sizeof capable);
  }
  // Initialises pic afresh for each call, so nothing of an earlier picture carries over when one
  // test shows several. The caller owns the source it gets back and has to close it.
  RMstatus Show(const std::string& path, RMuint32 kind, DCCVideoSource** source, DCCOSDProfile* profile = nullptr) {
    osd_picture_info_init(&pic, path.c_str(), kind);
    return apply_osd_pictureX1(&ctx, &pic, profile, source, nullptr);
  }
  sdktest::TempDir dir;
  std::string png, bmp, jpeg;
  dcc_context ctx{};
  osd_picture_info pic{};
};

TEST_F(PictureDisplay, EventWaitRetriesAPendingSetAndGivesUpAfterFiveAttempts) {
  struct Case {
    RMuint32 module;
    RMint32 pending;
    RMstatus answer;
    int sets;
  } const cases[] = {
      {kBackgroundScaler, 3, RM_OK, 4},        // pending thrice: the fourth set takes
      {kBackgroundScaler, -1, RM_PENDING, 10}, // for ever: five attempts of two sets
      {9, -1, RM_PENDING, 5},                  // no display event: five plain sets
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the counts apart; module 8 appears twice in the table and
    // its sets would otherwise add up.
    sdktest::TraceCapture trace;
    sim_rua_property_pending(c.module, 6038, c.pending);
    rfp_window w{};
    set_default_out_window(&w);
    EXPECT_EQ(funDCCSP(rua, c.module, 6038, &w, sizeof w), c.answer) << c.module << " " << c.pending;
    // A pending count of -1 never runs out, so it is cleared here before the next case or test
    // uses the module.
    sim_rua_property_pending(c.module, 6038, 0);
    EXPECT_EQ(SetsOf(trace, c.module, 6038), c.sets) << c.module << " " << c.pending;
  }
}

TEST_F(PictureDisplay, APictureShowsOnItsKindsScalerAndItsSourceHoldsItsMemory) {
  struct Case {
    const char* what;
    std::string* path;
    RMuint32 kind, scaler, mode;
  } const cases[] = {
      {"png on the graphics scaler", &png, 1, kGraphicsScaler, 5},
      {"palette bmp", &bmp, 1, kGraphicsScaler, 1},
      {"jpeg as luma + chroma on the background scaler", &jpeg, 2, kBackgroundScaler, 8},
      {"jpeg on the graphics scaler, which refuses mode 8", &jpeg, 1, kGraphicsScaler, 5},
  };
  // The same JPEG runs with kind 2 and kind 1, which shows that the colour mode depends on the
  // scaler as well as the file: 8 on the background scaler, 5 on the graphics scaler.
  for (const Case& c : cases) {
    DCCVideoSource* source = nullptr;
    DCCOSDProfile profile{};
    ASSERT_EQ(Show(*c.path, c.kind, &source, &profile), RM_OK) << c.what;
    EXPECT_EQ(profile.colorMode, c.mode) << c.what;
    EXPECT_EQ(sim_dcc_scaler_source(c.scaler), source) << c.what;
    RMuint32 blocks = 0;
    sim_dcc_picture_memory_live(&blocks, nullptr);
    // While the picture is on screen, its one memory block must stay, but the bitmap and the locks
    // used to fill it must already be gone.
    EXPECT_EQ(blocks, 1u) << c.what;
    EXPECT_EQ(sim_bitmap_open_count(), 0u) << c.what;
    EXPECT_EQ(sim_rua_locked_ranges(), 0u) << c.what;
    // Closing the source is what gives the block back. It also leaves nothing from this case to
    // upset the counts of the next.
    ASSERT_EQ(DCCCloseVideoSource(source), RM_OK);
    ExpectNothingHeld(c.what);
  }
}

TEST_F(PictureDisplay, AFailureAtEachStepAnswersItAndLeavesNothingHeld) {
  struct Case {
    const char* fail;
    std::string* path;
    RMuint32 kind;
  } const cases[] = {
      {"RUAExchangeProperty:12.6067", &png, 1},
      {"RUASetProperty:131084.6069", &png, 1},
      {"RUASetProperty:131084.6068", &png, 1},
      {"RUASetProperty:10.6016", &png, 1},
      {"RMOpenBitmapFile", &png, 1},
      {"DCCOpenMultiplePictureOSDVideoSource", &png, 1},
      {"DCCMalloc", &png, 1},
      {"DCCInsertPictureInMultiplePictureOSDVideoSource", &png, 1},
      {"DCCGetOSDPictureInfo", &png, 1},
      {"RMBitmapToRaw", &jpeg, 2},
      {"RUASetProperty:10.6034", &png, 1},
      {"DCCSetSurfaceSource", &png, 1},
      {"RUASetProperty:8.6023", &jpeg, 2},
      {"RUASetProperty:10.6038", &png, 1},
      {"RUASetProperty:10.6053", &png, 1},
      {"RUASetProperty:3.4029", &bmp, 1},
      {"RUASetProperty:10.6018", &png, 1},
  };
  // Each row pairs a call to fail with a picture and kind whose display makes that call. If the
  // call were not reached, Show would answer RM_OK and the first check below would report it.
  for (const Case& c : cases) {
    sim_fail_set(c.fail);
    DCCVideoSource* source = nullptr;
    // Stderr is captured around Show alone, so that the messages of failing checks are not
    // swallowed.
    testing::internal::CaptureStderr();
    const RMstatus status = Show(*c.path, c.kind, &source);
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared before the checks and before the next row, so one injected failure cannot reach
    // another case.
    sim_fail_set("");
    EXPECT_NE(status, RM_OK) << c.fail;
    EXPECT_FALSE(err.empty()) << c.fail;
    EXPECT_EQ(source, nullptr) << c.fail;
    // The scaler to look at follows from the kind, 2 for the background and otherwise graphics. It
    // must have no source, even when the failing set comes after one was attached.
    EXPECT_EQ(sim_dcc_scaler_source(c.kind == 2 ? kBackgroundScaler : kGraphicsScaler), nullptr) << c.fail;
    ExpectNothingHeld(c.fail);
  }
}

TEST_F(PictureDisplay, KindZeroShowsNothingAndRoutesTwoAndThreeAreRefusedBeforeTheChip) {
  DCCVideoSource* source = nullptr;
  testing::internal::CaptureStdout();
  // Kind 0 answers RM_OK although nothing is shown, so only the printed text and the null source
  // tell it from a success.
  EXPECT_EQ(Show(png, 0, &source), RM_OK);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\t\tplay picture error"), std::string::npos);
  EXPECT_EQ(source, nullptr);
  for (RMuint32 route : {2u, 3u}) {
    sdktest::TraceCapture trace;
    osd_picture_info_init(&pic, png.c_str(), 1);
    // The route is set after the initialisation, which would otherwise be free to overwrite it.
    pic.route = route;
    EXPECT_EQ(apply_osd_pictureX1(&ctx, &pic, nullptr, &source, nullptr), RM_ERROR);
    // An empty trace shows that the route was refused before any recorded chip call, not undone
    // afterwards.
    EXPECT_TRUE(trace.Objects().empty()) << route;
  }
  ExpectNothingHeld("kind 0");
}

TEST_F(PictureDisplay, UnderTheFactoryTestFailuresAnswerNineSilently) {
  manutest = 1;
  // The same failure has to print something in the step-by-step test above; here only manutest
  // differs.
  sim_fail_set("RUASetProperty:10.6018");
  DCCVideoSource* source = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Show(png, 1, &source), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // manutest is a global and would silence later tests. The checks above are EXPECTs, which do not
  // return early, so this line is reached even when one fails.
  manutest = 0;
  ExpectNothingHeld("manutest");
}

TEST_F(PictureDisplay, ScalersOfEachKindAndTheColourModesTheyTake) {
  RMuint32 scaler = 0;
  // Indexed by kind: 0 gives scaler 6, 1 gives 10 and 2 gives 8. Kind 3 is the first without a
  // scaler.
  const RMuint32 expected[3] = {6, 10, 8};
  for (RMuint32 kind = 0; kind < 3; ++kind) {
    ASSERT_EQ(DCCGetScalerModuleID(dcc, 0, 1, kind, &scaler), RM_OK);
    EXPECT_EQ(scaler, expected[kind]);
  }
  EXPECT_EQ(DCCGetScalerModuleID(dcc, 0, 1, 3, &scaler), RM_NOT_FOUND);
  for (RMuint32 mode = 1; mode <= 8; ++mode) {
    // Scaler 10 takes modes 1 to 5 and scaler 8 takes 5, 7 and 8. Mode 5 is the one both accept,
    // and mode 6 is refused by both.
    const bool palette = mode <= 4, yuv = mode == 7 || mode == 8;
    EXPECT_EQ(RUASetProperty(rua, 10, 6034, &mode, 4) == RM_OK, palette || mode == 5) << mode;
    EXPECT_EQ(RUASetProperty(rua, 8, 6034, &mode, 4) == RM_OK, yuv || mode == 5) << mode;
  }
}

TEST_F(PictureDisplay, PictureMemoryHoldsFourTwelveMegapixelPicturesAndFailsCleanly) {
  const DCCOSDProfile big{1, 5, 4, 4000, 3000, 2, 1, 1};
  RMuint32 pictures[5] = {}, luma = 0, lumaSize = 0, chroma = 0, chromaSize = 0;
  // One picture takes 4000 x 3000 x 4 = 48,000,000 bytes, so four need 192,000,000 and the fifth
  // no longer fits. Only the handles are kept; the addresses and sizes are overwritten each time.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(init_picture(dcc, &big, &pictures[i], &luma, &lumaSize, &chroma, &chromaSize), RM_OK);
  EXPECT_EQ(lumaSize, 4000u * 3000u * 4u);
  EXPECT_EQ(init_picture(dcc, &big, &pictures[4], &luma, &lumaSize, &chroma, &chromaSize), RM_INSUFFICIENT_MEMORY);
  // The OR is zero only if all five are. The last four still held the fourth picture's values, so
  // a refused call must clear its outputs.
  EXPECT_EQ(pictures[4] | luma | lumaSize | chroma | chromaSize, 0u);
  // The loop includes the refused fifth entry, whose handle is 0, so freeing a zero handle has to
  // be harmless.
  for (RMuint32& p : pictures) uninit_picture(dcc, &p);
  const DCCOSDProfile yuv{2, 8, 0, 33, 17, 3, 1, 1};
  sim_fail_set("DCCMalloc");
  EXPECT_NE(init_picture(dcc, &yuv, &pictures[0], &luma, &lumaSize, &chroma, &chromaSize), RM_OK);
  sim_fail_set("RUAExchangeProperty:3.4027");
  EXPECT_NE(init_picture(dcc, &yuv, &pictures[0], &luma, &lumaSize, &chroma, &chromaSize), RM_OK);
  sim_fail_set("");
  ExpectNothingHeld("failed init_picture");
  ASSERT_EQ(init_picture(dcc, &yuv, &pictures[0], &luma, &lumaSize, &chroma, &chromaSize), RM_OK);
  EXPECT_EQ(lumaSize, 33u * 17u);
  // Chroma is halved in both directions, rounding up: 33 x 17 becomes 17 x 9, with two bytes each,
  // 306 bytes. Luma takes 33 x 17 = 561 and chroma follows directly after it.
  EXPECT_EQ(chromaSize, 17u * 2u * 9u);
  EXPECT_EQ(chroma, luma + lumaSize);
  RMuint32 surface = 0;
  ASSERT_EQ(init_multiple_picture_surface(dcc, &yuv, 1, &surface), RM_OK);
  uninit_multiple_picture_surface(dcc, &surface);
  uninit_picture(dcc, &pictures[0]);
  // Both free functions take the handle's address and set it to 0.
  EXPECT_EQ(surface | pictures[0], 0u);
  ExpectNothingHeld("freed");
  // The picture needs 561 + 306 = 867 bytes, just over this budget. The normal budget is put back
  // afterwards for later tests.
  sim_dcc_picture_memory_budget(800);
  EXPECT_EQ(init_picture(dcc, &yuv, &pictures[0], &luma, &lumaSize, &chroma, &chromaSize), RM_INSUFFICIENT_MEMORY);
  sim_dcc_picture_memory_budget(DCC_PICTURE_MEMORY);
}

}  // namespace
