// The controller's per-pass work on the shipped description: the expired
// timers and the USB check of the update, the device list rebuilt once per
// change, the screen saver's timing and the front panel's scroll.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/time_scale.h"
#include "controller_fixture.h"
#include "upnp/ilib_containers.h"
#include "upnp/rmupnp_browser.h"

namespace {

using controllertest::KnownServersTest;

class VisualEvents : public KnownServersTest {
 protected:
  // The settings file with the screen saver's delay in seconds.
  void SaverDelaySetting(unsigned seconds) {
    std::string setup = guitest::ReadFile(std::string(KV_SOURCE_DIR) + "/firmware/etc/SETUP.default");
    const std::string key = "SCREENSAVERDELAY=";
    const size_t at = setup.find(key);
    ASSERT_NE(at, std::string::npos);
    setup.replace(at, setup.find('\n', at) - at, key + std::to_string(seconds));
    tree_.Write("/etc/SETUP", setup);
  }
  void UsbAnswer(bool present) { tree_.Write("/tmp/check_usb.answer", present ? "present\n" : "absent\n"); }
  // The visible flag of a page's bitmap.
  int BitmapVisible(RMkelvaroGui& gui, GuiFixedPage fixed, const char* name) {
    guiOsdPageType* page = gui.Navigation()->Page(gui.Navigation()->FixedPage(fixed));
    for (RMuint16 i = 0; page && i < page->nbBitmaps; ++i)
      if (page->bitmaps[i] && page->bitmaps[i]->name && std::string(page->bitmaps[i]->name) == name)
        return page->bitmaps[i]->bitmap.visible;
    return -1;
  }
};

TEST_F(VisualEvents, OnePassRunsTheTimersQueuedWhenItBeganAndOnlyThose) {
  RMkelvaroGui& gui = Started();
  // Three expired timers: one pass runs all three.
  for (RMguiTimerType id : {TIMER_SAVESETTINGS, TIMER_UPNP_CLEAN_JOB, TIMER_SCROLL_FILE}) gui.QueueTimerCommand(id);
  std::string out = Quiet([&] { gui.Update(); });
  const size_t save = out.find("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)\n");
  const size_t clean = out.find("HandleTimerTimeout() TIMER_UPNP_CLEAN_JOB\n");
  const size_t scroll = out.find("HandleTimerTimeout() YT TIMER_SCROLL_FILE\n");
  ASSERT_NE(save, std::string::npos) << out;
  ASSERT_NE(clean, std::string::npos) << out;
  ASSERT_NE(scroll, std::string::npos) << out;
  EXPECT_LT(save, clean);
  EXPECT_LT(clean, scroll);
  EXPECT_EQ(Quiet([&] { gui.Update(); }).find("HandleTimerTimeout"), std::string::npos);

  // A timer that expires while a pass runs its timers waits for the next
  // pass. The last queued action takes upnp_mutex, which this thread holds
  // until the expiry is queued: the queue is full before, so the expiry
  // goes in only once the pass has taken its count.
  pthread_mutex_lock(&upnp_mutex);
  for (int i = 0; i < 31; ++i) ASSERT_EQ(gui.QueueTimerCommand(TIMER_FRONTPANEL), RM_OK);
  ASSERT_EQ(gui.QueueTimerCommand(TIMER_UPNP), RM_OK);
  ASSERT_EQ(gui.QueueTimerCommand(TIMER_SAVESETTINGS), RM_ERROR);
  testing::internal::CaptureStdout();
  std::thread pass([&] { gui.Update(); });
  while (gui.QueueTimerCommand(TIMER_SAVESETTINGS) != RM_OK) std::this_thread::yield();
  pthread_mutex_unlock(&upnp_mutex);
  pass.join();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HandleTimerTimeout() TIMER_UPNP\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("TIMER_SAVESETTINGS"), std::string::npos) << out;
  out = Quiet([&] { gui.Update(); });
  EXPECT_NE(out.find("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)\n"), std::string::npos) << out;
}

