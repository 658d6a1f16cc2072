/* Test controls of the simulated chip bus (LLAD/GBUS): handle counts, the
 * 27 MHz counter, the I2C slave models on the GPIO pins with their faults
 * and logs, the simulated RF world, the wire checker and VCD export.
 *
 * Register file: GPIO direction 0x10500 and data 0x10504 (write: level in
 * bit p, write enable in bit 16 + p; read: the wire level of each of the
 * 16 pins), banks 0x6c130/0x6c134 and 0x6c230/0x6c234 (six pins, write
 * enable in bit 8 + p), counter 0x10048. Other addresses read 0 and are
 * counted and traced.
 *
 * The I2C pins (SCL 0, SDA 1 unless changed) are wired-AND lines: high
 * unless the master drives a low output or a slave pulls the line low.
 * Slaves act on every line edge after each register write.
 *
 * SIM_FAIL honours "llad_open" and "gbus_open" (no detail). SIM_TRACE
 * receives a line per open and close and per decoded transfer. */
#ifndef SIM_LLAD_H
#define SIM_LLAD_H

#include <stddef.h>

#include "../rmdef.h"
#include "sim_llad_dvbt.h" /* demodulator models of the DVB-T modules */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- handles ---- */
RMuint32 sim_llad_open_count(void); /* LLAD handles open now */
RMuint32 sim_gbus_open_count(void); /* GBUS handles open now */
/* Register accesses and closes through a handle that is not open. */
RMuint32 sim_llad_bad_handle_count(void);
/* Reads or writes of addresses the chip does not answer. */
RMuint32 sim_llad_unknown_access_count(void);

/* ---- the whole bus ----
 * Back to power-on: no slaves, RF world empty, counter 0 with the default
 * step, wire trace and logs empty, registers cleared. Handles stay. */
void sim_llad_reset(void);
/* Pins of the I2C lines on the GPIO block (default 0 and 1). */
void sim_llad_set_i2c_pins(RMuint8 scl, RMuint8 sda);

/* ---- 27 MHz counter ----
 * Every read of 0x10048 answers the counter and advances it by the step
 * (default 9 ticks, a third of a microsecond): virtual time, no host clock. */
void sim_llad_counter_set(RMuint32 value);
void sim_llad_counter_step_set(RMuint32 ticks_per_read);
RMuint32 sim_llad_counter_reads(void);
/* Ticks elapsed since the reset (does not wrap). */
RMuint64 sim_llad_virtual_ticks(void);

/* ---- slave models (8-bit address, write form) ----
 * Each returns 0, or -1 when the address is taken. */
/* Register file: sub-address of 8 or 16 bits, auto-increment on reads and
 * writes; with `pointer_command` a first byte 0xFB sets the pointer from
 * the next byte and writes nothing. */
int sim_llad_add_regfile(RMuint8 address, int subaddress_bits, RMbool pointer_command);
/* PLL: writes of 4 or 5 bytes (divider high, low, control, band[, aux]);
 * the control byte's bits 1-2 select the step (50000, 31250, 166700,
 * 62500 Hz). Tuned RF = divider * step - if_hz. Read: status byte, bit 6
 * phase lock (set once programmed), bits 0-2 a level (2 when a channel of
 * the RF world lies within 1 MHz). */
int sim_llad_add_pll(RMuint8 address, RMuint32 if_hz);
/* TDA9885 IF demodulator: registers 0-2 by sub-address; read without a
 * sub-address gives the status: bit 0 power-on flag (cleared by the read),
 * bits 1-4 AFC (signed, 62.5 kHz units of the tuned offset from an
 * analogue carrier), bit 6 carrier present (within 500 kHz), bit 7 AFC in
 * window (-2..2). */
int sim_llad_add_tda9885(RMuint8 address);
void sim_llad_remove(RMuint8 address);

void sim_llad_reg_set(RMuint8 address, RMuint16 reg, RMuint8 value);
RMuint8 sim_llad_reg_get(RMuint8 address, RMuint16 reg);
/* Bytes answered on reads instead of the model's own, in order (the last
 * one repeats); count 0 ends the script. */
void sim_llad_read_script(RMuint8 address, const RMuint8* bytes, size_t count);
/* The last write to a PLL: its bytes (up to 5); answers the count. */
size_t sim_llad_pll_last(RMuint8 address, RMuint8* bytes, size_t size);
/* Writes a PLL took since the reset. */
RMuint32 sim_llad_pll_writes(RMuint8 address);

/* ---- faults, per slave ----
 * Byte positions count from the START of a transfer to its STOP (the
 * address byte is 0; a repeated START does not restart the count).
 * position -1 clears the fault. */
void sim_llad_fault_nack(RMuint8 address, int position);
/* Holds SCL low at the start of byte `position` for `releases` releases of
 * the clock by the master. */
void sim_llad_fault_stretch(RMuint8 address, int position, RMuint32 releases);
void sim_llad_fault_stuck_sda(RMuint8 address, RMbool on); /* holds SDA low */
void sim_llad_fault_absent(RMuint8 address, RMbool on);    /* never answers */
void sim_llad_fault_stuck_por(RMuint8 address, RMbool on); /* TDA9885 flag stays */

/* ---- logs ----
 * The slave's decoded transfers, one event a line, in the words of an I2C
 * protocol decoder: "Start", "Start repeat", "Address write: 61",
 * "Address read: 61", "Data write: 1F", "Data read: 1F", "ACK", "NACK",
 * "Stop" (7-bit addresses, hex upper case). Answers the length of the
 * whole text (cut to fit `size`). */
size_t sim_llad_log(RMuint8 address, char* out, size_t size);
void sim_llad_log_clear(void);

/* ---- RF world ---- */
enum sim_rf_kind { SIM_RF_ANALOG = 0, SIM_RF_VSB = 1, SIM_RF_DVBT = 2, SIM_RF_QAM = 3 };
/* A carrier (analogue: the picture carrier; digital: the centre). */
void sim_rf_add_channel(RMuint32 frequency_hz, enum sim_rf_kind kind, RMint32 level, RMint32 snr);
void sim_rf_clear(void);
/* RF frequency the last programmed PLL is tuned to (0: none). */
RMuint32 sim_rf_tuned_hz(void);

/* ---- wire trace ---- */
void sim_llad_wire_clear(void);
/* Level changes of SCL (line 0) or SDA (line 1) in the trace. */
RMuint32 sim_llad_wire_edges(int line);
/* Master-high-against-slave-low events on SCL (0) or SDA (1). */
RMuint32 sim_llad_contentions(int line);
/* Checks the trace against the I2C rules (START and STOP only at byte
 * boundaries, SDA steady while SCL is high, tHIGH 4, tLOW 4.7, tHD;STA 4,
 * tSU;STA 4.7, tSU;STO 4, tBUF 4.7 µs, no SDA contention, SCL contention
 * only while a slave stretches). Writes one line per violation,
 * "<µs>: <rule>", and answers their number. */
int sim_llad_check(char* out, size_t size);
/* SCL and SDA as a VCD file (1 ns units). 0, or -1 when the file cannot be
 * written. */
int sim_llad_write_vcd(const char* path);

#ifdef __cplusplus
}
#endif

#endif
