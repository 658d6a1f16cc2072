// Channel tables exported for the library's users (no code here reads
// them). Built once at load from the channel plans.
#include <cstdio>

#include "CTuner.h"

namespace {

constexpr RMuint32 kMHz = 1000000;
constexpr RMuint32 kKHz = 1000;

void Put(SChannelTableEntry* e, const char* prefix, int channel, RMuint32 hz) {
  std::snprintf(e->name, sizeof e->name, "%s%d", prefix, channel);
  e->frequency = hz;
}

// Writes `count` values from `first` in steps of 6 MHz (values in MHz).
RMuint32* Run(RMuint32* out, RMuint32 first, int count) {
  for (int i = 0; i < count; ++i) *out++ = first + 6u * static_cast<RMuint32>(i);
  return out;
}

void BuildChannels() {
  SChannelTableEntry* e = ChannelTable;
  // Analogue (NTSC) picture carriers of the North American broadcast plan:
  // lower channel edge + 1.25 MHz.
  const RMuint32 low[5] = {55250 * kKHz, 61250 * kKHz, 67250 * kKHz, 77250 * kKHz, 83250 * kKHz};
  for (int ch = 2; ch <= 6; ++ch) Put(e++, "LEGACYCH", ch, low[ch - 2]);
  Put(e++, "LEGACYCH", 7, 559 * kMHz);  // the table has always held this value here
  for (int ch = 8; ch <= 13; ++ch) Put(e++, "LEGACYCH", ch, 181250 * kKHz + 6 * kMHz * (ch - 8));
  for (int ch = 14; ch <= 83; ++ch) Put(e++, "LEGACYCH", ch, 471250 * kKHz + 6 * kMHz * (ch - 14));
  // Digital channels.
  Put(e++, "DIGITALCH", 3, 562 * kMHz);
  for (int ch = 5; ch <= 10; ++ch) Put(e++, "DIGITALCH", ch, 177500 * kKHz + 7 * kMHz * (ch - 5));
  Put(e++, "DIGITALCH", 12, 226500 * kKHz);
  for (int ch = 21; ch <= 69; ++ch) {
    const int copies = ch == 53 ? 3 : 1;  // channel 53 appears three times in a row
    for (int c = 0; c < copies; ++c) Put(e++, "DIGITALCH", ch, 474 * kMHz + 8 * kMHz * (ch - 21));
  }
  // The rest stays empty.
}

// Standard cable channels of the North American plan (EIA-542, 6 MHz):
// centre frequencies in MHz by channel number minus 1: channel 1 at 75,
// 2-13 as broadcast, 14-22 from 123, 23-94 from 219, 95-99 the block
// between channels 6 and 14 (from 93), 100 on from 651.
void BuildQam() {
  RMuint32* q = channelFreqQAM;
  *q++ = 75;
  q = Run(q, 57, 3);
  *q++ = 79;
  *q++ = 85;
  q = Run(q, 177, 7);
  q = Run(q, 123, 9);
  q = Run(q, 219, 72);
  q = Run(q, 93, 5);
  q = Run(q, 651, 25);
  *q = 781;
}

// Broadcast channels 2-69 of the North American plan (6 MHz): centre
// frequencies in MHz, lower edge + 3 (channel 14 spans 470-476).
void BuildVsb() {
  RMuint32* v = channelFreqVSB;
  v = Run(v, 57, 3);
  *v++ = 79;
  *v++ = 85;
  v = Run(v, 177, 7);
  Run(v, 473, 56);
}

struct Builder {
  Builder() {
    BuildChannels();
    BuildQam();
    BuildVsb();
  }
};

}  // namespace

extern "C" {
SChannelTableEntry ChannelTable[150];
RMuint32 channelFreqQAM[125];
RMuint32 channelFreqVSB[68];
}

namespace {
const Builder g_builder;
}  // namespace
