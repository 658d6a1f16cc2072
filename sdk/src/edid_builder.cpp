// EDID builder for the simulated TVs: a base block with the preferred
// timing and, with a list of video codes, a CEA extension.
#include <cstring>

#include "display_internal.h"

namespace {

void Checksum(RMuint8* block) {
  unsigned sum = 0;
  for (int i = 0; i < 127; ++i) sum += block[i];
  block[127] = static_cast<RMuint8>((256 - (sum & 0xff)) & 0xff);
}

void WriteTiming(const sdk::VicTiming& v, RMuint8* d) {
  const RMuint32 clock10k = v.pixelClockKHz / 10;
  const RMuint32 hBlank = v.hFront + v.hSync + v.hBack;
  const RMuint32 vBlank = v.vFront + v.vSync + v.vBack;
  d[0] = static_cast<RMuint8>(clock10k);
  d[1] = static_cast<RMuint8>(clock10k >> 8);
  d[2] = static_cast<RMuint8>(v.hActive);
  d[3] = static_cast<RMuint8>(hBlank);
  d[4] = static_cast<RMuint8>((v.hActive >> 8) << 4 | (hBlank >> 8));
  d[5] = static_cast<RMuint8>(v.vActive);
  d[6] = static_cast<RMuint8>(vBlank);
  d[7] = static_cast<RMuint8>((v.vActive >> 8) << 4 | (vBlank >> 8));
  d[8] = static_cast<RMuint8>(v.hFront);
  d[9] = static_cast<RMuint8>(v.hSync);
  d[10] = static_cast<RMuint8>((v.vFront & 0x0f) << 4 | (v.vSync & 0x0f));
  d[11] = static_cast<RMuint8>((v.hFront >> 8) << 6 | (v.hSync >> 8) << 4 | (v.vFront >> 4) << 2 | (v.vSync >> 4));
  d[12] = 0xd0;  // 16:9 picture of 720 x 405 mm
  d[13] = 0x95;
  d[14] = 0x21;
  d[15] = 0;
  d[16] = 0;
  d[17] = static_cast<RMuint8>((v.interlaced ? 0x80 : 0) | 0x18 | (v.positive ? 0x06 : 0));
}

void WriteText(RMuint8* d, RMuint8 tag, const char* text) {
  std::memset(d, 0, 18);
  d[3] = tag;
  std::size_t n = 0;
  for (; text && text[n] && n < 13; ++n) d[5 + n] = static_cast<RMuint8>(text[n]);
  if (n < 13) d[5 + n++] = 0x0a;
  for (; n < 13; ++n) d[5 + n] = 0x20;
}

void WriteRange(RMuint8* d) {
  std::memset(d, 0, 18);
  d[3] = 0xfd;
  d[5] = 23;   // vertical 23-75 Hz
  d[6] = 75;
  d[7] = 15;   // horizontal 15-80 kHz
  d[8] = 80;
  d[9] = 16;   // 160 MHz
  d[10] = 0;   // default timing formula
  d[11] = 0x0a;
  for (int i = 12; i < 18; ++i) d[i] = 0x20;
}

void WriteBase(const char* name, const sdk::VicTiming& preferred, bool extension, RMuint8* b) {
  static const RMuint8 kHeader[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
  static const RMuint8 kColour[10] = {0xee, 0x91, 0xa3, 0x54, 0x4c, 0x99, 0x26, 0x0f, 0x50, 0x54};
  std::memset(b, 0, 128);
  std::memcpy(b, kHeader, 8);
  b[8] = 0x2e;  // "KVS"
  b[9] = 0xd3;
  b[10] = 0x01;  // product 1
  b[12] = 0x01;  // serial 1
  b[16] = 1;     // week 1 of 2020
  b[17] = 30;
  b[18] = 1;  // EDID 1.3
  b[19] = 3;
  b[20] = 0x80;  // digital input
  b[21] = 72;    // 72 x 41 cm
  b[22] = 41;
  b[23] = 120;   // gamma 2.2
  b[24] = 0x0e;  // RGB colour in sRGB, preferred timing is native
  std::memcpy(b + 25, kColour, sizeof kColour);
  b[35] = 0x20;  // 640x480 at 60 Hz
  for (int i = 38; i < 54; ++i) b[i] = 0x01;  // no standard timings
  WriteTiming(preferred, b + 54);
  WriteRange(b + 72);
  WriteText(b + 90, 0xfc, name && *name ? name : "KELVARO TV");
  WriteText(b + 108, 0xfe, "SIMULATED");
  b[126] = extension ? 1 : 0;
  Checksum(b);
}

void WriteCea(const RMuint32* vics, RMuint32 count, RMuint8* e) {
  std::memset(e, 0, 128);
  e[0] = 0x02;
  e[1] = 0x03;
  e[3] = 0xc1;  // underscan, basic audio, one native detailed timing
  RMuint32 at = 4;
  e[at++] = static_cast<RMuint8>(2u << 5 | count);
  for (RMuint32 i = 0; i < count; ++i) {
    e[at++] = static_cast<RMuint8>(vics[i]);  // the detailed timing is the native one
  }
  // Video capability: RGB range selectable, every format underscanned.
  e[at++] = 7u << 5 | 2;
  e[at++] = 0x00;
  e[at++] = 0x4a;
  // LPCM, 2 channels, 32/44.1/48 kHz, 16/20/24 bits.
  e[at++] = 1u << 5 | 3;
  e[at++] = 0x09;
  e[at++] = 0x07;
  e[at++] = 0x07;
  // Speakers: front left and right.
  e[at++] = 4u << 5 | 3;
  e[at++] = 0x01;
  e[at++] = 0x00;
  e[at++] = 0x00;
  // HDMI vendor block, physical address 1.0.0.0.
  e[at++] = 3u << 5 | 5;
  e[at++] = 0x03;
  e[at++] = 0x0c;
  e[at++] = 0x00;
  e[at++] = 0x10;
  e[at++] = 0x00;
  e[2] = static_cast<RMuint8>(at);
  Checksum(e);
}

}  // namespace

extern "C" RMuint32 sim_edid_build(const char* name, RMuint32 preferredVic, const RMuint32* vics, RMuint32 vicCount,
                                   RMuint8* out, RMuint32 size) {
  const sdk::VicTiming* preferred = sdk::TimingOfVic(preferredVic);
  if (!preferred || !out || vicCount > 31 || (vicCount && !vics)) return 0;
  for (RMuint32 i = 0; i < vicCount; ++i) {
    if (!sdk::TimingOfVic(vics[i])) return 0;
  }
  const RMuint32 need = vicCount ? 256 : 128;
  if (size < need) return 0;
  WriteBase(name, *preferred, vicCount > 0, out);
  if (vicCount) WriteCea(vics, vicCount, out + 128);
  return need;
}
