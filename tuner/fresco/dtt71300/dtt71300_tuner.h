// The PLL of the FM2050 modules: the tuner record and hooks (Fm_Tuner_*)
// and the PLL word (DTT71300_Tune), shared by the TD1716F and DTT71300
// drivers.
#pragma once

#include "fm_userdef.h"

constexpr RMuint32 kFmTunerOpen = 0x71300000;

struct FmTunerRecord {
  RMuint32 marker;    // kFmTunerOpen once opened
  RMuint32 address;
  RMuint32 reserved;  // must stay 0
  FmDemodInstance* instance;
  RMuint32 stepSelector;  // 0: 62500 Hz, else 166667 Hz
  RMuint32 frequency;
  RMuint32 ifHz;
  RMuint32 flags;
};

extern "C" {
RMuint32 Fm_Tuner_Open(FmTunerRecord* record);
RMuint32 Fm_Tuner_Tune(FmTunerRecord* record);
RMuint32 Fm_Tuner_GetParam(FmTunerRecord* record);
RMuint32 Fm_Tuner_SetParam(FmTunerRecord* record);
RMuint32 Fm_Tuner_GetReg(FmTunerRecord* record, RMuint32 index, RMuint8* value);
RMuint32 Fm_Tuner_SetReg(FmTunerRecord* record, RMuint32 index, RMuint8 value);
RMuint32 DTT71300_Register_Get(RMuint32 index, RMuint8* value);
RMuint32 DTT71300_Register_Set(RMuint32 index, RMuint8 value, FmTunerContext* context);
RMuint32 DTT71300_Tune(RMuint32 frequency, RMuint32 ifHz, RMuint32 flags, FmTunerContext* context,
                       RMuint32 stepSelector);
}

// The divider, band and control bytes of a PLL word (for tests).
namespace fm2050 {
RMuint32 Divider(RMuint32 a, RMuint32 stepSelector);
RMuint8 BandByte(RMuint32 a, RMuint32 flags);
RMuint8 ControlByte(RMuint32 flags, RMuint32 stepSelector);
}  // namespace fm2050
