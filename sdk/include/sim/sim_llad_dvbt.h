/* Test controls of the DVB-T demodulator models on the simulated chip bus
 * (included by sim_llad.h). The models also take the common controls:
 * sim_llad_reg_set/get, read scripts (any byte on read) and the NACK,
 * stretch and absence faults.
 *
 * TDA10046 (TU1216 and TDA10046AHT modules): chip id 0x00 = 0x46
 * (settable); the DSP program port at 0x58 accepts one of the library's
 * two stand-in images (24532 or 24528 bytes, recognised by length and
 * FNV-1a hash) when 0x3b bit 0 is clear, 0x07 bit 3 set and 0x57 = 0 as
 * the transfer begins; 0x14 then reads 40 and 0x06 bit 5 comes up after a
 * settable number of reads of 0x06. 0x07 bit 1 opens the I2C gate to the
 * PLL at the address given (0x07 = 0x22 open, 0x20 closed: the PLL does
 * not answer). 0x06 bit 3 is the front-end lock: the DSP runs and the
 * last programmed PLL is within 250 kHz of a DVB-T channel of the RF
 * world. A new tuning refreshes 0x10 (SNR x 8, 50 without lock), 0x1c,
 * 0x23 (SNR dB), 0x4f bit 2 (set with lock) and 0x52 (154 + level);
 * set them afterwards to script a reading.
 *
 * TDA665x PLL: see sim_llad_add_tda665x.
 *
 * MT352 (TDTE9251 module): 0x7f = 0x13 (settable). A write of 0x5d
 * ("tuner go") hands 0x58-0x5c (PLL address, divider, control word) to the
 * tuner behind the chip's port: RF = divider * 166667 - 36166667 Hz. With
 * a DVB-T channel within 250 kHz: 0x01 bits 1-2 set, interrupt 0x05 bit 1
 * ("locked"), 0x1e bit 7 (TPS valid), 0x09 = SNR x 8, 0x14-0x15 = 1024 -
 * 10 x level; without: 0x01 bits 1-2 clear, 0x05 bit 2 ("not found").
 * The interrupt registers 0x05-0x08 (flag bits 0-31, 0x05 lowest) clear
 * on reading.
 *
 * VA1T5ED5070 (TDA6650 module's NIM): no chip id; 0x5d = 0x04 ("tuner
 * go") hands 0x58-0x5c to its PLL, with the step of control 1 as the
 * TDA665x above and the IF 36166667 Hz. With a DVB-T channel within
 * 250 kHz: sync bits 0x03 bit 6, 0x00 bits 4, 5, 7, 0x02 bit 2 set, 0x09
 * = SNR x 8, 0x14-0x15 the AGC of the level (61-100), 0x1e-0x1f copied
 * from 0x51-0x52; without: sync bits clear, AGC 4095.
 *
 * CE6353: a non-zero write of 0x70 hands 0x67-0x6b (address, divider,
 * control, band or auxiliary byte; the tuner port controls apply) to the
 * PLL: step by control bits 2-1 (50, 31.25, 166.67, 62.5 kHz), RF =
 * divider * step - 36167000 Hz; 0x08 bit 6 (PLL lock) is set. With a
 * DVB-T channel within 250 kHz 0x06 = 0x2b, 0x07 = 0x30 (lock count 6)
 * and 0x10 = SNR x 8; without, all three 0.
 *
 * LGDT3303 (ATSC module; its PLL is a sim_llad_add_pll on the bus and its
 * IF demodulator a sim_llad_add_tda9885): mode in 0x00 bits 1-0 (3 VSB,
 * else QAM). When the last programmed PLL lies within 30 kHz of a VSB
 * channel (QAM in QAM modes): carrier lock 0x1c = 0x80 (QAM 0x02), data
 * lock 0x38 bit 1 clear, and the SNR divisor d for the channel's SNR in
 * 0x6e bits 2-0, 0x71, 0x72 (QAM: 0x1a, 0x1b); without: 0x1c = 0, 0x38 =
 * 0x02. Set registers after a tuning to script a reading. */
#ifndef SIM_LLAD_DVBT_H
#define SIM_LLAD_DVBT_H

#include <stddef.h>

#include "../rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each add returns 0, or -1 when the address is taken. */
int sim_llad_add_tda10046(RMuint8 address, RMuint8 pll_address);
/* The PLL of sim_llad_add_pll (sim_llad_pll_last and _writes apply) with
 * the step 4 MHz over the ratio of control 1 bits 2-0 (64, 28, 24, 80, 32:
 * 0xca gives 166.667 kHz). */
int sim_llad_add_tda665x(RMuint8 address, RMuint32 if_hz);

int sim_llad_add_mt352(RMuint8 address);
int sim_llad_add_va1t5ed5070(RMuint8 address);
int sim_llad_add_ce6353(RMuint8 address);
int sim_llad_add_lgdt3303(RMuint8 address);
/* The bytes the last "tuner go" handed on (5: address, divider high and
 * low, control 1 and 2; 0 before the first) and how many there were. */
size_t sim_llad_tuner_port_last(RMuint8 address, RMuint8* bytes, size_t size);
RMuint32 sim_llad_tuner_port_writes(RMuint8 address);

/* The register writes a demodulator model stored, in order, as pairs
 * (register, value); a DSP image counts as one pair (0x58, first byte).
 * Answers the number of pairs (copies at most `max_pairs`). */
size_t sim_llad_reg_writes(RMuint8 address, RMuint8* pairs, size_t max_pairs);
void sim_llad_reg_writes_clear(RMuint8 address);

/* TDA10046 DSP: reads of 0x06 after an accepted load until bit 5 (default
 * 3; 0 at once); `running` starts or stops the DSP without a load; the
 * counts of accepted and refused loads. */
void sim_llad_tda10046_ready_after(RMuint8 address, RMuint32 reads);
void sim_llad_tda10046_set_running(RMuint8 address, RMbool running);
RMuint32 sim_llad_tda10046_loads(RMuint8 address);
RMuint32 sim_llad_tda10046_rejects(RMuint8 address);

#ifdef __cplusplus
}
#endif

#endif
