// Output switching: the decoder's formats as commands, the TV type, HDMI
// audio, the reported output kept, and the confirmation loop on scripted
// keys and manual timer ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "controller/video_outputs.h"
#include "setup_fixture.h"
#include "sim/sim_core.h"

namespace {

using setuptest::Has;
using setuptest::SetupTest;

// Each row pairs a standard, connector and colour with the expected status, command and setting.
// The connector alone can change the answer: 126 gives 230 and component on connector 6, but 200
// and DVI on connector 1. For 123 and 134 the colour matters too: 123 on connector 5 gives 270 and
// TV out with colour 3, but 271 and SCART with colour 4. The last row returns RM_ERROR together
// with a command and a setting, so a caller has to look at the status first.
TEST(TvFormatTable, EveryRow) {
  struct Row {
    RMuint32 standard;
    int connector, colour;
    RMstatus status;
    RMuint32 command;
    TvFormatSetting setting;
  } rows[] = {
      {37, 1, 0, RM_OK, 215, TV_FORMAT_HDMI}, {31, 1, 0, RM_OK, 216, TV_FORMAT_HDMI}, {33, 0, 0, RM_OK, 217, TV_FORMAT_HDMI},
      {35, 1, 0, RM_OK, 218, TV_FORMAT_HDMI}, {51, 1, 0, RM_OK, 219, TV_FORMAT_HDMI}, {29, 1, 0, RM_OK, 220, TV_FORMAT_HDMI},
      {38, 1, 0, RM_OK, 221, TV_FORMAT_HDMI}, {32, 1, 0, RM_OK, 222, TV_FORMAT_HDMI}, {34, 1, 0, RM_OK, 223, TV_FORMAT_HDMI},
      {36, 1, 0, RM_OK, 224, TV_FORMAT_HDMI}, {52, 1, 0, RM_OK, 225, TV_FORMAT_HDMI}, {30, 1, 0, RM_OK, 226, TV_FORMAT_HDMI},
      {56, 1, 0, RM_OK, 210, TV_FORMAT_HDMI}, {53, 1, 0, RM_OK, 211, TV_FORMAT_HDMI}, {54, 1, 0, RM_OK, 212, TV_FORMAT_HDMI},
      {55, 1, 0, RM_OK, 213, TV_FORMAT_HDMI}, {63, 1, 0, RM_OK, 214, TV_FORMAT_HDMI},
      {97, 1, 0, RM_OK, 180, TV_FORMAT_DVI}, {99, 1, 0, RM_OK, 181, TV_FORMAT_DVI},
      {97, 0, 0, RM_ERROR, 0, TV_FORMAT_NONE}, {99, 6, 0, RM_ERROR, 0, TV_FORMAT_NONE},
      {126, 6, 0, RM_OK, 230, TV_FORMAT_COMPONENT}, {113, 6, 0, RM_OK, 231, TV_FORMAT_COMPONENT},
      {101, 6, 0, RM_OK, 232, TV_FORMAT_COMPONENT}, {126, 1, 0, RM_OK, 200, TV_FORMAT_DVI},
      {113, 4, 0, RM_OK, 201, TV_FORMAT_DVI}, {101, 0, 0, RM_OK, 202, TV_FORMAT_DVI},
      {136, 6, 0, RM_OK, 234, TV_FORMAT_COMPONENT}, {114, 6, 0, RM_OK, 235, TV_FORMAT_COMPONENT},
      {102, 6, 0, RM_OK, 236, TV_FORMAT_COMPONENT}, {136, 1, 0, RM_OK, 206, TV_FORMAT_DVI},
      {114, 1, 0, RM_OK, 207, TV_FORMAT_DVI}, {102, 1, 0, RM_OK, 208, TV_FORMAT_DVI}, {157, 1, 0, RM_OK, 204, TV_FORMAT_DVI},
      {123, 0, 4, RM_OK, 260, TV_FORMAT_TVOUT}, {123, 5, 3, RM_OK, 270, TV_FORMAT_TVOUT},
      {123, 5, 4, RM_OK, 271, TV_FORMAT_SCART}, {123, 7, 3, RM_OK, 261, TV_FORMAT_TVOUT},
      {123, 7, 1, RM_OK, 262, TV_FORMAT_TVOUT}, {134, 0, 3, RM_OK, 263, TV_FORMAT_TVOUT},
      {134, 5, 3, RM_OK, 272, TV_FORMAT_TVOUT}, {134, 5, 0, RM_OK, 273, TV_FORMAT_SCART},
      {134, 6, 3, RM_OK, 264, TV_FORMAT_TVOUT}, {134, 6, 4, RM_OK, 265, TV_FORMAT_TVOUT},
      {7, 1, 0, RM_ERROR, 260, TV_FORMAT_TVOUT},
  };
  for (const Row& r : rows) {
    // The EXPECTs carry on after a failure, so this trace is what tells which row went wrong.
    SCOPED_TRACE(testing::Message() << r.standard << " on " << r.connector << " colour " << r.colour);
    const TvFormatCommand c = LookUpTvFormat(r.standard, DCCVideoConnector(r.connector), EMhwlibColorSpace(r.colour));
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.command, r.command);
    EXPECT_EQ(c.setting, r.setting);
  }
}

