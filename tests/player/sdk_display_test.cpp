// The display/HDMI family: option parsers, the EDID reader and builder, and
// the update passes against the simulated TV.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "rmdisplay.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_hdmi.h"

namespace {

// Covers the path from command line words to the format sent to a TV. The parsers turn words into
// option records, the EDID functions turn bytes into the list of standards a TV takes, and the
// update passes combine both with the plug state in one context. That context lives across passes,
// so the order of plugging, changing options, clearing flags and passing decides what each check
// sees. The simulated TV is shared by the process and is reset around each pass test.
struct ParseCase {
  std::vector<std::string> words;
  int at;
  RMstatus video;  // the video parser's answer
  RMstatus audio;  // the audio parser's answer (on the same words)
  // Where the index stands after each parser: past the words it took on RM_OK, still at the start
  // on RM_PENDING or an error.
  int videoEnd, audioEnd;
};

TEST(DisplayOptions, ParsersTakeTheirWordsAndNoMore) {
  const ParseCase cases[] = {
      {{"-digital"}, 0, RM_OK, RM_PENDING, 1, 0},
      {{"-digital", "-f", "HDMI_720p59"}, 1, RM_INVALID_PARAMETER, RM_PENDING, 1, 1},  // no output named yet here
      {{"-f"}, 0, RM_INVALID_PARAMETER, RM_PENDING, 0, 0},
      {{"-sf", "48000"}, 0, RM_PENDING, RM_OK, 0, 2},
      {{"-sf", "47999"}, 0, RM_PENDING, RM_INVALID_PARAMETER, 0, 0},
      {{"-sf"}, 0, RM_PENDING, RM_INVALID_PARAMETER, 0, 0},
      {{"-audio_engine", "1"}, 0, RM_PENDING, RM_OK, 0, 2},
      {{"-audio_engine", "2"}, 0, RM_PENDING, RM_INVALID_PARAMETER, 0, 0},
      {{"-bits", "24"}, 0, RM_PENDING, RM_OK, 0, 2},
      {{"-bits", "12x"}, 0, RM_PENDING, RM_INVALID_PARAMETER, 0, 0},
      {{"a"}, 0, RM_PENDING, RM_PENDING, 0, 0},
      {{""}, 0, RM_PENDING, RM_PENDING, 0, 0},
      {{"-analog"}, 1, RM_INVALID_PARAMETER, RM_INVALID_PARAMETER, 1, 1},  // index past the count
  };
  // Both parsers get the same words from the same index. RM_PENDING means the word is not theirs,
  // which lets a caller offer it to the other one.
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const auto& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    rmdisplay_video_opt v;
    rmdisplay_audio_opt a;
    rmdisplay_init_video(&v);
    rmdisplay_init_audio(&a);
    int i = c.at;
    EXPECT_EQ(rmdisplay_parse_video(static_cast<int>(argv.size()), argv.data(), &i, &v), c.video) << c.words[0];
    EXPECT_EQ(i, c.videoEnd) << c.words[0];
    i = c.at;
    EXPECT_EQ(rmdisplay_parse_audio(static_cast<int>(argv.size()), argv.data(), &i, &a), c.audio) << c.words[0];
    EXPECT_EQ(i, c.audioEnd) << c.words[0];
  }
}

TEST(DisplayOptions, FormatsBelongToTheOutputNamedLast) {
  const char* words[] = {"-digital", "-f", "HDMI_1080p60", "-component", "-f", "720p50", "-f", "HDMI_720p50",
                         "-analog", "-f", "PAL_BG", "-sf", "96000"};
  std::vector<char*> argv;
  for (const char* w : words) argv.push_back(const_cast<char*>(w));
  rmdisplay_video_opt v;
  rmdisplay_audio_opt a;
  rmdisplay_init_video(&v);
  rmdisplay_init_audio(&a);
  const int n = static_cast<int>(argv.size());
  std::vector<RMstatus> answers;
  // The video parser is asked first and the audio parser gets what it leaves. An index that did
  // not move must be stepped by hand or the loop would never end: the refused -f at 6 is passed
  // over that way, then its value at 7, and -analog is read at 8.
  for (int i = 0; i < n;) {
    const int before = i;
    RMstatus s = rmdisplay_parse_video(n, argv.data(), &i, &v);
    if (s == RM_PENDING) s = rmdisplay_parse_audio(n, argv.data(), &i, &a);
    answers.push_back(s);
    if (i == before) ++i;
  }
  EXPECT_EQ(v.outputs, (1u << RMDISPLAY_OUT_HDMI) | (1u << RMDISPLAY_OUT_COMPONENT) | (1u << RMDISPLAY_OUT_ANALOG));
  EXPECT_STREQ(rmdisplay_standard_name(v.format[RMDISPLAY_OUT_HDMI]), "HDMI_1080p60");
  EXPECT_STREQ(rmdisplay_standard_name(v.format[RMDISPLAY_OUT_COMPONENT]), "720p50");  // HDMI_ words refused there
  EXPECT_STREQ(rmdisplay_standard_name(v.format[RMDISPLAY_OUT_ANALOG]), "PAL_BG");
  EXPECT_EQ(a.sampleRate, 96000u);
  // An unknown number gives a printable text, not null, so the result can go straight into a
  // message.
  EXPECT_STREQ(rmdisplay_standard_name(4242), "Unknown!!");
}

