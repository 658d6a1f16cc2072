// TDTE9251 model driver: register hooks on the instance's bus, detection,
// and the mt352_ glue over the Tnim module.
#include "tdte9251.h"

#include <cstdio>

#include "tnim.h"
#include "tu1216.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"
#include "word_bus.h"

namespace {

// Connects the tdte9251_ entry points to the one global demodulator record, g_TheTnim. The entry
// points store the instance's bus in g_pI2cContext, check or convert their arguments and call the
// mt352_ functions; the register hooks then find the bus in that global. Tuning programs the chip
// directly and polls for lock, while scanning and shutdown post a request and let TnimMain carry
// it out. tdte9251_Init has to succeed first, since mt352_init fills in the callbacks and the
// clock pointer that the rest dereferences.
constexpr const char* kModule = "samsung/src/tdte9251";
constexpr RMuint8 kChipAddress = 0x1e;
constexpr RMuint8 kChipId = 0x13;
// With these options Tnim_Initialise writes 0x2d to register 0x8a, and the clock bits 17-16 stay
// 0, which selects the 61440 entry of the ADC clock table.
constexpr RMuint32 kOptions = 0x0820;  // option bits 21 and 27
constexpr RMuint8 kRegionChina = 1;
constexpr RMuint32 kLowest = 474000000;
constexpr RMuint32 kHighest = 866000000;
constexpr RMuint8 kBandwidth = 8;
constexpr RMuint32 kLockPollMs = 500;
// Must exceed the state machine's own limits for a channel, 1000 ms for an interrupt plus 100 ms
// for the TPS, or the bound in mt352_scan would cut a working scan short.
constexpr RMuint32 kScanMsPerChannel = 2000;
const RMuint8 TnimTunerTable[1] = {0};  // must be present; its contents are not used

// Set at the very end of a successful Init and cleared by Close, so a failed Init can be repeated
// without closing.
bool g_open = false;  // one demodulator record: one module at a time
bool g_isScanning = false;

// Inverts the region 1 channel plan, whose base moves from 370000 to 410000 kHz at channel 25.
// Division rounds down: 474000 gives 104000 / 8000 = 13, 610000 gives 25 and 866000 gives 57.
RMuint8 ChannelOf(RMuint32 kHz) {
  return static_cast<RMuint8>(kHz > 609999 ? (kHz - 410000) / 8000 : (kHz - 370000) / 8000);
}

}  // namespace

namespace tdte9251 {

// The demodulator module's register callbacks: 1 on success, 0 on failure.
// A read also prints the driver's two lines of tabs.
RMuint32 register_read(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count) {
  std::printf("\t\t\t\t\t\t\n\t\t\t\t\t\t\n");
  // The callback type has no parameter for an instance, so the bus comes from g_pI2cContext, which
  // must be set before any register access.
  return tuner::RegisterHookRead(g_pI2cContext, address, reg, buffer, count, &g_uI2cErrors, kModule, 92);
}

RMuint32 register_write(RMuint8 address, RMuint8 reg, RMuint8* buffer, RMuint32 count) {
  return tuner::RegisterHookWrite(g_pI2cContext, address, reg, buffer, count, &g_uI2cErrors, kModule, 54);
}

}  // namespace tdte9251

// The record's clock pointer aims at g_dwClock, so the state machine's timers stand still until
// this is called again.
void mt352_tick(void) { g_dwClock = static_cast<RMuint32>(tuner::NominalMillis()); }

RMuint32 mt352_init(RMuint8, TnimRegisterFn read, TnimRegisterFn write, TnimPowerFn power) {
  TnimRecord& t = g_TheTnim;
  // Clears everything from an earlier session, including a pending request, before the fields are
  // filled.
  t = TnimRecord{};
  t.address = kChipAddress;
  t.options = kOptions;
  t.region = kRegionChina;
  t.clock = &g_dwClock;
  t.tunerInfo = TnimTunerInfo;
  t.tunerTable = TnimTunerTable;
  t.read = read;
  t.write = write;
  t.power = power;
  t.scanOptions = 0x20;
  // Tnim_NewState reads the time through t.clock, so the pointer must be set and the clock
  // refreshed before it.
  mt352_tick();
  Tnim_NewState(&t, kStIdle);
  if (!Tnim_Initialise(&t)) return 0;
  return Tnim_WriteRegisterValue(&t, 0x7d, 0x0f, 1);
}

