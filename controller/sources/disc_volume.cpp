// The medium's name shown in the device list and the optical drive's
// mount on "/mnt/".
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/mount.h"
#include "controller/media_folders.h"
#include "controller/sources_part.h"

namespace {

// The ISO 9660 primary volume descriptor's identifier: sector 16 of 2048
// bytes, offset 40.
constexpr off_t kVolumeIdOffset = 16 * 2048 + 40;
constexpr std::size_t kVolumeIdSize = 32;

// Fills out with exactly 32 raw bytes and adds no terminator, so the caller must pass a larger
// buffer that is already zeroed. A short read counts as failure but may have written some bytes to
// out.
bool ReadVolumeId(const char* device, char* out) {
  if (!device) return false;
  const std::string path = kv::DevicePath(device);
  kv::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  const ssize_t n = ::pread(fd.Get(), out, kVolumeIdSize, kVolumeIdOffset);
  return n == ssize_t(kVolumeIdSize);
}

}  // namespace

// RM_ERROR means only that no name was read from the medium: an audio CD stores "AUDIO CD" and
// still answers RM_ERROR. Update() ignores the result and uses the call for volumeName alone.
RMstatus SourcesPart::SetCDROMVolumeName() {
  std::memset(volumeName, 0, sizeof volumeName);
  if (m_context->discState == 0) {
    std::snprintf(volumeName, sizeof volumeName, "%s", m_context->mediaDevice ? m_context->mediaDevice : "");
    return RM_OK;
  }
  const RMdiscType type = m_context->discType;
  bool read = false;
  switch (type) {
    case DISC_TYPE_NO_DISC: break;
    case DISC_TYPE_CDDA: std::snprintf(volumeName, sizeof volumeName, "AUDIO CD"); break;
    case DISC_TYPE_VCD: std::snprintf(volumeName, sizeof volumeName, "VIDEOCD"); break;
    case DISC_TYPE_SVCD: std::snprintf(volumeName, sizeof volumeName, "SUPER VIDEOCD"); break;
    default:
      read = ReadVolumeId(m_context->mediaDevice, volumeName);
      if (read) {
        // Trailing spaces end the name; '_' joins words.
        for (int i = int(kVolumeIdSize) - 1; i >= 0; --i) {
          // The index only falls, so a space made from '_' is not visited again and survives:
          // "MY_FILM" padded with spaces becomes "MY FILM".
          if (volumeName[i] == ' ') volumeName[i] = '\0';
          else if (volumeName[i] == '_') volumeName[i] = ' ';
        }
      } else {
        // Drops what a short read left behind, so that the fallback below applies.
        volumeName[0] = '\0';
      }
      break;
  }
  // Reached with an empty name after a failed read, an identifier of spaces only, or
  // DISC_TYPE_NO_DISC, which ends as "DISC".
  if (volumeName[0] == '\0') {
    const char* fallback = type == DISC_TYPE_DVD_VIDEO ? "DVD VIDEO" : type == DISC_TYPE_DVD_VR ? "DVD VR" : "DISC";
    std::snprintf(volumeName, sizeof volumeName, "%s", fallback);
  }
  return read ? RM_OK : RM_ERROR;
}

RMstatus SourcesPart::MountCDROM() {
  if (m_context->discState == 0 || !m_context->mediaDevice) return RM_ERROR;
  const unsigned long flags = MS_RDONLY | MS_NOSUID;
  // UDF goes first because a disc may carry both file systems, and iso9660 would then mount too.
  if (kv::Mount(m_context->mediaDevice, kDiscMount, "udf", flags) == 0) return RM_OK;
  if (kv::Mount(m_context->mediaDevice, kDiscMount, "iso9660", flags) == 0) return RM_OK;
  std::perror("mount");
  return RM_ERROR;
}
