// The on-screen keyboard: the cursor over the layout (wide keys one stop),
// the outline of the key under it (from the trace and the OSD's pixels),
// typing, capitals, the 26-character buffer, and the text handed back to
// the calling field, never printed for a password field.
#include <cstdio>

#include "controller/keyboard_map.h"
#include "setup_dialogs_fixture.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

namespace {

using setuptest::Names;
using setuptest::SetupDialogs;

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

class KeyboardInput : public SetupDialogs {
 protected:
  void SetUp() override {
    SetupDialogs::SetUp();
    trace_ = tree_.Host("/tmp/keyboard.trace");
  }
  void TearDown() override {
    sim_trace_open(nullptr);
    SetupDialogs::TearDown();
  }
  // Opens the keyboard on a field of a popup (the field focused first).
  void OpenOn(const char* popup, const char* field) {
    Open(popup);
    RMuint32 id = 0;
    ASSERT_EQ(Nav().GetObjectIdByNameWithinPopup(field, &id), RM_OK);
    Quiet([&] { Nav().SelectObject(id); });
    std::string out;
    ASSERT_EQ(Command(173, 0, nullptr, &out), RM_OK) << out;
    ASSERT_EQ(p_keyboard_mode, 1);
  }
  std::string Key(RMremoteKey key) {
    return Quiet([&] { gui_->SendKey(key); });
  }
  void StartTrace() {
    sim_trace_open(nullptr);
    std::remove(trace_.c_str());
    sim_trace_open(trace_.c_str());
  }
  // The line rectangles drawn since StartTrace.
  std::vector<Rect> Lines() {
    sim_trace_open(nullptr);
    std::vector<Rect> rects;
    std::ifstream in(trace_);
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"gfxDraw") == std::string::npos || line.find("Line\"") == std::string::npos) continue;
      Rect r{};
      std::sscanf(line.c_str() + line.find("\"x\":"), "\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d", &r.x, &r.y, &r.w, &r.h);
      rects.push_back(r);
    }
    return rects;
  }
  // The four lines of a cell's frame, in drawing order.
  static std::vector<Rect> Frame(RMuint32 row, RMuint32 column) {
    const KeyboardCell& c = KEYBOARD_MAP[row][column];
    const int x = int(c.x) + 60, y = int(c.y) + 300, w = int(c.width), h = int(c.height);
    return {{x, y, 3, h}, {x + w - 3, y, 3, h}, {x, y, w, 3}, {x, y + h - 3, w, 3}};
  }
  RMuint32 Pixel(RMuint32 row, RMuint32 column) {
    const KeyboardCell& c = KEYBOARD_MAP[row][column];
    // The middle of the top line: neighbouring keys overlap at the sides.
    return sim_surface_pixel(Nav().NavigationSurface(), c.x + 60 + c.width / 2, c.y + 300 + 1);
  }
  std::string trace_;
};

TEST(KeyboardMap, LayoutAsTheKeyCapsAreDrawn) {
  EXPECT_EQ(KEYBOARD_MAP[0][13].character, KEYBOARD_BACKSPACE);
  EXPECT_EQ(KEYBOARD_MAP[2][0].character, KEYBOARD_CAPITALS);
  EXPECT_EQ(KEYBOARD_MAP[2][12].character, KEYBOARD_ENTER);
  EXPECT_EQ(KEYBOARD_MAP[2][13].x, 681u);
  EXPECT_EQ(KEYBOARD_MAP[1][1].character, 'q');
  EXPECT_EQ(KEYBOARD_MAP[1][13].capital, '|');
  EXPECT_EQ(KEYBOARD_MAP[3][13].capital, '?');
  EXPECT_EQ(KEYBOARD_MAP[4][7].width, 313u);
  EXPECT_EQ(KEYBOARD_MAP[0][2].capital, '@');
  // Every cell lies inside the keyboard's picture (800 x 350 below its origin).
  for (const auto& row : KEYBOARD_MAP)
    for (const KeyboardCell& c : row) {
      EXPECT_LE(c.x + c.width, 800u);
      EXPECT_LE(c.y + c.height, 350u);
    }
}

