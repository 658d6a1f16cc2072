// Picture checks the background set-up needs.
#include "gui/picture_buffers.h"

#include <cstdio>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "rmbitmap.h"

namespace {

// Largest accepted side, inclusive: 4096 passes and 4097 does not.
constexpr RMuint32 kMaxSide = 4096;

}  // namespace

// Opens the bitmap just to have its profile filled in and closes it again; the sizes are then read
// from the local copy. Returns 1 when both sides fit, and 0 for a null path or a file that cannot
// be opened.
RMuint8 p_CheckPicResolution(const char* path) {
  if (!path) return 0;
  RMbitmapFile bitmap{2, nullptr, 0, 0, 0};
  DCCOSDProfile profile{};
  if (RMOpenBitmapFile(path, &bitmap, nullptr, &profile) != RM_OK) return 0;
  RMCloseBitmapFile(&bitmap);
  return profile.width <= kMaxSide && profile.height <= kMaxSide ? 1 : 0;
}

RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) {
  // A leading dash would make convert take the path for an option.
  if (!source || !target || source[0] == '-' || target[0] == '-') return RM_ERROR;
  char geometry[32];
  // The trailing ">" tells convert to shrink larger pictures only, keeping their proportions: 300
  // and 200 give "300x200>", which leaves a 100x80 picture at its size.
  std::snprintf(geometry, sizeof geometry, "%lux%lu>", static_cast<unsigned long>(width),
                static_cast<unsigned long>(height));
  // Paths are device paths; convert reads and writes the mapped files.
  const kv::RunResult r = kv::Run({"convert", kv::DevicePath(source), "-resize", geometry, kv::DevicePath(target)});
  return r.status.Ok() ? RM_OK : RM_ERROR;
}
