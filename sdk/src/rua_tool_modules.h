// The chip model of the modules the decoder test tools drive by property
// number: command events, memory descriptors, the display source, the
// demultiplexer's PID entries and outputs, and time stamps. Every function
// is called with ChipLock held.
#pragma once

#include "rua_internal.h"

namespace sdk {

// After a write that the chip took.
void ToolModuleWrittenLocked(RMuint32 board, Chip& chip, RMuint32 module, RMuint32 property, const RMuint8* value,
                             RMuint32 size);
// A read the model answers: true with *status set, false to read what was written.
bool ToolModuleReadLocked(RMuint32 board, Chip& chip, RMuint32 module, RMuint32 property, RMuint8* out,
                          RMuint32 size, RMstatus* status);
// Data a module accepted (already counted): time stamps, demultiplexing.
void ToolModuleReceivedLocked(RMuint32 board, Chip& chip, RMuint32 module, const RMuint8* data, RMuint32 size,
                              const void* info, RMuint32 infoSize);
void ToolModulesResetLocked();

// Writes the exit line of the trace once the program ends (registered at
// the first instance).
void RegisterExitTrace();

}  // namespace sdk