TEST(Edid, TheBuiltEdidReadsBack) {
  RMuint8 edid[256];
  const RMuint32 vics[] = {16, 4, 31, 1};
  // The answer is the number of bytes built: a 128-byte base block plus one 128-byte extension for
  // the codes.
  ASSERT_EQ(sim_edid_build("LIVING ROOM", 16, vics, 4, edid, sizeof edid), 256u);
  sim_edid_info info;
  ASSERT_EQ(sim_edid_parse(edid, 256, &info), RM_OK);
  EXPECT_TRUE(info.hasPreferred);
  EXPECT_EQ(info.preferred.width, 1920u);
  EXPECT_EQ(info.preferred.height, 1080u);
  EXPECT_EQ(info.preferred.refreshMilliHz, 60000u);
  // 2200 x 1125 pixels with blanking, 60 times a second, is 148500 kHz.
  EXPECT_EQ(info.preferred.pixelClockKHz, 148500u);
  EXPECT_EQ(info.preferredStandard, 52u);
  EXPECT_TRUE(info.hdmi);
  EXPECT_STREQ(info.name, "LIVING ROOM");
  std::vector<RMuint32> standards(info.standards, info.standards + info.standardCount);
  // Four codes lead to seven expected standards, so the list does not map one to one to the codes.
  // The order is left open, hence the search.
  for (RMuint32 s : {52u, 51u, 33u, 34u, 63u, 29u, 30u}) {
    EXPECT_NE(std::find(standards.begin(), standards.end(), s), standards.end()) << s;
  }
  EXPECT_EQ(std::find(standards.begin(), standards.end(), 54u), standards.end());  // no 720p50
  // A base block alone.
  ASSERT_EQ(sim_edid_build(nullptr, 19, nullptr, 0, edid, 128), 128u);
  ASSERT_EQ(sim_edid_parse(edid, 128, &info), RM_OK);
  EXPECT_EQ(info.preferredStandard, 54u);
  // The preferred timing comes from the base block, but without the extension nothing marks the TV
  // as HDMI.
  EXPECT_FALSE(info.hdmi);
  EXPECT_EQ(sim_edid_build(nullptr, 99, nullptr, 0, edid, 128), 0u);
  // A build that does not fit writes no shortened EDID: 256 bytes are needed, 200 are offered, and
  // the answer is 0.
  EXPECT_EQ(sim_edid_build(nullptr, 16, vics, 4, edid, 200), 0u);
}

TEST(Edid, BrokenEdidsAreRefused) {
  RMuint8 good[256];
  const RMuint32 vics[] = {4};
  ASSERT_EQ(sim_edid_build(nullptr, 4, vics, 1, good, sizeof good), 256u);
  struct Case {
    const char* name;
    int offset;  // byte changed, -1 none
    RMuint32 size;
  };
  // The size cases leave the bytes intact and lie about the length. With 128 the base block is
  // whole, but its count still promises an extension.
  const Case cases[] = {{"Header", 0, 256},          {"BaseChecksum", 60, 256}, {"ExtensionChecksum", 200, 256},
                        {"TooShort", -1, 127},       {"NotBlocks", -1, 200},    {"ExtensionMissing", -1, 128},
                        {"ExtensionCount", 126, 256}};
  for (const auto& c : cases) {
    RMuint8 e[256];
    std::memcpy(e, good, sizeof e);
    // XOR with a nonzero value changes the byte whatever it held, so the block's sum modulo 256 is
    // off too. At offset 126 the count goes from 1 to 91.
    if (c.offset >= 0) e[c.offset] ^= 0x5a;
    sim_edid_info info;
    EXPECT_EQ(sim_edid_parse(e, c.size, &info), RM_ERROR) << c.name;
    // The record was not initialised before the call, so a count of 0 shows that the reader clears
    // it even when it refuses.
    EXPECT_EQ(info.standardCount, 0u);
  }
  // A CEA block whose data blocks claim to run past their end: read no further.
  RMuint8 e[256];
  std::memcpy(e, good, sizeof e);
  // The first data block's header: tag 2 in the top three bits and a length of 31 in the low five,
  // far more than the one code built here.
  e[128 + 4] = static_cast<RMuint8>(2u << 5 | 31);
  unsigned sum = 0;
  for (int i = 128; i < 255; ++i) sum += e[i];
  // The checksum is made right again so that the length is the one thing wrong. A sum ending in
  // 0x34 needs 0xcc; the outer mask turns 256 into 0 when the sum already ends in 0x00.
  e[255] = static_cast<RMuint8>((256 - (sum & 0xff)) & 0xff);
  sim_edid_info info;
  EXPECT_EQ(sim_edid_parse(e, 256, &info), RM_OK);
  // The blocks behind the overlong one are not reached, so the HDMI mark is not found.
  EXPECT_FALSE(info.hdmi);
}

