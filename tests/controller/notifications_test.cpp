// Notify and the media servers' answers: the request count, the UPnP
// time-out timer, the player mode, the server name and the screen.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "../common/test_support.h"
#include "controller_fixture.h"
#include "upnp/upnp_mutex.h"

namespace {

using controllertest::ControllerTest;
using namespace std::chrono_literals;

class Notifications : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    Gui();
    ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
    RegisterUpnpHooks();
  }
  // Browsing server "Srv" with one request sent.
  void Browsing(int requests) {
    RMkelvaroGui& gui = *gui_;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    gui.InitVars();
    gui.SetPlayerMode(KELVARO_MODE_FILES);
    gui.SetMediaServerName("Srv");
    gui.ShowPage(gui.Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE));
    gui.KillTimer(0, 1);
    gui.SetTimer(TIMER_UPNP, 0);
    p_UPNP_lock = requests;
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  std::string Answer(int code) {
    p_upnp_returncode = code;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    pthread_mutex_lock(&upnp_mutex);
    EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_UPNP_RESPONSE, nullptr), RM_OK);
    pthread_mutex_unlock(&upnp_mutex);
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
  kvtest::ScopedEnv scale_{"SIM_TIME_SCALE", "0.01"};
};

TEST_F(Notifications, MediaServerAnswers) {
  struct Case {
    int code;
    int before, after;     // p_UPNP_lock
    RMuint32 timer;        // TIMER_UPNP's ticks after
    typeKelvaroMode mode;  // player mode after
    bool nameKept;
    const char* page;
    const char* text;
  } cases[] = {
      {0, 1, 0, 0, KELVARO_MODE_FILES, true, "Server_list_page", "RMupnpGetCurrentContainerContents() ok"},
      {500, 1, 0, 150, KELVARO_MODE_FILES, true, "Server_list_page", "No Authority! do nothing"},
      {1000, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "MMSC_Error_XmlNotWellFormed"},
      {9994, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "UPNP_UNSUPPORT_SERVER"},
      {9995, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "UPNP_SERVER_DOWN"},
      {9996, 1, 1, 150, KELVARO_MODE_FILES, true, "Server_list_page", "Timeout and wait"},
      {9997, 1, 0, 150, KELVARO_MODE_FILES, true, "Server_list_page", "empty dir\np_Handle_GOUP()"},
      {9998, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "p_Handle_UPNP_responsed() Timeout\n"},
      {9999, 1, 1, 150, KELVARO_MODE_FILES, true, "Server_list_page", "user stop"},
      {10000, 1, 1, 150, KELVARO_MODE_FILES, true, "Server_list_page", "Unknown"},
      // The stack's own codes and SOAP faults while a request is counted.
      {-1, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "UPNP_SERVER_DOWN"},
      {-2, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "p_Handle_UPNP_responsed() Timeout\n"},
      {5, 1, 0, 0, KELVARO_MODE_MAIN, false, "MainPage", "p_Handle_UPNP_responsed() Timeout\n"},
      {6, 2, 1, 150, KELVARO_MODE_FILES, true, "Server_list_page", "cancelled"},
      {6, 1, 0, 0, KELVARO_MODE_FILES, true, "Server_list_page", "cancelled"},
      {701, 1, 0, 150, KELVARO_MODE_FILES, true, "Server_list_page", "No Authority! do nothing"},
      {-1, 0, 0, 150, KELVARO_MODE_FILES, true, "Server_list_page", "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " with " << c.before << " counted");
    Browsing(c.before);
    const std::string out = Answer(c.code);
    EXPECT_TRUE(controllertest::LinesInOrder(
        out, {"----------notify() KELVARO_MESSAGE_UPNP_RESPONSE, (" + std::to_string(c.code) + ")\n",
              "p_Handle_UPNP_response(" + std::to_string(c.code) + ")\n"}));
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
    EXPECT_EQ(p_upnp_returncode, RMUPNP_CODE_NONE);
    EXPECT_EQ(p_UPNP_lock, c.after);
    EXPECT_EQ(gui_->TimerTicks(TIMER_UPNP), c.timer);
    EXPECT_EQ(gui_->GetPlayerMode(), c.mode);
    EXPECT_STREQ(gui_->MediaServerName(), c.nameKept ? "Srv" : "");
    EXPECT_EQ(Page(*gui_), c.page);
  }
}

TEST_F(Notifications, TwoAnswersForOneRequestLeaveNoneCounted) {
  Browsing(1);
  Answer(0);
  Answer(0);
  EXPECT_EQ(p_UPNP_lock, 0);
}

// A refusal comes on the UPnP thread, which holds upnp_mutex: the box goes
// up and the thread goes on at once (a key confirms the box).
TEST_F(Notifications, RefusalShowsItsBoxWithoutWaitingOnTheUpnpThread) {
  kvtest::ScopedEnv slow("SIM_TIME_SCALE", "10");
  Browsing(1);
  p_upnp_returncode = 500;
  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  std::thread upnp([this] {
    pthread_mutex_lock(&upnp_mutex);
    gui_->Notify(KELVARO_MESSAGE_UPNP_RESPONSE, nullptr);
    pthread_mutex_unlock(&upnp_mutex);
  });
  upnp.join();
  // A 5 s wait would last 50 s here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);
  testing::internal::GetCapturedStdout();
  RMkelvaroGuiNavigation* nav = gui_->Navigation();
  EXPECT_EQ(nav->m_currentObject, nav->FixedPopup(FIXED_MESSAGE_POPUP));
  EXPECT_EQ(p_UPNP_lock, 0);
}

TEST_F(Notifications, TimeoutTimerShowsItsPopupWhileARequestIsCounted) {
  Browsing(1);
  Tick(*gui_, 150);
  testing::internal::CaptureStdout();
  gui_->Update();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_->UpnpTimeoutPopupShown(), 1) << out;
  // The answer takes the popup down.
  Answer(0);
  EXPECT_EQ(gui_->UpnpTimeoutPopupShown(), 0);
  EXPECT_NE(gui_->Navigation()->m_currentObject, gui_->Navigation()->FixedPopup(FIXED_UPNP_TIMEOUT_POPUP));
}

