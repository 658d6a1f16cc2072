// Multicast streams for the IP filter driver: each added stream holds a
// group membership on a UDP socket of its own and is announced to the
// driver. One object per filter device node, called from one thread.
#pragma once

#include "rmdef.h"
#include "streamsource/ip_filter_stream.h"

namespace REDEV_DTV {

class __attribute__((visibility("default"))) CFilterControl {
 public:
  // Opens the device node (mapped onto DEVICE_ROOT); usable when that fails.
  explicit CFilterControl(char* path);
  // Leaves every group held and closes the device node.
  ~CFilterControl();
  CFilterControl(const CFilterControl&) = delete;
  CFilterControl& operator=(const CFilterControl&) = delete;

  int GetFDptr();
  void Init();
  void Start();
  void Clean();
  void Stop();
  // "address:port": 1 on success, -1 on failure.
  int AddStream(char* stream);
  int RemoveStream(char* stream);

  static constexpr int kSlots = 10;
  static constexpr int kTextSize = 32;

 private:
  struct SStreamSlot {
    RMint32 socket;          // -1: free
    char text[kTextSize];    // the stream as added; all zero when free
  };

  RMint32 m_filterFd;        // 0 or less: not open
  SStreamSlot m_slots[kSlots];
};

}  // namespace REDEV_DTV
