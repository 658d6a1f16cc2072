// What the file player asks of the controller and the SDK around a run: the
// disc mount, the background picture, the slide show's picture model, the
// JPEG-through-video setting and the ASF queries.
#include <sys/mount.h>

#include <cerrno>

#include "common/mount.h"
#include "file_player_fixture.h"
#include "player/picture_model.h"
#include "sample_source.h"

namespace {

using namespace fileplayertest;
using namespace std::chrono_literals;

// The player is built and destroyed inside one lambda, so the hook sees the whole life of the
// mount. A refused udf leads to a second try as iso9660. When both are refused the unmount is
// still expected, and only then does "mount: " appear on stderr.
TEST(FilePlayerMount, ADiscIsMountedUdfThenIso9660AndUnmountedAtTheEnd) {
  playertest::DeviceTree tree("0.2");
  struct Case {
    const char* failing;  // file systems that refuse
    std::vector<std::string> calls;
    bool perror;
  } cases[] = {
      {"", {"udf", "umount"}, false},
      {"udf", {"udf", "iso9660", "umount"}, false},
      {"udf iso9660", {"udf", "iso9660", "umount"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    std::vector<kv::MountRequest> seen;
    const std::string failing = c.failing;
    // The hook stands in for the system call and keeps a copy of each request. It captures locals
    // of this loop pass by reference, so it has to be removed before the pass ends.
    kv::SetMountHook([&](const kv::MountRequest& r) {
      seen.push_back(r);
      // An unmount arrives with an empty type. Without the empty() test, find("") would match at
      // position 0 and the unmount would be refused as well.
      if (!r.type.empty() && failing.find(r.type) != std::string::npos) {
        errno = ENODEV;
        return -1;
      }
      return 0;
    });
    typeKelvaroContext ctx{};
    InitContext(&ctx);
    char device[] = "/dev/sr0";
    ctx.mediaDevice = device;
    ctx.discState = 1;
    testing::internal::CaptureStderr();
    playertest::Stdout([&] { RMfilePlayer player(&ctx); });
    const std::string err = testing::internal::GetCapturedStderr();
    // Removed once the player is gone, so that the unmount is still recorded.
    kv::SetMountHook(nullptr);
    std::vector<std::string> calls;
    for (const kv::MountRequest& r : seen) calls.push_back(r.type.empty() ? "umount" : r.type);
    EXPECT_EQ(calls, c.calls);
    // Stops here when nothing was requested, since the checks below read seen[0].
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].source, tree.Path("/dev/sr0"));
    EXPECT_EQ(seen[0].target, tree.Path("/mnt/"));
    EXPECT_EQ(seen[0].flags, static_cast<unsigned long>(MS_RDONLY | MS_NOSUID));
    EXPECT_EQ(err.find("mount: ") != std::string::npos, c.perror) << err;
  }
}

TEST(FilePlayerMount, FolderModeMountsNothing) {
  playertest::DeviceTree tree("0.2");
  int calls = 0;
  // The comma expression counts the call and still answers 0, a successful mount.
  kv::SetMountHook([&](const kv::MountRequest&) { return ++calls, 0; });
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  ctx.discState = 0;
  playertest::Stdout([&] { RMfilePlayer player(&ctx); });
  kv::SetMountHook(nullptr);
  EXPECT_EQ(calls, 0);
}

// The hides are counted as a difference for each file, because the counter runs on from one case
// to the next.
TEST_F(FilePlayerRun, MusicKeepsTheBackgroundPictureVideosAndPicturesHideIt) {
  tree_->Write("/tmp/test_rmfp.conf", "duration_ms=100\n");
  struct Case {
    const char* path;
    RMint32 kind;
    int hides;
  } cases[] = {{"/m/song.mp3", 2, 0}, {"/m/film.avi", 1, 1}, {"/m/pic.jpg", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = playertest::BackgroundHides();
    ASSERT_EQ(Open(c.path, c.kind), RM_OK);
    // A run of 100 ms can be over before the poll catches the PLAY state, so the end of the stream
    // counts as having started too.
    ASSERT_TRUE(WaitFor([&] { return player_->GetState() == MEDIA_PLAYER_PLAY || player_->m_endOfStream; }));
    EXPECT_EQ(playertest::BackgroundHides() - before, c.hides);
    Do([&] { return player_->Stop(); });
    // The player has to be back in CLOSE before the next case opens its file.
    ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  }
}

TEST_F(FilePlayerRun, ASlideShowRunsTheModelUntilTheShowEnds) {
  gui_.kq_setSlideShow(1);
  // Set beforehand so that the check after kq_Open shows the pause being cleared rather than
  // merely unset.
  player_->kq_setPause(1);
  std::string out;
  // This test calls kq_Open directly, so it sets the media kind itself; 3 is the kind the picture
  // has in the test above.
  p_media_type = 3;
  char path[] = "/m/pic.jpg";
  out = playertest::Stdout([&] { EXPECT_EQ(player_->kq_Open(path), RM_OK); });
  EXPECT_NE(out.find("RMfilePlayer::Open(/m/pic.jpg)\n"), std::string::npos);
  EXPECT_EQ(player_->m_slidePause.load(), 0);
  ASSERT_TRUE(Playing());
  // A restart in the stepped state ends this model run; the next one waits.
  Do([&] { return player_->kq_push_pull_model_reset(2), RM_OK; });
  EXPECT_EQ(gui_.GetSlideShowState(), 2u);
  // Gives the playback thread time to leave by mistake. After the wait there must still be one
  // thread, and no end of stream.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(player_->m_endOfStream.load(), 0);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 1), 1);
  // STOP ends the show: the state goes to 0, the thread is woken and joined.
  Do([&] { return player_->Stop(); });
  EXPECT_EQ(gui_.GetSlideShowState(), 0u);
  EXPECT_EQ(playertest::ThreadsNamed("PlaybackThread", 0), 0);
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_STOP);
  // Stop queues no 'q' during a show.
  EXPECT_EQ(RMGetKey(), 10);
  ASSERT_TRUE(PassUntil(MEDIA_PLAYER_CLOSE));
  EXPECT_FALSE(Has(playertest::NoticeIds(), KELVARO_MESSAGE_DRIVE_ERROR));
}

// The key filter asks through the player interface; a request that waits
// for the picture model is not replaced by the next one.
TEST_F(FilePlayerRun, PictureRequestsGoThroughTheInterfaceAndTheFirstWaitingOneStays) {
  RMmediaPlayerIface* player = player_.get();
  player->kq_setPause(1);
  EXPECT_EQ(player_->m_slidePause.load(), 1);
  player->RequestPicture(RMmediaPlayerIface::kPictureRequestNext);
  player->RequestPicture(RMmediaPlayerIface::kPictureRequestPrevious);
  // Previous came second while Next was still waiting, so Next stays.
  EXPECT_EQ(player_->m_slideRequest, kSlideRequestNext);
  // Clearing the field by hand plays the part of the model taking the request; otherwise the
  // Previous below would be dropped as the one above was.
  player_->m_slideRequest = 0;
  player->RequestPicture(RMmediaPlayerIface::kPictureRequestPrevious);
  EXPECT_EQ(player_->m_slideRequest, kSlideRequestPrevious);
  player->kq_setPause(0);
  EXPECT_EQ(player_->m_slidePause.load(), 0);
}

// The outputs are filled with marker values first. On failure the two numbers keep theirs, 5 and
// 77, while the text buffer is made an empty string.
TEST_F(FilePlayerRun, AsfQueriesWithoutARunAnswer9) {
  RMuint32 io = 5;
  EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(622), &io), RM_ERROR);
  EXPECT_EQ(io, 5u);
  char text[kAudioStreamIdSize];
  memset(text, 'x', sizeof text);
  EXPECT_EQ(player_->GetAudioStreamID(1, text), RM_ERROR);
  EXPECT_EQ(text[0], 0);
  RMuint8 stream = 77;
  EXPECT_EQ(player_->GetCurrentAudioStream(&stream), RM_ERROR);
  EXPECT_EQ(stream, 77);
}

}  // namespace