// The device list is rebuilt once for each change of the medium or of the
// servers, and not on the passes between.
TEST_F(VisualEvents, DeviceListIsRebuiltOncePerChange) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 page = nav->FixedPage(FIXED_SERVER_LIST_PAGE);
  // A row the rebuild writes, marked between passes.
  auto mark = [&] {
    guiListType list;
    ASSERT_EQ(nav->GetList(page, &list), RM_OK);
    std::snprintf(list.items[1]->row.text, sizeof list.items[1]->row.text, "marked");
  };
  auto row1 = [&] {
    guiListType list;
    return nav->GetList(page, &list) == RM_OK ? std::string(list.items[1]->row.text) : std::string();
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool rebuilt;
  } steps[] = {
      {"no disc", [&] { ctx_.discType = DISC_TYPE_NO_DISC; }, true},
      {"nothing changed", [] {}, false},
      {"a folder medium", [&] { ctx_.mediaChecked = 1, ctx_.discType = DISC_TYPE_ISO9660; }, true},
      {"nothing changed again", [] {}, false},
      {"a media server came", [&] {
         AddServer("uuid:a", "Alpha");
         typeRMupnpServerChange change{1, const_cast<char*>("Alpha")};
         gui.Notify(KELVARO_MESSAGE_MEDIA_SERVER_CHANGED, &change);
       }, true},
      {"the medium went", [&] { ctx_.discType = DISC_TYPE_NO_DISC; }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    mark();
    Quiet([&] {
      s.change();
      gui.Update();
    });
    EXPECT_EQ(row1() != "marked", s.rebuilt) << row1();
    EXPECT_EQ(gui.UpdateFlags() & 1u, 0u);
  }
}

// The USB check runs under upnp_mutex, with its eject of the browse pool:
// the UPnP thread copies into that pool holding the same lock.
TEST_F(VisualEvents, UsbIconFollowsTheCheckAndTheEjectHoldsTheUpnpLock) {
  RMkelvaroGui& gui = Started();
  struct Seen {
    int ejects = 0;
    int busy = 0;
  } seen;
  gui.Navigation()->SetUsbEjectHook(
      [](void* user) {
        Seen* s = static_cast<Seen*>(user);
        ++s->ejects;
        std::thread other([s] {
          if (pthread_mutex_trylock(&upnp_mutex) == EBUSY) {
            ++s->busy;
          } else {
            pthread_mutex_unlock(&upnp_mutex);
          }
        });
        other.join();
      },
      &seen);
  const struct {
    bool present;
    int logo, logoF2, ejects;
  } passes[] = {
      {true, 0, 1, 0},  {true, 0, 1, 0},  {false, 1, 0, 1},
      {false, 1, 0, 1}, {true, 0, 1, 1},  {false, 1, 0, 2},
  };
  for (const auto& p : passes) {
    SCOPED_TRACE(p.present ? "present" : "absent");
    UsbAnswer(p.present);
    Quiet([&] { gui.Update(); });
    for (GuiFixedPage page : {FIXED_MAIN_PAGE, FIXED_SERVER_LIST_PAGE, FIXED_LOCAL_FILE_LIST_PAGE}) {
      EXPECT_EQ(BitmapVisible(gui, page, "usb_logo"), p.logo) << page;
      EXPECT_EQ(BitmapVisible(gui, page, "usb_logo_f2"), p.logoF2) << page;
    }
    EXPECT_EQ(seen.ejects, p.ejects);
  }
  EXPECT_EQ(seen.busy, seen.ejects);
  gui.Navigation()->SetUsbEjectHook(nullptr, nullptr);
}

