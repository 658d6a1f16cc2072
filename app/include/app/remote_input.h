// The callbacks through which the remote library reads the remote device,
// and the opening of that device.
#pragma once

#include "rmdef.h"

// `file` is the remote holder: a 4-byte block holding the descriptor.
RMint32 PseudoFileReadWithTimeout(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs);
RMint32 RMFlushCallback(void* file);
void RMSleepCallback(RMuint64 microseconds);
RMbool PseudoFileAvailable(void* file);

// Opens the remote device (a device path) for reading without waiting for a
// FIFO's writer. Answers the descriptor or -1.
int OpenRemoteDevice(const char* devicePath);

// The last word delivered, for tests.
RMuint32 RemotePreviousKey();
void RemoteResetPreviousKey();
