/* TUV1236D 8-VSB and NTSC module: an NXT2004 demodulator (driven through
 * its kit), the tuner PLL behind the demodulator's gate and an analogue IF
 * demodulator at 0x86. */
#ifndef TUV1236D_H
#define TUV1236D_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TUV1236D_AGC_WORDS 55
/* AGC set-up handed to the kit unchanged. */
extern TUNER_EXPORT const RMint32 tuv1236d_FatAgcData[TUV1236D_AGC_WORDS];

TUNER_EXPORT RMstatus tuv1236d_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tuv1236d_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tuv1236d_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tuv1236d_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus tuv1236d_Close(STunerInstance* inst);
TUNER_EXPORT RMstatus tuv1236d_GetAnalogSignalStatus(STunerInstance* inst, RMuint8* lock, RMuint8* status);

#ifdef __cplusplus
}
#endif

#endif
