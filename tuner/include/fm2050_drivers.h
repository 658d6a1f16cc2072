/* TD1716F and DTT71300 DVB-T modules on the FM2050 demodulator, and the
 * port-layer wrappers of the FM2050 kit (Fm_*) that a loading program may
 * call. */
#ifndef FM2050_DRIVERS_H
#define FM2050_DRIVERS_H

#include "fm2050.h"
#include "tunerdrv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the entry points of two DVB-T modules and the kit wrappers they run on. Init opens the
   kit and loads the firmware, SetFrequency tunes and refreshes the lock state, GetData reports it,
   and Close releases the device. Each module has its own driver globals, but the family admits one
   open driver at a time, so one module must be closed before the other is initialised. */
TUNER_EXPORT RMstatus td1716f_Init(STunerInstance* inst, RMuint8 reinitialise);
/* params is ignored; the bandwidth is fixed at 8 MHz. */
TUNER_EXPORT RMstatus td1716f_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
/* An unknown property also returns RM_OK and leaves *value untouched, so preset it. */
TUNER_EXPORT RMstatus td1716f_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
/* Returns RM_OK without scanning or writing to result, so success does not mean a channel was
   found. */
TUNER_EXPORT RMstatus td1716f_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                   RMuint32* result);
TUNER_EXPORT RMstatus td1716f_Close(STunerInstance* inst);

TUNER_EXPORT RMstatus dtt71300_Init(STunerInstance* inst, RMuint8 reinitialise);
TUNER_EXPORT RMstatus dtt71300_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params);
TUNER_EXPORT RMstatus dtt71300_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value);
TUNER_EXPORT RMstatus dtt71300_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8* abort,
                                    RMuint32* result);
TUNER_EXPORT RMstatus dtt71300_Close(STunerInstance* inst);

/* Kit wrappers: 2 for a null instance, 4 for a chip id outside
 * 0x20500000-0x2050ffff, else the kit's result. */
TUNER_EXPORT RMuint32 Fm_Demod_Open(RMuint32 chipId, const RMuint32* config, RMuint32 configBytes,
                                    FmDemodInstance** instance);
/* The family code clears its pointer right after this call, so the instance is not used or closed
   again. */
TUNER_EXPORT RMuint32 Fm_Demod_Close(FmDemodInstance* instance);
TUNER_EXPORT RMuint32 Fm_Parameter_Set(FmDemodInstance* instance, RMuint32 parameter, const RMuint32* value,
                                       RMuint32 flags);
/* The number of words written depends on the parameter: FM_PARM_VID_FRQ needs room for
   FM2050_VID_FRQ_WORDS, the status for one. */
TUNER_EXPORT RMuint32 Fm_Parameter_Get(FmDemodInstance* instance, RMuint32 parameter, RMuint32* values);
TUNER_EXPORT RMuint32 Fm_Firmware_Load(FmDemodInstance* instance, const RMuint8* image, RMuint32 size);
/* Does not wait for lock in the family's use: SetFrequency pauses after it and then reads
   FM_PARM_STATUS. */
TUNER_EXPORT RMuint32 Fm_Demodulate(FmDemodInstance* instance, RMuint32 mode, RMuint32 hierarchy,
                                    RMuint32 priority);
TUNER_EXPORT RMuint32 Fm_HostI2C_Write(FmDemodInstance* instance, RMuint8 address, RMuint32 flags,
                                       const RMuint8* bytes, RMuint32 count);
TUNER_EXPORT RMuint32 Fm_HostI2C_Read(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, RMuint8* bytes,
                                      RMuint32 count);
TUNER_EXPORT RMuint32 Fm_SleepMode_Get(FmDemodInstance* instance, RMuint32* mode);
TUNER_EXPORT RMuint32 Fm_SleepMode_Set(FmDemodInstance* instance, RMuint32 mode);
TUNER_EXPORT RMuint32 Fm_AGC_Get(FmDemodInstance* instance, RMuint32* agc);
TUNER_EXPORT RMuint32 Fm_AGC_Set(FmDemodInstance* instance, RMuint32 agc);
TUNER_EXPORT RMuint32 Fm_ChanScan_Set(FmDemodInstance* instance, const void* scan);
TUNER_EXPORT RMuint32 Fm_ChanScan_Get(FmDemodInstance* instance, void* scan);
TUNER_EXPORT RMuint32 Fm_Sleep(FmDemodInstance* instance);
TUNER_EXPORT RMuint32 Fm_SetBulkMode(FmDemodInstance* instance, RMuint32 mode);
/* A demodulator register of 1-8 bytes (sizes 5-8 at bits (size & 3) × 8
 * of the 64-bit forms); 256 for more than 8. */
TUNER_EXPORT RMuint32 Fm_Register_Set(FmDemodInstance* instance, RMuint16 reg, RMuint32 size, RMuint32 value);
/* By the rule above, size 5 sits at bit 8, size 6 at 16, size 7 at 24 and size 8 at 0. */
TUNER_EXPORT RMuint32 Fm_Register_Get(FmDemodInstance* instance, RMuint16 reg, RMuint32 size, RMuint32* value);

#ifdef __cplusplus
}
#endif

#endif
