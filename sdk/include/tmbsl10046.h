/* TDA10046 COFDM demodulator board support library (stand-in): one state
 * per unit (units 0 and 1); the chip is reached only through the hooks
 * given to Init, the tuner only through its BSL's functions, with the
 * demodulator's I2C gate (register 0x07 bit 1) opened around each call.
 * 0 is success.
 *
 * Parameter codes: 0 asks for detection; SI 1-2, Mod 1-11, GI 1-4, FFT
 * 1-2, Hrch 1-4, HPLP 1-2, VRHP and VRLP 1-8, RF offset 1-9. A detected
 * parameter reads back the code the chip's TPS registers give (0x04:
 * bits 1-0 constellation, 3-2 guard, 4 FFT, 6-5 hierarchy; 0x05: bits
 * 2-0 HP rate, 5-3 LP rate).
 *
 * RF offset codes 1-9 tune the PLL 0, +125, -125, +166.666, -166.666,
 * +333.333, -333.333, +500 or -500 kHz off the channel's frequency. With
 * 0 the offset is detected: when the front end does not lock at the
 * channel's frequency, the acquisition step tries codes 2-9 in that order
 * (once per tuning) and keeps the first that locks, else tunes back to
 * code 1. GetRF answers the channel's frequency and the code tuned.
 *
 * Manager, the acquisition step: state 2 (searching) for a settable
 * number of steps after SetRF or StartScan (sim_nxpbsl_search_steps),
 * then 0 (locked) or 1 (no signal) from register 0x06 bit 3. A scan
 * moves on by the channel spacing while there is no signal and reports 1
 * after its end frequency. */
#ifndef TMBSL10046_H
#define TMBSL10046_H

#include "tmbslTDA6651.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef RMuint32 (*tmbslI2cSubFn)(RMuint32 address, RMuint32 reg, RMuint32 count, RMuint32* values);

/* The tuner BSL's twelve functions, in this order. */
typedef struct {
  tmErrorCode_t (*Init)(tmUnitSelect_t, RMuint32, tmbslTickFn, tmbslTickFn, tmbslTickFn, tmbslI2cFn,
                        tmbslI2cBitFn, tmbslI2cFn);
  tmErrorCode_t (*DeInit)(tmUnitSelect_t);
  tmErrorCode_t (*GetSWVersion)(tmUnitSelect_t, RMuint32*);
  tmErrorCode_t (*SetPowerState)(tmUnitSelect_t, RMuint32);
  tmErrorCode_t (*GetPowerState)(tmUnitSelect_t, RMuint32*);
  tmErrorCode_t (*SetConfig)(tmUnitSelect_t, RMuint32, RMuint32);
  tmErrorCode_t (*GetConfig)(tmUnitSelect_t, RMuint32, RMuint32*);
  tmErrorCode_t (*Write)(tmUnitSelect_t, RMuint32, const RMuint32*);
  tmErrorCode_t (*WriteBit)(tmUnitSelect_t, RMuint32, RMuint32, RMuint32);
  tmErrorCode_t (*Read)(tmUnitSelect_t, RMuint32*);
  tmErrorCode_t (*SetRf)(tmUnitSelect_t, RMuint32);
  tmErrorCode_t (*GetRf)(tmUnitSelect_t, RMuint32*);
} tmbslTunerFunc_t;

#define TMBSL10046_CONFIG_MODE 0     /* 0x57540010 parallel, 0x57540011 serial */
#define TMBSL10046_CONFIG_FREQ_ERR 10 /* carrier frequency error, Hz (signed) */

tmErrorCode_t tmbsl10046Init(tmUnitSelect_t unit, RMuint32 address, tmbslTickFn getTickTime,
                             tmbslTickFn getTickPeriod, tmbslTickFn getCommErrors, tmbslI2cSubFn write,
                             tmbslI2cBitFn writeBit, tmbslI2cSubFn read, tmUnitSelect_t tunerUnit,
                             const tmbslTunerFunc_t* tuner);
tmErrorCode_t tmbsl10046DeInit(tmUnitSelect_t unit);
tmErrorCode_t tmbsl10046SetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32 value);
tmErrorCode_t tmbsl10046GetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32* value);

tmErrorCode_t tmbsl10046SetCS(tmUnitSelect_t unit, RMuint32 hz);
tmErrorCode_t tmbsl10046SetRF(tmUnitSelect_t unit, RMuint32 hz, RMuint32 offsetCode);
tmErrorCode_t tmbsl10046SetSI(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetVRHP(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetVRLP(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetMod(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetGI(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetFFT(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetHrch(tmUnitSelect_t unit, RMuint32 code);
tmErrorCode_t tmbsl10046SetHPLP(tmUnitSelect_t unit, RMuint32 code);

tmErrorCode_t tmbsl10046GetCS(tmUnitSelect_t unit, RMuint32* hz);
tmErrorCode_t tmbsl10046GetRF(tmUnitSelect_t unit, RMuint32* hz, RMuint32* offsetCode);
tmErrorCode_t tmbsl10046GetSI(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetMod(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetGI(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetFFT(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetHrch(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetHPLP(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetVRHP(tmUnitSelect_t unit, RMuint32* code);
tmErrorCode_t tmbsl10046GetVRLP(tmUnitSelect_t unit, RMuint32* code);
/* Signal level: register 0x52 - 154 as a signed byte. */
tmErrorCode_t tmbsl10046GetLVL(tmUnitSelect_t unit, RMint8* level);

tmErrorCode_t tmbsl10046StartScan(tmUnitSelect_t unit, RMuint32 endHz);
tmErrorCode_t tmbsl10046Manager(tmUnitSelect_t unit, RMuint32* state);

#ifdef __cplusplus
}
#endif

#endif
