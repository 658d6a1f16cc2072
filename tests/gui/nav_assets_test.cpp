// The shipped description on the real navigation, in both languages: every
// fixed object resolves, every command is one the controller handles, every
// link resolves, every picture loads and the locales define the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui_test_tree.h"
#include "nav_host_double.h"
#include "sim/sim_gfx.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace {

namespace fs = std::filesystem;

// The ids the controller's command table handles.
const std::set<RMuint32> kHandled = {
    1,   10,  11,  12,  13,  14,  16,  17,  18,  19,  20,  24,  25,  50,  51,  52,  53,  54,  55,  56,  61,
    62,  102, 103, 104, 105, 106, 107, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124,
    125, 130, 131, 132, 133, 134, 140, 141, 144, 145, 150, 151, 152, 154, 160, 161, 162, 163, 164, 165, 166,
    167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 190, 210, 211, 212, 213, 214, 215, 216,
    217, 218, 219, 229, 230, 231, 232, 233, 234, 235, 236, 285, 286, 288, 290, 291, 293, 298, 299, 300, 301,
    302, 400, 401, 402, 403, 404, 405, 406, 420, 421, 500, 501, 502, 503, 504, 505, 506, 510, 550, 551, 552,
    603, 604, 700, 701, 800, 801, 802, 803, 804, 807, 808, 809, 900, 901, 902, 903, 904, 905, 906, 909, 912,
    913, 914, 915, 916, 917, 918, 919, 920, 921, 922, 923, 924, 925, 926, 927, 928, 929, 930, 931, 932, 933,
    934, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 945, 946, 947, 948, 949, 950, 951, 952, 953, 954,
    955, 956, 957, 1001, 1002, 1004, 1006,
    1007, 1010, 1011, 1012};

std::vector<std::string> Keys(const std::string& file) {
  std::vector<std::string> keys;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    keys.push_back(line.substr(0, line.find_first_of(line[0] >= '0' && line[0] <= '9' ? " " : "=")));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

class AssetsOnNavigation : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    guitest::InstallAssets(tree, KV_ASSETS, GetParam());
    nav.reset(new RMkelvaroGuiNavigation(&host.context));
    testing::internal::CaptureStdout();
    status = nav->Init("gui/kelvaro.xml");
    output = testing::internal::GetCapturedStdout();
  }

  guitest::DeviceTree tree;
  guitest::HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;
  RMstatus status = RM_ERROR;
  std::string output;
};

TEST_P(AssetsOnNavigation, FixedObjectsResolveAndTheMainPageAloneIsPageZero) {
  ASSERT_EQ(status, RM_OK) << output;
  EXPECT_EQ(output.find("LocalizeText"), std::string::npos) << output;
  EXPECT_EQ(nav->FixedPage(FIXED_MAIN_PAGE), 0u);
  for (unsigned row = FIXED_INIT_LANG_PAGE; row < FIXED_PAGE_COUNT; ++row)
    EXPECT_NE(nav->FixedPage(GuiFixedPage(row)), 0u) << "page row " << row;
  EXPECT_NE(nav->FixedPage(FIXED_SPLASH_PAGE), RMuint32(-1));
  for (unsigned row = 0; row < FIXED_POPUP_COUNT; ++row)
    EXPECT_NE(nav->FixedPopup(GuiFixedPopup(row)), 0u) << "popup row " << row;
  for (unsigned row = 0; row < FIXED_TEXT_TABLE_COUNT; ++row)
    EXPECT_NE(nav->FixedTextTable(GuiFixedTextTable(row)), 0u) << "text table row " << row;
  guiScreenFormatType f{};
  nav->GetScreenFormat(&f);
  EXPECT_EQ(f.width, 1280);
  EXPECT_EQ(f.height, 720);
  ASSERT_EQ(nav->MakeVideoOutCommandList(), RM_OK);
  typeVideoOutCommands list;
  EXPECT_EQ(nav->GetVideoOutCommandList(&list, GUI_TV_NTSC), RM_OK);
  EXPECT_EQ(nav->GetVideoOutCommandList(&list, GUI_TV_PAL), RM_OK);
}

