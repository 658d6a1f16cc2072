// Files opened as pictures run through detection into the SDK's loops: the
// JPEG-through-video setting and its fallback, system streams to their end,
// and the keys that reach a live loop (pause, speed, seek) and its queries.
#include "file_player_fixture.h"
#include "common/process_runner.h"
#include "sim/sim_gfx.h"
#include "sim/sim_sampleplayer.h"

namespace {

using namespace fileplayertest;
using namespace std::chrono_literals;

// Decoder modules of the simulated playback context.
constexpr RMuint32 kVideoModule = 40;

class FilePlayerMedia : public FilePlayerRun {
 protected:
  void SetUp() override {
    // The base has to come first on the way in and on the way out: TearDown joins any run still
    // going before the sample player's state is reset, so a live loop never has it reset
    // underneath.
    FilePlayerRun::SetUp();
    sim_sampleplayer_reset();
  }
  void TearDown() override {
    FilePlayerRun::TearDown();
    sim_sampleplayer_reset();
  }
  static std::string Media(const char* name) { return std::string(KV_DETECT_MEDIA_DIR) + "/" + name; }
  // Copies a generated clip into the device tree.
  std::string Place(const char* name) {
    tree_->Write(std::string("/m/") + name, ReadFile(Media(name)));
    return std::string("/m/") + name;
  }
  sim_rua_module_info Module(RMuint32 module) {
    // The record starts zeroed, so a module that has received nothing reads as 0 bytes.
    sim_rua_module_info info{};
    sim_rua_module_info_get(decoder_->GetRUAInstance(), module, &info);
    return info;
  }
  // This is a snapshot. The loop moves on in its own thread, so tests poll it again through
  // WaitFor instead of keeping one copy.
  sim_sampleplayer_state Live() {
    sim_sampleplayer_state s{};
    sim_sampleplayer_state_get(&s);
    return s;
  }
  std::string FileSha(const std::string& host) {
    kv::RunOptions o;
    o.captureFirstLine = true;
    // The tool prints 64 hex digits followed by the file name; the cut keeps only the digits.
    return kv::Run({"sha256sum", host}, o).firstLine.substr(0, 64);
  }
  RMstatus Key(RMremoteKey key, RMint32 value) {
    return Do([&] { return player_->InterpretCommand(key, &value); });
  }
  // The counters are read only after CLOSE, when the run has been joined. Any run, file, pool or
  // context still counted then was leaked by the run.
  void StopAndClose() {
    Do([&] { return player_->Stop(); });
    ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
    sim_sampleplayer_counters c{};
    sim_sampleplayer_counters_get(&c);
    EXPECT_EQ(c.runsLive, 0u);
    EXPECT_EQ(c.filesOpen, 0u);
    EXPECT_EQ(c.poolsOpen, 0u);
    EXPECT_EQ(c.contextsOpen, 0u);
  }
};

TEST_F(FilePlayerMedia, AJpegGoesThroughTheVideoDecoderWhenTheSettingSaysSo) {
  gui_.SetJpegDecodeSetting(kJpegDecodeOn);
  const std::string path = Place("jpeg_420.jpg");
  ASSERT_EQ(Open(path, 3), RM_OK);
  ASSERT_TRUE(Playing());
  // PLAY can be reported before any data has moved, so the test also waits for the first bytes
  // before it looks at the loop.
  ASSERT_TRUE(WaitFor([&] { return Module(kVideoModule).bytes > 0; }));
  EXPECT_STREQ(Live().loop, "main_video");
  StopAndClose();
  // The hash is taken after the close, when no more bytes can arrive. It covers all the module
  // received, so a missing, repeated or changed byte would show.
  EXPECT_EQ(Module(kVideoModule).sha256, FileSha(tree_->Path(path)));
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

// The setting is for single pictures: a slide show runs the picture model.
TEST_F(FilePlayerMedia, ASlideShowRunsThePictureModelWhateverTheVideoDecoderSetting) {
  gui_.SetJpegDecodeSetting(kJpegDecodeOn);
  gui_.kq_setSlideShow(1);
  p_media_type = 3;
  std::string path = Place("jpeg_420.jpg");
  // A slide show enters through kq_Open, which the fixture's Open helper does not call, so the
  // kind is set by hand above. The path is passed as a writable pointer into the string.
  std::string out = playertest::Stdout([&] { EXPECT_EQ(player_->kq_Open(&path[0]), RM_OK); });
  ASSERT_TRUE(Playing());
  EXPECT_EQ(playertest::ThreadsNamed("PicturePush", 1), 1);
  EXPECT_EQ(playertest::ThreadsNamed("PicturePull", 1), 1);
  // Nothing signals that data was not sent, so the test allows 100 ms in which a wrongly chosen
  // video loop would have delivered some.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Module(kVideoModule).bytes, 0u);
  StopAndClose();
  EXPECT_EQ(playertest::ThreadsNamed("PicturePush", 0), 0);
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerMedia, ARefusedJpegFallsBackToTheSdkPictureApplication) {
  gui_.SetJpegDecodeSetting(kJpegDecodeOn);
  // The forced result makes the first loop refuse the file, so the player has to clear the
  // through-video option and start the second loop. The file's bytes still reach the same module,
  // as the hash below shows.
  sim_sampleplayer_force_result("main_video", -1);
  const std::string path = Place("jpeg_422.jpg");
  ASSERT_EQ(Open(path, 3), RM_OK);
  ASSERT_TRUE(Playing());
  EXPECT_STREQ(Live().loop, "rfp_play");
  EXPECT_EQ(play_opt.jpeg_through_video, 0);
  StopAndClose();
  EXPECT_EQ(Module(kVideoModule).sha256, FileSha(tree_->Path(path)));
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerMedia, WithoutTheSettingAPictureSendsNothingAndDrawsNothing) {
  RMuint32 osd = 0;
  // The surface is filled with a known colour before the run. Comparing all 64 * 32 = 2048 pixels
  // afterwards detects even a small drawing.
  ASSERT_EQ(sim_surface_create(64, 32, &osd), RM_OK);
  ASSERT_EQ(sim_surface_fill(osd, 0xFF102030u), RM_OK);
  ASSERT_EQ(Open(Place("jpeg_444.jpg"), 3), RM_OK);
  ASSERT_TRUE(Playing());
  std::this_thread::sleep_for(100ms);
  StopAndClose();
  EXPECT_EQ(Module(kVideoModule).bytes, 0u);
  std::vector<RMuint32> pixels(64 * 32);
  ASSERT_EQ(sim_surface_read(osd, pixels.data(), static_cast<RMuint32>(pixels.size())), RM_OK);
  for (RMuint32 p : pixels) ASSERT_EQ(p, 0xFF102030u);
  sim_surface_destroy(osd);
}

TEST_F(FilePlayerMedia, ATransportStreamPlaysToItsEndAndCloses) {
  ASSERT_EQ(Open(Place("ts_mpeg2.ts"), 3), RM_OK);
  // The loop reaches the end without passes from the main loop. Those are needed only afterwards,
  // to take the player through STOP to CLOSE, and no test code calls Stop here.
  ASSERT_TRUE(WaitFor([&] { return player_->m_endOfStream.load() != 0; }));
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(States(), (std::vector<RMuint32>{MEDIA_PLAYER_PLAY, MEDIA_PLAYER_STOP, MEDIA_PLAYER_CLOSE}));
  const std::vector<RMuint32> ids = playertest::NoticeIds();
  EXPECT_TRUE(Has(ids, KELVARO_MESSAGE_DECODER_INITIALIZED));
  EXPECT_TRUE(Has(ids, KELVARO_MESSAGE_EOS));
  EXPECT_FALSE(Has(ids, KELVARO_MESSAGE_DRIVE_ERROR));
  EXPECT_GT(Module(kVideoModule).bytes, 0u);
  // Detection's duration answers the total time.
  RMuint32 seconds = 0;
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(613), &seconds), RM_OK);
  // The length may differ from 2000 ms by up to 100. At 1960 ms the answer would be 1 second and
  // at 2000 it would be 2, so the seconds are compared with the detected value, not with a fixed
  // 2.
  EXPECT_NEAR(static_cast<double>(play_opt.duration_ms), 2000.0, 100.0);
  EXPECT_EQ(seconds, play_opt.duration_ms / 1000);
}