// Works without TnimMain: the acquisition is started here and lock is polled directly. The request
// that TnimAcquireFrequency posts stays in the record until a later request replaces it or
// TnimMain takes it.
RMuint32 mt352_set_frequency(RMuint32 kHz, RMuint8 bandwidth) {
  TnimRecord& t = g_TheTnim;
  std::printf("Uint32T dwFreqkHz %ld, Uint8T ucBW %d\n", static_cast<long>(kHz), bandwidth);
  mt352_tick();
  TnimAcquireFrequency(&t, kHz, bandwidth);
  Tnim_AcqInit(&t);
  // Polled without pause on the nominal clock: 500 ms of the device's time.
  const std::uint64_t start = tuner::NominalMillis();
  bool locked = false;
  // Lock is tested before the time, so the registers are read at least once.
  while (!(locked = Tnim_IsLocked(&t) != 0) && tuner::NominalMillis() - start < kLockPollMs) {
  }
  if (!locked) std::fprintf(stderr, "\n\n================== TUNER UNLOCKED =================\n\n");
  Show_Status(&t);
  return locked ? 1 : 0;
}

RMuint32 mt352_get_frequency(void) {
  // Computed from the channel number, so it suits a scan result rather than a tuning by frequency.
  // The mask strips the bandwidth from the top byte: channel 13 in region 1 gives 474000.
  return Tnim_GetBWfreqkHz(g_TheTnim.channel & 0x7f, g_TheTnim.offset, g_TheTnim.region) & 0xffffff;
}

RMuint32 mt352_is_lock(void) { return Tnim_IsLocked(&g_TheTnim); }

RMuint32 mt352_get_signal_quality(void) {
  // Scales the 8-bit reading so that 220 becomes 100; 88 gives 40. Without lock the reading is 0.
  RMuint32 q = TnimReadSNRx8(&g_TheTnim) * 5 / 11;
  return q > 100 ? 100 : q;  // 255 would read 115
}

RMuint32 mt352_get_signal_strength(void) {
  RMuint32 a = 0, b = 0, total = 0;
  // The total has 12 bits and can reach 4095; above 1024 the unsigned subtraction below would
  // wrap. A larger total means a weaker result: 524 gives 50.
  if (!TnimReadAGC(&g_TheTnim, &a, &b, &total) || total > 1024) return 0;
  const RMuint32 s = (1024 - total) / 10;
  return s > 100 ? 100 : s;  // a total below 24 would read up to 102
}

// Mode 0 starts a scan, 1 continues after a find and any other value aborts. The call blocks until
// a find, the end of the scan, an error or the time bound.
RMuint16 mt352_scan(RMuint32 startkHz, RMuint32 endkHz, RMuint32, RMuint32, RMuint8 mode) {
  TnimRecord& t = g_TheTnim;
  mt352_tick();
  if (mode == 0) {
    t.firstChannel = ChannelOf(startkHz);
    t.lastChannel = ChannelOf(endkHz);
    std::printf("Start Scan At %d-->%ld\n", t.firstChannel, static_cast<long>(startkHz));
    std::printf("End Scan At %d-->%ld\n", t.lastChannel, static_cast<long>(endkHz));
    g_isScanning = true;
    t.scanOptions = 0x20;
    t.request = kReqScan;
  } else if (mode == 1) {
    if (t.state != kStStopped) return kEvError;  // a continue nothing would take
    t.request = kReqContinue;
  } else {
    if (t.state <= kStSpare) return kEvError;  // an abort nothing would take
    t.request = kReqAbort;
  }
  const RMuint32 channels = t.lastChannel >= t.firstChannel ? t.lastChannel - t.firstChannel + 1u : 1u;
  // One channel is added as reserve: channels 13 to 57 are 45, which gives 46 * 2000 = 92000 ms.
  const std::uint64_t bound = static_cast<std::uint64_t>(channels + 1) * kScanMsPerChannel;
  const std::uint64_t start = tuner::NominalMillis();
  for (;;) {
    mt352_tick();
    RMuint16 ev = TnimMain(&t);
    if (ev == kEvFound) {
      std::printf("TNIM_EVENT_FOUND\n");
      Show_Status(&t);
      // The state machine stays in kStStopped here, which is what a later call with mode 1
      // requires.
      return ev;
    }
    if (ev == kEvScanComplete) {
      TestPrintStatus(&t);
      TestPrintStatusHdr(&t);
      std::printf("TNIM_EVENT_SCANCOMPLETE\n");
      g_isScanning = false;
      return ev;
    }
    // Tested after the two final events, so a find that arrives at the bound still counts.
    if (ev == kEvError || tuner::NominalMillis() - start >= bound) {
      g_isScanning = false;
      return kEvError;
    }
  }
}