// Walks every event of every page object and popup object.
template <class F>
void ForEachEvent(RMkelvaroGuiNavigation& nav, F f) {
  auto each = [&](const char* where, guiEventType* const* events, RMuint16 n) {
    for (RMuint16 i = 0; i < n; ++i) f(where, *events[i]);
  };
  for (RMuint32 p = 0; p < nav.PageCount(); ++p) {
    guiOsdPageType* page = nav.Page(p);
    if (!page) continue;
    each(page->name, page->events, page->nbEvents);
    for (RMuint16 b = 0; b < page->nbButtons; ++b)
      each(page->buttons[b]->name, page->buttons[b]->events, page->buttons[b]->nbEvents);
    for (RMuint16 s = 0; s < page->nbStrings; ++s)
      each(page->strings[s]->name, page->strings[s]->events, page->strings[s]->nbEvents);
    for (RMuint16 m = 0; m < page->nbMenus; ++m) {
      for (RMuint16 it = 0; it < page->menus[m]->nbItems; ++it) {
        guiMenuItemType* item = page->menus[m]->items[it];
        each(page->menus[m]->name, item->events, item->nbEvents);
        for (RMuint16 b = 0; b < item->nbButtons; ++b)
          each(item->buttons[b]->name, item->buttons[b]->events, item->buttons[b]->nbEvents);
      }
    }
    for (RMuint16 l = 0; l < page->nbLists; ++l)
      for (RMuint16 it = 0; it < page->lists[l]->nbItems; ++it)
        each(page->lists[l]->name, page->lists[l]->items[it]->events, page->lists[l]->items[it]->nbEvents);
  }
  for (RMuint32 p = 0; p < nav.PopupCount(); ++p) {
    guiPopupType* popup = nav.PopupAt(p);
    if (!popup) continue;
    for (RMuint16 b = 0; b < popup->nbButtons; ++b)
      each(popup->buttons[b]->name, popup->buttons[b]->events, popup->buttons[b]->nbEvents);
  }
}

TEST_P(AssetsOnNavigation, EveryCommandIsHandledAndEveryLinkResolves) {
  ASSERT_EQ(status, RM_OK);
  unsigned events = 0;
  ForEachEvent(*nav, [&](const char* where, const guiEventType& e) {
    ++events;
    RMuint32 id = 0;
    ASSERT_EQ(nav->GetCommandByName(e.command, &id), RM_OK) << where << " " << e.command;
    EXPECT_TRUE(kHandled.count(id)) << where << " " << e.command << " " << id;
    if (!e.link) return;
    // Links name pages and popups, found wherever the focus is; the object
    // command shows pages only and the popup command popups only.
    RMuint32 page = 0;
    const bool isPage = nav->GetPageIdByName(e.link, &page) == RM_OK;
    const bool isPopup = nav->p_get_PUPOP_id(e.link) != 129;
    EXPECT_TRUE(isPage || isPopup) << where << " -> " << e.link;
    if (std::strcmp(e.command, "ACTIVATE_OBJECT_COMMAND") == 0) {
      EXPECT_TRUE(isPage) << where << " -> " << e.link;
    }
    if (std::strcmp(e.command, "SHOW_POPUP_COMMAND") == 0) {
      EXPECT_TRUE(isPopup) << where << " -> " << e.link;
    }
  });
  EXPECT_GT(events, 100u);
  // Every handled id is authored, once.
  RMkelvaroGuiParser parser;
  testing::internal::CaptureStdout();
  ASSERT_EQ(parser.DoParsing(reinterpret_cast<unsigned char*>(const_cast<char*>("gui/kelvaro.xml"))), RM_OK);
  testing::internal::GetCapturedStdout();
  guiCommandType* commands[GUI_MAX_COMMANDS] = {};
  unsigned short count = 0;
  ASSERT_EQ(parser.GetCommands(commands, &count), RM_OK);
  std::map<RMuint32, int> seen;
  for (unsigned i = 0; i < count; ++i) ++seen[commands[i]->id];
  for (RMuint32 id : kHandled) EXPECT_EQ(seen[id], 1) << id;
}

