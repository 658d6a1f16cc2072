/* FM2050 DVB-T demodulator driver kit: the kit's operations (FM2050_*),
 * which the user's port layer wraps as the Fm_* functions, and the register
 * functions the kit calls back (device argument unused by the port layer).
 * Results: 0 for success. */
#ifndef FM2050_H
#define FM2050_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FM2050_CHIP_ID_FIRST 0x20500000u
#define FM2050_CHIP_ID_LAST 0x2050ffffu
#define FM2050_CONFIG_WORDS 12
#define FM2050_CONFIG_BYTES 48
#define FM2050_FIRMWARE_SIZE 8044
#define FM2050_VID_FRQ_WORDS 7

/* Results beside 0. */
#define FM_ERR_FAILED 1
#define FM_ERR_NULL 2
#define FM_ERR_CHIP_ID 4
#define FM_ERR_SIZE 16
#define FM_ERR_REGISTER_SIZE 256

/* Parameters. */
enum {
  FM_PARM_VID_FRQ = 2,
  FM_PARM_VID_BNDW = 8,
  FM_PARM_STATUS = 14,
  FM_PARM_SNR = 15,
  FM_PARM_BER = 17,
  FM_PARM_AGC_TIME = 20,
  FM_PARM_DEVICE_ANSWERS = 33,
  FM_PARM_MICRO_RUNNING = 34,
  FM_PARM_AGC_REFERENCE = 36
};

/* A demodulator instance: word 1 is the chip id. */
typedef struct {
  RMuint32 marker;
  RMuint32 chipId;
  RMuint32 config[FM2050_CONFIG_WORDS];
  RMuint32 sleepMode;
  RMuint32 agc;
} FmDemodInstance;

RMuint32 FM2050_Open(RMuint32 chipId, const RMuint32* config, RMuint32 configBytes, FmDemodInstance** instance);
RMuint32 FM2050_Close(FmDemodInstance* instance);
RMuint32 FM2050_ParameterSet(FmDemodInstance* instance, RMuint32 parameter, const RMuint32* value, RMuint32 flags);
RMuint32 FM2050_ParameterGet(FmDemodInstance* instance, RMuint32 parameter, RMuint32* values);
RMuint32 FM2050_FirmwareLoad(FmDemodInstance* instance, const RMuint8* image, RMuint32 size);
RMuint32 FM2050_Demodulate(FmDemodInstance* instance, RMuint32 mode, RMuint32 hierarchy, RMuint32 priority);
RMuint32 FM2050_HostI2CWrite(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, const RMuint8* bytes,
                             RMuint32 count);
RMuint32 FM2050_HostI2CRead(FmDemodInstance* instance, RMuint8 address, RMuint32 flags, RMuint8* bytes,
                            RMuint32 count);
RMuint32 FM2050_SleepModeGet(FmDemodInstance* instance, RMuint32* mode);
RMuint32 FM2050_SleepModeSet(FmDemodInstance* instance, RMuint32 mode);
RMuint32 FM2050_AGCGet(FmDemodInstance* instance, RMuint32* agc);
RMuint32 FM2050_AGCSet(FmDemodInstance* instance, RMuint32 agc);

/* Register functions of the port layer: 0, 1 for a bus failure, 16 for
 * more than 5 bytes. */
RMuint32 Fm_WriteByte(void* device, RMuint16 reg, RMuint8 value);
RMuint32 Fm_ReadByte(void* device, RMuint16 reg, RMuint8* value);
RMuint32 Fm_WriteField(void* device, RMuint16 reg, RMuint8 value, RMuint8 mask);
RMuint32 Fm_ReadField(void* device, RMuint16 reg, RMuint8* value, RMuint8 mask);
RMuint32 Fm_WriteArray(void* device, RMuint16 reg, const RMuint8* bytes, RMuint32 count);
RMuint32 Fm_WriteSub(void* device, RMuint16 reg, RMuint32 value, RMuint32 size);
RMuint32 Fm_ReadSub(void* device, RMuint16 reg, RMuint32* value, RMuint32 size);
RMuint32 Fm_WriteLong(void* device, RMuint16 reg, RMuint32 low, RMuint32 high, RMuint32 size);
RMuint32 Fm_ReadLong(void* device, RMuint16 reg, RMuint64* value, RMuint32 size);

#ifdef __cplusplus
}
#endif

#endif
