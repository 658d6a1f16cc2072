// libdvbsublib.so loaded with dlopen(RTLD_NOW), as a device program loads it.
#pragma once

#include <string>

#include "rmdvbsubs.h"

namespace dvbsub_host {

struct Library {
  RMstatus (*Open)(const RMDVBSubsParams*, RMDVBSubsHandle*);
  RMstatus (*RegisterCallback)(RMDVBSubsHandle, RMDVBSubsCallback, void*);
  RMstatus (*SendData)(RMDVBSubsHandle, RMuint8*, RMuint32, RMuint32);
  RMstatus (*FlushAll)(RMDVBSubsHandle);
  RMstatus (*Close)(RMDVBSubsHandle);
  void (*PayloadCallback)(const RMuint8*, RMuint32, RMuint64, RMuint32, RMuint32, RMuint32, RMuint32, void*);
};

// Loads the library once (the path from DVBSUB_LIBRARY, else the one built
// with the host); null with `error` set when it cannot be loaded.
const Library* LoadLibrary(std::string* error);

}  // namespace dvbsub_host