TEST_F(Notifications, ServerThatVanishes) {
  struct Case {
    const char* name;
    RMuint8 added;
    typeMediaPlayerSate state;
    bool ends;        // the browsing ends at once
    RMuint8 pending;  // serverDown: ends at the next CLOSE
  } cases[] = {
      {"Srv", 0, MEDIA_PLAYER_CLOSE, true, 0}, {"Srv", 0, MEDIA_PLAYER_PLAY, false, 1},
      {"Other", 0, MEDIA_PLAYER_CLOSE, false, 0}, {"Srv", 1, MEDIA_PLAYER_CLOSE, false, 0},
      {nullptr, 0, MEDIA_PLAYER_CLOSE, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    Browsing(0);
    gui_->playList.active = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    typePlayerStateMessage state{c.state, nullptr};
    gui_->Notify(KELVARO_MESSAGE_PLAYER_STATE, &state);
    const RMuint32 flags = gui_->UpdateFlags();
    char name[16];
    std::snprintf(name, sizeof name, "%s", c.name ? c.name : "");
    typeRMupnpServerChange change{c.added, c.name ? name : nullptr};
    EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_MEDIA_SERVER_CHANGED, &change), RM_OK);
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gui_->UpdateFlags(), flags | 1u);
    EXPECT_EQ(gui_->playList.active == 0, c.ends) << out;
    EXPECT_EQ(gui_->GetPlayerMode(), c.ends ? KELVARO_MODE_MAIN : KELVARO_MODE_FILES);
    EXPECT_STREQ(gui_->MediaServerName(), (c.ends || c.pending) ? "" : "Srv");
    EXPECT_EQ(gui_->ServerDown(), c.pending);
  }
}

TEST_F(Notifications, PlayerStatesAreStoredAndOnlyKnownOnesAccepted) {
  testing::internal::CaptureStdout();
  for (RMuint32 s = 548; s <= 556; ++s) {
    typePlayerStateMessage m{static_cast<typeMediaPlayerSate>(s), nullptr};
    EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_PLAYER_STATE, &m), s <= 555 ? RM_OK : RM_ERROR) << s;
    EXPECT_EQ(gui_->PlayerState(), s);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* t : {"STATE_CLOSE", "STATE_PLAY", "STATE_STOP", "STATE_PAUSE", "STATE_STEP", "STATE_FAST_FORWARD",
                        "STATE_FAST_REWIND", "STATE_SLOW_FORWARD"})
    EXPECT_NE(out.find(std::string("------------notify() ") + t + "\n"), std::string::npos) << t;
}