// The script itself runs without upnp_mutex: a media server's answer is
// handled on the UPnP thread while it runs.
TEST_F(VisualEvents, UsbScriptRunsWithoutTheUpnpLock) {
  RMkelvaroGui& gui = Started();
  const std::string hook = "/tmp/firmware-hook/check_usb.sh";
  tree_.Write(hook,
              "#!/bin/sh\n: > \"$DEVICE_ROOT/tmp/usb.running\"\n"
              "n=0; while [ ! -e \"$DEVICE_ROOT/tmp/usb.go\" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n");
  ASSERT_EQ(::chmod(tree_.Host(hook).c_str(), 0755), 0);
  UsbAnswer(false);
  testing::internal::CaptureStdout();
  std::thread pass([&] { gui.Update(); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (access(tree_.Host("/tmp/usb.running").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool running = access(tree_.Host("/tmp/usb.running").c_str(), F_OK) == 0;
  const int locked = pthread_mutex_trylock(&upnp_mutex);
  if (locked == 0) pthread_mutex_unlock(&upnp_mutex);
  tree_.Write("/tmp/usb.go", "");
  pass.join();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(running);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(BitmapVisible(gui, FIXED_MAIN_PAGE, "usb_logo"), 1);
}

// One saver step after the delay with the navigation OSD on, then one
// every 5 s; each step restarts the clock. Held by a playing video, or
// switched off by a delay of 0, nothing runs.
TEST_F(VisualEvents, ScreenSaverStepsAfterItsDelayThenEveryFiveSeconds) {
  const struct Case {
    unsigned delay;      // setting, seconds
    bool saverOn;        // a first step ran already
    bool hold;           // a video plays
    RMuint64 idleMs;     // since the last key
    bool step;
  } cases[] = {
      {60, false, false, 50000, false}, {60, false, false, 60000, true}, {60, true, false, 1000, false},
      {60, true, false, 5000, true},    {60, true, false, 61000, true},  {60, false, true, 120000, false},
      {0, false, false, 1000000, false}, {10, false, false, 5000, false}, {10, false, false, 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << (c.saverOn ? " saver on" : " navigation on")
                                    << (c.hold ? " held" : "") << " idle " << c.idleMs);
    SaverDelaySetting(c.delay);
    RMkelvaroGui& gui = Started();
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    if (c.saverOn) {
      Quiet([&] { nav->ScreenSaver(); });
      ASSERT_FALSE(nav->NavigationOsdActive());
    }
    if (c.hold) {
      Quiet([&] { gui.SendKey(RM_HW_VIDEOS); });
      State(gui, MEDIA_PLAYER_PLAY);
      ASSERT_EQ(gui.SaverHold(), 1);
    }
    const RMuint64 before = kv::MonotonicMillis();
    const RMuint64 stamped = before - c.idleMs;
    nav->m_lastKeyTime = stamped;
    Quiet([&] { gui.CheckVisualEvents(); });
    if (c.step) {
      EXPECT_GE(nav->m_lastKeyTime, before);
      EXPECT_FALSE(nav->NavigationOsdActive());
    } else if (c.hold) {
      EXPECT_GE(nav->m_lastKeyTime, before);  // the clock follows the video
      EXPECT_TRUE(nav->NavigationOsdActive());
    } else {
      EXPECT_EQ(nav->m_lastKeyTime, stamped);
      EXPECT_EQ(nav->NavigationOsdActive(), !c.saverOn);
    }
    gui_.reset();
  }
}

// A key time ahead of the clock (the start adds 3 s) is no idle time.
TEST_F(VisualEvents, KeyTimeAheadOfTheClockStartsNoSaver) {
  SaverDelaySetting(1);
  RMkelvaroGui& gui = Started();
  gui.Navigation()->m_lastKeyTime = kv::MonotonicMillis() + 3000;
  Quiet([&] { gui.CheckVisualEvents(); });
  EXPECT_TRUE(gui.Navigation()->NavigationOsdActive());
}

// The front panel's scroll: a text longer than the 7 shown characters moves
// one character a step and comes again after 9 spaces; the patch writes
// upper case, '-' for ':' and 'i' for '.'. Without a front panel only the
// pass counter runs.
TEST_F(VisualEvents, FrontPanelTextScrollsWithAGapOfNineSpaces) {
  ctx_.frontPanel = 0;
  RMkelvaroGui& gui = Started();
  const std::string text = "clip.mpeg";  // 9 characters, one dot
  gui.scrollText = text.c_str();
  gui.scrollPos = 0;
  // The text as the panel spells it, a gap and the text again.
  const std::string spelled = "CLIPiMPEG";
  const std::string ring = spelled + std::string(9, ' ') + spelled;
  std::vector<std::string> shown, expected;
  for (size_t pos = 0; pos <= spelled.size() + 8; ++pos) expected.push_back(ring.substr(pos, 7));
  expected.push_back(ring.substr(0, 7));  // back at the start
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gui.updateScroll(), RM_OK);
    shown.push_back(gui.fipText);
  }
  EXPECT_EQ(shown, expected);

  // Shorter texts and a delayed start show the text whole.
  const struct {
    const char* text;
    RMint32 pos;
    const char* shown;
    RMint32 posAfter;
  } whole[] = {{"a:b.c", 0, "A-BiC", 0}, {"seven77", 4, "SEVEN77", 4}, {"long text here", -2, "LONG TEXT HERE", -1}};
  for (const auto& w : whole) {
    gui.scrollText = w.text;
    gui.scrollPos = w.pos;
    EXPECT_EQ(gui.updateScroll(), RM_OK);
    EXPECT_STREQ(gui.fipText, w.shown);
    EXPECT_EQ(gui.scrollPos, w.posAfter);
  }

  // Paced by the speed: 6 steps every third pass.
  gui.scrollText = text.c_str();
  gui.scrollPos = 0;
  gui.scrollOn = 1;
  gui.scrollSpeed = 6;
  gui.scrollPass = 0;
  for (int i = 0; i < 9; ++i) gui.CheckVisualEvents();
  EXPECT_EQ(gui.scrollPos, 3);
}

TEST_F(VisualEvents, WithoutAFrontPanelOnlyThePassCounterRuns) {
  ctx_.frontPanel = -1;  // as the program starts
  RMkelvaroGui& gui = Started();
  gui.scrollText = "a long front panel text";
  gui.scrollOn = 1;
  gui.scrollSpeed = 0;  // counts as 2: a step on every pass
  EXPECT_EQ(gui.updateScroll(), RM_ERROR);
  for (int i = 0; i < 299; ++i) gui.CheckVisualEvents();
  EXPECT_EQ(gui.scrollPass, 299u);
  gui.CheckVisualEvents();
  EXPECT_EQ(gui.scrollPass, 0u);
  EXPECT_STREQ(gui.fipText, "");
  EXPECT_EQ(gui.scrollPos, 0);
  EXPECT_STREQ(RMkelvaroGui::int2str(4294967295u), "4294967295");
}

// The disc kinds' information tables: each only where its disc plays, in
// the text-table band; the VCD and DVD ones are gone and say so.
TEST_F(VisualEvents, InformationTablesApplyOnlyToTheirDisc) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 table = nav->FixedTextTable(FIXED_PHOTO_INFO_TABLE);
  std::string out;
  RMstatus r = RM_ERROR;
  for (const char* name : {"DisplayVcdInfo", "DisplayDvdInfo"}) {
    out = Quiet([&] { r = std::string(name) == "DisplayVcdInfo" ? gui.DisplayVcdInfo(table) : gui.DisplayDvdInfo(table); });
    EXPECT_EQ(r, RM_OK);
    const std::string line = std::string(name) + "() is removed\n";
    EXPECT_EQ(out, line + line + line);
  }
  gui.infoShown = 1;
  // Outside the band, outside an audio CD, outside a WMV-HD disc: refused.
  for (RMuint32 id : {0x7FFu, 0x1000u, table}) {
    EXPECT_EQ(gui.DisplayCddaInfo(id), RM_ERROR) << id;
    EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_ERROR) << id;
  }
  EXPECT_EQ(gui.infoTable, 0u);
  Quiet([&] { gui.SetPlayerMode(KELVARO_MODE_DISC); });
  gui.SetDiscType(DISC_TYPE_CDDA);
  EXPECT_EQ(gui.DisplayCddaInfo(0x1000u), RM_ERROR);
  EXPECT_EQ(gui.DisplayCddaInfo(table), RM_OK);
  EXPECT_EQ(gui.infoTable, table);
  // Hidden again, it stays the table the updates write.
  gui.infoShown = 0;
  EXPECT_EQ(gui.DisplayCddaInfo(table), RM_OK);
  EXPECT_EQ(gui.infoTable, table);
  EXPECT_EQ(Quiet([&] { gui.p_edit_hostname(); }), "p_edit_hostname()\n");
}