TEST_P(AssetsOnNavigation, EveryPageAndPopupDraws) {
  ASSERT_EQ(status, RM_OK);
  testing::internal::CaptureStdout();
  for (RMuint32 p = 0; p < nav->PageCount(); ++p) EXPECT_EQ(nav->DisplayPage(p), RM_OK) << p;
  for (RMuint32 p = 0; p < nav->PopupCount(); ++p) {
    const guiPopupType* popup = nav->PopupAt(p);
    ASSERT_NE(popup, nullptr);
    nav->DisplayPage(0);
    EXPECT_EQ(nav->p_DisplayPopup_transp(popup->id, 1), RM_OK) << popup->name;
    EXPECT_EQ(nav->p_DisplayPopup_transp(popup->id, 0), RM_OK) << popup->name;
  }
  testing::internal::GetCapturedStdout();
}

// A popup's objects lie on its picture: what is drawn again over them
// starts from the popup (nothing of the page around it shows).
TEST_P(AssetsOnNavigation, EveryPopupObjectLiesOnItsPopup) {
  ASSERT_EQ(status, RM_OK);
  for (RMuint32 p = 0; p < nav->PopupCount(); ++p) {
    const guiPopupType* popup = nav->PopupAt(p);
    RMuint16 w = 0, h = 0;
    ASSERT_EQ(gfxGetBitmapDimensions(nullptr, &popup->background, &w, &h), RM_OK) << popup->name;
    auto inside = [&](const char* name, int x, int y, int width, int height) {
      EXPECT_TRUE(x >= popup->background.x && y >= popup->background.y &&
                  x + width <= popup->background.x + w && y + height <= popup->background.y + h)
          << popup->name << "." << name << " at " << x << "," << y << " " << width << "x" << height;
    };
    for (RMuint16 b = 0; b < popup->nbButtons; ++b) {
      const tagRMButtonObject& part = popup->buttons[b]->part;
      inside(popup->buttons[b]->name, part.x, part.y, part.width, part.height);
    }
    for (RMuint16 s = 0; s < popup->nbStrings; ++s) {
      const tagRMStringObject& part = popup->strings[s]->part;
      inside(popup->strings[s]->name, part.x, part.y, part.width, part.height);
    }
  }
}

// While an instant menu is open only UP, DOWN and SELECT move the focus, so
// DOWN from its first button must reach every button of it.
TEST_P(AssetsOnNavigation, EveryInstantMenuButtonIsReachedByDown) {
  ASSERT_EQ(status, RM_OK);
  unsigned menus = 0;
  for (RMuint32 p = 0; p < nav->PopupCount(); ++p) {
    const guiPopupType* popup = nav->PopupAt(p);
    if (std::strncmp(popup->name, "InstantFuncPopup", 16) != 0) continue;
    ++menus;
    auto find = [&](const char* name) -> const guiButtonType* {
      for (RMuint16 b = 0; name && b < popup->nbButtons; ++b)
        if (std::strcmp(popup->buttons[b]->name, name) == 0) return popup->buttons[b];
      return nullptr;
    };
    std::set<std::string> reached;
    for (const guiButtonType* b = find(popup->selectedObject); b && reached.insert(b->name).second;
         b = find(b->keydown)) {
    }
    EXPECT_EQ(reached.size(), popup->nbButtons) << popup->name;
  }
  EXPECT_EQ(menus, 8u);
}

