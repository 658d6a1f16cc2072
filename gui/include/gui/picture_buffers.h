// The picture checks the background set-up needs (the smallest parts the
// GUI needs now; the picture and slide-show service takes them over), and
// the picture memory they fill.
#pragma once

#include "base/picture_memory.h"
#include "dcc.h"
#include "rmdef.h"

// 1 when the picture's header names a size the decoder takes (at most 4096
// a side), else 0.
RMuint8 p_CheckPicResolution(const char* path);
// Converts a picture into a JPEG of at most width x height with ImageMagick's
// "convert", run through the process runner. RM_OK when it wrote `target`.
RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height);
