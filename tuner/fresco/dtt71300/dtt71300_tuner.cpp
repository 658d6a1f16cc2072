// The PLL of the FM2050 modules: N = trunc(float(a) / step + 0.5) with
// a = f + IF, the band byte from a, the control byte from the flags; the
// five bytes are kept in the tuner context's shadow and sent by
// Th_WriteSub.
#include "dtt71300_tuner.h"

namespace {

constexpr RMuint32 kOk = 0;
constexpr RMuint32 kRefused = 1;
constexpr RMuint32 kNotOpen = 2;
constexpr RMuint32 kShadowBytes = 5;
constexpr RMuint32 kFineStep = 62500;
constexpr RMuint32 kCoarseStep = 166667;
constexpr RMuint8 kAux = 0xe3;
constexpr RMuint8 kBandExtra = 0x10;
constexpr RMuint32 kFlagNoBandExtra = 0x100;
constexpr RMuint32 kFlagFixedControl = 0x2;

struct BandEdge {
  RMuint32 top;
  bool inclusive;
  RMuint8 band;
};
// Searched from the top down, so the edges must stay in ascending order. An edge marked false
// belongs to the next row: 446000000 itself gets 0xc6.
const BandEdge kBands[] = {
    {121000000, true, 0x01}, {141000000, true, 0x41}, {166000000, true, 0x81},  {182000000, true, 0xc1},
    {286000000, true, 0x06}, {386000000, true, 0x46}, {446000000, false, 0x86}, {466000000, true, 0xc6},
    {506000000, true, 0x0c}, {566000000, true, 0x4c}, {846000000, true, 0x8c},  {905000000, false, 0xcc},
};
constexpr RMuint8 kBandAbove = 0x00;

// One context serves every record, so opening a second record replaces the instance and flags of
// the first.
FmTunerContext g_tunerContext;

bool Open(const FmTunerRecord* r) { return r && r->marker == kFmTunerOpen; }

}  // namespace

namespace fm2050 {

RMuint32 Divider(RMuint32 a, RMuint32 stepSelector) {
  // Single precision, as the module's vendor code computes it.
  const float step = static_cast<float>(stepSelector ? kCoarseStep : kFineStep);
  const float q = static_cast<float>(a) / step;
  // Adding a half and truncating rounds to the nearest step: 510166667 / 166667 is about 3060.99
  // and gives 3061. Computing in double could shift N by one near a half step.
  return static_cast<RMuint32>(q + 0.5f);
}

RMuint8 BandByte(RMuint32 a, RMuint32 flags) {
  RMuint8 band = kBandAbove;
  for (const auto& e : kBands) {
    if (e.inclusive ? a <= e.top : a < e.top) {
      band = e.band;
      break;
    }
  }
  // Bit 4 is clear in every table entry, so the addition just sets it: 510166667 finds 0x4c and
  // gives 0x5c. Above the last edge the result is 0x10.
  if (!(flags & kFlagNoBandExtra)) band = static_cast<RMuint8>(band + kBandExtra);
  return band;
}

RMuint8 ControlByte(RMuint32 flags, RMuint32 stepSelector) {
  RMuint32 control = stepSelector ? 0x80 : 0x83;
  if (flags & kFlagFixedControl) {
    control += 0x38;
  } else {
    // Bits 4 to 7 of the flags hold a number counted from 1, placed from bit 3 up. Flags 0x50 add
    // 0x20, so a coarse step gives 0xa0; a field of 8 adds 0x38, the same as the fixed setting.
    control += (((flags >> 4) & 0xf) - 1) * 8;
  }
  return static_cast<RMuint8>(control & 0xff);
}

}  // namespace fm2050

extern "C" {

RMuint32 Fm_Tuner_Open(FmTunerRecord* record) {
  if (!record || record->reserved != 0) return kRefused;
  g_tunerContext.address = static_cast<RMuint8>(record->address);
  g_tunerContext.instance = record->instance;
  // Th_WriteSub tests this copy for the send flag, while Fm_Tuner_Tune takes the band and control
  // flags from the record on each call. Changing the send flag in the record therefore needs a new
  // open.
  g_tunerContext.flags = record->flags;
  record->marker = kFmTunerOpen;
  return kOk;
}

RMuint32 Fm_Tuner_Tune(FmTunerRecord* record) {
  if (!record || record->reserved != 0) return kRefused;
  if (!Open(record)) return kNotOpen;
  return DTT71300_Tune(record->frequency, record->ifHz, record->flags, &g_tunerContext, record->stepSelector);
}

RMuint32 Fm_Tuner_GetParam(FmTunerRecord* record) { return Open(record) ? kOk : kNotOpen; }
RMuint32 Fm_Tuner_SetParam(FmTunerRecord* record) { return Open(record) ? kOk : kNotOpen; }

RMuint32 Fm_Tuner_GetReg(FmTunerRecord* record, RMuint32 index, RMuint8* value) {
  return Open(record) ? DTT71300_Register_Get(index, value) : kNotOpen;
}

RMuint32 Fm_Tuner_SetReg(FmTunerRecord* record, RMuint32 index, RMuint8 value) {
  return Open(record) ? DTT71300_Register_Set(index, value, &g_tunerContext) : kNotOpen;
}

RMuint32 DTT71300_Register_Get(RMuint32 index, RMuint8* value) {
  if (index >= kShadowBytes || !value) return kRefused;
  *value = g_tunerContext.shadow[index];
  return kOk;
}

RMuint32 DTT71300_Register_Set(RMuint32 index, RMuint8 value, FmTunerContext* context) {
  if (index >= kShadowBytes || !context) return kRefused;
  context->shadow[index] = value;
  // The PLL write takes all five bytes, so changing one resends the whole shadow. The new byte
  // stays in the shadow even when nothing is sent.
  return Th_WriteSub(context, context->shadow, kShadowBytes);
}

RMuint32 DTT71300_Tune(RMuint32 frequency, RMuint32 ifHz, RMuint32 flags, FmTunerContext* context,
                       RMuint32 stepSelector) {
  if (!context) return kRefused;
  // Divider and band both come from this sum, not from the channel frequency. 474000000 + 36166667
  // with the coarse step and flags 0x3 fills the shadow with 0b f5 b8 5c e3.
  const RMuint32 a = frequency + ifHz;
  const RMuint32 n = fm2050::Divider(a, stepSelector);
  RMuint8* s = context->shadow;
  s[0] = static_cast<RMuint8>((n >> 8) & 0xff);
  s[1] = static_cast<RMuint8>(n & 0xff);
  s[2] = fm2050::ControlByte(flags, stepSelector);
  s[3] = fm2050::BandByte(a, flags);
  s[4] = kAux;
  Th_WriteSub(context, s, kShadowBytes);
  return kOk;
}

}  // extern "C"