// The OSD's pixels as they stand.
std::vector<RMuint32> Osd() {
  RMuint32 w = 0, h = 0;
  const RMuint32 target = sim_gfx_target(&w, &h);
  std::vector<RMuint32> px(std::size_t(w) * h);
  if (target) sim_surface_read(target, px.data(), RMuint32(px.size()));
  return px;
}

std::size_t Differing(const std::vector<RMuint32>& a, const std::vector<RMuint32>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// A slider over a page's hint line, opened and closed, leaves the page as
// drawing it once does, pixel for pixel: every string redrawn starts from
// what lies under it.
TEST_P(AssetsOnNavigation, ASliderOpenedAndClosedLeavesThePageAsDrawnOnce) {
  ASSERT_EQ(status, RM_OK) << output;
  testing::internal::CaptureStdout();
  for (RMuint32 p = 0; p < nav->PageCount(); ++p) {
    guiOsdPageType* page = nav->Page(p);
    if (!page || p == nav->ScreenSaverPageIndex()) continue;
    SCOPED_TRACE(page->name);
    ASSERT_EQ(nav->DisplayPage(p), RM_OK);
    const std::vector<RMuint32> once = Osd();
    for (RMuint32 slider : {0x100u, 0x101u}) {
      ASSERT_EQ(nav->DisplaySlider(slider, 10), RM_OK);
      ASSERT_NE(Differing(Osd(), once), 0u) << "the slider was not drawn";
      ASSERT_EQ(nav->RemoveSlider(slider), RM_OK);
      EXPECT_EQ(Differing(Osd(), once), 0u) << "slider " << slider;
    }
  }
  testing::internal::GetCapturedStdout();
}

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool Empty() const { return x1 < x0; }
  bool Meets(const Box& o) const { return !Empty() && !o.Empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// The bounding box of the pixels that differ between two OSD pictures.
Box Changed(const std::vector<RMuint32>& before, const std::vector<RMuint32>& after) {
  RMuint32 w = 0, h = 0;
  sim_gfx_target(&w, &h);
  Box b{int(w), int(h), -1, -1};
  for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = int(i % w), y = int(i / w);
    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
  }
  return b;
}

// Where a page bitmap lies: its place and its PNG picture's size (the
// record names the device's file).
Box PictureBox(const guitest::DeviceTree& tree, const tagRMBitmapObject& b) {
  std::ifstream in(tree.Host(b.file), std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (!in || std::memcmp(head + 12, "IHDR", 4) != 0) return Box{};
  auto be32 = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | head[at + 3]; };
  return Box{b.x, b.y, b.x + be32(16) - 1, b.y + be32(20) - 1};
}

// A short message over a list page: its box lies clear of the page's logo
// and every text, however long in either language, is drawn whole inside it
// (the ink stops short of the box's edges, where a cut text would end).
TEST_P(AssetsOnNavigation, AShortMessageLiesWholeInItsBoxClearOfTheLogo) {
  ASSERT_EQ(status, RM_OK) << output;
  RMuint32 pageIndex = 0;
  for (RMuint32 p = 0; p < nav->PageCount(); ++p)
    if (nav->Page(p) && std::strcmp(nav->Page(p)->name, "LocalFileListPage") == 0) pageIndex = p;
  const guiOsdPageType* page = nav->Page(pageIndex);
  ASSERT_TRUE(pageIndex != 0 && page);
  Box logo;
  for (RMuint16 i = 0; i < page->nbBitmaps; ++i)
    if (std::strcmp(page->bitmaps[i]->name, "Logo") == 0) logo = PictureBox(tree, page->bitmaps[i]->bitmap);
  ASSERT_FALSE(logo.Empty());
  // The messages shown as short messages, among them "No music in the list" (13).
  for (RMuint32 code : {13u, 16u, 17u, 18u, 19u, 20u, 24u, 27u, 32u, 33u}) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(nav->DisplayPage(pageIndex), RM_OK);
    const std::vector<RMuint32> before = Osd();
    ASSERT_EQ(nav->p_GenericEvent(code), RM_OK);
    testing::internal::GetCapturedStdout();
    const Box box = Changed(before, Osd());
    RMint32 x = 0, y = 0, w = 0, h = 0;
    sim_gfx_last_text_box(&x, &y, &w, &h);
    const Box ink{x, y, x + w - 1, y + h - 1};
    ASSERT_FALSE(ink.Empty()) << "message " << code;
    EXPECT_FALSE(box.Meets(logo)) << "message " << code << " covers the logo";
    EXPECT_TRUE(ink.x0 > box.x0 && ink.x1 < box.x1 && ink.y0 > box.y0 && ink.y1 < box.y1)
        << "message " << code << ": text " << ink.x0 << "-" << ink.x1 << " x " << ink.y0 << "-" << ink.y1
        << ", box " << box.x0 << "-" << box.x1 << " x " << box.y0 << "-" << box.y1;
  }
}