// (cell, key) -> cell, and the outlines the move draws: the old cell's frame
// cleared, the new one's in red.
TEST_F(KeyboardInput, ArrowsMoveOverKeysAndOutlineTheCell) {
  OpenOn("SetupHostnamePopup", "hostInput");
  EXPECT_EQ(keyboard_y, 2u);
  EXPECT_EQ(keyboard_x, 12u);  // enter
  EXPECT_EQ(Pixel(2, 12), 0xFFFF0000u);
  struct Case {
    RMuint32 row, column;
    RMremoteKey key;
    RMuint32 toRow, toColumn;
  } cases[] = {
      {1, 0, RM_HW_RIGHT, 1, 2},  {1, 1, RM_HW_LEFT, 1, 0},   {1, 2, RM_HW_LEFT, 1, 1},
      {4, 6, RM_HW_UP, 3, 6},     {4, 6, RM_HW_LEFT, 4, 6},   {4, 6, RM_HW_RIGHT, 4, 6},
      {0, 13, RM_HW_DOWN, 1, 13}, {2, 12, RM_HW_RIGHT, 2, 13}, {3, 10, RM_HW_RIGHT, 3, 13},
      {0, 0, RM_HW_UP, 0, 0},     {0, 0, RM_HW_LEFT, 0, 0},   {3, 0, RM_HW_DOWN, 4, 0},
      {2, 11, RM_HW_RIGHT, 2, 12}, {4, 0, RM_HW_DOWN, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << int(c.key));
    keyboard_y = c.row;
    keyboard_x = c.column;
    StartTrace();
    const std::string out = Key(c.key);
    EXPECT_NE(out.find("p_HandleKeyboard(" + std::to_string(int(c.key)) + ")\n"), std::string::npos) << out;
    EXPECT_EQ(keyboard_y, c.toRow);
    EXPECT_EQ(keyboard_x, c.toColumn);
    std::vector<Rect> expected = Frame(c.row, c.column);
    const std::vector<Rect> moved = Frame(c.toRow, c.toColumn);
    expected.insert(expected.end(), moved.begin(), moved.end());
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(Pixel(c.toRow, c.toColumn), 0xFFFF0000u);
    if (c.row != c.toRow || KEYBOARD_MAP[c.row][c.column].character != KEYBOARD_MAP[c.toRow][c.toColumn].character) {
      EXPECT_EQ(Pixel(c.row, c.column), 0xFFFFFFFFu);
    }
  }
}

// Small letters, capitals (the other popup shown, the text kept), the
// buffer's 26 characters, backspace, and RETURN handing the text back.
TEST_F(KeyboardInput, TypedTextReachesTheCallingField) {
  OpenOn("SetupHostnamePopup", "hostInput");
  auto at = [&](RMuint32 row, RMuint32 column) {
    keyboard_y = row;
    keyboard_x = column;
  };
  at(2, 1);
  Key(RM_HW_SELECT);  // a
  at(2, 0);
  Key(RM_HW_SELECT);  // capitals on
  EXPECT_EQ(keyboard_CapitalPress, 1);
  EXPECT_EQ(Nav().m_currentObject, Nav().FixedPopup(FIXED_KEYBOARD_B_POPUP));
  at(1, 6);
  Key(RM_HW_SELECT);  // Y
  at(0, 1);
  Key(RM_HW_SELECT);  // !
  EXPECT_EQ(Field("Keyboard_b_Popup", "KeyboardInput"), "aY!");
  at(0, 13);
  Key(RM_HW_SELECT);  // backspace
  EXPECT_EQ(Field("Keyboard_b_Popup", "KeyboardInput"), "aY");
  at(2, 0);
  Key(RM_HW_SELECT);  // capitals off
  EXPECT_EQ(Nav().m_currentObject, Nav().FixedPopup(FIXED_KEYBOARD_L_POPUP));
  EXPECT_EQ(Field("Keyboard_l_Popup", "KeyboardInput"), "aY");
  at(4, 3);
  Key(RM_HW_SELECT);  // a space
  at(3, 10);
  Key(RM_HW_SELECT);  // /
  at(2, 13);
  StartTrace();
  Key(RM_HW_SELECT);  // enter, as RETURN: the frame cleared, drawn black, then the popup closed
  const std::vector<Rect> lines = Lines();
  ASSERT_GE(lines.size(), 8u);
  std::vector<Rect> twice = Frame(2, 13);
  twice.insert(twice.end(), twice.begin(), twice.end());
  EXPECT_EQ(std::vector<Rect>(lines.begin(), lines.begin() + 8), twice);
  EXPECT_EQ(p_keyboard_mode, 0);
  EXPECT_EQ(Field("SetupHostnamePopup", "hostInput"), "aY /");
  EXPECT_EQ(Nav().m_currentObject, Id("SetupHostnamePopup"));
  EXPECT_EQ(keyboard_CapitalPress, 0);
  EXPECT_EQ(keyboard_x, 0u);
  // Opened again: an empty buffer; the 27th character is ignored.
  OpenOn("SetupHostnamePopup", "hostInput");
  for (int i = 0; i < 27; ++i) {
    at(1, 2);
    Key(RM_HW_SELECT);
  }
  EXPECT_EQ(Field("Keyboard_l_Popup", "KeyboardInput"), std::string(26, 'w'));
  for (int i = 0; i < 28; ++i) {
    at(0, 13);
    Key(RM_HW_SELECT);
  }
  EXPECT_EQ(Field("Keyboard_l_Popup", "KeyboardInput"), "");
  // Another key: "unknown", answered 6 (the filter passes only the arrows,
  // SELECT and RETURN while the keyboard is open).
  std::string out;
  out = Quiet([&] { EXPECT_EQ(gui_->p_HandleKeyboard(RM_HW_PLAY), RM_OK); });
  EXPECT_NE(out.find("p_HandleKeyboard() unknown\n"), std::string::npos);
  // RETURN: the (empty) text back, the keyboard closed.
  Key(RM_HW_RETURN);
  EXPECT_EQ(p_keyboard_mode, 0);
  EXPECT_EQ(Field("SetupHostnamePopup", "hostInput"), "");
}