TEST_F(FilePlayerMedia, PauseHoldsTheClockAndKeysReachTheLoop) {
  tree_->SetScale("3");  // the 2 s clip lasts 6 s: time enough on a loaded machine
  ASSERT_EQ(Open(Place("ts_mpeg2.ts"), 3), RM_OK);
  ASSERT_TRUE(Playing());
  ASSERT_EQ(Key(RM_HW_PLAY, 0), RM_OK);  // in PLAY: pause
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_PAUSE);
  // The player's state changes at once, but the loop pauses only when it reads the letter from the
  // queue. The position is sampled after that, or it could still advance.
  ASSERT_TRUE(WaitFor([&] { return Live().paused != 0; }, 2s));
  const RMuint64 held = Live().positionMs;
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(Live().positionMs, held);
  RMuint64 shown = 0;
  // The same hold is checked through the decoder: the time of the displayed frame must not change
  // over 50 ms either.
  ASSERT_EQ(decoder_->GetTimeDisplayedFrame(RM_SAMPLE_VIDEO, &shown), RM_OK);
  std::this_thread::sleep_for(50ms);
  RMuint64 later = 0;
  ASSERT_EQ(decoder_->GetTimeDisplayedFrame(RM_SAMPLE_VIDEO, &later), RM_OK);
  EXPECT_EQ(later, shown);

  ASSERT_EQ(Key(RM_HW_FAST_FORWARD, 0), RM_OK);  // from PAUSE: 'p', ']', '=' 512
  // 512 is factor 2 times 256. Reaching it shows that the letters and the number were read in
  // matching order, and the 'p' in front is why the pause has ended.
  ASSERT_TRUE(WaitFor([&] { return Live().speed == 512; }, 2s)) << Live().speed;
  EXPECT_EQ(Live().paused, 0);
  ASSERT_EQ(Key(static_cast<RMremoteKey>(56), 1), RM_OK);  // go to 1 s
  ASSERT_TRUE(WaitFor([&] { return Live().seeks == 1; }, 2s));
  StopAndClose();
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

