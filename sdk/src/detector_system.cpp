// MPEG system streams: transport streams by the sync byte at the packet
// stride, program streams by their pack header; the first video stream the
// demultiplexer lists tells MPEG-1/2 from MPEG-4 and H.264, and DVD
// navigation packs (private stream 2 holding a PCI packet) make a VOB.
#include "detector_internal.h"
#include "rmvdemux.h"

namespace kv_detect {

namespace {

constexpr RMuint32 kMinPackets = 3;
constexpr RMuint32 kCheckedPackets = 16;

bool SyncAtStride(const Head& h, RMuint32 stride, RMuint32 offset) {
  RMuint32 packets = h.size / stride;
  if (packets < kMinPackets) return false;
  if (packets > kCheckedPackets) packets = kCheckedPackets;
  for (RMuint32 i = 0; i < packets; i++)
    if (h.data[i * stride + offset] != 0x47) return false;
  return true;
}

// Type of the first video stream the demultiplexer lists for the head.
RMuint32 FirstVideoType(const Head& h, RMuint32 demuxType) {
  RMvdemux demux = nullptr;
  if (RMCreateVdemux(&demux, demuxType) != RM_OK) return 0;
  RMvdemuxSetVideoStream(demux, 0, 0);
  RMvdemuxSetAudioStream(demux, 0, 0);
  RMvdemuxDemux(demux, h.data, h.size, 0);
  RMuint32 count = 0, found = 0;
  RMvdemuxGetNumberOfStreams(demux, &count);
  for (RMuint32 i = 0; i < count && !found; i++) {
    RMuint32 pid = 0, sub = 0, type = 0;
    if (RMvdemuxGetStreamType(demux, i, &pid, &sub, &type) != RM_OK) break;
    switch (type) {
      case RM_VDEMUX_STREAM_MPEG1_VIDEO:
      case RM_VDEMUX_STREAM_MPEG2_VIDEO:
      case RM_VDEMUX_STREAM_MPEG4_VIDEO:
      case RM_VDEMUX_STREAM_H264:
      case RM_VDEMUX_STREAM_VC1:
        found = type;
        break;
      default:
        break;
    }
  }
  RMDeleteVdemux(demux);
  return found;
}

bool IsMpeg4Family(RMuint32 type) { return type == RM_VDEMUX_STREAM_MPEG4_VIDEO || type == RM_VDEMUX_STREAM_H264; }

// A private stream 2 packet whose data starts with the PCI sub-stream (0).
bool HasNavigationPack(const Head& h) {
  for (RMuint32 i = 0; i + 6 < h.size; i++) {
    if (h.data[i] == 0 && h.data[i + 1] == 0 && h.data[i + 2] == 1 && h.data[i + 3] == 0xBF &&
        Be16(h.data + i + 4) >= 1 && h.data[i + 6] == 0x00)
      return true;
  }
  return false;
}

}  // namespace

RMuint32 DetectSystem(const Head& h) {
  if (SyncAtStride(h, 188, 0))
    return IsMpeg4Family(FirstVideoType(h, RM_VDEMUX_TYPE_TS188)) ? RM_DETECT_M4T : RM_DETECT_M2T;
  if (SyncAtStride(h, 192, 4)) return RM_DETECT_M2T_192;
  const RMuint8* p = h.data;
  if (h.size < 14 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) return 0;
  if ((p[4] & 0xF0) == 0x20) return RM_DETECT_M1S;
  if ((p[4] & 0xC0) != 0x40) return RM_DETECT_UNKNOWN;
  if (HasNavigationPack(h)) return RM_DETECT_VOB;
  return IsMpeg4Family(FirstVideoType(h, RM_VDEMUX_TYPE_PS)) ? RM_DETECT_M4P : RM_DETECT_M2P;
}

}  // namespace kv_detect
