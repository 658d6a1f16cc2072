/* TDA6650 DVB-T module: a Sharp VA1T5ED5070 NIM whose demodulator programs
 * the TDA6650 PLL; one module open at a time. */
#ifndef TDA6650_H
#define TDA6650_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

TUNER_EXPORT RMstatus tda6650_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tda6650_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tda6650_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tda6650_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                   RMuint32* result);
TUNER_EXPORT RMstatus tda6650_Close(STunerInstance* inst);
TUNER_EXPORT RMuint32 tda6650_register_read(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count);
TUNER_EXPORT RMuint32 tda6650_register_write(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count);

#ifdef __cplusplus
}
#endif

#endif
