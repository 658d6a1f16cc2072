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
RMuint32 TnimAcquireChannel(TnimRecord* t, const RMuint8* channel, const RMint8* offset);
RMuint32 TnimAcquireSynth(TnimRecord* t, const RMuint8* pll, RMuint8 bandwidth);
RMuint32 Tnim_IsLocked(TnimRecord* t);
RMuint32 TnimReadSNRx8(TnimRecord* t);
RMuint32 TnimReadAGC(TnimRecord* t, RMuint32* first, RMuint32* second, RMuint32* total);
RMint32 TnimReadPreViterbiBER(TnimRecord* t);
RMint32 TnimReadPostViterbiBER(TnimRecord* t);
RMuint32 TnimReadRSUBC(TnimRecord* t);
RMint32 Tnim_ReadOffsetkHz(TnimRecord* t);
RMuint32 TnimReadChannel(TnimRecord* t, RMuint8* channel, RMint8* offset, RMuint32* tps, RMuint32* cellId);
RMuint32 TnimSelectLPdata(TnimRecord* t, RMuint8 lowPriority);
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
extern RMuint16 g_wUBC;  // uncorrected blocks of the last report
extern RMuint32 Total;   // their sum over the reports
void Show_Status(TnimRecord* t);
void TestPrintStatusHdr(TnimRecord* t);
// One line from the record, at most every 500 ms of its clock: 1 printed.
RMuint32 TestPrintStatus(TnimRecord* t);
// The transmission parameters of TnimReadChannel's word.
void TestPrintTPSdata(RMuint32 tps);
// Both Viterbi error rates (-1: not valid): 1 when both are valid.
RMuint32 Read_TnimBER(TnimRecord* t, RMint32* pre, RMint32* post);
// Registers 0x00-0x8f; Register_List re-initialises after. 0 on a failed read.
RMuint32 Show_List(TnimRecord* t);
RMuint32 Register_List(TnimRecord* t);

// The found channels of the test program, in the order added.
struct TnimScanEntry {
  RMuint8 channel;
  RMint8 offset;
  RMuint32 kHz;
  TnimScanEntry* next;
};
extern TnimScanEntry* g_pScanListHead;
extern RMuint32 g_ChannelCount;
// Adds the record's channel (0: tuned by frequency, or no memory).
RMuint32 TestAddChannel(TnimRecord* t);
// Entry `index` (from 0): 1, or 0 past the end; null outputs are skipped.
RMuint32 TestGetChannelFromList(RMuint32 index, RMuint8* channel, RMint8* offset, RMuint32* kHz);
void TestClearChannelList(void);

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
