// The OSD set-up, the background layer in the composed screen, the screen
// saver and its lock, and the drawing entry points' bounds and focus rules.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "gfxlib.h"
#include "nav_fixture.h"
#include "rmbitmap.h"
#include "rmdisplay.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_hdmi.h"
#include "sim/sim_rua.h"

using namespace guitest;

namespace {

// Tests page display, background layer, screen saver, popups and sliders against a small XML
// description built in memory. Description joins pages, popups, sliders and an event bitmap into
// one document; Start loads it, and only then can a test use nav. Draw shows a page, after which
// the tests read the result from the composed screen, the focus fields, the host double's timers
// and messages, or a call trace. Page order matters throughout: page 0 is the main page, page 1 is
// transparent and page 2 is the saver.
const char* kRoot =
    "mainPage=\"Main\" initLangPage=\"Lang\" url=\"gui\" messagePopup=\"Msg\" screenSaverPage=\"Saver\"";

std::string Btn(const std::string& name, int x, int y) {
  return "<button name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" width=\"40\" height=\"20\" text=\"" + name + "\" backgroundcolor=\"0xFF0000FF\"/>";
}

// Tests address objects by position, so their order here is part of the contract: B1 is button 0
// and receives the first focus, Msg is popup GUI_ID_POPUP and Other is GUI_ID_POPUP + 1. The
// parameter swaps only the saver's bitmap file.
std::string Description(const std::string& saverBitmap = "b.png") {
  const std::string main =
      "<osdPage name=\"Main\" file=\"p.png\" selectedObject=\"B1\"><buttonList>" + Btn("B1", 10, 10) +
      Btn("B2", 10, 40) + "</buttonList><stringList><string name=\"S1\" text=\"x\" x=\"10\" y=\"100\" width=\"50\" "
      "height=\"20\"/></stringList><bitmapList><bitmap name=\"Bm\" file=\"b.png\" x=\"300\" y=\"300\"/>"
      "</bitmapList></osdPage>";
  // Its picture has zero alpha everywhere, so a pixel read on this page shows what lies behind it.
  const std::string clear = "<osdPage name=\"Lang\" file=\"clear.png\"/>";
  const std::string saver = "<osdPage name=\"Saver\" file=\"p.png\"><bitmapList><bitmap name=\"Logo\" file=\"" +
                            saverBitmap + "\" x=\"0\" y=\"0\"/></bitmapList></osdPage>";
  // Cap holds at most 5 characters, while the message box test passes a caption of 12.
  const std::string popups =
      "<popupList><popup name=\"Msg\" file=\"b.png\" x=\"500\" y=\"300\"><stringList><string name=\"Cap\" "
      "text=\"c\" maxLength=\"5\" x=\"500\" y=\"300\" width=\"40\" height=\"10\"/></stringList><buttonList>" +
      Btn("Ok", 500, 320) + "</buttonList></popup><popup name=\"Other\" file=\"b.png\" x=\"600\" y=\"400\">"
      "<buttonList>" + Btn("Ob", 600, 400) + "</buttonList></popup></popupList>";
  // The ids are decimal here but hexadecimal in the tests: 256 is 0x100 and 257 is 0x101.
  const std::string sliders =
      "<sliderList><slider name=\"Vol\" text=\"v\" id=\"256\" x=\"390\" y=\"650\" width=\"500\" height=\"40\" "
      "value=\"0\" min=\"0\" max=\"31\" backgroundcolor=\"0x80000000\" foregroundcolor=\"0xFFFFFFFF\"/>"
      "<slider name=\"Bri\" text=\"b\" id=\"257\" x=\"390\" y=\"600\" width=\"500\" height=\"40\" value=\"0\" "
      "min=\"0\" max=\"32\" backgroundcolor=\"0x80000000\" foregroundcolor=\"0xFFFFFFFF\"/></sliderList>";
  const std::string events =
      "<eventBitmapList><bitmap name=\"Short\" file=\"b.png\" x=\"950\" y=\"30\" event=\"OnShortMsg\"/>"
      "</eventBitmapList>";
  return Doc("<screenFormat width=\"1280\" height=\"720\"/><osdPageList>" + main + clear + saver +
                 "</osdPageList>" + popups + sliders + events,
             kRoot);
}

class NavDisplay : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    // Written before any Start, because page 1 of the description names this file.
    WritePicture(tree, "/root/gui/clear.png", 1280, 720, 0x00000000);
  }
  RMstatus Draw(RMuint32 page) {
    testing::internal::CaptureStdout();
    const RMstatus s = nav->DisplayPage(page);
    testing::internal::GetCapturedStdout();
    return s;
  }
  // Gives the live bitmap object, so its x and y follow each saver step. It aborts when there is
  // none because a function returning a reference cannot use a fatal gtest assertion.
  const tagRMBitmapObject& SaverBitmap() {
    guiOsdPageType* page = nav->Page(nav->ScreenSaverPageIndex());
    if (!page || !page->bitmaps[0]) std::abort();
    return page->bitmaps[0]->bitmap;
  }
  RMuint32 Screen(RMuint32 x, RMuint32 y) {
    RMuint32 w = 0, h = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of w *
    // h pixels. On a 1280-wide screen, pixel (640, 360) is then at index 360 * 1280 + 640 =
    // 461440.
    sim_screen_compose(nullptr, 0, &w, &h);
    std::vector<RMuint32> px(std::size_t(w) * h);
    EXPECT_EQ(sim_screen_compose(px.data(), RMuint32(px.size()), &w, &h), RM_OK);
    return px[std::size_t(y) * w + x];
  }
};

