// nav_focus_move: one focus move as the arrow keys make it on the shipped
// description: button to button on the main page, menu item to menu item on
// the setup page, and row to row inside a file-list page (SelectObject and
// SelectNextListItem with their redraws). Median of 500 alternating rounds
// each, as a ratio to the 16.7 ms frame budget; target <= 0.1.
//   nav_focus_move <assets-dir>
#include "nav_bench_world.h"

int main(int argc, char** argv) {
  using namespace navbench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: nav_focus_move <assets-dir>\n");
    return 2;
  }
  World w(argv[1]);
  RMkelvaroGuiNavigation& nav = *w.nav;
  RMuint32 setupPage = 0, video = 0, music = 0, menu = 0;
  nav.GetPageIdByName("Setup_page", &setupPage);
  auto arrow = [&](RMGuiObjectSelectDirection d) {
    RMuint32 next = 0;
    if (nav.GetNextObjectId(nav.m_currentObject, d, &next) == RM_OK) nav.SelectObject(next);
  };
  std::vector<double> buttonMs, menuMs, rowMs;
  for (int round = 0; round < 500; ++round) {
    nav.DisplayPage(nav.FixedPage(FIXED_MAIN_PAGE));
    nav.GetObjectIdByName("VideoButton", &video);
    nav.GetObjectIdByName("MusicButton", &music);
    buttonMs.push_back(TimeMs([&] { arrow(round % 2 ? GUI_DIR_UP : GUI_DIR_DOWN); }));
    if (round % 2 == 0 && nav.m_currentObject != music) return std::fprintf(stderr, "button move failed\n"), 1;
    nav.DisplayPage(setupPage);
    nav.GetObjectIdByName("SetupMenu", &menu);
    if (nav.m_currentObject != menu) nav.SelectObject(menu);
    menuMs.push_back(TimeMs([&] { arrow(GUI_DIR_DOWN); }));
    w.ShowFolder(100);
    rowMs.push_back(TimeMs([&] { nav.SelectNextListItem(0, GUI_DIR_DOWN); }));
    w.Forget();
  }
  const double b = Median(buttonMs) / kFrameMs, m = Median(menuMs) / kFrameMs, r = Median(rowMs) / kFrameMs;
  std::fprintf(stderr,
               "nav_focus_move: button %.3f ms (ratio %.3f), menu item %.3f ms (ratio %.3f), list row %.3f ms "
               "(ratio %.3f), target <= 0.1\n",
               Median(buttonMs), b, Median(menuMs), m, Median(rowMs), r);
  return b <= 0.1 && m <= 0.1 && r <= 0.1 ? 0 : 3;
}