TEST_F(FilePlayerMedia, AnAsfRunAnswersTheSeekAndAudioQueries) {
  tree_->SetScale("3");
  ASSERT_EQ(Open(Place("asf.asf"), 3), RM_OK);
  ASSERT_TRUE(Playing());
  EXPECT_STREQ(Live().loop, "main_asf");
  // Starting from 1, the check accepts either 0 or 1, since whether the loop is reading at this
  // moment depends on timing.
  RMuint32 io = 1;
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(622), &io), RM_OK);
  EXPECT_LE(io, 1u);
  // The start value 0 is also the value that would mean nothing was filled in.
  RMuint8 stream = 0;
  EXPECT_EQ(player_->GetCurrentAudioStream(&stream), RM_OK);
  EXPECT_NE(stream, 0);
  // The handle is kept in a local because closing clears the global. Passing the old one
  // afterwards shows that a query on an ended run is refused with RM_ERROR.
  void* handle = app_params.asf_handle;
  EXPECT_NE(handle, nullptr);
  StopAndClose();
  // The run's handle is gone with it.
  EXPECT_EQ(app_params.asf_handle, nullptr);
  RMuint32 position = 0;
  EXPECT_EQ(asf_get_real_seek_position(handle, 1, &position), RM_ERROR);
}

}  // namespace
