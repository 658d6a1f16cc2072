/* Tuner API: open a tuner module by model, tune, scan and read or set
 * numbered properties through a 32-bit handle. */
#ifndef TUNERAPI_H
#define TUNERAPI_H

#include "gpio_i2c.h"
#include "rmdef.h"
#include "tuner_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of the tuner library beside RM_OK and RM_ERROR. */
#define TUNER_INVALID_ARGUMENT ((RMstatus)15)
/* lgdt3303_Scan returns this when end lies below start. ce6353_Scan answers the same input with
   RM_OK and a result of 0, so a caller should look at both status and result. */
#define TUNER_NOTHING_FOUND ((RMstatus)18)

/* The numbers have a gap between 0x10208 and 0x1020a, so they can't index a table directly. Each
   enum here has its own block of values, and a mode passed as a model matches no enumerator. */
enum TunerModel {
  TunerModel_Philips_TUV1236D = 0x10202,
  TunerModel_Philips_FQ1216ME = 0x10203,
  TunerModel_Philips_TU1216 = 0x10204,
  TunerModel_Samsung_TDTE9251 = 0x10205,
  TunerModel_Sharp_TDA6650 = 0x10206,
  TunerModel_LG_TDA10046AHT = 0x10207,
  TunerModel_LG_H064F = 0x10208,
  TunerModel_LG_LGDT3304 = 0x1020a,
  TunerModel_Fresco_TD1716F = 0x1020b,
  TunerModel_Fresco_DTT71300 = 0x1020c,
  TunerModel_Auvitek_DTT768XX = 0x1020d
};

/* Drivers compare these with the standard field of the instance. The values jump from 0x10107 to
   0x1010c. */
enum TunerMode {
  TunerMode_Analog_BG = 0x10101,
  TunerMode_Analog_I = 0x10102,
  TunerMode_Analog_DK = 0x10103,
  TunerMode_Analog_L = 0x10104,
  TunerMode_Analog_Lp = 0x10105,
  TunerMode_Analog_NTSC = 0x10106,
  TunerMode_Analog_NTSC2 = 0x10107,
  TunerMode_Vsb_Parallel = 0x1010c,
  TunerMode_Vsb_Serial = 0x1010d,
  TunerMode_DvbT_Parallel = 0x1010e,
  TunerMode_DvbT_Serial = 0x1010f
};

enum TunerInput { TunerInput_1 = 0x10301, TunerInput_2 = 0x10302, TunerInput_3 = 0x10303 };

/* The CE6353 and LGDT3303 getters return RM_OK for a property they don't handle and leave the
   value untouched, so set the variable before the call. */
enum TunerProperty {
  TuneFrequency = 0x10501,
  TunerLowestFrequency = 0x10502,
  TunerHighestFrequency = 0x10503,
  SignalStatus = 0x10504,
  SignalQuality = 0x10505,
  SignalStrength = 0x10506,
  AnalogStatus = 0x10507,
  ChannelSpacing = 0x10508,
  FrequencyOffset = 0x10509,
  SpectralInversion = 0x1050a,
  Constellation = 0x1050b,
  GuardInterval = 0x1050c,
  TransmissionMode = 0x1050d,
  Hierarchy = 0x1050e,
  StreamPriority = 0x1050f,
  CodeRateHP = 0x10510,
  CodeRateLP = 0x10511,
  ExactFrequency = 0x10512
};

/* No value is zero. Compare with TunerSignal_Locked; a test for non-zero would also accept
   TunerSignal_NoSignal. */
enum TunerSignalStatus {
  TunerSignal_Failed = 0x10600,
  TunerSignal_NoSignal = 0x10601,
  TunerSignal_Searching = 0x10602,
  TunerSignal_Locked = 0x10603
};

/* The open request. */
typedef struct {
  RMuint32 model;
  RMuint32 standard;
  RMuint32 input;
  RMuint8 bandwidth; /* not read by the API */
  SGpioI2cBus* bus;
  RMuint8 demodAddress;
  RMuint8 rfAddress;
} STunerDeviceConfig;

#define TUNER_MAX_TUNERS 20

TUNER_EXPORT RMstatus tunerapiOpen(const STunerDeviceConfig* config, RMuint32* handle);
TUNER_EXPORT RMstatus tunerapiClose(RMuint32 handle);
TUNER_EXPORT RMstatus tunerapiTune(RMuint32 handle, RMuint32 frequency);
TUNER_EXPORT RMstatus tunerapiTuneDVBT(RMuint32 handle, RMuint32 frequency, RMuint32 bandwidth);
TUNER_EXPORT RMstatus tunerapiScan(RMuint32 handle, RMuint32 start, RMuint32 end, RMuint32* result);
TUNER_EXPORT RMstatus tunerapiGetProperty(RMuint32 handle, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tunerapiSetProperty(RMuint32 handle, RMuint32 property, const RMuint32* value);
TUNER_EXPORT RMuint32 FindTuner(RMuint32 handle);
TUNER_EXPORT RMuint32 FindEmptyIndex(void);

#ifdef __cplusplus
}
#endif

#endif