TEST_F(Notifications, DecoderReadyEndsThePrePlayWait) {
  gui_->prePlayWait = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_DECODER_INITIALIZED, nullptr), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_->prePlayWait, 0);
}

// Payloads are read only when they are there.
TEST_F(Notifications, MissingPayloadsChangeNothing) {
  testing::internal::CaptureStdout();
  for (RMuint32 id : {589u, 600u, 601u, 602u, 603u, 620u, 625u, 629u, 630u, 632u, 633u, 642u}) {
    const RMuint32 flags = gui_->UpdateFlags();
    EXPECT_EQ(gui_->Notify(static_cast<typeKelvaroMessage>(id), nullptr), RM_ERROR) << id;
    EXPECT_EQ(gui_->PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
    EXPECT_EQ(gui_->UpdateFlags(), flags);
  }
  // Ids without handling answer 6.
  for (RMuint32 id : {0u, 585u, 613u, 639u, 645u, 0xFFFFFFFFu})
    EXPECT_EQ(gui_->Notify(static_cast<typeKelvaroMessage>(id), nullptr), RM_OK) << id;
  testing::internal::GetCapturedStdout();
}

TEST_F(Notifications, BrowsingStartedAndItemsMarkTheUpdate) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED, nullptr), RM_OK);
  EXPECT_EQ(gui_->UpdateFlags(), 1u);
  static typeRMupnpContainerData data;
  EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS, &data), RM_OK);
  EXPECT_EQ(gui_->UpdateFlags(), 3u);
  // The copies into the browse pool are tested with the browse calls.
  testing::internal::GetCapturedStdout();
}

TEST_F(Notifications, CodecLogoArmsTheFrontPanelTimer) {
  EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_CODEC_LOGO, nullptr), RM_OK);
  EXPECT_EQ(gui_->TimerTicks(TIMER_FRONTPANEL), 50u);
}

// ---- the player's messages ----

// A player with a bookmark for one disc; it keeps the resumes asked for.
class BookmarkPlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  RMstatus GetBookmark(RMuint8* buffer, RMuint32 size) override {
    if (!hasBookmark || size < 4) return RM_ERROR;
    std::memcpy(buffer, "BKMK", 4);
    return RM_OK;
  }
  RMuint32 GetDiscID() override { return 0xD15C; }
  RMstatus ResumeBookmark(RMuint8* buffer) override {
    resumed.emplace_back(reinterpret_cast<const char*>(buffer), 4);
    return RM_OK;
  }
  bool hasBookmark = true;
  std::vector<std::string> resumed;
};

class LaterNotifications : public Notifications {
 protected:
  // A message to the controller, its answer checked; what it printed.
  std::string Send(RMuint32 id, void* data, RMstatus expect = RM_OK) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const RMstatus status = gui_->Notify(static_cast<typeKelvaroMessage>(id), data);
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, expect) << "message " << id << "\n" << out;
    return out;
  }
  std::string State(typeMediaPlayerSate state, RMstatus expect = RM_OK) {
    typePlayerStateMessage m{state, nullptr};
    return Send(KELVARO_MESSAGE_PLAYER_STATE, &m, expect);
  }
  void Select(RMuint32 mainSelect) {
    typeCommandInfo info{mainSelect, 0, 0, nullptr};
    testing::internal::CaptureStdout();
    gui_->CommandHandler(&info);
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(LaterNotifications, TimeDataOfTheFilePlayer) {
  RMkelvaroGui& gui = *gui_;
  Select(161);  // video
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_FILES);
  testing::internal::GetCapturedStderr();
  State(MEDIA_PLAYER_PLAY);
  video_seek_spin_lock = 1;
  gui.infoShown = 1;
  typeKelvaroFileInfo info{75, 3};
  Send(KELVARO_MESSAGE_MEDIA_INFO, &info);
  EXPECT_EQ(video_seek_spin_lock, 0);
  EXPECT_EQ(gui.fileInfo.Load().playTime, 75u);
  // The transport-stream request of the media popup is taken once.
  gui.SetTsRecordRequest();
  Send(KELVARO_MESSAGE_MEDIA_INFO, &info);
  EXPECT_EQ(gui.tsRecordRequest, 0);
  // Outside the file and disc modes only the resume store hears of it.
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_MAIN);
  testing::internal::GetCapturedStderr();
  typeKelvaroFileInfo later{90, 0};
  Send(KELVARO_MESSAGE_MEDIA_INFO, &later);
  EXPECT_EQ(gui.fileInfo.Load().playTime, 75u);
}

