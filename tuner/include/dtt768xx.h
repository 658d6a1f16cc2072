/* DTT768XX 8-VSB module: an AU8524 demodulator and a DTT768xx tuner, both
 * driven through the AU8524 kit. */
#ifndef DTT768XX_H
#define DTT768XX_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero (set by the loading program) turns on the driver's debug lines. */
extern TUNER_EXPORT RMuint8 bDebugFlags;

TUNER_EXPORT RMstatus dtt768xx_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus dtt768xx_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus dtt768xx_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus dtt768xx_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus dtt768xx_Close(STunerInstance* inst);

#ifdef __cplusplus
}
#endif

#endif
