/* FQ1216ME analogue tuner module with its TDA9885 IF demodulator. */
#ifndef FQ1216ME_H
#define FQ1216ME_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the driver calls of an analogue tuner module, all working on the caller's
   STunerInstance. Besides the property reads of GetData, a separate call takes two byte pointers
   for the lock and status of the analogue signal. */
TUNER_EXPORT RMstatus fq1216me_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus fq1216me_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus fq1216me_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus fq1216me_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus fq1216me_Close(STunerInstance* inst);
TUNER_EXPORT RMstatus fq1216me_GetAnalogSignalStatus(STunerInstance* inst, RMuint8* lock, RMuint8* status);

#ifdef __cplusplus
}
#endif

#endif