// Close the trace before calling this, or its last lines may not be in the file yet. A file that
// cannot be opened gives an empty list.
std::vector<std::string> TraceCalls(const std::string& path) {
  std::vector<std::string> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto a = line.find("\"call\":\"") + 8;
    calls.push_back(line.substr(a, line.find('"', a) - a));
  }
  return calls;
}

}  // namespace

// The saver's surface and the navigation's are opened by the same run of calls, so only the order
// tells them apart. The closing checks show which one won: both the scaler and the drawing state
// must end on the navigation surface.
TEST_F(NavDisplay, InitDisplayOpensTheSaverSurfaceFirstThenTheNavigationOsd) {
  const std::string trace = tree.Host("/tmp/trace.jsonl");
  std::filesystem::create_directories(tree.Host("/tmp"));
  sim_trace_open(trace.c_str());
  ASSERT_EQ(Start(Description()), RM_OK);
  sim_trace_open(nullptr);
  std::vector<std::string> order;
  for (const std::string& c : TraceCalls(trace)) {
    // rfind with position 0 is a prefix test. Dropping the other calls keeps file and memory
    // activity out of the comparison.
    if (c.rfind("DCC", 0) == 0 || c == "gfxInit" || c == "gfxSetOSDParams" || c.rfind("Invoke", 0) == 0)
      order.push_back(c);
  }
  const std::vector<std::string> expected = {
      "DCCOpenOSDVideoSource", "DCCClearOSDVideoSource", "DCCGetScalerModuleID",  "DCCSetSurfaceSource",
      "DCCGetOSDVideoSourceInfo", "DCCSetSurfaceSource", "gfxInit",               "gfxSetOSDParams",
      "DCCOpenOSDVideoSource", "DCCClearOSDVideoSource", "DCCGetScalerModuleID",  "DCCSetSurfaceSource",
      "DCCGetOSDVideoSourceInfo", "gfxSetOSDParams",       "InvokeSetOsdSurfaceSize"};
  // Guards the iterator range below, which would run past the end of a shorter list. Only the
  // first 15 calls are compared, so later ones may follow freely.
  ASSERT_GE(order.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + long(expected.size())), expected);
  EXPECT_EQ(sim_dcc_scaler_surface(nav->OsdScaler()), nav->NavigationSurface());
  EXPECT_EQ(gdata.surface, nav->NavigationSurface());
  EXPECT_EQ(gdata.width, 1280u);
}

