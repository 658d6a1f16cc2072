// Reading a whole field or buffer from a file: RMReadFile may answer fewer
// bytes than asked.
#pragma once

#include "rmcore.h"
#include "rmdef.h"

// Reads until `size` bytes or the end of the file: RM_OK with *got (short
// only at the end), or the read's failure.
RMstatus ReadUpTo(RMfile file, void* out, RMuint32 size, RMuint32* got);
// Exactly `size` bytes, or false (end of file or a failed read).
bool ReadExact(RMfile file, void* out, RMuint32 size);