TEST_F(KeyboardInput, PasswordTextIsNeverPrintedAndCloseKeepsTheBuffer) {
  OpenOn("QuickSetupWirelessSecurityPopup", "input0");
  std::string out;
  for (RMuint32 column : {1u, 2u, 3u}) {  // q w e
    keyboard_y = 1;
    keyboard_x = column;
    out += Key(RM_HW_SELECT);
  }
  keyboard_y = 2;
  keyboard_x = 12;
  out += Key(RM_HW_SELECT);
  EXPECT_EQ(Field("QuickSetupWirelessSecurityPopup", "input0"), "qwe");
  EXPECT_EQ(gui_->p_QuickSetWirelessSecurity(0), RM_OK);  // nothing chosen: no label
  EXPECT_EQ(out.find("qwe"), std::string::npos) << out;
  EXPECT_EQ(out.find("qw"), std::string::npos) << out;
  // 174 closes without handing anything back.
  OpenOn("QuickSetupWirelessSecurityPopup", "input0");
  keyboard_y = 1;
  keyboard_x = 2;
  Key(RM_HW_SELECT);
  EXPECT_EQ(Command(174, 0, nullptr, &out), RM_OK);
  EXPECT_EQ(p_keyboard_mode, 0);
  EXPECT_EQ(Field("QuickSetupWirelessSecurityPopup", "input0"), "qwe");
  EXPECT_EQ(Nav().m_currentObject, Id("QuickSetupWirelessSecurityPopup"));
  // 173 without a focused field of a popup opens nothing.
  Quiet([&] { gui_->ShowPopup(Id("QuickSetupWirelessSecurityPopup"), 0); });
  EXPECT_EQ(Command(173, 0, nullptr, &out), RM_ERROR);
  EXPECT_EQ(p_keyboard_mode, 0);
}

// The video site's keyboard: a title, an empty text, the cursor on enter.
TEST_F(KeyboardInput, CalledUpWithATitle) {
  std::string out = Quiet([&] { EXPECT_EQ(gui_->p_callup_keyboard("Search"), RM_OK); });
  EXPECT_EQ(p_keyboard_mode, 1);
  EXPECT_EQ(Nav().m_currentObject, Nav().FixedPopup(FIXED_KEYBOARD_L_POPUP));
  EXPECT_EQ(Field("Keyboard_l_Popup", "KeyboardTitle"), "Search");
  EXPECT_EQ(keyboard_x, 12u);
  EXPECT_EQ(keyboard_y, 2u);
  p_keyboard_mode = 0;
}

}  // namespace