// The two pictures differ in colour, so the pixel tells which file was loaded: with both present
// the store's green must win, with the fallback alone its red must show.
TEST_F(NavDisplay, TheBackgroundLayerComesFromTheStoreTheFallbackOrNothing) {
  struct Case {
    const char* what;
    bool store, fallback;
    RMuint32 colour;  // seen through the transparent page, 0: no layer
  } const cases[] = {
      {"/root/bg", true, true, 0xff10e010},
      {"the fallback", false, true, 0xffe01010},
      {"none", false, false, 0},
  };
  for (const Case& c : cases) {
    // Each round starts from no picture at all, otherwise one written by the previous round would
    // decide the result. Both removals accept a path that does not exist.
    std::filesystem::remove_all(tree.Host("/root/bg"));
    std::filesystem::remove(tree.Host("/root/gui/bitmaps/background.jpg"));
    if (c.store) WritePicture(tree, "/root/bg/background.jpg", 64, 36, 0xff10e010);
    if (c.fallback) WritePicture(tree, "/root/gui/bitmaps/background.jpg", 64, 36, 0xffe01010);
    ASSERT_EQ(Start(Description()), RM_OK) << c.what;
    EXPECT_EQ(host.bgPicture != 0, c.colour != 0) << c.what;
    ASSERT_EQ(Draw(1), RM_OK) << c.what;  // a page other than 0 shows the layer
    EXPECT_TRUE(nav->BackgroundShown()) << c.what;
    // With no layer, the transparent page lets opaque black through, which is why colour 0 maps to
    // 0xff000000.
    EXPECT_EQ(Screen(640, 360), c.colour ? c.colour : 0xff000000u) << c.what;
    ASSERT_EQ(Draw(0), RM_OK) << c.what;  // page 0 hides it
    EXPECT_FALSE(nav->BackgroundShown()) << c.what;
    EXPECT_EQ(Screen(640, 360), 0xff203040u) << c.what;
  }
  // Checked after three starts, so a lock, mapping or open bitmap left behind by any of the loads
  // would show here.
  EXPECT_EQ(sim_rua_locked_ranges(), 0u);
  EXPECT_EQ(sim_rua_mapped_ranges(), 0u);
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

TEST_F(NavDisplay, AFailingBackgroundLoadFreesEverything) {
  WritePicture(tree, "/root/gui/bitmaps/background.jpg", 64, 36, 0xffe01010);
  // The two names stand for different depths of the load: failing the conversion leaves an opened
  // bitmap to release, failing the open does not.
  for (const char* fail : {"RMBitmapToRaw", "RMOpenBitmapFile"}) {
    sim_fail_set(fail);
    ASSERT_EQ(Start(Description()), RM_OK) << fail;  // the GUI goes on without background
    // The failure stays set until cleared, so it is removed before the checks and the next round.
    sim_fail_set(nullptr);
    EXPECT_NE(output.find("line: "), std::string::npos) << fail;
    EXPECT_EQ(host.bgPicture, 0u) << fail;
    EXPECT_EQ(sim_rua_locked_ranges(), 0u) << fail;
    EXPECT_EQ(sim_rua_mapped_ranges(), 0u) << fail;
    EXPECT_EQ(sim_bitmap_open_count(), 0u) << fail;
  }
}

TEST_F(NavDisplay, TheBackgroundReturnsAfterTheSaver) {
  WritePicture(tree, "/root/gui/bitmaps/background.jpg", 64, 36, 0xffe01010);
  ASSERT_EQ(Start(Description()), RM_OK);
  nav->ScreenSaver();
  ASSERT_EQ(Draw(1), RM_OK);  // drawn while the saver is up: marked shown only
  EXPECT_TRUE(nav->BackgroundShown());
  // Drawing page 1 during the saver only recorded that the layer is wanted; this switch must put
  // it on the screen.
  nav->kq_switch_to_navigation_osd(1);
  EXPECT_EQ(Screen(640, 360), 0xffe01010u);
}

// Each step shows the saver's surface on the scaler but hands the drawing target back, so ordinary
// drawing between steps cannot land on the saver. Twenty steps sample many positions, since one
// could fit by chance.
TEST_F(NavDisplay, TheSaverMovesItsBitmapInsideTheScreenAndRestoresTheOutput) {
  ASSERT_EQ(Start(Description()), RM_OK);
  gdata.tvRatio = 1;
  gdata.outputMode[0] = 5;
  for (int step = 0; step < 20; ++step) {
    ASSERT_EQ(nav->ScreenSaver(), RM_OK);
    EXPECT_EQ(sim_dcc_scaler_surface(nav->OsdScaler()), nav->SaverSurface());
    EXPECT_FALSE(nav->NavigationOsdActive());
    const tagRMBitmapObject& b = SaverBitmap();
    // The bitmap is 40 x 30, so x may reach 1240 and y 690.
    EXPECT_LE(b.x + 40, 1280);
    EXPECT_LE(b.y + 30, 720);
    // Between steps the drawing target is the navigation OSD again.
    RMuint32 w = 0, h = 0;
    EXPECT_EQ(sim_gfx_target(&w, &h), nav->NavigationSurface());
  }
  EXPECT_EQ(sim_display_applied_tv_ratio(), 1u);
  // Changed while the saver is still up, so the switch has to apply the current value 0 and not
  // the 1 applied before.
  gdata.tvRatio = 0;  // the TV's own ratio comes back with the OSD
  nav->kq_switch_to_navigation_osd(1);
  EXPECT_EQ(sim_dcc_scaler_surface(nav->OsdScaler()), nav->NavigationSurface());
  EXPECT_EQ(gdata.surface, nav->NavigationSurface());
  EXPECT_EQ(gdata.outputMode[0], 5);
  EXPECT_EQ(sim_display_applied_tv_ratio(), 0u);
  EXPECT_TRUE(nav->NavigationOsdActive());
}

// A bitmap of 1280 x 720 leaves 1280 - 1280 = 0 and 720 - 720 = 0 to move in, so zero is the only
// valid position on both axes.
TEST_F(NavDisplay, AFullWidthSaverBitmapStaysAtZero) {
  WritePicture(tree, "/root/gui/wide.png", 1280, 720, 0xff00ff00);
  ASSERT_EQ(Start(Description("wide.png")), RM_OK);
  for (int step = 0; step < 3; ++step) nav->ScreenSaver();
  const tagRMBitmapObject& b = SaverBitmap();
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 0);
}