// Pairs the last value with a name against the next one: connector 7 is named and 8 is not, colour
// 4 is named and 5 is not. A number without a name gives "Unknown!!" rather than a null pointer,
// so the result can go straight into a log text.
TEST(TvFormatTable, NamesForLogTexts) {
  EXPECT_STREQ(ConnectorStr(1), "DVI / HDMI");
  EXPECT_STREQ(ConnectorStr(7), "Composite");
  EXPECT_STREQ(ConnectorStr(8), "Unknown!!");
  EXPECT_STREQ(ColorSpaceStr(4), "YUV_709");
  EXPECT_STREQ(ColorSpaceStr(5), "Unknown!!");
  EXPECT_STREQ(StandardStr(157), "VESA_1024x768x60");
  EXPECT_STREQ(StandardStr(56), "576i50");
  EXPECT_STREQ(StandardStr(1), "Unknown!!");
}

TEST_F(SetupTest, CommandFromTvFormatWritesOnlyItsSetting) {
  // All start at 1, a value no lookup here returns, so any write shows.
  RMuint32 command = 1, tv = 1, comp = 1, dvi = 1, hdmi = 1, scart = 1;
  EXPECT_EQ(G().GetCommandFromTvFormat(123, DCCVideoConnector_SCART, EMhwlibColorSpace_YUV_709, &command, &tv, &comp,
                                       &dvi, &hdmi, &scart),
            RM_OK);
  EXPECT_EQ(command, 271u);
  EXPECT_EQ(scart, 271u);
  // The four settings that do not belong to SCART still hold their 1 and add up to 4.
  EXPECT_EQ(tv + comp + dvi + hdmi, 4u);
  command = 1;
  EXPECT_EQ(G().GetCommandFromTvFormat(97, DCCVideoConnector_SVIDEO, EMhwlibColorSpace_None, &command, &tv, &comp,
                                       &dvi, &hdmi, &scart),
            RM_ERROR);
  // On failure even the command stays as it was: five untouched ones make 5. The scart variable is
  // left out of the sum because it still holds 271 from the first call.
  EXPECT_EQ(command + tv + comp + dvi + hdmi, 5u);
}

TEST_F(SetupTest, TvTypeToDecoderAndNavigation) {
  // The status the fake decoder answers with; SetTVType() passes it on, as the RM_ERROR case
  // further down shows.
  decoder_->outputsAnswer = RM_OK;
  struct Case {
    RMuint32 command;
    RMTvTypes type;
    EMhwlibScalingMode mode;
  } cases[] = {{130, RM_TV_4_3, EMhwlibScalingMode_LetterBox},
               {131, RM_TV_4_3, EMhwlibScalingMode_PanScan},
               {132, RM_TV_16_9, EMhwlibScalingMode_LetterBox}};
  for (const Case& c : cases) {
    // Emptied for each case, so that the size of 1 below means exactly one decoder call per
    // command.
    decoder_->tvTypeCalls.clear();
    EXPECT_EQ(G().SetTVType(c.command), RM_OK);
    ASSERT_EQ(decoder_->tvTypeCalls.size(), 1u);
    EXPECT_EQ(decoder_->tvTypeCalls[0].type, c.type);
    EXPECT_EQ(decoder_->tvTypeCalls[0].mode, c.mode);
  }
  decoder_->outputsAnswer = RM_ERROR;
  EXPECT_EQ(G().SetTVType(132), RM_ERROR);
  // Without a decoder the command has to fail instead of using the null pointer. The pointer is
  // put back afterwards so that the context is whole again when the test ends.
  ctx_.decoder = nullptr;
  EXPECT_EQ(G().SetTVType(132), RM_ERROR);
  ctx_.decoder = decoder_.get();
}