namespace {

// An ASF run's source as the registry sees it: one audio stream with a
// language name, nothing to play.
class LanguageSource : public kv_sp::SampleSource {
 public:
  // Builds the name as two bytes a character, low byte first, with no terminator: "abc" becomes 6
  // bytes, a 0 b 0 c 0. The query has to narrow it to plain characters.
  explicit LanguageSource(const std::string& name) {
    kv_sp::AudioTrackInfo track;
    // The stream number differs from the track's index, which is 0, so a query that mixed up the
    // two would show.
    track.streamNumber = 2;
    for (char c : name) {
      track.language.push_back(c);
      track.language.push_back('\0');
    }
    info_.audio.push_back(track);
    info_.audioTracks = 1;
  }
  RMstatus Open() override { return RM_OK; }
  const kv_sp::SourceInfo& Info() const override { return info_; }
  RMint32 Next(kv_sp::Sample*) override { return 0; }
  RMstatus SeekSeconds(RMuint32) override { return RM_OK; }
  // Rounds down to an even second, so 7 gives 6.
  RMstatus SeekPosition(RMuint32 seconds, RMuint32* position) const override {
    *position = seconds / 2 * 2;
    return RM_OK;
  }
  RMstatus SelectAudio(RMuint32) override { return RM_OK; }
  RMuint32 SelectedAudio() const override { return 0; }

