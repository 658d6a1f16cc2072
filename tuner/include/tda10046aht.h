/* TDA10046AHT DVB-T module: a TDA10046 COFDM demodulator whose DSP program
 * the host loads over I2C, and a tuner PLL behind the demodulator's I2C
 * gate. No model id opens it; a program calls these functions with an
 * instance it filled itself. */
#ifndef TDA10046AHT_H
#define TDA10046AHT_H

#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bound is part of the array declaration below, so sizeof works for programs that include this
   header. TU1216_DSP_SIZE is 24532, four bytes more, so neither bound can stand in for the other. */
#define TDA10046AHT_DSP_SIZE 24528
/* Exported without const, and there is one copy per process, so a change to its bytes reaches
   every later user of the array. */
TUNER_EXPORT extern RMuint8 DSPcode10046RAM[TDA10046AHT_DSP_SIZE];
TUNER_EXPORT extern RMuint8 dmI2cAddr_tda10046aht;
TUNER_EXPORT extern RMuint8 pllI2cAddr;
TUNER_EXPORT extern RMuint32 g_pI2cE;

/* These five entry points have the signatures of the TunerInitFn to TunerCloseFn pointer types, so
   a program can store them in its instance record. Change a parameter here and in those types
   together. */
TUNER_EXPORT RMstatus tda10046aht_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tda10046aht_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tda10046aht_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tda10046aht_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                       RMuint32* result);
TUNER_EXPORT RMstatus tda10046aht_Close(STunerInstance* inst);
TUNER_EXPORT RMstatus tda10046aht_GetSignalStatus(RMuint32* status);

/* Bus functions: 1 on success, 0 on failure (counted in g_pI2cE); one
 * 32-bit word per byte. */
TUNER_EXPORT RMuint32 tda10046aht_I2cRead(RMuint32 address, RMuint32 zero, RMuint32 count, RMuint32* out);
TUNER_EXPORT RMuint32 tda10046aht_I2cWrite(RMuint32 address, RMuint32 zero, RMuint32 count, const RMuint32* data);
/* The output needs room for count 32-bit words, not count bytes: reading 3 registers takes a
   12-byte buffer. */
TUNER_EXPORT RMuint32 tda10046aht_I2cReadSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* out);
/* Test the result against 0, not against RM_OK: success here is 1, unlike in the RMstatus
   functions above. */
TUNER_EXPORT RMuint32 tda10046aht_I2cWriteSubaddress(RMuint32 address, RMuint32 reg, RMuint32 count,
                                                     const RMuint32* data);
TUNER_EXPORT RMuint32 tda10046aht_I2cWriteBitSubaddress(RMuint32 address, RMuint32 reg, RMuint32 mask,
                                                        RMuint32 value);
TUNER_EXPORT RMuint32 tda10046aht_I2cWriteBit(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value);
TUNER_EXPORT RMuint32 tda10046aht_GetTickPeriod(void);
TUNER_EXPORT RMuint32 tda10046aht_GetTickTime(void);
TUNER_EXPORT RMuint32 tda10046aht_GetCommErrors(void);
TUNER_EXPORT RMuint32 ChipRead(RMuint32 reg);
/* There is no result, so the call itself can't tell its caller that a write failed. */
TUNER_EXPORT void ChipWrite(RMuint32 reg, RMuint32 value);

/* Chip functions. */
TUNER_EXPORT void P10046_TunerI2C_Connect(RMuint32 on);
TUNER_EXPORT RMuint32 ReadLockI2cStatus(void);
TUNER_EXPORT RMuint32 P10046_TunerPllLockStatus(RMuint8* status);
TUNER_EXPORT void P10046_MakePllData(float mhz, RMuint32 ignored, RMuint8* out);
/* The length isn't passed, so the caller must supply as many bytes as the function expects. */
TUNER_EXPORT void P10046_SetPll(const RMuint8* bytes);
TUNER_EXPORT void P10046_SetDualAgc(void);
TUNER_EXPORT void P10046_ChannelChange(RMuint32 ignored, RMuint32 type);
TUNER_EXPORT RMuint32 P10046_GetChipID(void);
TUNER_EXPORT RMuint32 P10046_GetDspVersion(void);
TUNER_EXPORT RMuint32 P10046_GetLockStatus(void);
TUNER_EXPORT RMuint32 P10046_IsFELock(void);
TUNER_EXPORT RMuint32 P10046_DspOk(void);
TUNER_EXPORT RMuint32 P10046_GetAGC(void);
TUNER_EXPORT RMuint32 P10046_GetSignalCN(void);
TUNER_EXPORT RMuint32 P10046_GetError(void);
/* Signed, unlike the readings around it; mixing it with unsigned values in a comparison would turn
   a negative result into a huge one. */
TUNER_EXPORT RMint32 P10046_GetBER(void);
TUNER_EXPORT void P10046_GetTPS(RMuint8* out);
TUNER_EXPORT void P10046_SetRFOffset(float mhz);
TUNER_EXPORT RMuint32 P10046_GetSignalQuality(void);
TUNER_EXPORT RMuint32 P10046_GetSignalStrength(void);
/* Reports an RMstatus, whereas the neighbouring chip functions that return a value use plain
   RMuint32. */
TUNER_EXPORT RMstatus P10046_BootByHost(void);

#ifdef __cplusplus
}
#endif

#endif