// A popup hides the page under it and is the only thing lit: the page's
// focused button is drawn unfocused while the popup holds the focus, and lit
// again when the popup closes.
TEST_P(AssetsOnNavigation, APopupHidesThePageAndAloneIsLit) {
  ASSERT_EQ(status, RM_OK) << output;
  RMuint32 pageIndex = 0, popup = 0;
  for (RMuint32 p = 0; p < nav->PageCount(); ++p)
    if (nav->Page(p) && std::strcmp(nav->Page(p)->name, "Setup_general_page") == 0) pageIndex = p;
  ASSERT_NE(pageIndex, 0u);
  auto quietly = [](auto f) {
    testing::internal::CaptureStdout();
    const RMstatus s = f();
    testing::internal::GetCapturedStdout();
    return s;
  };
  ASSERT_EQ(quietly([&] { return nav->DisplayPage(pageIndex); }), RM_OK);
  ASSERT_EQ(nav->GetObjectIdByName("SetupUpgradePopup", &popup), RM_OK);
  RMuint32 w = 0, h = 0;
  const RMuint32 target = sim_gfx_target(&w, &h);
  // The focused "Player name" button (y 180-240) outside the popup (x 400-880,
  // y 240-480): lit, the focused picture's opaque fill.
  auto at = [&](RMuint32 x, RMuint32 y) { return sim_surface_pixel(target, x, y); };
  const RMuint32 lit = at(130, 210);
  ASSERT_EQ(lit, 0xfff0a030u);
  ASSERT_EQ(quietly([&] { return nav->p_DisplayPopup_transp(popup, 1); }), RM_OK);
  EXPECT_NE(at(130, 210), lit) << "the page's focus stays lit under the popup";
  // Inside the popup, over a page button and over the bare page: the same.
  EXPECT_EQ(at(700, 380), at(860, 380)) << "the page shows through the popup";
  ASSERT_EQ(quietly([&] { return nav->p_DisplayPopup_transp(popup, 0); }), RM_OK);
  EXPECT_EQ(at(130, 210), lit);
}

INSTANTIATE_TEST_SUITE_P(Languages, AssetsOnNavigation, testing::Values("EN", "DE"));

TEST(AssetsLocales, BothLanguagesDefineTheSameKeys) {
  for (const char* file : {"message2.def", "message.def"}) {
    const auto en = Keys(std::string(KV_ASSETS) + "/language/EN/" + file);
    const auto de = Keys(std::string(KV_ASSETS) + "/language/DE/" + file);
    EXPECT_EQ(en, de) << file;
    EXPECT_FALSE(en.empty()) << file;
  }
  const auto codes = Keys(std::string(KV_ASSETS) + "/language/EN/message.def");
  for (const char* code : {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010", "0011",
                           "0012", "0043", "0305", "1000", "1007"})
    EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), code)) << code;
}

}  // namespace
