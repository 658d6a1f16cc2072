// The downloads' part of the controller: the download popup's mode and the
// commands that stop and start the clients (downloads/bt_slots.cpp).
#pragma once

#include <atomic>

#include "controller/gui_core.h"

class DownloadsPart : public virtual GuiCore {
 public:
  RMstatus BT_stop_entry(RMint32 index);
  RMstatus BT_stop_all(RMuint8 wait);
  RMstatus BT_auto_start_all();
  // 1 while the download popup shows the slots; the agent's thread reads it
  // to draw a slot's row.
  std::atomic<RMuint8> btDownloadMode{0};
};
