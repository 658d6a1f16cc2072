// What the controller tells the media information popup: the playing item's
// name and size, its total and elapsed time, and the setup pages' values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "controller/gui_controller.h"
#include "controller/settings.h"
#include "player/media_player_iface.h"

namespace {

// A player that knows its total time (or not).
class TimedPlayer : public RMmediaPlayerIface {
 public:
  explicit TimedPlayer(typeKelvaroContext* ctx) : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE) {}
  RMstatus InterpretCommand(RMremoteKey, void*) override { return RM_OK; }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override { return RM_OK; }
  RMstatus Open(char*) override { return RM_OK; }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
  // Answers the total time query alone and leaves data untouched when it refuses, so any zero the
  // tests see after a refusal was written by the controller.
  RMstatus GetInfo(typeKelvaroMessage query, void* data) override {
    if (query != KELVARO_MESSAGE_TOTAL_TIME || !known) return RM_ERROR;
    *static_cast<RMuint32*>(data) = total;
    return RM_OK;
  }
  bool known = true;
  RMuint32 total = 5400;
};

class VideoInfo : public testing::Test {
 protected:
  // mkdtemp rewrites the X characters in place, hence the writable array. DEVICE_ROOT is set
  // before the context and the controller exist, so both are built with the temporary root in
  // effect.
  void SetUp() override {
    char tmpl[] = "/tmp/kvctl-XXXXXX";
    root = ::mkdtemp(tmpl);
    ::setenv("DEVICE_ROOT", root.c_str(), 1);
    InitContext(&ctx);
    gui.reset(new RMkelvaroGui(&ctx));
  }
  // The controller goes first, while DEVICE_ROOT and the directory are still there.
  void TearDown() override {
    gui.reset();
    ::unsetenv("DEVICE_ROOT");
    std::filesystem::remove_all(root);
  }
  std::string root;
  // Declared before gui, which is given its address, so that it is also destroyed after gui.
  typeKelvaroContext ctx{};
  std::unique_ptr<RMkelvaroGui> gui;
};

TEST_F(VideoInfo, TimesComeFromThePlayerAndTheLastTimeUpdate) {
  // Both start at 1, so the zero sum below proves that the failing call cleared them.
  RMuint32 total = 1, elapsed = 1;
  EXPECT_EQ(gui->p_GetVideoTimeInfo(&total, &elapsed), RM_ERROR);  // no player
  EXPECT_EQ(total + elapsed, 0u);
  TimedPlayer player(&ctx);
  ctx.player = &player;
  gui->fileInfo.playTime = 1200;
  EXPECT_EQ(gui->p_GetVideoTimeInfo(&total, &elapsed), RM_OK);
  EXPECT_EQ(total, 5400u);
  EXPECT_EQ(elapsed, 1200u);
  // The elapsed time is still 1200 here, yet a refused total must zero both outputs.
  player.known = false;
  EXPECT_EQ(gui->p_GetVideoTimeInfo(&total, &elapsed), RM_ERROR);
  EXPECT_EQ(total + elapsed, 0u);
  player.known = true;
  // One above the highest accepted value: 345601 fails with a message, 345600 below still passes.
  gui->fileInfo.playTime = 345601;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui->p_GetVideoTimeInfo(&total, &elapsed), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p_GetVideoTimeInfo() get a invalid passtime=345601!!!!!!!\n");
  gui->fileInfo.playTime = 345600;
  EXPECT_EQ(gui->p_GetVideoTimeInfo(&total, &elapsed), RM_OK);
  // The player is a local that dies with the test body, before TearDown destroys the controller,
  // so the context must not keep its address.
  ctx.player = nullptr;
}

// The setup pages show the controller's record: what was loaded, not what
// the file says since.
TEST_F(VideoInfo, SetupValuesComeFromTheSettingsRecord) {
  guiSetupValues v{};
  // A marker that the call has to overwrite even when no settings were loaded.
  v.slideTime = 77;
  EXPECT_EQ(gui->GetSetupValues(&v), RM_OK);
  EXPECT_EQ(v.slideTime, 0u);  // nothing loaded yet
  EXPECT_STREQ(v.language, "");
  EXPECT_EQ(gui->GetSetupValues(nullptr), RM_ERROR);
  std::filesystem::create_directories(root + "/etc");
  // Some keys and fields differ in name: IP fills netIP and HDDVIHDMI fills hdmiResolution.
  std::ofstream(root + "/etc/SETUP") << "LANGUAGE=DE\nPREFERNET=wire\nIP=198.18.0.5\nSLIDETIME=5\n"
                                        "ACTIVEVIDEOOUTPUT=290\nHDDVIHDMI=212\nHDMIRATE=48000\nHDMIABIT=32\n";
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui->p_LoadSettings(), RM_OK);
  testing::internal::GetCapturedStdout();
  // Opening the stream truncates the file, so DE and 5 below can only come from the earlier load.
  std::ofstream(root + "/etc/SETUP") << "LANGUAGE=FR\nSLIDETIME=9\n";
  EXPECT_EQ(gui->GetSetupValues(&v), RM_OK);
  EXPECT_STREQ(v.language, "DE");
  EXPECT_STREQ(v.preferNet, "wire");
  EXPECT_STREQ(v.netIP, "198.18.0.5");
  EXPECT_EQ(v.slideTime, 5u);
  EXPECT_EQ(v.activeVideoOutput, 290u);
  EXPECT_EQ(v.hdmiResolution, 212u);
  EXPECT_EQ(v.hdmiRate, 48000u);
  EXPECT_EQ(v.hdmiAbit, 32u);
  // Even without the file the record answers.
  std::filesystem::remove(root + "/etc/SETUP");
  EXPECT_EQ(gui->GetSetupValues(&v), RM_OK);
  EXPECT_STREQ(v.language, "DE");
}

TEST_F(VideoInfo, TheJumpMemoryAndTheStreamRequest) {
  // Values other than the reset state, 548 and 0, so that ResetSeek has something to change.
  gui->seekKind = 557;
  gui->seekTarget = 90;
  EXPECT_EQ(gui->SeekTarget(), 90u);
  gui->ResetSeek();
  EXPECT_EQ(gui->seekKind, 548u);
  EXPECT_EQ(gui->SeekTarget(), 0u);
  gui->SetTsRecordRequest();
  EXPECT_EQ(gui->tsRecordRequest, 1);
  gui->repeatMode = 6;
  EXPECT_EQ(gui->RepeatMode(), 6u);
}

}  // namespace
