/* TDA6651 tuner board support library (stand-in): one state per unit
 * (units 0 and 1); the chip is reached only through the hooks given to
 * Init. 0 is success.
 *
 * Divider: N = (RF + 36166667 + 83333) / 166667 (the nearest step of
 * 166.667 kHz above the IF); bytes N >> 8 & 0x7f, N & 0xff, 0xca (step
 * 166.667 kHz), then band | charge pump: 0x01 below 161 MHz, 0x02 below
 * 444 MHz, else 0x08, with 0x60. After the write SetRf reads the status
 * byte until its bit 6 (phase lock), for at most 50 ms by the tick
 * hooks. */
#ifndef TMBSLTDA6651_H
#define TMBSLTDA6651_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef RMuint32 tmErrorCode_t;
typedef RMuint32 tmUnitSelect_t;

#define TM_OK 0u
#define TM_ERR_BAD_UNIT_NUMBER 0x1001u
#define TM_ERR_NOT_INITIALIZED 0x1002u
#define TM_ERR_BAD_PARAMETER 0x1003u
#define TM_ERR_IIC_ERR 0x1004u
#define TM_ERR_TIMEOUT 0x1005u

#define TMBSL_UNITS 2

/* System hooks (the caller's): time, I2C without a sub-address. */
typedef RMuint32 (*tmbslTickFn)(void);
typedef RMuint32 (*tmbslI2cFn)(RMuint32 address, RMuint32 flag, RMuint32 count, RMuint32* values);
typedef RMuint32 (*tmbslI2cBitFn)(RMuint32 address, RMuint32 reg, RMuint32 mask, RMuint32 value);

tmErrorCode_t tmbslTDA6651Init(tmUnitSelect_t unit, RMuint32 address, tmbslTickFn getTickTime,
                               tmbslTickFn getTickPeriod, tmbslTickFn getCommErrors, tmbslI2cFn write,
                               tmbslI2cBitFn writeBit, tmbslI2cFn read);
tmErrorCode_t tmbslTDA6651DeInit(tmUnitSelect_t unit);
tmErrorCode_t tmbslTDA6651GetSWVersion(tmUnitSelect_t unit, RMuint32* version);
tmErrorCode_t tmbslTDA6651SetPowerState(tmUnitSelect_t unit, RMuint32 state);
tmErrorCode_t tmbslTDA6651GetPowerState(tmUnitSelect_t unit, RMuint32* state);
tmErrorCode_t tmbslTDA6651SetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32 value);
tmErrorCode_t tmbslTDA6651GetConfig(tmUnitSelect_t unit, RMuint32 item, RMuint32* value);
tmErrorCode_t tmbslTDA6651Write(tmUnitSelect_t unit, RMuint32 count, const RMuint32* values);
tmErrorCode_t tmbslTDA6651WriteBit(tmUnitSelect_t unit, RMuint32 index, RMuint32 mask, RMuint32 value);
tmErrorCode_t tmbslTDA6651Read(tmUnitSelect_t unit, RMuint32* status);
tmErrorCode_t tmbslTDA6651SetRf(tmUnitSelect_t unit, RMuint32 hz);
tmErrorCode_t tmbslTDA6651GetRf(tmUnitSelect_t unit, RMuint32* hz);

#ifdef __cplusplus
}
#endif

#endif
