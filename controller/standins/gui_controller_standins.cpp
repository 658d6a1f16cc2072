// Stand-ins for the controller's visual events until they exist.
#include "controller/gui_controller.h"

RMstatus RMkelvaroGui::CheckVisualEvents() { return RM_OK; }
