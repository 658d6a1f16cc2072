// Stand-ins for the controller's periodic update and notification
// handling, until they exist.
#include <cstdio>

#include "controller/gui_controller.h"

RMstatus RMkelvaroGui::Update() { return RM_OK; }

RMstatus RMkelvaroGui::CheckVisualEvents() { return RM_OK; }

// Messages change nothing until the notification handling exists.
RMstatus RMkelvaroGui::Notify(typeKelvaroMessage, void*) { return RM_OK; }

// The play and close keys belong to the lifecycle, not built yet here.
RMstatus RMkelvaroGui::HandlePlay() {
  printf("HandlePlay: not built yet\n");
  return RM_ERROR;
}

RMstatus RMkelvaroGui::HandleClose() {
  printf("HandleClose: not built yet\n");
  return RM_ERROR;
}
