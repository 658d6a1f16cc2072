// Picture memory of the chip's display block: decoded pictures and the
// surfaces a scaler shows them from. The navigation's background picture
// and the player's pictures both use it.
#pragma once

#include "dcc.h"
#include "rmdef.h"

// Display-block (module 3) properties behind picture memory.
namespace picture_memory {
constexpr RMuint32 kDisplayBlock = 3;
constexpr RMuint32 kPropPictureSize = 4024;   // exchange: profile words 1, 2, 0, 3, 4 -> {size, 3 words}
constexpr RMuint32 kPropSurfaceSize = 4025;   // exchange: picture count -> surface size
constexpr RMuint32 kPropPictureSetup = 4027;  // exchange: {width, height, picture, 3 words} -> {luma, chroma}
constexpr RMuint32 kPropSurfaceSetup = 6002;  // 36 bytes: surface set-up
}  // namespace picture_memory

// A picture of the profile's colour mode and size: picture handle (its
// chip address), luma buffer and size, chroma buffer and size (0 for modes
// without chroma). All outputs 0 on failure, which frees what it took.
RMstatus init_picture(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32* picture, RMuint32* lumaAddress,
                      RMuint32* lumaSize, RMuint32* chromaAddress, RMuint32* chromaSize);
// Frees a picture (handle 0: nothing) and zeroes the handle.
void uninit_picture(struct DCC* dcc, RMuint32* picture);
// The surface a scaler shows `count` pictures from (property 4028 puts one
// in); allocated when *surface is 0, then set up.
RMstatus init_multiple_picture_surface(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32 count,
                                       RMuint32* surface);
void uninit_multiple_picture_surface(struct DCC* dcc, RMuint32* surface);