 private:
  kv_sp::SourceInfo info_;
};

// The buffer holds 64 bytes with the terminator. A name of 63 characters just fits, while 64 and
// 300 are cut to 63 and still answer RM_OK. An empty name is an error.
TEST_F(FilePlayerRun, AsfQueriesCopyWithinTheirBuffers) {
  struct Case {
    size_t length;
    RMstatus status;
    size_t copied;
  } cases[] = {{0, RM_ERROR, 0}, {3, RM_OK, 3}, {63, RM_OK, 63}, {64, RM_OK, 63}, {300, RM_OK, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string name;
    for (size_t i = 0; i < c.length; ++i) name.push_back(static_cast<char>('a' + i % 26));
    LanguageSource source(name);
    // The registry is given a pointer to a local, so the handle is unregistered before the source
    // goes out of scope at the end of the pass.
    app_params.asf_handle = kv_sp::AsfRegister(&source);
    // The 8 spare bytes keep their 'x' unless the copy runs over its limit.
    char text[kAudioStreamIdSize + 8];
    memset(text, 'x', sizeof text);
    EXPECT_EQ(player_->GetAudioStreamID(2, text), c.status);
    EXPECT_EQ(strlen(text), c.copied);
    EXPECT_EQ(std::string(text), name.substr(0, c.copied));
    EXPECT_EQ(text[kAudioStreamIdSize], 'x');  // nothing beyond the 64 bytes
    EXPECT_EQ(player_->GetAudioStreamID(9, text), RM_ERROR);  // no such stream
    RMuint32 io = 5;
    EXPECT_EQ(player_->GetInfo(static_cast<typeKelvaroMessage>(622), &io), RM_OK);
    EXPECT_EQ(io, 4u);
    RMuint8 stream = 0;
    EXPECT_EQ(player_->GetCurrentAudioStream(&stream), RM_OK);
    // The stream number is reported, not the index 0 that SelectedAudio gives.
    EXPECT_EQ(stream, 2);
    // The old handle stays in app_params on purpose: the next query must find that it is no longer
    // registered.
    kv_sp::AsfUnregister(app_params.asf_handle);
    // A handle whose run ended.
    EXPECT_EQ(player_->GetAudioStreamID(2, text), RM_ERROR);
    app_params.asf_handle = nullptr;
  }
}

}  // namespace
