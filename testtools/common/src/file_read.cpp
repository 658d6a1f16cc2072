/*
 * Reads a file until the requested size or its end is reached; ReadExact turns a short count into
 * failure.
 */
#include "testtools/file_read.h"

RMstatus ReadUpTo(RMfile file, void* out, RMuint32 size, RMuint32* got) {
  RMuint8* p = static_cast<RMuint8*>(out);
  *got = 0;
  while (*got < size) {
    RMuint32 n = 0;
    const RMstatus status = RMReadFile(file, p + *got, size - *got, &n);
    // End of file still returns RM_OK, with *got showing the shortfall.
    if (status == RM_ERRORENDOFFILE) break;
    if (status != RM_OK) return status;
    *got += n;
  }
  return RM_OK;
}

bool ReadExact(RMfile file, void* out, RMuint32 size) {
  RMuint32 got = 0;
  return ReadUpTo(file, out, size, &got) == RM_OK && got == size;
}
