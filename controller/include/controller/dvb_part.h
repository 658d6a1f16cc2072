// The DVB part of the controller: scans into the channel table and watching
// a channel with its tables and message box (dvb/dvb_scan.cpp,
// dvb/dvb_watch.cpp). Its state is the tables' globals of dvb.h.
#pragma once

#include "controller/gui_core.h"

class DvbPart : public virtual GuiCore {
 public:
  RMstatus ScanDVB(RMint32 bandwidth);
  RMstatus ScanDVB(const char* tableFile);
  RMstatus CleanupScanDVB();
  RMstatus WatchDVB(RMuint32 commandId, const char* value);
  RMstatus HideWatchDVBTable();
  RMstatus dvb_HandleKeyboard(RMremoteKey key);
  // The channel and information tables, the message box, the channel steps.
  RMstatus HandleDVBInfo(int channels, RMuint8 show);
  RMstatus ShowDVBMessageBox();
  RMstatus HideDVBMessageBox();
  RMstatus dvb_tune_step_up();
  RMstatus dvb_tune_step_down();
};
