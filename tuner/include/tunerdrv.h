/* Model-driver interface: the per-open instance record, the five entry
 * points every driver exports, and the functions the drivers share (the
 * step-and-lock scan, the channel-spacing getter, the register-level I2C
 * functions with their busy flag, the template driver). */
#ifndef TUNERDRV_H
#define TUNERDRV_H

#include "gpio_i2c.h"
#include "rmdef.h"
#include "tuner_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The CE6353 driver reads word 1 of such a block, the channel spacing in Hz, and its scan builds a
   block of this size for each tune. */
#define TUNER_PARAM_WORDS 11

/* Declared ahead because the pointer types take the record as a parameter while the record holds
   those pointers. */
struct STunerInstance;
typedef RMstatus (*TunerInitFn)(struct STunerInstance* inst, RMuint8 reinitialise);
typedef RMstatus (*TunerSetFrequencyFn)(struct STunerInstance* inst, RMuint32 frequency, RMuint32* params);
typedef RMstatus (*TunerGetDataFn)(struct STunerInstance* inst, RMuint32 property, RMuint32* value);
/* The CE6353 and LGDT3303 scans don't look at the abort byte, so setting it doesn't end them
   early. */
typedef RMstatus (*TunerScanFn)(struct STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                RMuint32* result);
typedef RMstatus (*TunerCloseFn)(struct STunerInstance* inst);

/* Programs may fill this record themselves and pass it to the shared library, so field order and
   sizes are part of the binary interface: a field moved or inserted requires both sides to be
   rebuilt. */
typedef struct STunerInstance {
  RMuint32 standard;
  RMuint32 model;
  RMuint32 input;
  RMuint32 handle;
  /* The CE6353 and LGDT3303 drivers keep this pointer from Init until Close, so the bus must live
     that long. */
  SGpioI2cBus* bus;
  RMuint32 unit;
  RMuint8 ifDemodAddress;
  /* Copied at Init by those two drivers, like demodAddress; a later change has no effect until
     Init runs again. */
  RMuint8 tunerAddress;
  RMuint8 demodAddress;
  RMuint8 tunerAddress2;
  /* Both limits are outputs of Init there, which overwrites what a program stored. */
  RMuint32 lowestFrequency;
  RMuint32 highestFrequency;
  RMuint32 defaultStep;
  RMuint32 currentFrequency;
  TunerInitFn Init;
  RMuint32 tuneParams[TUNER_PARAM_WORDS];
  TunerSetFrequencyFn SetFrequency;
  TunerGetDataFn GetData;
  RMuint8 scanAbort;
  TunerScanFn Scan;
  TunerCloseFn Close;
} STunerInstance;

TUNER_EXPORT RMstatus generic_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                   RMuint32* result);
TUNER_EXPORT RMstatus generic_GetData_ChannelSpacing(STunerInstance* inst, RMuint32* value);

/* Register functions of the tuner modules. */
TUNER_EXPORT RMstatus tuner_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8* value);
TUNER_EXPORT RMstatus tuner_write_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8 value);
/* The count is in register, value pairs, not bytes: the CE6353 driver passes 5 for its ten-byte
   table. Passing the byte size would run past the end. */
TUNER_EXPORT RMstatus tuner_init_i2c(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* table,
                                     RMuint32 count);
TUNER_EXPORT RMstatus tuner_read_i2c_16bit(const SGpioI2cBus* bus, RMuint8 address, RMuint16 reg,
                                           RMuint8* value);
TUNER_EXPORT RMstatus read_PLL(const SGpioI2cBus* bus, RMuint8 address, RMuint8* value);
TUNER_EXPORT RMstatus write_PLL(const SGpioI2cBus* bus, RMuint8 address, const RMuint8* data, RMuint32 count);
/* Non-zero means success, the reverse habit to the RMstatus functions; each value takes a 32-bit
   word. */
TUNER_EXPORT RMuint32 lgdt3303_read_pll(const SGpioI2cBus* bus, RMuint8 address, RMuint32 flag, RMuint32 count,
                                        RMuint32* values);
TUNER_EXPORT RMstatus tda9885_write_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8 reg, RMuint8 value);
TUNER_EXPORT RMstatus tda9885_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint8* value);
TUNER_EXPORT RMstatus lgdt3304_read_i2c(const SGpioI2cBus* bus, RMuint8 address, RMuint16 reg, RMuint8* value);

/* Template driver. */
TUNER_EXPORT RMstatus tunername_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus tunername_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus tunername_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus tunername_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                     RMuint32* result);
TUNER_EXPORT RMstatus tunername_Close(STunerInstance* inst);

#ifdef __cplusplus
}
#endif

#endif