// The file-loading message needs a text table and a position in the list;
// a photo list shows none.
TEST_F(VisualEvents, FileLoadingMessageNeedsATableAndAListPosition) {
  RMkelvaroGui& gui = Started();
  const RMuint32 table = gui.Navigation()->FixedTextTable(FIXED_PHOTO_INFO_TABLE);
  EXPECT_EQ(gui.ShowFileLoadingMessage(0x1000u), RM_ERROR);
  EXPECT_EQ(gui.ShowFileLoadingMessage(table), RM_ERROR);  // no list
  gui.playList.fileKind = 3;
  EXPECT_EQ(gui.ShowFileLoadingMessage(table), RM_OK);
  EXPECT_EQ(gui.loadingTable, 0u);
}

// A disc information table of 14 items, as WMV-HD discs bring one.
class WmvHdInfo : public VisualEvents {
 protected:
  void SetUp() override {
    VisualEvents::SetUp();
    const std::string path = tree_.Host("/root/gui/kelvaro.xml");
    std::string xml = guitest::ReadFile(path);
    std::string table = "<textTable name=\"DiscInfo\" x=\"10\" y=\"10\" width=\"300\" height=\"300\" columns=\"2\" "
        "backgroundcolor=\"0xA0000000\" fontfile=\"KelvaroOSD112x20\"><textItemList>";
    for (int i = 0; i < 14; ++i)
      table += "<textItem name=\"DiscInfo" + std::to_string(i) + "\" text=\"old\" row=\"" + std::to_string(i / 2) +
               "\" column=\"" + std::to_string(i % 2) + "\" foregroundcolor=\"0xFFFFFFFF\"/>";
    table += "</textItemList></textTable>";
    const size_t end = xml.find("</textTableList>");
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, table);
    const size_t last = xml.rfind("</RMPLAYER_GUI>");
    ASSERT_NE(last, std::string::npos);
    xml.insert(last, "<mediaList><media name=\"Film\" file=\"/mnt/film.wmv\" whenDone=\"MainPage\"/>"
                     "<media name=\"Still\" file=\"/mnt/still.jpg\" whenDone=\"MainPage\"/></mediaList>\n");
    tree_.Write("/root/gui/kelvaro.xml", xml);
  }
};

