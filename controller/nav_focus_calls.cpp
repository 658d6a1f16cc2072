// The navigation's focus movement, default activation, text entry and list
// paging as the key handlers call them. They are the navigation's own
// pieces, not built yet: each says so and fails.
#include <cstdio>

#include "controller/gui_controller.h"
#include "gui/gui_navigation.h"

namespace {

RMstatus NotBuiltYet(const char* name) {
  std::printf("%s: not built yet\n", name);
  return RM_ERROR;
}

}  // namespace

RMstatus RMkelvaroGui::NavNextObject(RMuint32, RMuint32*) { return NotBuiltYet("GetNextObjectId"); }
RMstatus RMkelvaroGui::NavDefaultActivate() { return NotBuiltYet("DefaultActivateCurrentObject"); }
RMstatus RMkelvaroGui::NavCharacterInput(char) { return RM_ERROR; }
RMstatus RMkelvaroGui::NavListPage(RMuint32) { return NotBuiltYet("t_SelectNextListPage"); }
RMstatus RMkelvaroGui::NavPercentPage(RMuint8) { return NotBuiltYet("t_SelectPercentageListPage"); }
