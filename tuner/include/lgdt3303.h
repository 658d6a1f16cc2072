/* LGDT3303 ATSC module: an LGDT3303 8-VSB/QAM demodulator, a TDA9885 IF
 * demodulator for NTSC and a tuner PLL on the bus. No model id opens it;
 * a program calls these functions with an instance it filled itself. */
#ifndef LGDT3303_H
#define LGDT3303_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

TUNER_EXPORT extern RMuint8 LGDT3303_INIT_VSB_I2CDATA[12];
/* Register, value pairs selecting the operating mode of the other
 * standards (exported for programs; the driver itself writes only VSB's). */
TUNER_EXPORT extern RMuint8 LGDT3303_INIT_NTSC_I2CDATA[2];
TUNER_EXPORT extern RMuint8 LGDT3303_INIT_QAM64_I2CDATA[2];
TUNER_EXPORT extern RMuint8 LGDT3303_INIT_QAM256_I2CDATA[2];

TUNER_EXPORT RMstatus lgdt3303_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus lgdt3303_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus lgdt3303_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus lgdt3303_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus lgdt3303_Close(STunerInstance* inst);
/* SNR in dB from the demodulator's registers: 6, or the failure. */
TUNER_EXPORT RMstatus lgdt3303_getSNR(double* snr);

#ifdef __cplusplus
}
#endif

#endif
