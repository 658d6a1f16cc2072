/* TDTE9251 DVB-T module: a Zarlink MT352 demodulator that programs the
 * tuner PLL through its own tuner port; one module open at a time. */
#ifndef TDTE9251_H
#define TDTE9251_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

TUNER_EXPORT RMstatus tdte9251_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tdte9251_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tdte9251_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tdte9251_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus tdte9251_Close(STunerInstance* inst);
TUNER_EXPORT RMstatus tdte9251_Detect(STunerInstance* inst);

#ifdef __cplusplus
}
#endif

#endif
