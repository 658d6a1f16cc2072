// What every decoder test tool does around its own steps: the usage line,
// the chip instance with its pool, and the exit status.
#pragma once

#include "rmcore.h"
#include "rmdef.h"
#include "rua.h"

namespace testtools {

// Exit statuses: refused before the instance exists, every step
// succeeded, a step failed (after the clean-up).
constexpr int kExitRefused = -1;
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

constexpr RMuint32 kBoard = 0;

inline int ExitStatus(bool succeeded) { return succeeded ? kExitOk : kExitFailed; }

}  // namespace testtools

// Prints "Usage: %s <arguments>\n" on standard output; answers -1.
int PrintUsage(const char* program, const char* arguments);

// The file argument: a device path, opened for reading.
RMfile OpenToolFile(const char* path);

// RUACreateInstance and RUAOpenPool (instance, module, count, log2 size, 54).
RMstatus OpenInstanceAndPool(struct RUA** rua, RUABufferPool** pool, RMuint32 module, RMuint32 count,
                             RMuint32 log2Size);
// Releases a buffer the tool still holds.
void ReleaseHeldBuffer(RUABufferPool* pool, RMuint8** held);
// Closes the pool when one was opened and destroys the instance when one exists.
void ClosePoolAndInstance(struct RUA** rua, RUABufferPool** pool);
