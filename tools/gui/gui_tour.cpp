// gui_tour: draws every page of a GUI description, and every popup over the
// page that calls it up, with the real navigation object on sample playing
// and settings values (tour_steps.h), and writes each composed screen as a
// PNG.
//
//   gui_tour <description> <out-dir>
//
// Run it from the folder that holds gui/ with DEVICE_ROOT naming the device
// tree (its /etc/kelvaro_locale gives the language), as kelvaro runs.
// tools/gui/tour.sh makes such a tree from assets/ and runs it for EN and DE.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "gui/gui_navigation.h"
#include "sim/sim_gfx.h"
#include "tour_steps.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_tour <description> <out-dir>\n");
    return 2;
  }
  const std::string out = argv[2];
  mkdir(out.c_str(), 0755);
  guitour::TourHost host;
  RMkelvaroGuiNavigation nav(&host.context);
  const RMstatus status = nav.Init(argv[1]);
  if (!nav.Initialized()) {
    std::fprintf(stderr, "gui_tour: %s does not set up (%d)\n", argv[1], int(status));
    return 1;
  }
  const bool ok = guitour::RunTour(nav, host, [&](const std::string& name) {
    const std::string path = out + "/" + name;
    if (sim_screen_snapshot(path.c_str()) != RM_OK) {
      std::fprintf(stderr, "gui_tour: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  });
  return ok ? 0 : 1;
}
