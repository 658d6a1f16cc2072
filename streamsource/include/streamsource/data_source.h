// The player framework's data source interface.
#pragma once

#include "rmdef.h"

namespace REDEV {

struct SChannelParams;

class __attribute__((visibility("default"))) IDataSource {
 public:
  enum EDSResult {
    DSRES_OK = 0,
    DSRES_OPENING = 2,
    DSRES_SOURCE_ERROR = 4
  };

  virtual ~IDataSource() {}
  virtual void* GetFormatSpecificCPInterface() = 0;
  virtual RMuint32 GetChannelParams(SChannelParams* params) = 0;
  // Answers an opaque context, null on failure.
  virtual void* Open(char* url, EDSResult* result) = 0;
  virtual RMint32 Read(void* context, unsigned long size, unsigned char* buffer, EDSResult* result) = 0;
  virtual RMint64 Seek(void* context, long long offset, bool flag, EDSResult* result) = 0;
  virtual void Flush(void* context, bool flag) = 0;
  virtual void Close(void* context) = 0;
};

}  // namespace REDEV
