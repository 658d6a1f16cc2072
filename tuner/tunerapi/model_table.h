// The model table of the tuner API: which driver a model id opens, how the
// open request's two addresses map into the instance, the limits the API
// presets and the unit rule. Tests put recording drivers into its rows.
#pragma once

#include "tunerdrv.h"

namespace tunerapi {

enum class AddressMap {
  None,
  DemodAndSecondTuner,  // demodulator, second tuner address = RF
  IfDemodAndTuner,      // IF demodulator = demodulator, tuner = RF
  TunerAndDemod,        // tuner = RF, demodulator
  Kit                   // tuner = RF, demodulator, second tuner = RF
};

enum class UnitRule {
  None,      // unit 0
  TU1216,    // two units with in-use flags
  SharedTU   // g_uNumTU1216Tuners (always 0)
};

struct ModelRow {
  RMuint32 model;
  TunerInitFn Init;  // null: the model opens nothing (15)
  TunerSetFrequencyFn SetFrequency;
  TunerGetDataFn GetData;
  TunerScanFn Scan;
  TunerCloseFn Close;
  AddressMap map;
  RMuint32 lowest;  // 0: set by Init
  RMuint32 highest;
  UnitRule unit;
  bool frequencyFromDriver;  // TuneFrequency asked of the driver's GetData
};

// The row of `model`, or null.
ModelRow* FindModelRow(RMuint32 model);

// For tests: frees every open instance and clears the table and the unit
// flags (handles keep counting up).
void ClearTable();
// For tests: the unit flags of the two TU1216 units.
RMuint8 UnitFlag(RMuint32 unit);

}  // namespace tunerapi