// The choice arrives as text. "0" to "7" give 32 bits at varying rates, "8" and "9" give 16 bits,
// and a text that is no known choice, such as "x", falls back to 48000 and 32, the same as "0" and
// "3".
TEST_F(SetupTest, HdmiAudioChoices) {
  struct Case {
    const char* choice;
    RMuint32 rate, bits;
  } cases[] = {{"0", 48000, 32},  {"1", 32000, 32},  {"2", 44100, 32},  {"3", 48000, 32},  {"4", 88200, 32},
               {"5", 96000, 32},  {"6", 176400, 32}, {"7", 192000, 32}, {"8", 48000, 16},  {"9", 192000, 16},
               {"x", 48000, 32}};
  ASSERT_EQ(Nav().m_currentPage, Nav().FixedPage(FIXED_MAIN_PAGE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // Only the HDMI output takes a choice.
    std::string out;
    // Settings() hands out a const reference. Casting it away sets the active output directly,
    // without running an output command whose own script calls would get into the checks.
    const_cast<typeKelvaroSettings&>(G().Settings()).activeVideoOutput = 288;
    out = Out([&] { EXPECT_EQ(G().p_SetHDMIAudio(c.choice), RM_ERROR); });
    // A refused choice runs no script. From the second round on this also relies on Calls()
    // reporting each call just once, since the round before has run four scripts.
    EXPECT_TRUE(Calls().empty());
    const_cast<typeKelvaroSettings&>(G().Settings()).activeVideoOutput = 290;
    out = Out([&] { EXPECT_EQ(G().p_SetHDMIAudio(c.choice), RM_OK); });
    // Kept in a variable because the calls are handed out once; asking again for each check would
    // find nothing.
    const auto calls = Calls();
    EXPECT_TRUE(Has(calls, "/etc/SETUP_set 'HDMIABIT' '" + std::to_string(c.bits) + "'"));
    EXPECT_TRUE(Has(calls, "/etc/SETUP_set 'HDMIRATE' '" + std::to_string(c.rate) + "'"));
    EXPECT_TRUE(Has(calls, "/upgrade/setup_save.sh"));
    EXPECT_TRUE(Has(calls, "/upgrade/reboot.sh"));
    // The values have to change in memory as well as through the scripts.
    EXPECT_EQ(G().Settings().hdmiRate, c.rate);
    EXPECT_EQ(G().Settings().hdmiAbit, c.bits);
  }
}

// A reported HDMI link keeps HDMI (or DVI) active; an HDMI resolution of 215
// is never taken for S-video.
TEST_F(SetupTest, ReportedHdmiKeepsHdmiActive) {
  // A reference to the live settings, so what ApplyVideoOutChange() writes can be read through it
  // without fetching them again.
  auto& s = const_cast<typeKelvaroSettings&>(G().Settings());
  s.tvStandard = 133;
  // 215 is what the format table gives for standard 37 on connector 1, the link reported below, so
  // stored resolution and report agree.
  s.hdmiResolution = 215;
  s.activeVideoOutput = 285;
  decoder_->tvOutReport = {RM_OK, 37, DCCVideoConnector_DVI_HDMI, EMhwlibColorSpace_RGB_0_255};
  Out([&] { EXPECT_EQ(G().ApplyVideoOutChange(), RM_OK); });
  EXPECT_EQ(s.activeVideoOutput, 285u);
  // The same report now meets a different stored output: 286 has to give way to 285.
  s.activeVideoOutput = 286;
  Out([&] { G().ApplyVideoOutChange(); });
  EXPECT_EQ(s.activeVideoOutput, 285u);
  // A component format picks the component output.
  s.componentResolution = 0;
  decoder_->tvOutReport = {RM_OK, 113, DCCVideoConnector_COMPONENT, EMhwlibColorSpace_YUV_709};
  Out([&] { G().ApplyVideoOutChange(); });
  // Standard 113 on the component connector is command 231 in the format table. The field was set
  // to 0 before, so the value can only come from this call.
  EXPECT_EQ(s.componentResolution, 231u);
  EXPECT_EQ(s.activeVideoOutput, 288u);
}

TEST_F(SetupTest, ConfirmBadPopupId) {
  // The id is checked before anything else is printed: the whole output is this one line, and no
  // keys have to be scripted because the loop is not entered.
  const std::string out = Out([&] { EXPECT_EQ(G().p_ConfirmResolutionChange(131072u, 0u), RM_ERROR); });
  EXPECT_EQ(out, "p_ConfirmResolutionChange bad popid (131072)\n");
}

// SELECT at tick 50 confirms: the four values saved.
TEST_F(SetupTest, ConfirmWithSelect) {
  std::string out;
  Out([&] {
    typeCommandInfo info{290, 0, 0, nullptr};
    // A step holds the ticks to pass, the key to deliver and an optional action. The script has to
    // be in place before CommandHandler(), which does not return until the confirmation loop has
    // ended.
    Script({{50, RM_HW_SELECT, nullptr}});
    G().CommandHandler(&info);
  });
  const auto calls = Calls();
  EXPECT_TRUE(Has(calls, "/etc/SETUP_set 'ACTIVEVIDEOOUTPUT' '290'"));
  EXPECT_TRUE(Has(calls, "/etc/SETUP_set 'HDDVIHDMI' '210'"));
  EXPECT_TRUE(Has(calls, "/upgrade/setup_save.sh"));
  int sets = 0;
  // rfind() with position 0 matches only at the start of the text, so this counts the calls that
  // begin with the set script.
  for (const std::string& c : calls) sets += c.rfind("/etc/SETUP_set", 0) == 0;
  EXPECT_EQ(sets, 4);
  // Confirming also stops the timer. Were it left running, the restore would later undo the output
  // just saved.
  EXPECT_EQ(G().TimerTicks(TIMER_RESOLUTION), 0u);
}

// No key: timer 8 runs out, the loop ends and the restore runs with the old
// values.
TEST_F(SetupTest, ConfirmExpiresAndRestores) {
  // Taken before the command, which switches to 290 for the time of the question.
  const RMuint32 before = G().Settings().activeVideoOutput;
  // 101 steps of one tick without a key, one more than the 100 ticks the timer starts with, so it
  // runs out while the loop is still being fed.
  std::vector<setuptest::SetupTest::Step> steps(101, {1, 0, nullptr});
  Script(steps);
  const std::string out = Out([&] {
    typeCommandInfo info{290, 0, 0, nullptr};
    G().CommandHandler(&info);
    // Inside the same capture as the command, so the restore's output is found whichever of the
    // two calls prints it.
    G().Update();
  });
  EXPECT_NE(out.find("p_ConfirmResolutionChange 5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("p_RestorePreviousResolution()\n"), std::string::npos) << out;
  EXPECT_EQ(G().Settings().activeVideoOutput, before);
  const auto calls = Calls();
  EXPECT_FALSE(Has(calls, "/upgrade/setup_save.sh"));
}

// LEFT at tick 99 gives the whole time again.
TEST_F(SetupTest, ConfirmLeftRestartsTheTimer) {
  // Starts as false, so the test also fails if the loop ends before the second step is reached.
  bool rearmed = false;
  // LEFT comes one tick before the 100 run out. The second step passes no time and sends no key;
  // it only reads the timer, which must be back at 100. SELECT then ends the loop.
  Script({{99, RM_HW_LEFT, nullptr}, {0, 0, [&] { rearmed = G().TimerTicks(TIMER_RESOLUTION) == 100; }},
          {0, RM_HW_SELECT, nullptr}});
  Out([&] {
    typeCommandInfo info{290, 0, 0, nullptr};
    G().CommandHandler(&info);
  });
  EXPECT_TRUE(rearmed);
}

TEST_F(SetupTest, ConfirmEndsOnStandbyAndClosedInput) {
  // UP neither confirms nor restarts, so it is the standby request set along with it that ends the
  // loop.
  Script({{10, RM_HW_UP, [&] { ctx_.standbyRequest = 1; }}});
  RMuint32 popup = Nav().FixedPopup(FIXED_CONFIRM_RESOLUTION_POPUP);
  Out([&] { EXPECT_EQ(G().p_ConfirmResolutionChange(popup, 0u), RM_ERROR); });
  // Cleared so that the second call below can end only because of its closed input.
  ctx_.standbyRequest = 0;
  EXPECT_NE(G().TimerTicks(TIMER_RESOLUTION), 0u);  // the restore still comes
  // An empty script means closed input: the loop has to give up with an error instead of waiting
  // for a key that cannot come.
  Script({});
  Out([&] { EXPECT_EQ(G().p_ConfirmResolutionChange(popup, 0u), RM_ERROR); });
}

}  // namespace

namespace {

using setuptest::SetupTest;

// The video output page on the factory settings, once the first key has
// refreshed the labels: the active output's line carries its resolution,
// drawn on the focused button as the page opens.
TEST_F(SetupTest, VideoOutputPageShowsTheFactoryOutput) {
  const std::string trace = tree_.Host("/trace.json");
  RMuint32 page = 0;
  ASSERT_EQ(Nav().GetPageIdByName("Setup_c_ntsc", &page), RM_OK);
  Out([&] { G().SendKey(RM_HW_DOWN); });
  // Opened after the key press, so the trace holds only what ShowPage() draws.
  sim_trace_open(trace.c_str());
  Out([&] { G().ShowPage(page); });
  // Closes the trace, which has to happen before the file is read below.
  sim_trace_open(nullptr);
  std::vector<std::string> drawn;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The pattern is 8 characters long, so the button's text starts at at + 8 and runs up to the
    // next quote.
    const std::size_t at = line.find("\"text\":\"");
    if (line.find("\"call\":\"gfxDrawButton\"") != std::string::npos && at != std::string::npos)
      drawn.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
  }
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "HDMI: (720p)"), drawn.end()) << ::testing::PrintToString(drawn);
}

}  // namespace
