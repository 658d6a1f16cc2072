// Picture buffers of the chip for decoded pictures, and the picture checks
// the background set-up needs. These are the smallest parts the GUI needs
// now; the picture and slide-show service takes them over.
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

// 1 when the picture's header names a size the decoder takes (at most 4096
// a side), else 0.
RMuint8 p_CheckPicResolution(const char* path);
// Converts a picture into a JPEG of at most width x height with ImageMagick's
// "convert", run through the process runner. RM_OK when it wrote `target`.
RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height);
