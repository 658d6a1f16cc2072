// Picture memory: pictures and surfaces allocated from the DCC's picture
// memory (display block, memory kind 57) and set up by the display block.
#include "base/picture_memory.h"

#include "rua.h"

namespace {

using namespace picture_memory;

constexpr RMuint32 kPictureMemoryKind = DCC_PICTURE_MEMORY_KIND;

// Repeats an exchange the chip answers as pending (bounded).
RMstatus Exchange(struct RUA* rua, RMuint32 property, const void* in, RMuint32 inSize, void* out, RMuint32 outSize) {
  constexpr int kPendingRetries = 50;
  RMstatus status = RM_ERROR;
  for (int i = 0; i < kPendingRetries; ++i) {
    status = RUAExchangeProperty(rua, kDisplayBlock, property, in, inSize, out, outSize);
    if (status != RM_PENDING) break;
  }
  return status;
}

}  // namespace

RMstatus init_picture(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32* picture, RMuint32* lumaAddress,
                      RMuint32* lumaSize, RMuint32* chromaAddress, RMuint32* chromaSize) {
  if (!picture || !lumaAddress || !lumaSize || !chromaAddress || !chromaSize) return RM_ERROR;
  *picture = *lumaAddress = *lumaSize = *chromaAddress = *chromaSize = 0;
  struct RUA* rua = DCCGetRUA(dcc);
  if (!profile || !rua) return RM_ERROR;
  // Profile words 1, 2, 0, 3, 4.
  const RMuint32 query[5] = {profile->colorMode, profile->colorFormat, profile->samplingMode, profile->width,
                             profile->height};
  RMuint32 size[4] = {0, 0, 0, 0};  // {size, luma size, chroma size, set-up word}
  RMstatus status = Exchange(rua, kPropPictureSize, query, sizeof query, size, sizeof size);
  if (status != RM_OK) return status;
  const RMuint32 block = DCCMalloc(dcc, kDisplayBlock, kPictureMemoryKind, size[0]);
  if (!block) return RM_INSUFFICIENT_MEMORY;
  const RMuint32 setup[6] = {profile->width, profile->height, block, size[1], size[2], size[3]};
  RMuint32 planes[2] = {0, 0};
  status = Exchange(rua, kPropPictureSetup, setup, sizeof setup, planes, sizeof planes);
  if (status != RM_OK) {
    DCCFree(dcc, block);
    return status;
  }
  *picture = block;
  *lumaAddress = planes[0];
  *lumaSize = size[1];
  *chromaAddress = planes[1];
  *chromaSize = size[2];
  return RM_OK;
}

void uninit_picture(struct DCC* dcc, RMuint32* picture) {
  if (!picture) return;
  if (*picture) DCCFree(dcc, *picture);
  *picture = 0;
}

RMstatus init_multiple_picture_surface(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32 count,
                                       RMuint32* surface) {
  struct RUA* rua = DCCGetRUA(dcc);
  if (!surface || !profile || !rua) return RM_ERROR;
  bool made = false;
  if (*surface == 0) {
    RMuint32 size = 0;
    const RMstatus status = Exchange(rua, kPropSurfaceSize, &count, sizeof count, &size, sizeof size);
    if (status != RM_OK) return status;
    if (!(*surface = DCCMalloc(dcc, kDisplayBlock, kPictureMemoryKind, size))) return RM_INSUFFICIENT_MEMORY;
    made = true;
  }
  const RMuint32 setup[9] = {profile->colorMode, profile->colorFormat, profile->samplingMode,
                             *surface,            profile->colorSpace,   profile->pixelAspectX,
                             profile->pixelAspectY, count,               0};
  const RMstatus status = RUASetProperty(rua, kDisplayBlock, kPropSurfaceSetup, setup, sizeof setup);
  if (status != RM_OK && made) uninit_multiple_picture_surface(dcc, surface);
  return status;
}

void uninit_multiple_picture_surface(struct DCC* dcc, RMuint32* surface) { uninit_picture(dcc, surface); }
