// EDID reader: base block and CEA extensions, every field bounds-checked
// and read byte by byte.
#include <algorithm>
#include <cstring>

#include "display_internal.h"

namespace {

constexpr RMuint8 kHeader[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// The 128 bytes, checksum byte included, must add up to a multiple of 256; the unsigned sum cannot
// overflow, as it stays below 128 * 256.
bool ChecksumOk(const RMuint8* block) {
  unsigned sum = 0;
  for (int i = 0; i < 128; ++i) sum += block[i];
  return (sum & 0xff) == 0;
}

// Keeps the list free of duplicates and in order of first arrival. An id of 0 stands for no
// standard and is skipped; once the list is full, further ids are dropped silently.
void AddStandard(sim_edid_info* info, RMuint32 id) {
  if (id == 0) return;
  for (RMuint32 i = 0; i < info->standardCount; ++i) {
    if (info->standards[i] == id) return;
  }
  if (info->standardCount < SIM_EDID_MAX_MODES) info->standards[info->standardCount++] = id;
}

// A detailed timing descriptor (18 bytes); false for a display descriptor.
bool ReadTiming(const RMuint8* d, sim_edid_timing* t) {
  // Little endian, in units of 10 kHz: bytes 02 3a give 0x3a02 = 14850, so 148500 kHz. A zero
  // clock marks a display descriptor, and `t` is then left untouched.
  const RMuint32 clock10k = static_cast<RMuint32>(d[0]) | static_cast<RMuint32>(d[1]) << 8;
  if (clock10k == 0) return false;
  // The four sizes have 12 bits, their upper four packed in pairs into d[4] and d[7]: d[2] = 0x80
  // with d[4] = 0x71 gives 0x780 = 1920 active pixels.
  const RMuint32 hActive = d[2] | static_cast<RMuint32>(d[4] >> 4) << 8;
  const RMuint32 hBlank = d[3] | static_cast<RMuint32>(d[4] & 0x0f) << 8;
  const RMuint32 vActive = d[5] | static_cast<RMuint32>(d[7] >> 4) << 8;
  const RMuint32 vBlank = d[6] | static_cast<RMuint32>(d[7] & 0x0f) << 8;
  const bool interlaced = (d[17] & 0x80) != 0;
  std::memset(t, 0, sizeof *t);
  t->pixelClockKHz = clock10k * 10;
  t->width = hActive;
  // The descriptor counts the lines of one field, so 540 interlaced lines become a height of 1080.
  t->height = interlaced ? vActive * 2 : vActive;
  t->interlaced = interlaced ? TRUE : FALSE;
  const RMuint64 hTotal = hActive + hBlank;
  // Lines per field of an interlaced timing hold half a line more.
  const RMuint64 vTotal2 = 2ull * (vActive + vBlank) + (interlaced ? 1 : 0);
  // Without totals there is nothing to divide by; the timing still counts, with a refresh rate of
  // 0.
  if (hTotal == 0 || vTotal2 == 0) return true;
  // The factor 2 cancels the doubled line total. For 148500 kHz and 2200 x 1125 in total: 148500 *
  // 1000000 * 2 / (2200 * 2250) = 60000 mHz. The product needs 64 bits.
  t->refreshMilliHz = static_cast<RMuint32>(static_cast<RMuint64>(t->pixelClockKHz) * 1000000ull * 2 /
                                            (hTotal * vTotal2));
  return true;
}

void ReadName(const RMuint8* d, sim_edid_info* info) {
  // Display descriptor 0xFC: up to 13 characters ended by a line feed.
  std::size_t n = 0;
  for (; n < 13 && d[5 + n] != 0x0a && d[5 + n] != 0; ++n) {
    const RMuint8 c = d[5 + n];
    info->name[n] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  info->name[n] = '\0';
}

void ReadDescriptors(const RMuint8* base, sim_edid_info* info) {
  for (int i = 0; i < 4; ++i) {
    // The four descriptors start at bytes 54, 72, 90 and 108 and end just before byte 126, the
    // extension count.
    const RMuint8* d = base + 54 + 18 * i;
    sim_edid_timing t;
    if (ReadTiming(d, &t)) {
      // The first detailed timing found is the preferred one; later ones only add to the
      // standards.
      if (!info->hasPreferred) {
        info->preferred = t;
        info->hasPreferred = TRUE;
        info->preferredStandard = sdk::StandardOfTiming(t);
      }
      AddStandard(info, sdk::StandardOfTiming(t));
    } else if (d[3] == 0xfc) {
      ReadName(d, info);
    }
  }
}

void ReadCea(const RMuint8* ext, sim_edid_info* info) {
  if (ext[0] != 0x02) return;
  const RMuint32 dtdStart = ext[2];
  // Data blocks start at byte 4, so a start of 4 means there are none; 127 is the checksum byte.
  if (dtdStart < 4 || dtdStart > 127) return;
  RMuint32 at = 4;
  while (at < dtdStart) {
    const RMuint32 tag = ext[at] >> 5;
    // The header byte holds the tag in its top three bits and the length in the lower five: 0x43
    // is tag 2 with 3 bytes following.
    const RMuint32 len = ext[at] & 0x1f;
    if (at + 1 + len > dtdStart) break;  // a block may not run past the descriptors
    const RMuint8* body = ext + at + 1;
    if (tag == 2) {
      for (RMuint32 i = 0; i < len; ++i) {
        RMuint32 vic = body[i];
        // Codes 1 to 64 come through the mask unchanged, while 129 to 192 lose their top bit: 144
        // becomes 16. The others are looked up as they are.
        if (vic >= 1 && vic <= 64) vic &= 0x7f;
        else if (vic >= 129 && vic <= 192) vic &= 0x7f;
        for (RMuint32 id : sdk::StandardsOfVic(vic)) AddStandard(info, id);
      }
    } else if (tag == 3 && len >= 3 && body[0] == 0x03 && body[1] == 0x0c && body[2] == 0x00) {
      info->hdmi = TRUE;
    }
    at += 1 + len;
  }
  // Detailed timings of the extension, up to the checksum byte.
  for (RMuint32 d = dtdStart; d + 18 <= 127; d += 18) {
    sim_edid_timing t;
    if (!ReadTiming(ext + d, &t)) break;
    AddStandard(info, sdk::StandardOfTiming(t));
  }
}

}  // namespace

extern "C" RMstatus sim_edid_parse(const RMuint8* edid, RMuint32 size, sim_edid_info* info) {
  if (!info) return RM_INVALID_PARAMETER;
  // Cleared before the input checks, so that a rejected EDID leaves an all-zero result.
  std::memset(info, 0, sizeof *info);
  if (!edid || size < 128 || size % 128 != 0 || size > 4 * 128) return RM_ERROR;
  if (std::memcmp(edid, kHeader, sizeof kHeader) != 0) return RM_ERROR;
  const RMuint32 blocks = size / 128;
  // Byte 126 counts the extensions after the base block: 256 bytes need a 1 there.
  if (static_cast<RMuint32>(edid[126]) + 1 != blocks) return RM_ERROR;
  for (RMuint32 b = 0; b < blocks; ++b) {
    // All blocks are checked before the first is read, so a bad extension cannot leave a
    // half-filled result.
    if (!ChecksumOk(edid + 128 * b)) return RM_ERROR;
  }
  ReadDescriptors(edid, info);
  if (edid[35] & 0x20) {  // established timing 640x480 at 60 Hz
    AddStandard(info, 29);
    AddStandard(info, 30);
  }
  for (RMuint32 b = 1; b < blocks; ++b) ReadCea(edid + 128 * b, info);
  return RM_OK;
}
