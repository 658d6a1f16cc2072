// Notify and the media servers' answers: the request count, the UPnP
// time-out timer, the player mode, the server name and the screen.
#include <chrono>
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
    EXPECT_NE(out.find("----------notify() KELVARO_MESSAGE_UPNP_RESPONSE, (" + std::to_string(c.code) + ")\n"
                       "p_Handle_UPNP_response(" + std::to_string(c.code) + ")\n"),
              std::string::npos)
        << out;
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
  EXPECT_NE(out.find("HandleTimerTimeout() TIMER_UPNP\n"), std::string::npos) << out;
  EXPECT_EQ(gui_->UpnpTimeoutPopupShown(), 1);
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
    EXPECT_EQ(out.find("StopFiles: not built yet") != std::string::npos, c.ends) << out;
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
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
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
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED\n"), std::string::npos);
}

TEST_F(Notifications, CodecLogoArmsTheFrontPanelTimer) {
  EXPECT_EQ(gui_->Notify(KELVARO_MESSAGE_CODEC_LOGO, nullptr), RM_OK);
  EXPECT_EQ(gui_->TimerTicks(TIMER_FRONTPANEL), 50u);
}

}  // namespace
