// nav_list_page_down: the page-down key (t_SelectNextListPage) on a file
// list of 9848 entries, as a ratio to the 16.7 ms frame budget (target
// <= 0.5), and against the same key on 100 entries in alternating rounds:
// a page costs the same whatever the folder's size (ratio <= 1.5).
//   nav_list_page_down <assets-dir>
#include "nav_bench_world.h"

int main(int argc, char** argv) {
  using namespace navbench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: nav_list_page_down <assets-dir>\n");
    return 2;
  }
  World w(argv[1]);
  RMkelvaroGuiNavigation& nav = *w.nav;
  std::vector<double> large, small;
  for (int round = 0; round < 20; ++round) {
    for (RMuint32 entries : {9848u, 100u}) {
      w.ShowFolder(entries);
      for (int key = 0; key < 25; ++key) {
        const double ms = TimeMs([&] { nav.t_SelectNextListPage(0, GUI_DIR_DOWN); });
        (entries == 9848u ? large : small).push_back(ms);
      }
      w.Forget();
    }
  }
  const double ratio = Median(large) / kFrameMs, perSize = Median(large) / Median(small);
  std::fprintf(stderr,
               "nav_list_page_down: 9848 entries %.3f ms (ratio %.3f, target <= 0.5); 100 entries %.3f ms; "
               "9848/100 %.2f (target <= 1.5)\n",
               Median(large), ratio, Median(small), perSize);
  return ratio <= 0.5 && perSize <= 1.5 ? 0 : 3;
}