TEST_F(LaterNotifications, BookmarkResumeAndZoom) {
  RMkelvaroGui& gui = *gui_;
  BookmarkPlayer player(&ctx_);
  ctx_.player = &player;
  gui.SetPendingTvOut(263);
  Send(614, nullptr);
  EXPECT_EQ(gui.ResumePossible(), 1);
  EXPECT_EQ(gui.PendingTvOut(), 0u);
  // The stored output again is no change.
  gui.SetPendingTvOut(260);
  Send(614, nullptr);
  RMuint32 other = 0xBEEF, disc = 0xD15C;
  Send(615, &other);
  EXPECT_TRUE(player.resumed.empty());
  Send(615, &disc);
  EXPECT_EQ(player.resumed, (std::vector<std::string>{"BKMK"}));
  // No bookmark: nothing to resume.
  player.hasBookmark = false;
  Send(614, nullptr);
  EXPECT_EQ(gui.ResumePossible(), 0);
  Send(615, &disc);
  EXPECT_EQ(player.resumed.size(), 1u);
  // Without a player the request waits for the next player.
  ctx_.player = nullptr;
  Send(615, &disc);
  EXPECT_EQ(gui.ResumeRequested(), 1);
  Send(615, nullptr, RM_ERROR);
  // Zoom: a change to forbidden turns it off, once.
  RMuint8 forbidden = 1, allowed = 0;
  Send(616, &forbidden);
  EXPECT_EQ(gui.zoomForbidden, 1);
  Send(616, &forbidden);
  Send(616, &allowed);
  EXPECT_EQ(gui.zoomForbidden, 0);
  Send(616, nullptr, RM_ERROR);
}

TEST_F(LaterNotifications, FrontPanelTimeAndCodecNotice) {
  RMkelvaroGui& gui = *gui_;
  RMuint64 frameTime = 3725;  // 1:02:05
  // The front panel's time, clear and symbols answer without effect.
  ctx_.frontPanel = 0;
  Send(KELVARO_MESSAGE_DISPLAY_INFO, &frameTime);
  Send(KELVARO_MESSAGE_CODEC_LOGO, nullptr);
  Send(KELVARO_MESSAGE_DISPLAY_INFO, &frameTime);
  Tick(gui, 50);
  Send(KELVARO_MESSAGE_DISPLAY_INFO, &frameTime);
  Send(KELVARO_MESSAGE_DRIVE_ERROR, nullptr);
  Send(605, nullptr);
  Send(611, nullptr);
  Send(610, nullptr);
  // Without a front panel none of it.
  ctx_.frontPanel = -1;
  for (RMuint32 id : {629u, 631u, 604u, 605u, 609u, 611u, 612u})
    Send(id, &frameTime);
}

TEST_F(LaterNotifications, DiscMenuAndPlayerCreated) {
  RMkelvaroGui& gui = *gui_;
  gui.mediaSequence.repeat = 2;
  Send(KELVARO_MESSAGE_EOS, nullptr, RM_ERROR);  // no sequence plays
  gui.mediaSequence.repeat = 0;
  Send(KELVARO_MESSAGE_EOS, nullptr);
  gui.mediaSequence.active = 1;
  gui.Navigation()->m_wmvhdMode = 1;
  gui.prePlayWait = 1;
  Send(KELVARO_MESSAGE_DECODER_INITIALIZED, nullptr);
  EXPECT_EQ(gui.prePlayWait, 0);
  gui.Navigation()->m_wmvhdMode = 0;
  // A new disc player clears the play list; other modes leave it.
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_DISC);
  testing::internal::GetCapturedStderr();
  gui.playList.count = 3;
  Send(KELVARO_MESSAGE_PLAYER_CREATED, nullptr);
  EXPECT_EQ(gui.playList.count, 0u);
  gui.regionRefused = 1;
  gui.playList.count = 3;
  Send(KELVARO_MESSAGE_PLAYER_CREATED, nullptr);
  EXPECT_EQ(gui.playList.count, 3u);
  gui.playList.count = 0;
}

