// Picture buffers: each is an OSD video source of the DCC whose surface
// holds the ARGB pixels; the handle is the surface's chip address.
#include "gui/picture_buffers.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "rmbitmap.h"

namespace {

constexpr RMuint32 kMaxSide = 4096;

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<RMuint32, DCCVideoSource*>& Held() {
  static std::map<RMuint32, DCCVideoSource*> held;
  return held;
}

RMstatus OpenBuffer(struct DCC* dcc, RMuint32 width, RMuint32 height, RMuint32* address) {
  DCCOSDProfile p{1, 5, 4, width, height, 2, 4, 3};
  DCCVideoSource* source = nullptr;
  RMstatus status = DCCOpenOSDVideoSource(dcc, &p, &source);
  if (status != RM_OK) return status;
  if ((status = DCCGetOSDVideoSourceInfo(source, address)) != RM_OK) {
    DCCCloseVideoSource(source);
    return status;
  }
  std::lock_guard<std::mutex> g(Lock());
  Held()[*address] = source;
  return RM_OK;
}

void CloseBuffer(RMuint32* address) {
  if (!address || *address == 0) return;
  DCCVideoSource* source = nullptr;
  {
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
  if (!picture || !lumaAddress || !lumaSize || !chromaAddress || !chromaSize) return RM_ERROR;
  *picture = *lumaAddress = *lumaSize = *chromaAddress = *chromaSize = 0;
  if (!profile) return RM_ERROR;
  const RMstatus status = OpenBuffer(dcc, profile->width, profile->height, picture);
  if (status != RM_OK) return status;
  *lumaAddress = *picture;
  *lumaSize = profile->width * profile->height * 4u;
  return RM_OK;
}

void uninit_picture(struct DCC*, RMuint32* picture) { CloseBuffer(picture); }

RMstatus init_multiple_picture_surface(struct DCC* dcc, const DCCOSDProfile*, RMuint32, RMuint32* surface) {
  if (!surface) return RM_ERROR;
  if (*surface) return RM_OK;
  return OpenBuffer(dcc, 1, 1, surface);
}

void uninit_multiple_picture_surface(struct DCC*, RMuint32* surface) { CloseBuffer(surface); }

RMuint32 picture_buffers_held() {
  std::lock_guard<std::mutex> g(Lock());
  return static_cast<RMuint32>(Held().size());
}

RMuint8 p_CheckPicResolution(const char* path) {
  if (!path) return 0;
  RMbitmapFile bitmap{2, nullptr};
  DCCOSDProfile profile{};
  if (RMOpenBitmapFile(path, &bitmap, nullptr, &profile) != RM_OK) return 0;
  RMCloseBitmapFile(&bitmap);
  return profile.width <= kMaxSide && profile.height <= kMaxSide ? 1 : 0;
}

RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) {
  if (!source || !target || source[0] == '-' || target[0] == '-') return RM_ERROR;
  char geometry[32];
  std::snprintf(geometry, sizeof geometry, "%lux%lu>", static_cast<unsigned long>(width),
                static_cast<unsigned long>(height));
  // Paths are device paths; convert reads and writes the mapped files.
  const kv::RunResult r = kv::Run({"convert", kv::DevicePath(source), "-resize", geometry, kv::DevicePath(target)});
  return r.status.Ok() ? RM_OK : RM_ERROR;
}