RMuint32 mt352_deinit(void) {
  mt352_tick();
  TnimSetPower(&g_TheTnim, 0);
  // TnimSetPower only posts the request; this one step performs the power-off.
  TnimMain(&g_TheTnim);
  return 1;
}

extern "C" {

RMstatus tdte9251_Detect(STunerInstance* inst) {
  RMuint8 id = 0;
  // Reads over the bus already in g_pI2cContext and does not set it, so the caller has to do that
  // first.
  if (!tdte9251::register_read(inst->demodAddress, 0x7f, &id, 1)) return RM_ERROR;
  if (id != kChipId) {
    std::printf("Samsung tuner doesn't detect\n");
    return RM_ERROR;
  }
  std::printf("Samsung tuner detect SUCCESSFULLY\n");
  return RM_OK;
}

RMstatus tdte9251_Init(STunerInstance* inst, RMuint8) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (g_open) return RM_ERROR;  // the one demodulator record is in use
  // Placed after the in-use check, so a refused call leaves the context alone, and before
  // detection, which reads through it.
  g_pI2cContext = inst->bus;
  if (tdte9251_Detect(inst) != RM_OK) return TUNER_NOTHING_FOUND;
  if (!mt352_init(inst->demodAddress, tdte9251::register_read, tdte9251::register_write, nullptr)) {
    return TUNER_NOTHING_FOUND;
  }
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  inst->defaultStep = 0;
  g_open = true;
  return RM_OK;
}

// Takes Hz and tunes in kHz. The result is RM_OK with or without lock; SignalStatus tells the two
// apart.
RMstatus tdte9251_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32*) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  std::printf("------Set Frequency : %ld\n", static_cast<long>(frequency));
  mt352_set_frequency(frequency / 1000, kBandwidth);
  return RM_OK;
}

RMstatus tdte9251_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && value != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  switch (property) {
    case SignalStatus: {
      const bool locked = mt352_is_lock() != 0;
      std::fprintf(stderr, locked ? "Locked Is OK\n" : "Locked Is not OK\n");
      *value = locked ? TunerSignal_Locked : TunerSignal_NoSignal;
      return RM_OK;
    }
    case SignalQuality:
      *value = mt352_get_signal_quality();
      return RM_OK;
    case SignalStrength:
      *value = mt352_get_signal_strength();
      return RM_OK;
    default:
      return TUNER_INVALID_ARGUMENT;
  }
}

RMstatus tdte9251_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8*, RMuint32* result) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && result != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  // Limits the range to the band the instance reports: a start of 0 becomes 474 MHz.
  const RMuint32 from = start > kLowest ? start : kLowest;
  const RMuint32 to = end < kHighest ? end : kHighest;
  // Each call begins a new scan and stops at its first find. End of range, timeout and register
  // failure all end in RM_ERROR with a result of 0.
  if (mt352_scan(from / 1000, to / 1000, 0, 0, 0) == kEvFound) {
    *result = mt352_get_frequency() * 1000;
    return RM_OK;
  }
  *result = 0;
  return RM_ERROR;
}

RMstatus tdte9251_Close(STunerInstance* inst) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  g_pI2cContext = inst->bus;
  mt352_deinit();
  g_open = false;
  return RM_OK;
}

}  // extern "C"
