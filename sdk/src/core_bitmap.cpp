// Core bitmaps over the graphics family's decoders.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rmbitmap.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

namespace {

constexpr RMuint32 kMaxSide = 4096;
std::atomic<RMuint32> g_open{0};

struct Decoded {
  RMuint32* px = nullptr;
  RMuint32 width = 0, height = 0;
  RMuint8 alpha = 0xff;
};

}  // namespace

extern "C" RMstatus RMOpenBitmapFile(const RMascii* path, RMbitmapFile* bitmap, const RMbitmapRequest* request,
                                     DCCOSDProfile* profile) {
  RMstatus status = RM_OK;
  Decoded* d = nullptr;
  if (!path || !bitmap || !profile) {
    status = RM_INVALID_PARAMETER;
  } else if (sim_should_fail("RMOpenBitmapFile", path)) {
    status = RM_ERROR;
  } else if (!(d = new (std::nothrow) Decoded) ||
             sim_gfx_decode_file(path, &d->px, &d->width, &d->height) != RM_OK || d->width > kMaxSide ||
             d->height > kMaxSide) {
    status = RM_ERROR;
  }
  if (status == RM_OK) {
    d->alpha = request ? request->alpha : 0xff;
    bitmap->decoded = d;
    profile->colorMode = 1;
    profile->colorFormat = 5;
    profile->samplingMode = 4;
    profile->width = d->width;
    profile->height = d->height;
    profile->colorSpace = 2;
    profile->pixelAspectX = 4;
    profile->pixelAspectY = 3;
    ++g_open;
  } else if (d) {
    std::free(d->px);
    delete d;
  }
  char escaped[512];
  sim_trace("RMOpenBitmapFile", "\"path\":\"%s\",\"width\":%lu,\"height\":%lu,\"status\":%d",
            sim_json_escape(path ? path : "", escaped, sizeof escaped),
            static_cast<unsigned long>(status == RM_OK ? d->width : 0),
            static_cast<unsigned long>(status == RM_OK ? d->height : 0), status);
  return status;
}

extern "C" RMstatus RMBitmapToRaw(RMbitmapFile* bitmap, RMuint8* luma, RMuint32 lumaSize, RMuint8*, RMuint32) {
  Decoded* d = bitmap ? static_cast<Decoded*>(bitmap->decoded) : nullptr;
  RMstatus status = RM_OK;
  const std::size_t bytes = d ? std::size_t(d->width) * d->height * 4u : 0;
  if (!d || !luma || bytes > lumaSize || sim_should_fail("RMBitmapToRaw", nullptr)) {
    status = RM_ERROR;
  } else {
    std::memcpy(luma, d->px, bytes);
  }
  sim_trace("RMBitmapToRaw", "\"bytes\":%lu,\"status\":%d", static_cast<unsigned long>(bytes), status);
  return status;
}

extern "C" RMstatus RMCloseBitmapFile(RMbitmapFile* bitmap) {
  Decoded* d = bitmap ? static_cast<Decoded*>(bitmap->decoded) : nullptr;
  if (!d) return RM_ERROR;
  std::free(d->px);
  delete d;
  bitmap->decoded = nullptr;
  --g_open;
  return RM_OK;
}

extern "C" RMuint32 sim_bitmap_open_count(void) { return g_open.load(); }
