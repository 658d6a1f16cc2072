/* CE6353 DVB-T module: a CE6353 COFDM demodulator that programs its tuner
 * PLL through its own registers. No model id opens it; a program calls
 * these functions with an instance it filled itself. */
#ifndef CE6353_H
#define CE6353_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

TUNER_EXPORT extern RMuint8 CE6353_INIT_I2CDATA[10];
TUNER_EXPORT extern RMuint8 CE6353_PLL_I2CDATA[10];
TUNER_EXPORT extern RMuint8 CE6353_SET_FREQ_I2CDATA[20];

TUNER_EXPORT RMstatus ce6353_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus ce6353_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus ce6353_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus ce6353_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                  RMuint32* result);
TUNER_EXPORT RMstatus ce6353_Close(STunerInstance* inst);

#ifdef __cplusplus
}
#endif

#endif
