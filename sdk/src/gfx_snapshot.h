// PNG snapshots on SIGUSR1: the handler only raises a flag; a thread of the
// library copies the drawing target under the library lock and writes
// $SIM_SNAPSHOT through a temporary file and a rename.
#pragma once

#include <cstdint>
#include <vector>

#include "rmdef.h"

namespace gfx {

// Installs the handler and starts the thread when SIM_SNAPSHOT is set (no
// effect when already running). Called by gfxInit.
void StartSignalSnapshots();
// Stops and joins the thread; the handler stays (a late signal is ignored).
void StopSignalSnapshots();

// Writes a PNG through "<path>.tmp.<pid>" and a rename, so that a reader
// never sees a partial file.
RMstatus WritePngAtomically(const char* path, const std::vector<std::uint32_t>& px, std::uint32_t w,
                            std::uint32_t h);

}  // namespace gfx
