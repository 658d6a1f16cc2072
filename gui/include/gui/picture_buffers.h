// Picture buffers of the chip for decoded pictures. These are the smallest
// parts the GUI needs now.
#pragma once

#include "dcc.h"
#include "rmdef.h"

// A picture buffer of the profile's size: picture handle, luma buffer and
// size (32-bit ARGB words), chroma buffer and size (0 for ARGB). All outputs
// are 0 on failure.
RMstatus init_picture(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32* picture, RMuint32* lumaAddress,
                      RMuint32* lumaSize, RMuint32* chromaAddress, RMuint32* chromaSize);
void uninit_picture(struct DCC* dcc, RMuint32* picture);
// The surface a scaler shows pictures from; made once (*surface 0).
RMstatus init_multiple_picture_surface(struct DCC* dcc, const DCCOSDProfile* profile, RMuint32 count,
                                       RMuint32* surface);
void uninit_multiple_picture_surface(struct DCC* dcc, RMuint32* surface);
// Picture buffers held now.
RMuint32 picture_buffers_held();