TEST_F(NavDisplay, WithoutAScreenSaverPagePageZeroIsTheSaverPage) {
  std::string xml = Description();
  // Only the root attribute goes; the page called Saver stays in the description, so index 0
  // proves that the attribute selects the page, not its name.
  xml.replace(xml.find(" screenSaverPage=\"Saver\""), std::strlen(" screenSaverPage=\"Saver\""), "");
  ASSERT_EQ(Start(xml), RM_OK);
  EXPECT_EQ(nav->ScreenSaverPageIndex(), 0u);
  ASSERT_EQ(Draw(0), RM_OK);
  EXPECT_FALSE(nav->BackgroundShown());
}

// A saver step moves the drawing target to its own surface and back. The painter takes the
// screensaver lock around each rectangle, so it must never see the target in between; the trace
// records the target of each rectangle as proof.
TEST_F(NavDisplay, AnotherThreadDrawsOnTheNavigationOsdDuringSaverSteps) {
  ASSERT_EQ(Start(Description()), RM_OK);
  const std::string trace = tree.Host("/tmp/saver.jsonl");
  std::filesystem::create_directories(tree.Host("/tmp"));
  sim_trace_open(trace.c_str());
  std::atomic<bool> stop{false};
  std::thread painter([&] {
    while (!stop.load()) {
      nav->kq_enter_screensaver_lock();
      gfxDrawRect(nullptr, 1, 1, 4, 4, 0xff123456);
      nav->kq_leave_screensaver_lock();
    }
  });
  testing::internal::CaptureStdout();
  for (int i = 0; i < 1000; ++i) {
    nav->ScreenSaver();
    // Every hundredth step, ten times in all, the OSD comes back and page 0 is drawn, so the
    // painter also competes with the switch and with a full page.
    if (i % 100 == 0) {
      nav->kq_switch_to_navigation_osd(1);
      nav->DisplayPage(0);
    }
  }
  testing::internal::GetCapturedStdout();
  stop = true;
  // The painter must have ended before the trace closes, so that its last rectangles are in the
  // file that is read next.
  painter.join();
  sim_trace_open(nullptr);
  const std::string nav_target = "\"target\":" + std::to_string(nav->NavigationSurface());
  unsigned rects = 0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"call\":\"gfxDrawRect\"") == std::string::npos) continue;
    ++rects;
    EXPECT_NE(line.find(nav_target), std::string::npos) << line;
  }
  // Without this the test would pass if the painter had never drawn.
  EXPECT_GT(rects, 0u);
}

