/* TU1216 DVB-T module: a TDA10046 demodulator (DSP program loaded over
 * I2C) and a TDA6651 tuner, programmed through NXP's board support
 * libraries; two units. */
#ifndef TU1216_H
#define TU1216_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TU1216_DSP_SIZE 24532
TUNER_EXPORT extern RMuint8 progoak_host_v26[TU1216_DSP_SIZE];

TUNER_EXPORT RMstatus tu1216_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tu1216_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tu1216_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tu1216_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                  RMuint32* result);
TUNER_EXPORT RMstatus tu1216_Close(STunerInstance* inst);
TUNER_EXPORT RMstatus tu1216_Detect(STunerInstance* inst);
TUNER_EXPORT RMstatus tu1216_DspReady(STunerInstance* inst);
TUNER_EXPORT RMstatus tu1216_LoadDsp(STunerInstance* inst);
/* The demodulator's RF reading: current frequency and FrequencyOffset value. */
TUNER_EXPORT RMstatus tu1216_GetRfOffset(STunerInstance* inst, RMuint32* offsetValue);

/* Hooks handed to the BSLs: 1 on success, 0 on failure (counted). */
TUNER_EXPORT RMuint32 tu1216_GetTickTime(void);
TUNER_EXPORT RMuint32 tu1216_GetTickPeriod(void);
TUNER_EXPORT RMuint32 tu1216_GetCommErrors(void);
TUNER_EXPORT RMuint32 tu1216_I2cWrite(RMuint32 address, RMuint32 flag, RMuint32 count, RMuint32* values);
TUNER_EXPORT RMuint32 tu1216_I2cRead(RMuint32 address, RMuint32 flag, RMuint32 count, RMuint32* values);
TUNER_EXPORT RMuint32 tu1216_I2cWriteBit(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value);
TUNER_EXPORT RMuint32 tu1216_I2cWriteSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* values);
TUNER_EXPORT RMuint32 tu1216_I2cReadSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* values);
TUNER_EXPORT RMuint32 tu1216_I2cWriteBitSubaddress(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value);

/* The bus of the instance being served, shared by the TU1216, TDTE9251
 * and TDA6650 drivers (each entry point points it at its own instance's
 * bus first), and their count of failed transfers. */
extern const SGpioI2cBus* g_pI2cContext;
extern RMuint32 g_uI2cErrors;

#ifdef __cplusplus
}
#endif

#endif