class AudioNamePlayer : public controllertest::KeyPlayer {
 public:
  using KeyPlayer::KeyPlayer;
  RMstatus GetAudioStreamID(RMuint8 stream, char* text) override {
    if (stream != 0) return RM_ERROR;
    std::snprintf(text, kAudioStreamIdSize, "English");
    return RM_OK;
  }
};

TEST_F(WmvHdInfo, TableGetsTheDiscsTextsAndTheAudioStream) {
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  RMuint32 id = 0;
  ASSERT_EQ(nav->GetObjectIdByName("DiscInfo", &id), RM_OK);
  auto item = [&](int k) {
    guiTextTableType t{};
    return nav->GetTextTable(id, &t) == RM_OK ? std::string(t.items[k]->row.text) : std::string("?");
  };
  gui.infoShown = 1;
  EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_ERROR);  // not a WMV-HD disc
  EXPECT_EQ(item(1), "old");
  nav->m_wmvhdMode = 1;
  // No metadata texts here: "N/A"; without a player the stream is "1".
  Quiet([&] { EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_OK); });
  EXPECT_EQ(gui.infoTable, id);
  const std::vector<std::string> none{item(1), item(3), item(9), item(13)};
  EXPECT_EQ(none, (std::vector<std::string>{"N/A", "N/A", "1", "N/A"}));
  EXPECT_EQ(item(0), "old");
  // The playing media's stream, as the player names it.
  AudioNamePlayer player(&ctx_);
  ctx_.player = &player;
  Quiet([&] { EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_OK); });
  EXPECT_EQ(item(9), "N/A");  // no media plays
  RMuint32 film = 0, still = 0;
  ASSERT_EQ(nav->GetObjectIdByName("Film", &film), RM_OK);
  ASSERT_EQ(nav->GetObjectIdByName("Still", &still), RM_OK);
  gui.mediaSequence.current = film;
  Quiet([&] { EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_OK); });
  EXPECT_EQ(item(9), "English");
  // A picture has no information table.
  gui.mediaSequence.current = still;
  EXPECT_EQ(gui.DisplayWMVHDInfo(id), RM_ERROR);
  gui.mediaSequence.current = 0;
  ctx_.player = nullptr;
  nav->m_wmvhdMode = 0;
}

}  // namespace