// ---- drawing bounds and focus ------------------------------------------------------

TEST_F(NavDisplay, EveryIndexIsCheckedAgainstItsCount) {
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(0), RM_OK);
  // Lambdas without captures convert to plain function pointers, which lets one table hold entry
  // points with different signatures. The count is what page 0 or the description holds, for
  // example 2 for the buttons B1 and B2.
  struct Case {
    const char* what;
    RMstatus (*call)(RMkelvaroGuiNavigation&, RMuint8);
    RMuint8 count;
  } const cases[] = {
      {"DisplayBitmap", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayBitmap(i); }, 1},
      {"DisplayString", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayString(i); }, 1},
      {"DisplayButton", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayButton(i); }, 2},
      {"DisplayMenu", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayMenu(i, 1, 0); }, 0},
      {"DisplayList", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayList(i, 1, 0); }, 0},
      {"DisplayEventBitmap", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplayEventBitmap(i); }, 1},
      {"DisplaySubMenuButton", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.DisplaySubMenuButton(i, 0, 0); }, 0},
      {"RemoveSubMenuButton", [](RMkelvaroGuiNavigation& n, RMuint8 i) { return n.RemoveSubMenuButton(0, 0, i); }, 0},
  };
  for (const Case& c : cases) {
    // With a count of 0 there is no last valid index: 0 - 1 would wrap to 255 in RMuint8.
    if (c.count > 0) {
      EXPECT_EQ(c.call(*nav, RMuint8(c.count - 1)), RM_OK) << c.what;
    }
    EXPECT_EQ(c.call(*nav, c.count), RM_ERROR) << c.what;
    EXPECT_EQ(c.call(*nav, 255), RM_ERROR) << c.what;
  }
}

// The first slider saves the button's focus. The second must take the focus without saving 0x100
// over it, or removing the slider would return the focus to one no longer in use.
TEST_F(NavDisplay, TwoSlidersInARowKeepTheFirstSavedFocusAndMinEqualMaxDrawsNothing) {
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(0), RM_OK);
  const RMuint32 button = nav->m_currentObject;
  ASSERT_EQ(button, GUI_ID_BUTTON);
  ASSERT_EQ(nav->DisplaySlider(0x100, 0), RM_OK);
  ASSERT_EQ(nav->DisplaySlider(0x101, 0), RM_OK);
  EXPECT_EQ(nav->m_currentObject, 0x101u);
  EXPECT_EQ(nav->SavedFocus(), button);
  EXPECT_EQ(host.timers[TIMER_SLIDER], 50);
  ASSERT_EQ(nav->RemoveSlider(0x101), RM_OK);
  EXPECT_EQ(nav->m_currentObject, button);
  // Zero means that no focus is saved, so the next slider can save a fresh one.
  EXPECT_EQ(nav->SavedFocus(), 0u);
  EXPECT_EQ(nav->DisplaySlider(0x1ff, 0), RM_ERROR);
  EXPECT_EQ(nav->RemoveSlider(0x200), RM_ERROR);
}

