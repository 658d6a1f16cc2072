// The MT352 demodulator module of the TDTE9251 driver ("Tnim"): one global
// record, register callbacks, tuner and bandwidth programming, readings,
// the polled state machine with its channel scan, and the mt352_ glue.
#pragma once

#include <cstdint>

#include "rmdef.h"

typedef RMuint32 (*TnimRegisterFn)(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count);
typedef void (*TnimPowerFn)(RMuint8 on, RMuint8 enable);

// Internal states 1000-1015.
enum TnimState : RMuint16 {
  kStOff = 1000, kStPowerOn, kStReset, kStStandby, kStIdle, kStLocked, kStAcquire, kStAcquiring, kStSpare,
  kStScanStart, kStScanNext, kStScanWait, kStScanLocked, kStScanFail, kStStopped, kStAbort
};

// Requests 1-7.
enum TnimRequest : RMuint16 { kReqNone, kReqPowerOff, kReqPowerOn, kReqReset, kReqAcquire, kReqScan,
                              kReqContinue, kReqAbort };

// Events TnimMain answers beside the public states.
enum TnimEvent : RMuint16 {
  kEvOff = 0, kEvStandby = 1, kEvIdle = 2, kEvStopped = 5, kEvWait = 7, kEvLocked = 8, kEvReacquire = 9,
  kEvLpChange = 10, kEvTpsChange = 11, kEvRsTime = 12, kEvFound = 13, kEvNext = 14, kEvScanComplete = 15,
  kEvError = 16
};

struct TnimRecord {
  RMuint8 address;
  RMuint8 enable;
  RMuint32 options;  // option bits 16-31
  RMuint8 region;
  const RMuint8* tunerInfo;
  const void* tunerTable;
  const RMuint32* clock;
  TnimRegisterFn read;
  TnimRegisterFn write;
  TnimPowerFn power;
  RMuint8 channel;  // bit 7: tuned by frequency
  RMint8 offset;
  RMuint8 firstChannel;
  RMuint8 lastChannel;
  RMuint8 scanOptions;
  RMuint8 bandwidth;
  RMint8 lockCount;
  RMuint16 rsCount;
  RMuint32 stateTime;
  RMuint16 state;
  RMuint16 request;
  RMuint32 interrupts;
  RMuint32 lastTunedkHz;  // for the status report
};

extern TnimRecord g_TheTnim;
extern RMuint32 g_dwClock;
extern const RMuint8 TnimTunerInfo[22];
extern const char g_szVersion[];
extern const char g_szTunerName[];

// Register helpers (1-4 bytes, most significant first): 1/0.
RMuint32 Tnim_WriteRegisterValue(TnimRecord* t, RMuint8 reg, RMuint32 value, RMuint32 count);
RMuint32 Tnim_ReadRegisterValue(TnimRecord* t, RMuint8 reg, RMuint32* value, RMuint32 count);

RMuint32 Tnim_CheckPointers(const TnimRecord* t);
RMuint32 Tnim_Initialise(TnimRecord* t);
RMuint32 Tnim_ADCClock_x3(const TnimRecord* t);
RMuint32 Tnim_GetClockMode(const TnimRecord* t);
RMuint32 Tnim_SetITB(TnimRecord* t);
RMuint32 Tnim_ProgramBW(TnimRecord* t, RMuint8 mhz);
RMuint32 Tnim_ProgramTuner(TnimRecord* t, RMuint32 kHzAndBandwidth);
RMuint32 Tnim_AcqInit(TnimRecord* t);
RMuint32 TnimAcquireFrequency(TnimRecord* t, RMuint32 kHz, RMuint8 bandwidth);
RMuint32 Tnim_IsLocked(TnimRecord* t);
RMuint32 TnimReadSNRx8(TnimRecord* t);
RMuint32 TnimReadAGC(TnimRecord* t, RMuint32* first, RMuint32* second, RMuint32* total);
RMint32 TnimReadPreViterbiBER(TnimRecord* t);
RMint32 TnimReadPostViterbiBER(TnimRecord* t);
RMuint32 TnimReadRSUBC(TnimRecord* t);
RMint32 Tnim_ReadOffsetkHz(TnimRecord* t);
RMuint32 TnimReadChannel(TnimRecord* t, RMuint8* channel, RMint8* offset, RMuint32* tps, RMuint32* cellId);
RMuint32 Tnim_ReadInterrupts(TnimRecord* t);
RMuint32 Tnim_GetBWfreqkHz(RMuint8 channel, RMint8 offset, RMuint8 region);
RMuint32 TnimSetPower(TnimRecord* t, RMuint8 mode);
RMuint32 TnimAbortScan(TnimRecord* t);
RMuint16 TnimMain(TnimRecord* t);
RMuint16 Tnim_GetState(const TnimRecord* t);
RMuint16 TnimGetState(const TnimRecord* t);
void Tnim_NewState(TnimRecord* t, RMuint16 state);
const char* TnimReadDriverVersion(void);

// Scan range steps of the state machine.
RMuint32 Tnim_ScanInit(TnimRecord* t);
RMuint32 Tnim_NextScan(TnimRecord* t);

// Status printing (debug output; tuning does not depend on it).
void Show_Status(TnimRecord* t);
void TestPrintStatusHdr(TnimRecord* t);

// Glue the model driver calls.
RMuint32 mt352_init(RMuint8 address, TnimRegisterFn read, TnimRegisterFn write, TnimPowerFn power);
RMuint32 mt352_set_frequency(RMuint32 kHz, RMuint8 bandwidth);
RMuint16 mt352_scan(RMuint32 startkHz, RMuint32 endkHz, RMuint32, RMuint32, RMuint8 mode);
RMuint32 mt352_get_frequency(void);
RMuint32 mt352_is_lock(void);
RMuint32 mt352_get_signal_strength(void);
RMuint32 mt352_get_signal_quality(void);
RMuint32 mt352_deinit(void);
// Reads the nominal millisecond clock into g_dwClock.
void mt352_tick(void);
