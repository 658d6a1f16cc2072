// The display block's pictures and picture surfaces (internal): pictures in
// picture memory with their colour mode, size, planes and palette, and the
// surfaces a scaler shows one of them from.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rmdef.h"

namespace sdk {

struct PictureGeometry {
  RMuint32 mode = 0, format = 0, width = 0, height = 0;
  RMuint32 lumaSize = 0, chromaSize = 0;
};

struct PictureRecord {
  PictureGeometry g;
  RMuint32 luma = 0, chroma = 0;
  std::array<RMuint32, 256> palette{};
};

// Sizes of a picture of the colour mode; false for a mode or size the
// display block does not take.
bool PictureGeometryOf(RMuint32 mode, RMuint32 format, RMuint32 width, RMuint32 height, PictureGeometry* g);
// Packs / unpacks the mode and format into the word 4024 answers and 4027 takes.
RMuint32 PictureCode(const PictureGeometry& g);

// Exchanges 3/4024, 3/4025, 3/4027: false when not one of them; else the
// answer status and words.
bool PictureExchange(RMuint32 property, const void* input, RMuint32 inputSize, RMstatus* status,
                     std::vector<RMuint8>* answer);
// Sets 3/4028, 3/4029, 3/6002: false when not one of them, else *status.
bool PictureSet(RMuint32 property, const void* value, RMuint32 size, RMstatus* status);

// A picture of DCCMalloc made and registered at once (multiple-picture
// sources); 0 on failure.
RMuint32 PictureCreate(const PictureGeometry& g);
// Forgets a picture or surface at the address (its memory is freed by the caller).
void PictureForget(RMuint32 address);

// The mixer input a scaler feeds (mixer input module 12 + index * 65536):
// 6 the OSD 1, 10 the graphics scaler 2, 8 the background scaler 3, any
// other module 4.
RMuint32 MixerInputIndex(RMuint32 scaler);

// Read access for the composed screen: call under PicturesLock, then take
// ChipMemoryLock for the pixels.
std::mutex& PicturesLock();
const PictureRecord* PictureLocked(RMuint32 address);
// The picture a surface shows, 0 when none.
RMuint32 SurfacePictureLocked(RMuint32 surface);

}  // namespace sdk