// An unknown event is an error only when it is to be shown with text; without text the call still
// answers RM_OK. A known event with text wanted but null fails.
TEST_F(NavDisplay, DisplayEventAnswers) {
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(0), RM_OK);
  struct Case {
    const char* what;
    const char* event;
    RMuint8 show, withText;
    const char* text;
    RMstatus status;
  } const cases[] = {
      {"show with text", "OnShortMsg", 1, 1, "hello", RM_OK},
      {"show 0 draws nothing", "OnShortMsg", 0, 1, "hello", RM_OK},
      {"no text wanted", "OnShortMsg", 1, 0, nullptr, RM_OK},
      {"text wanted, none given", "OnShortMsg", 1, 1, nullptr, RM_ERROR},
      {"unknown event, show and text", "OnNothing", 1, 1, "x", RM_ERROR},
      {"unknown event, no text", "OnNothing", 1, 0, nullptr, RM_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nav->DisplayEvent(c.event, c.show, TIMER_EVENT, c.withText, c.text, 0, 0, 250, 40, 1, 20), c.status)
        << c.what;
  }
  // The shorter overload reports the object through id: an unknown event leaves 0 there, and a
  // known one fills it even when show is 0.
  RMuint32 id = 0;
  EXPECT_EQ(nav->DisplayEvent("OnNothing", 1, TIMER_EVENT, &id, 20), RM_OK);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(nav->DisplayEvent("OnShortMsg", 0, TIMER_EVENT, &id, 20), RM_OK);
  EXPECT_EQ(GuiIdBand(id), GUI_ID_BITMAP);  // page bitmaps and event bitmaps share the band
}

// The focus passes from the button to the popup and then to the message box, but the saved focus
// must remain the button, since the popup is being closed and cannot take it back.
TEST_F(NavDisplay, AMessageBoxOverAPopupClosesThePopupFirst) {
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(0), RM_OK);
  const RMuint32 button = nav->m_currentObject;
  const RMuint32 other = GUI_ID_POPUP + 1;
  ASSERT_EQ(nav->p_DisplayPopup_transp(other, 1), RM_OK);
  EXPECT_EQ(nav->m_currentObject, other);
  // Empties the record so that the single message counted below comes from the message box, with
  // the popup to close in its word.
  host.messages.clear();
  ASSERT_EQ(nav->DisplayMessageBox(GUI_ID_POPUP, "long caption", "text", TIMER_POPUP, 1), RM_OK);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].message, 625u);
  EXPECT_EQ(host.messages[0].word, other);
  EXPECT_EQ(nav->m_currentObject, GUI_ID_POPUP);
  EXPECT_EQ(nav->SavedFocus(), button);
  EXPECT_EQ(nav->TimedPopup(), GUI_ID_POPUP);
  // 0x100 is a slider's id, so it cannot name a popup to use as a message box.
  EXPECT_EQ(nav->DisplayMessageBox(0x100, "c", "t", 0, 0), RM_ERROR);
  EXPECT_EQ(nav->p_DisplayPopup_transp(GUI_ID_POPUP, 0), RM_OK);
  EXPECT_EQ(nav->m_currentObject, button);
  EXPECT_EQ(nav->p_DisplayPopup_transp(GUI_ID_POPUP, 0), RM_ERROR);  // no popup has the focus
}

TEST_F(NavDisplay, AnUnresolvedSelectedObjectDrawsThePageAndAnswers9) {
  std::string xml = Description();
  // No object is called Gone, so the focus cannot be set. The error concerns only that: the page
  // still becomes current and can be updated.
  xml.replace(xml.find("selectedObject=\"B1\""), std::strlen("selectedObject=\"B1\""), "selectedObject=\"Gone\"");
  ASSERT_EQ(Start(xml), RM_OK);
  EXPECT_EQ(Draw(0), RM_ERROR);
  EXPECT_EQ(nav->m_currentPage, 0u);
  EXPECT_EQ(nav->CanUpdatePage(0), 1);
}

