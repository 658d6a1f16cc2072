// Picture memory: each picture and surface is an OSD video source of the
// DCC whose surface holds the ARGB pixels; the handle is the surface's chip
// address.
#include "base/picture_memory.h"

#include <map>
#include <mutex>

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
// Open sources keyed by chip address; hold Lock() around every access.
std::map<RMuint32, DCCVideoSource*>& Held() {
  static std::map<RMuint32, DCCVideoSource*> held;
  return held;
}

RMstatus OpenBuffer(struct DCC* dcc, RMuint32 width, RMuint32 height, RMuint32* address) {
  DCCOSDProfile p{1, 5, 4, width, height, 2, 4, 3};
  DCCVideoSource* source = nullptr;
  RMstatus status = DCCOpenOSDVideoSource(dcc, &p, &source);
  if (status != RM_OK) return status;
  // Without its address the source could not be found again for closing, so it is closed here.
  if ((status = DCCGetOSDVideoSourceInfo(source, address)) != RM_OK) {
    DCCCloseVideoSource(source);
    return status;
  }
  std::lock_guard<std::mutex> g(Lock());
  Held()[*address] = source;
  return RM_OK;
}

void CloseBuffer(RMuint32* address) {
  // Zero means nothing is held, so closing the same variable twice is harmless.
  if (!address || *address == 0) return;
  DCCVideoSource* source = nullptr;
  {
    // Taking the entry out under the lock lets only one of two concurrent closes get the source;
    // the close itself runs after unlocking.
    std::lock_guard<std::mutex> g(Lock());
    auto it = Held().find(*address);
    if (it != Held().end()) {
      source = it->second;
      Held().erase(it);
    }
  }
  if (source) DCCCloseVideoSource(source);
  *address = 0;
}

}  // namespace

RMstatus init_picture(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32* picture, RMuint32* lumaAddress,
                      RMuint32* lumaSize, RMuint32* chromaAddress, RMuint32* chromaSize) {
  // All five outputs are required, and are zeroed before the profile check so a null profile
  // leaves no stale handle.
  if (!picture || !lumaAddress || !lumaSize || !chromaAddress || !chromaSize) return RM_ERROR;
  *picture = *lumaAddress = *lumaSize = *chromaAddress = *chromaSize = 0;
  if (!profile) return RM_ERROR;
  const RMstatus status = OpenBuffer(dcc, profile->width, profile->height, picture);
  if (status != RM_OK) return status;
  *lumaAddress = *picture;
  *lumaSize = profile->width * profile->height * 4u;
  // Four bytes per pixel: 720 x 576 gives a lumaSize of 1,658,880. Chroma stays 0, as ARGB has one
  // plane.
  return RM_OK;
}

void uninit_picture(struct DCC*, RMuint32* picture) { CloseBuffer(picture); }

RMstatus init_multiple_picture_surface(struct DCC* dcc, const DCCOSDProfile*, RMuint32, RMuint32* surface) {
  if (!surface) return RM_ERROR;
  // A nonzero handle counts as already open, so callers must zero it before first use.
  if (*surface) return RM_OK;
  return OpenBuffer(dcc, 1, 1, surface);
}

void uninit_multiple_picture_surface(struct DCC*, RMuint32* surface) { CloseBuffer(surface); }
