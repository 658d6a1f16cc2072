/* Test controls of the demodulators that the tuner kits drive, on the
 * simulated chip bus (sim_llad.h has the bus, the PLLs and the RF world).
 *
 * NXT2004 (8-bit sub-address, auto-increment): 0x00 chip id 0x04, 0x01 core
 * (1 on), 0x08 tuner gate (bit 0 open: the slaves put behind it answer),
 * 0x10-0x12 GPIO registers (direction, output, mask), 0x20-0x56 AGC table
 * (the low byte of each word), 0x60-0x63 MPEG mode, 0x70 acquisition
 * (0 stopped, 1 analogue, 2 digital), 0x71 lock (bit 0: acquisition
 * digital and the PLL tuned within 1 MHz of a VSB channel), 0x72 coarse
 * level (channel level / 20), 0x73 fine level (channel level % 20).
 *
 * FM2050 (16-bit sub-address): 0x4010 four bytes chip id 0x20500001
 * (least significant first), 0x4020 bandwidth, 0x4024 and 0x4028 the two
 * open parameters, 0x0620 micro reserve byte; firmware: 0x1001 begin,
 * 0x1000 data (every byte appended), 0x1002 end (the micro runs when the
 * image is 8044 bytes and its last four bytes, least significant first,
 * are the sum of the others), 0x1003 micro running; 0x0140 demodulate
 * (mode byte); 0x4030 status (1 locked: demodulating and the PLL behind
 * tuned within 1 MHz of a DVB-T channel), 0x4034 SNR figure (channel SNR
 * × 6), 0x4038 bit error rate (2^-24 units); host I2C window: a write at
 * 0x0900 of the device address and bytes is forwarded to the slave behind
 * the chip (0x0901 reads 1 when every byte was acknowledged); a write at
 * 0x0902 of the read address and a count reads that many bytes into the
 * FIFO at 0x0903.
 *
 * AU8524 (16-bit sub-address, writes at register | 0x8000, reads at
 * register | 0x4000): 0x0000 chip id 0x24, 0x0010 reset, 0x0020
 * acquisition (1 start), 0x0030 lock (bit 0: started and the PLL tuned
 * within 1 MHz of a VSB channel), 0x0031/0x0032 SNR in 0.1 dB (high,
 * low), 0x0033 level 0-10 (channel level / 10). */
#ifndef SIM_LLAD_KITS_H
#define SIM_LLAD_KITS_H

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each returns 0, or -1 when the address is taken. */
int sim_llad_add_nxt2004(RMuint8 address);
int sim_llad_add_fm2050(RMuint8 address);
int sim_llad_add_au8524(RMuint8 address);
/* A PLL whose step comes from control bits 0-1 (166667, 142857, 80000,
 * 62500 Hz), as on the FM2050 modules. */
int sim_llad_add_pll_fm(RMuint8 address, RMuint32 if_hz);
/* Puts the slave at `address` behind the gate or host I2C master of the
 * chip at `owner` (0: back on the open wire). */
void sim_llad_behind(RMuint8 address, RMuint8 owner);

#ifdef __cplusplus
}
#endif

#endif
