/* Auvitek AU8524 8-VSB demodulator driver kit: the channel-parameter
 * record, the kit's operations and the port layer it calls back (0 for
 * success, 0x8000 for a bus failure).
 *
 * AU_SetChannel programs the DTT768xx PLL at the tuner address with one
 * Auvitek_WriteTuner of sub-address N bits 8-14 and the bytes
 * [N bits 0-7, 0xce, band]: N = (MHz × 1000000 + 44000000) / 62500 in
 * integers (62500 Hz steps, IF 44 MHz), band 0x01 below 160 MHz, 0x02 below
 * 442 MHz, else 0x04. It then starts acquisition and polls the lock
 * register up to 10 times, 10 ms apart: 0 locked, 1 not locked, 0x8000 a
 * bus failure. */
#ifndef AU8524_H
#define AU8524_H

#include <stddef.h>

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AU_BUS_FAILURE 0x8000
#define AU_INPUT_CABLE 0
#define AU_INPUT_AIR 1
#define AU_TS_SERIAL 1
#define AU_TS_PARALLEL 2

/* Channel parameters: 56 bytes; the fields named kit* are the kit's own. */
typedef struct {
  RMuint8 reserved;   /* 0 */
  RMuint8 inputMode;  /* AU_INPUT_AIR or AU_INPUT_CABLE */
  RMuint8 kit2[2];
  RMuint32 enable;    /* 1 */
  RMuint32 tsMode;    /* AU_TS_PARALLEL or AU_TS_SERIAL */
  RMuint8 setFreq;    /* 1 */
  RMuint8 kit13[3];
  double frequencyMHz; /* whole MHz */
  RMuint8 kit24[32];
} AU_ChannelPara;

#ifdef __cplusplus
static_assert(sizeof(AU_ChannelPara) == 56, "channel parameters are 56 bytes");
static_assert(offsetof(AU_ChannelPara, inputMode) == 1, "input mode at 1");
static_assert(offsetof(AU_ChannelPara, enable) == 4, "word at 4");
static_assert(offsetof(AU_ChannelPara, tsMode) == 8, "transport-stream mode at 8");
static_assert(offsetof(AU_ChannelPara, setFreq) == 12, "byte at 12");
static_assert(offsetof(AU_ChannelPara, frequencyMHz) == 16, "frequency at 16");
#endif

RMuint16 AU_Initialize(AU_ChannelPara* para);
RMuint16 AU_SetPara(AU_ChannelPara para);
RMuint16 AU_SetChannel(void);
RMuint16 AU_Timer(void);
RMuint16 AU_GetATSCSignalQuality(double* snr);
RMuint16 AU_GetSignalLevel(RMuint16* level);

/* Port layer supplied by the user of the kit. */
RMuint16 Auvitek_ResetChip(void);
void Auvitek_TimeDelay(RMuint32 milliseconds);
RMuint16 Auvitek_WriteReg(RMuint16 reg, RMuint8 value);
RMuint16 Auvitek_ReadReg(RMuint16 reg, RMuint8* value);
RMuint16 Auvitek_WriteTuner(void* device, RMuint16 subAddress, const RMuint8* bytes, RMuint32 count);
RMuint16 Auvitek_ReadTuner(void* device, RMuint16 subAddress, RMuint8* bytes, RMuint32 count);

#ifdef __cplusplus
}
#endif

#endif
