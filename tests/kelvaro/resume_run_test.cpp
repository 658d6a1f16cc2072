// kelvaro keeping a video's position on STOP: the file "/etc/video_record"
// after 31 periodic updates, read again by a restarted kelvaro, the clip
// offered in the replay popup, Resume jumps to the kept position, and a second
// start of the same clip offers nothing.
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kSelect = 22, kStop = 36;
constexpr const char* kClip = "/USB/Videos/Clip.mp4";
constexpr int kPopupX = 400, kPopupY = 240, kPopupW = 480, kPopupH = 240;

class ResumeStoreKelvaro : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    tree_.WriteFile(kClip, "x");
    tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  }
  void Begin() {
    ::unlink(tree_.Path("/tmp/ir").c_str());
    Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  }
  void Restart() {
    remote_.reset();
    run_->Signal(SIGTERM);
    ASSERT_EQ(run_->WaitExit(60s), 0) << run_->Output();
    run_.reset();
    at_ = 0;
    Begin();
  }
  // From the main page onto the clip in "/USB/Videos".
  void ToClip() {
    Expect(kVideos, "DisplayPage() pageId=3\n");
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "DisplayPage() pageId=28\n");  // /USB/: go-up, Videos
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");  // Videos: go-up, Clip.mp4
    Expect(kDown, "InterpretCommand(19)->(19)");
  }
  void Playing() {
    Expect(0, "------------notify() STATE_PLAY\n");
    Expect(0, "----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
  }
  std::vector<std::string> RecordLines() {
    std::istringstream in(tree_.ReadFile("/etc/video_record"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The screen as SIGUSR1 writes it.
  void Snapshot(const std::string& keep) {
    const auto written = [&] { return TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size(); };
    const size_t before = written();
    run_->Signal(SIGUSR1);
    ASSERT_TRUE(Eventually([&] { return written() > before; }));
    ASSERT_EQ(std::rename(tree_.Path("/tmp/screen.png").c_str(), tree_.Path(keep).c_str()), 0);
  }
  // RMSE of the popup's top band (above its caption) against its bitmap.
  double PopupBandError(const std::string& shot) {
    const std::string band = std::to_string(kPopupW) + "x16";
    kv::RunOptions o;
    o.captureFirstLine = true;
    o.stderrToStdout = true;
    o.timeoutMs = 30000;
    const std::string crop = tree_.Path("/tmp/band.png"), ref = tree_.Path("/tmp/band_ref.png");
    kv::Run({"convert", tree_.Path(shot), "-crop", band + "+" + std::to_string(kPopupX) + "+" + std::to_string(kPopupY),
             "+repage", "-alpha", "off", crop}, o);
    kv::Run({"convert", std::string(KV_SOURCE_DIR) + "/assets/gui/bitmaps/popup.png", "-crop", band + "+0+0", "+repage",
             "-alpha", "off", ref}, o);
    const kv::RunResult r = kv::Run({"compare", "-metric", "RMSE", crop, ref, "null:"}, o);
    const size_t open = r.firstLine.find('(');
    return open == std::string::npos ? 1.0 : std::atof(r.firstLine.c_str() + open + 1);
  }
};

TEST_F(ResumeStoreKelvaro, StoppedClipIsOfferedOnceAfterARestartAndResumes) {
  Begin();
  ToClip();
  Expect(kSelect, std::string("PlayFiles(") + kClip + ",");
  Playing();
  // A few seconds of play (time data arrive about once a nominal second).
  std::this_thread::sleep_for(3s);
  Expect(kStop, std::string("p_keep_video_playing_time() filename=(") + kClip + "),total=600,pass=");
  const long kept = std::atol(run_->Output().c_str() + at_);
  ASSERT_GT(kept, 0);
  Expect(0, "p_flush_video_record(5)", 60s);
  ASSERT_TRUE(Eventually([&] { return RecordLines().size() == 13; })) << tree_.ReadFile("/etc/video_record");
  std::vector<std::string> lines = RecordLines();
  EXPECT_EQ(lines[0], kClip);
  EXPECT_EQ(lines[1], std::to_string(kept));
  EXPECT_EQ(lines[12], "1");
  EXPECT_TRUE(Eventually([&] { return !tree_.Calls("/upgrade/user_save.sh").empty(); })) << "the save script ran";

  Restart();
  EXPECT_NE(run_->Output().find(std::string("p_load_video_record(0)=(") + kClip + ")(" + std::to_string(kept) + ")\n"),
            std::string::npos) << run_->Output();
  EXPECT_NE(run_->Output().find("p_load_video_record() p_video_record.next_index(1)\n"), std::string::npos);
  ToClip();
  Expect(kSelect, std::string("PlayAVFile() wait for resume(") + kClip + ")");
  WaitIdle();
  Snapshot("/tmp/replay_popup.png");
  EXPECT_LT(PopupBandError("/tmp/replay_popup.png"), 0.05) << "the replay popup is not on the screen";
  // Resume (the focused answer): the clip opens and the player is told to jump by the kept
  // seconds.
  const size_t commands = TraceLines("test_rmfp.command").size();
  Expect(kSelect, "PlayAVFile() resume(" + std::string(kClip) + ")(" + std::to_string(kept) + ")\n");
  Expect(0, std::string("p_Handle_Resume() wait for resume(") + kClip + ")(" + std::to_string(kept) + ")\n");
  ASSERT_TRUE(Eventually([&] {
    const std::vector<std::string> c = TraceLines("test_rmfp.command");
    for (size_t i = commands; i < c.size(); ++i)
      if (c[i].find("\"letter\":\"x\"") != std::string::npos &&
          c[i].find("\"argument\":" + std::to_string(kept)) != std::string::npos)
        return true;
    return false;
  })) << run_->Output().substr(at_);
  // The offer was consumed. Stopped again, the clip is offered again only
  // when that stop kept a new position (a time answer came before it);
  // otherwise it plays from the start.
  const size_t stopAt = at_;
  Expect(kStop, "------------notify() STATE_CLOSE\n");
  const std::string keep = std::string("p_keep_video_playing_time() filename=(") + kClip + "),total=600,pass=";
  const std::string sinceStop = run_->Output().substr(stopAt);
  const size_t keptAt = sinceStop.find(keep);
  const long again = keptAt == std::string::npos ? 0 : std::atol(sinceStop.c_str() + keptAt + keep.size());
  if (again > 0) {
    Expect(kSelect, std::string("PlayAVFile() wait for resume(") + kClip + ")");
  } else {
    Expect(kSelect, "PlayAVFile() pass! restart 2\n");
    EXPECT_EQ(run_->Output().find("wait for resume", at_), std::string::npos);
  }
}

TEST(ResumeStoreKelvaroFile, ThirteenLinesWithNextIndexNineLoadWithNextIndexZero) {
  DeviceTree tree;
  std::string file;
  for (int slot = 0; slot < 6; ++slot) file += "/USB/v" + std::to_string(slot) + ".mp4\n" + std::to_string(10 + slot) + "\n";
  tree.WriteFile("/etc/video_record", file + "9\n");
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"SIM_TIME_SCALE", "0.25"}});
  ASSERT_NE(run.WaitFor("p_load_video_record() p_video_record.next_index(0)\n"), std::string::npos) << run.Output();
  for (int slot = 0; slot < 6; ++slot) {
    const std::string line = "p_load_video_record(" + std::to_string(slot) + ")=(/USB/v" + std::to_string(slot) +
                             ".mp4)(" + std::to_string(10 + slot) + ")\n";
    EXPECT_NE(run.Output().find(line), std::string::npos) << line;
  }
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0) << run.Output();
}

}  // namespace