TEST_F(NavDisplay, Sigusr1WritesTheComposedScreenWithTheBackgroundBehindThePage) {
  WritePicture(tree, "/root/gui/bitmaps/background.jpg", 64, 36, 0xffe01010);
  const std::string shot = tree.Host("/screen.png");
  setenv("SIM_SNAPSHOT", shot.c_str(), 1);
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(1), RM_OK);  // the transparent page: the layer shows through
  // Taken before the signal is raised; read afterwards it could already include the new snapshot,
  // and the wait would run to its limit.
  const RMuint32 before = sim_gfx_signal_snapshots();
  kill(getpid(), SIGUSR1);
  // The snapshot is finished some time after the signal, so the loop polls the counter for up to
  // 5000 * 2 ms, about 10 seconds, and the assertion below reports a timeout.
  for (int i = 0; i < 5000 && sim_gfx_signal_snapshots() == before; ++i) usleep(2000);
  unsetenv("SIM_SNAPSHOT");
  ASSERT_GT(sim_gfx_signal_snapshots(), before);
  RMuint32* px = nullptr;
  RMuint32 w = 0, h = 0;
  // This path is relative to the device tree and names the same file as shot, which is the host's
  // path.
  ASSERT_EQ(sim_gfx_decode_file("/screen.png", &px, &w, &h), RM_OK);
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);
  EXPECT_EQ(px[360 * w + 640], 0xffe01010u);
  // The decoder hands over the pixel buffer, and the caller frees it.
  std::free(px);
}

TEST_F(NavDisplay, ShortMessagesCdAudioPageAndPageEdits) {
  ASSERT_EQ(Start(Description()), RM_OK);
  ASSERT_EQ(Draw(0), RM_OK);
  // Codes 1-12 come from the cache, others from the file; both arm the event timer.
  EXPECT_STREQ(nav->p_Cache_Event_string(0, 12), "Sorting");
  EXPECT_EQ(nav->p_Cache_Event_string(0, 13), nullptr);
  EXPECT_EQ(nav->p_GenericEvent(305), RM_OK);
  EXPECT_EQ(host.timers[TIMER_EVENT], 20);
  // Clears the 20 left by code 305, which the check after the kept message could otherwise read.
  host.KillTimer(0, 1);
  EXPECT_EQ(nav->p_GenericEvent_Keep(2, 1), RM_OK);
  EXPECT_EQ(host.timers[TIMER_EVENT], 0);  // kept: no timer
  // The saver page's bitmap centred (40 x 30 on 1280 x 720, 50 lines kept below).
  testing::internal::CaptureStdout();
  EXPECT_EQ(nav->ShowCDAudioPage(), RM_OK);
  testing::internal::GetCapturedStdout();
  // Gives 1240 / 2 = 620 across and, with the 50 lines taken off first, 640 / 2 = 320 down.
  EXPECT_EQ(SaverBitmap().x, (1280 - 40) / 2);
  EXPECT_EQ(SaverBitmap().y, (720 - 50 - 30) / 2);
  // Bm and S1 belong to page 0, so it has to be current again for the lookups that follow.
  ASSERT_EQ(Draw(0), RM_OK);
  testing::internal::CaptureStdout();
  EXPECT_EQ(nav->getBmpIndex("Bm"), 0);
  // 0 is a valid index, so 999 is the answer for a name that is not found.
  EXPECT_EQ(nav->getBmpIndex("none"), 999);
  testing::internal::GetCapturedStdout();
  // The old text is the single character "x", so the 32 characters of the new label cannot fit in
  // its storage.
  nav->p_SetPageLabel(0, "S1", "a label longer than the old text", 0);
  EXPECT_STREQ(nav->Page(0) ? nav->Page(0)->strings[0]->part.text : "", "a label longer than the old text");
  // Page 0 has one string, so index 1 is the first one out of range.
  EXPECT_EQ(nav->ReplaceString(1, "x"), RM_ERROR);
  tagRMBitmapObject bg{};
  EXPECT_EQ(nav->p_GetCurrentPageBackground(&bg), RM_OK);
  EXPECT_NE(bg.file, nullptr);
}
