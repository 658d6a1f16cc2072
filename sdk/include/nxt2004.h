/* NXT2004 8-VSB demodulator driver kit: the operations a tuner driver
 * calls and the port layer the kit calls back for bus access, locking,
 * sleeping and priorities. The device context is the caller's pointer,
 * handed back to every port-layer function. Operations return 0 for
 * success. */
#ifndef NXT2004_H
#define NXT2004_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NxtCoreControl */
#define NXT_CORE_ON 113
#define NXT_CORE_OFF 112
/* NxtGpioControl operations */
#define NXT_GPIO_DIRECTION 192
#define NXT_GPIO_OUTPUT 128
#define NXT_GPIO_MASK 64
/* NxtStop, NxtStart */
#define NXT_STOP_ACQUISITION 128
#define NXT_START_ANALOG 0
#define NXT_START_DIGITAL 0x8000
/* NxtIicXfer */
#define NXT_IIC_READ 0
#define NXT_IIC_WRITE 1
#define NXT_IIC_MAX_BYTES 10 /* a transfer carries fewer bytes */
#define NXT_FAT_AGC_WORDS 55

/* Second result of NxtGetFatSignalStatus: the fine level first. */
typedef struct {
  RMuint8 fine;
  RMuint8 reserved[3];
  RMuint32 snr;
} NxtFatSignalRecord;

RMuint32 NxtInit2004Driver(void* dev);
RMuint32 NxtCoreControl(void* dev, RMuint32 operation);
RMuint32 NxtExitDriver(void* dev);
RMuint32 NxtGpioControl(void* dev, RMuint32 operation, RMuint32* value);
RMuint32 NxtSetFatAgcData(void* dev, const RMint32* data);
RMuint32 NxtSetMpegMode(void* dev, RMuint32 clockPolarity, RMuint32 gated, RMuint32 parallel, RMuint32 valid);
RMuint32 NxtIicXfer(void* dev, RMuint32 direction, RMuint32 speed, RMuint32 count, RMuint8 address, RMuint8* data);
RMuint32 NxtStop(void* dev, RMuint32 mode);
RMuint32 NxtStart(void* dev, RMuint32 mode, RMuint32* result);
RMuint32 NxtGetFatLockStatus(void* dev, RMuint32* locked);
RMuint32 NxtGetFatSignalStatus(void* dev, RMuint32* coarse, NxtFatSignalRecord* record);

/* Port layer supplied by the user of the kit: 0 or 255 for the bus calls,
 * the mutex call's result (low 8 bits) for the critical sections. */
RMuint8 iicWrite(void* dev, RMuint8 address, RMuint32 count, RMuint8* bytes);
RMuint8 iicRead(void* dev, RMuint8 address, RMuint32 count, RMuint8* bytes);
RMuint8 iicRegWrite(void* dev, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint8* bytes);
RMuint8 iicRegRead(void* dev, RMuint8 address, RMuint8 reg, RMuint32 count, RMuint8* bytes);
RMuint8 NxtGetDev0Addr(void* dev);
RMuint8 NxtGetDev1Addr(void* dev);
RMuint8 NxtInitCriticalSection(void* dev, void** handle);
RMuint8 NxtDeleteCriticalSection(void* dev, void* handle);
RMuint8 NxtWaitForCriticalSection(void* dev, void* handle);
RMuint8 NxtLeaveCriticalSection(void* dev, void* handle);
RMuint8 NxtRequestCriticalSection(void* dev, void* handle);
RMuint8 NxtSuspendThread(void* dev, RMuint32 milliseconds);
RMuint8 NxtSetNormalPriority(void* dev);
RMuint8 NxtSetHighPriority(void* dev);
void NxtOnFatChannelLock(void* dev);
void NxtOnFatChannelLoss(void* dev);

#ifdef __cplusplus
}
#endif

#endif