class HdmiPasses : public testing::Test {
 protected:
  void SetUp() override {
    sim_hdmi_reset();
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
    hdmi_clear_context(&dh_, 0);
    rmdisplay_init_video(&video_);
    rmdisplay_init_audio(&audio_);
    // HDMI is the one output asked for and no format is named, so the TV's preference decides
    // until a test sets one.
    video_.outputs = 1u << RMDISPLAY_OUT_HDMI;
  }
  void TearDown() override {
    RUADestroyInstance(rua_);
    sim_hdmi_reset();
  }
  void Pass() {
    ASSERT_EQ(rmdisplay_update(rua_, &dh_, &video_, &audio_), RM_OK);
  }
  // Flags are cleared between passes so that the next check sees what that pass raised and nothing
  // older.
  void Clear() { std::memset(dh_.changeFlags, 0, sizeof dh_.changeFlags); }
  sdktest::SimReset reset_;
  RUA* rua_ = nullptr;
  rmdisplay_hdmi_context dh_{};
  rmdisplay_video_opt video_{};
  rmdisplay_audio_opt audio_{};
};

TEST_F(HdmiPasses, ChangesAreNoticedOnceAndFlagged) {
  Pass();
  EXPECT_EQ(dh_.connected, 1);
  EXPECT_EQ(dh_.format, 52u);  // the default TV's preferred 1080p60
  EXPECT_EQ(dh_.changeFlags[0], 1);
  EXPECT_EQ(dh_.changeFlags[1], 1);
  EXPECT_EQ(dh_.changeFlags[2], 1);
  Clear();
  Pass();
  EXPECT_EQ(dh_.changeFlags[0], 0);
  video_.format[RMDISPLAY_OUT_HDMI] = 33;  // asked: 720p59, which the TV takes
  Pass();
  EXPECT_EQ(dh_.format, 33u);
  EXPECT_EQ(dh_.changeFlags[1], 0);
  // Flag 2 follows the format and flag 1 the plug: a new format alone leaves flag 1 at 0, while
  // unplugging below sets it.
  EXPECT_EQ(dh_.changeFlags[2], 1);
  Clear();
  sim_hdmi_unplug();
  Pass();
  EXPECT_EQ(dh_.connected, 0);
  EXPECT_EQ(dh_.format, 0u);
  EXPECT_EQ(dh_.changeFlags[1], 1);
  Clear();
  // 128 zero bytes fail the header check. The TV counts as plugged in but unreadable, and the pass
  // falls back to safe mode with format 30.
  RMuint8 bad[128] = {0};
  sim_hdmi_plug(bad, sizeof bad);
  Pass();
  EXPECT_EQ(dh_.safeMode, 1);
  EXPECT_EQ(dh_.format, 30u);
  video_.outputs = 1u << RMDISPLAY_OUT_COMPONENT;
  Pass();
  EXPECT_EQ(dh_.format, 0u);  // HDMI not asked for
  // Passes count even when there was no TV or HDMI was not asked for.
  EXPECT_EQ(dh_.passes, 6u);
}

TEST_F(HdmiPasses, TheEnvironmentNamesTheTv) {
  sdktest::TempDir dir;
  RMuint8 edid[256];
  const RMuint32 vics[] = {19, 20};
  const RMuint32 n = sim_edid_build("ENV TV", 19, vics, 2, edid, sizeof edid);
  const std::string path = dir.Path() + "/tv.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(edid), n);
  {
    sdktest::ScopedEnv env("SIM_HDMI_EDID", path.c_str());
    // The reset must follow the change of the variable, because the TV set up by SetUp came from
    // before it. Leaving the braces puts the environment back.
    sim_hdmi_reset();
    Pass();
    EXPECT_EQ(dh_.format, 54u);
  }
  {
    // The word none stands for no TV at all, not for a file of that name.
    sdktest::ScopedEnv env("SIM_HDMI_EDID", "none");
    sim_hdmi_reset();
    Pass();
    EXPECT_EQ(dh_.connected, 0);
  }
  sim_fail_set("rmdisplay_apply_options");
  EXPECT_EQ(rmdisplay_apply_options(rua_, &dh_, &video_, &audio_), RM_ERROR);
  sim_fail_set(nullptr);
  EXPECT_EQ(rmdisplay_apply_options(rua_, &dh_, &video_, &audio_), RM_OK);
}

}  // namespace