// CLOSE steps the play list on; PLAY takes the loading table down and
// carries out a pending stop.
TEST_F(LaterNotifications, PlayListStepsAtCloseAndPlay) {
  RMkelvaroGui& gui = *gui_;
  const std::string page = Page(gui);
  gui.playList.active = 1;
  gui.manualStep = 1;
  EXPECT_NE(State(MEDIA_PLAYER_CLOSE, RM_ERROR).find("PlayNextFile(repeat=0)"), std::string::npos);
  EXPECT_EQ(gui.manualStep, 0);
  gui.playList.stepBack = 1;
  EXPECT_NE(State(MEDIA_PLAYER_CLOSE, RM_ERROR).find("PlayPreviousFile(repeat=0)"), std::string::npos);
  EXPECT_EQ(Page(gui), page);
  // The server went away while playing: the list stops at this CLOSE.
  Browsing(0);
  gui.playList.active = 1;
  State(MEDIA_PLAYER_PLAY);
  typeRMupnpServerChange gone{0, const_cast<char*>("Srv")};
  Send(KELVARO_MESSAGE_MEDIA_SERVER_CHANGED, &gone);
  EXPECT_EQ(gui.ServerDown(), 1);
  const std::string stopped = State(MEDIA_PLAYER_CLOSE);
  EXPECT_EQ(gui.playList.active, 0) << stopped;
  EXPECT_EQ(stopped.find("PlayNextFile("), std::string::npos) << stopped;
  EXPECT_EQ(gui.ServerDown(), 0);
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
  // A disc menu's sequence plays on; the video site ends its jobs.
  gui.Navigation()->m_wmvhdMode = 1;
  gui.mediaSequence = {};
  gui.mediaSequence.mediaIds[0] = GUI_ID_MEDIA;
  gui.mediaSequence.mediaIds[1] = GUI_ID_MEDIA + 1;  // the description has none: it does not play
  gui.mediaSequence.count = 2;
  gui.mediaSequence.active = 1;
  State(MEDIA_PLAYER_CLOSE, RM_ERROR);
  EXPECT_EQ(gui.mediaSequence.position, 1u) << "the sequence moved on";
  gui.Navigation()->m_wmvhdMode = 0;
  gui.mediaSequence.active = 0;
  gui.playList.active = 0;
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_YOUTUBE);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(State(MEDIA_PLAYER_CLOSE).find("p_ytHandle_stop_jobs() save after playing=0"), std::string::npos);
  // PLAY with a list: the loading table goes, a photo list's timer starts.
  gui.playList.active = 1;
  gui.loadingTable = 0x800;
  gui.playList.photoAdvance = 1;
  State(MEDIA_PLAYER_PLAY);
  EXPECT_EQ(gui.loadingTable, 0u);
  EXPECT_EQ(gui.TimerTicks(3), 50u);
  // A stop asked for while the picture loaded is carried out now.
  gui.photoStopPending = 1;
  State(MEDIA_PLAYER_PLAY);
  EXPECT_EQ(gui.photoStopPending, 0);
  EXPECT_EQ(gui.playList.active, 0);
  // The video selection keeps the screen saver off and stamps the key time.
  gui.playList.active = 0;
  Select(161);
  for (typeMediaPlayerSate state : {MEDIA_PLAYER_PLAY, MEDIA_PLAYER_STOP, MEDIA_PLAYER_PAUSE}) {
    SCOPED_TRACE(state);
    gui.Navigation()->m_lastKeyTime = 0;
    video_seek_spin_lock = 1;
    State(state);
    EXPECT_NE(gui.Navigation()->m_lastKeyTime, 0u);
    if (state == MEDIA_PLAYER_STOP) {
      EXPECT_EQ(video_seek_spin_lock, 0);
    }
  }
}

}  // namespace
