// The Tnim state machine: one step per TnimMain call, timed against the
// millisecond clock the record points at, and the channel scan steps.
#include <cstdio>

#include "tnim.h"

namespace {

// Advances the demodulator by one state for each TnimMain call: a pending request is taken first,
// then the resulting state is handled. Steps do not wait; they compare the record's clock with the
// time the state was entered, so the caller must refresh that clock between calls. A scan moves
// from start to waiting, then to a stop on a find or on to the next channel, until the range is
// used up. The powered-off, standby, idle and locked states share one watch step that follows lock
// and interrupts.
constexpr RMuint32 kLockWaitMs = 500;
constexpr RMuint32 kScanWaitMs = 1000;
constexpr RMuint32 kScanLockMs = 100;
constexpr RMuint32 kIdlePollMs = 100;
constexpr RMuint32 kReadRetryMs = 600;
// With at least 100 ms between counted passes, the error count is read about once a second at
// most.
constexpr RMint8 kLockedPasses = 10;

// The public state taken at the start of the step: what a step without an
// event answers.
RMuint16 g_public = 16;

// Unsigned subtraction stays right when the clock wraps: from 0xfffffff0 to 0x10 is 32 ms.
RMuint32 Elapsed(const TnimRecord* t) { return *t->clock - t->stateTime; }

void Print(const TnimRecord* t, const char* text) {
  std::printf("\n%s at %ld ms", text, static_cast<long>(Elapsed(t)));
}

bool Option27(const TnimRecord* t) { return (t->options >> 11) & 1; }

RMuint16 Enter(TnimRecord* t, RMuint16 state, RMuint16 event) {
  Tnim_NewState(t, state);
  return event;
}

// Tunes the first channel of the range from `from` on that has a table
// entry, reads the interrupts away and starts the tuner.
RMuint32 ScanFrom(TnimRecord* t, RMuint32 from) {
  // The counter is 32 bits wide, so the loop also ends when lastChannel is 255.
  for (RMuint32 ch = from; ch <= t->lastChannel; ++ch) {
    RMuint32 bwf = Tnim_GetBWfreqkHz(static_cast<RMuint8>(ch), 0, t->region);
    if (!bwf) continue;
    // Stored before programming, because Tnim_NextScan continues from this channel and the caller
    // computes the found frequency from it.
    t->channel = static_cast<RMuint8>(ch);
    t->offset = 0;
    if (!Tnim_ProgramTuner(t, bwf) || !Tnim_ProgramBW(t, static_cast<RMuint8>(bwf >> 24))) return 0;
    if (!Tnim_ReadInterrupts(t)) return 0;
    // Drops the low six bits, so that a lock or failure left from the previous channel cannot
    // decide this one.
    t->interrupts &= ~0x3fu;
    return Tnim_WriteRegisterValue(t, 0x5d, 0x04, 1);
  }
  // The same 0 reports an exhausted range and a failed register access.
  return 0;
}

RMuint16 Request(TnimRecord* t) {
  const RMuint16 r = t->request;
  // Cleared before acting, so a request is taken once, even when the state does not allow it.
  t->request = kReqNone;
  switch (r) {
    case kReqPowerOff: {
      RMuint32 v = 0;
      // The read only tests whether the chip answers; its value is not used.
      if (Tnim_ReadRegisterValue(t, 0x8a, &v, 1)) {
        Tnim_WriteRegisterValue(t, 0x89, 0x00, 1);
        Tnim_WriteRegisterValue(t, 0x8a, 0x40, 1);
        if (t->power) t->power(0, t->enable);
        Tnim_NewState(t, kStOff);
      } else {
        Tnim_NewState(t, kStStandby);
      }
      break;
    }
    case kReqPowerOn:
    case kReqReset:
      if (t->power) t->power(1, t->enable);
      Tnim_NewState(t, r == kReqPowerOn ? kStPowerOn : kStReset);
      break;
    case kReqAcquire:
      Tnim_NewState(t, kStAcquire);
      break;
    case kReqScan:
      Tnim_NewState(t, kStScanStart);
      break;
    case kReqContinue:
      // Outside kStStopped a continue is dropped, so it cannot start a scan.
      if (t->state == kStStopped) Tnim_NewState(t, kStScanNext);
      break;
    case kReqAbort:
      // States after kStSpare are those of the scan; in the others an abort has no effect.
      if (t->state > kStSpare) Tnim_NewState(t, kStAbort);
      break;
    default:
      break;
  }
  return r;
}

RMuint16 ScanWait(TnimRecord* t) {
  if (!Tnim_ReadInterrupts(t)) return Enter(t, kStOff, kEvError);
  // The order decides when several bits are set: full lock, then weak lock, then not found, and
  // the timeout last. A full lock still waits for the TPS, while a weak one is reported as a find
  // at once.
  if (t->interrupts & 0x02) {
    t->interrupts &= ~0x02u;
    Print(t, "Locked");
    Tnim_NewState(t, kStScanLocked);
  } else if (t->interrupts & 0x08) {
    t->interrupts &= ~0x08u;
    Print(t, "Weak OFDM lock");
    return Enter(t, kStStopped, kEvFound);
  } else if (t->interrupts & 0x04) {
    t->interrupts &= ~0x04u;
    Print(t, "Not found");
    Tnim_NewState(t, kStScanNext);
  } else if (Elapsed(t) >= kScanWaitMs) {
    Print(t, "Timout");
    Tnim_NewState(t, kStScanNext);
  }
  // Still the state from the start of the step, so a change to the next channel answers as
  // scanning.
  return g_public;
}

RMuint16 Watch(TnimRecord* t) {
  // Limits register traffic to one pass per 100 ms; calls in between answer kEvWait.
  if (Elapsed(t) < kIdlePollMs) return kEvWait;
  ++t->lockCount;
  RMuint32 a = 0, s = 0;
  if (!Tnim_ReadRegisterValue(t, 0x8a, &a, 1) || !Tnim_ReadInterrupts(t)) return Enter(t, kStOff, kEvOff);
  // Bit 0x20 is set by Tnim_Initialise, so its absence means the chip has lost that setup.
  if (!(a & 0x20)) return Enter(t, kStStandby, kEvStandby);
  if (t->interrupts & ((1u << 17) | (1u << 22))) {
    t->interrupts &= ~((1u << 17) | (1u << 22));
    return Enter(t, kStIdle, kEvReacquire);
  }
  if (!Tnim_ReadRegisterValue(t, 0x01, &s, 1)) return Enter(t, kStOff, kEvOff);
  if ((s & 0x06) != 0x06) return Enter(t, kStIdle, kEvIdle);
  // The first pass with lock reports kEvLocked and restarts the count; later passes look for
  // changes.
  if (t->state != kStLocked) {
    Tnim_NewState(t, kStLocked);
    t->lockCount = 0;
    return kEvLocked;
  }
  // With option 27 this branch is taken on each locked pass, so the block count below is never
  // read.
  if (t->lockCount < kLockedPasses || Option27(t)) {
    if (t->interrupts & (1u << 18)) {
      t->interrupts &= ~(1u << 18);
      // Takes back the increment above, so a pass that reports an event does not count towards the
      // ten.
      --t->lockCount;
      return kEvTpsChange;
    }
    if (t->interrupts & (1u << 23)) {
      t->interrupts &= ~(1u << 23);
      --t->lockCount;
      return kEvLpChange;
    }
    // Re-entering the same state restarts the 100 ms timer.
    Tnim_NewState(t, kStLocked);
    return g_public;
  }
  std::printf("\n RSTIME");
  RMuint32 rs = 0;
  if (!Tnim_ReadRegisterValue(t, 0x10, &rs, 2)) return g_public;
  // TnimReadPostViterbiBER compares this with 50 to decide whether its rate is valid.
  t->rsCount = static_cast<RMuint16>(rs);
  t->lockCount = 0;
  return kEvRsTime;
}

// A first read that fails keeps the state for 600 ms, then gives up.
RMuint16 ReadOrWait(TnimRecord* t, RMuint8 reg) {
  RMuint32 v = 0;
  // 0xffff means that the register answered; it cannot be mistaken for an event or public state,
  // which go up to 16.
  if (Tnim_ReadRegisterValue(t, reg, &v, 1)) return 0xffff;
  if (Elapsed(t) >= kReadRetryMs) return Enter(t, kStOff, kEvOff);
  return g_public;
}

}  // namespace

void Tnim_NewState(TnimRecord* t, RMuint16 state) {
  t->state = state;
  // Dereferences the clock, so the record needs its clock pointer before the first call. The time
  // restarts even when the state does not change.
  t->stateTime = *t->clock;
}

RMuint16 Tnim_GetState(const TnimRecord* t) {
  // TnimMain clears the request before it asks, so this answer is for callers between steps.
  if (t->request != kReqNone) return 3;  // a request waits to be taken: busy
  switch (t->state) {
    case kStOff: return 0;
    case kStStandby: return 1;
    case kStIdle: return 2;
    case kStLocked: return 6;
    case kStPowerOn: case kStReset: case kStAcquire: case kStAcquiring: case kStSpare: return 3;
    // 1012 waits for the TPS of a found channel: still scanning (as 16 it
    // would read as the error event and end the scan on its find).
    case kStScanStart: case kStScanNext: case kStScanWait: case kStScanLocked: case kStScanFail: return 4;
    case kStStopped: return 5;
    default: return 16;
  }
}

RMuint16 TnimGetState(const TnimRecord* t) { return Tnim_GetState(t); }

RMuint32 TnimSetPower(TnimRecord* t, RMuint8 mode) {
  // Mode 0 is off, 1 is on and any other value a reset. Nothing reaches the chip until TnimMain
  // takes the request.
  t->request = mode == 0 ? kReqPowerOff : (mode == 1 ? kReqPowerOn : kReqReset);
  return 1;
}

RMuint32 TnimAbortScan(TnimRecord* t) {
  t->request = kReqAbort;
  return 1;
}

RMuint32 Tnim_ScanInit(TnimRecord* t) {
  std::printf("============Tnim_ScanInit==========\n");
  RMuint32 v = 0;
  // Sets the scan mode, including 10 in the low bits of 0x75. With scanOptions 0x20 neither tested
  // bit is set, so 0x86 gets 0x40 and 0x88 gets 0x0a.
  if (!Tnim_ReadRegisterValue(t, 0x53, &v, 1) || !Tnim_WriteRegisterValue(t, 0x53, v & 0xf4, 1) ||
      !Tnim_WriteRegisterValue(t, 0x51, 0x4080, 2) ||
      !Tnim_WriteRegisterValue(t, 0x86, (t->scanOptions & 0x10) ? 0x10 : 0x40, 1) ||
      !Tnim_WriteRegisterValue(t, 0x88, (t->scanOptions & 0x40) ? 0x0b : 0x0a, 1) ||
      !Tnim_ReadRegisterValue(t, 0x75, &v, 1) || !Tnim_WriteRegisterValue(t, 0x75, (v & 0xfc) | 2, 1)) {
    return 0;
  }
  return ScanFrom(t, t->firstChannel);
}

RMuint32 Tnim_NextScan(TnimRecord* t) {
  std::printf("====================Tnim_NextScan==================\n");
  // Starts one above the current channel: after 13 it tries 14 and skips numbers without a table
  // entry.
  return ScanFrom(t, static_cast<RMuint32>((t->channel & 0x7f) + 1));
}

RMuint16 TnimMain(TnimRecord* t) {
  Request(t);
  // Must follow Request and precede the switch: it then shows the state just requested, not the
  // one this step leads to.
  g_public = Tnim_GetState(t);
  switch (t->state) {
    case kStPowerOn: {
      RMuint16 r = ReadOrWait(t, 0x89);
      if (r != 0xffff) return r;
      RMuint32 v = 0;
      // Read again because ReadOrWait keeps the value to itself.
      Tnim_ReadRegisterValue(t, 0x89, &v, 1);
      if (!Tnim_WriteRegisterValue(t, 0x89, v & ~0x10u, 1) || !Tnim_WriteRegisterValue(t, 0x8a, 0x40, 1)) {
        return Enter(t, kStOff, kEvError);
      }
      return Enter(t, kStStandby, kEvStandby);
    }
    case kStReset: {
      RMuint16 r = ReadOrWait(t, 0x8a);
      if (r != 0xffff) return r;
      if (Tnim_Initialise(t)) {
        // A reset goes on to acquire, which tunes the record's current channel again.
        Tnim_NewState(t, kStAcquire);
        return g_public;
      }
      return Enter(t, kStStandby, kEvError);
    }
    case kStAcquire:
      if (!Tnim_AcqInit(t)) return Enter(t, kStIdle, kEvIdle);
      Tnim_NewState(t, kStAcquiring);
      return g_public;
    case kStAcquiring:
      // One lock test per call, so the 500 ms limit depends on how often the caller steps.
      if (Tnim_IsLocked(t)) {
        Print(t, "Locked in");
        return Enter(t, kStLocked, kEvLocked);
      }
      if (Elapsed(t) >= kLockWaitMs) {
        Print(t, "Lock failed");
        return Enter(t, kStIdle, kEvIdle);
      }
      return g_public;
    case kStScanStart:
      if (!Tnim_ScanInit(t)) return Enter(t, kStIdle, kEvError);
      Tnim_NewState(t, kStScanWait);
      return g_public;
    case kStScanNext:
      // kEvNext tells the caller that another channel has been started; when none is left the scan
      // ends in idle.
      if (Tnim_NextScan(t)) return Enter(t, kStScanWait, kEvNext);
      return Enter(t, kStIdle, kEvScanComplete);
    case kStAbort:
      return Enter(t, kStIdle, kEvScanComplete);
    case kStScanWait:
      return ScanWait(t);
    case kStScanLocked: {
      RMuint32 v = 0;
      if (!Tnim_ReadRegisterValue(t, 0x1e, &v, 1)) return Enter(t, kStOff, kEvError);
      // The find is reported when the TPS becomes valid or after 100 ms without it, so a missing
      // TPS does not lose the channel.
      if ((v & 0x80) || Elapsed(t) >= kScanLockMs) return Enter(t, kStStopped, kEvFound);
      return g_public;
    }
    case kStScanFail:
      return Enter(t, kStIdle, kEvError);
    case kStStopped:
      // Stays here until a request arrives, so the found channel remains tuned for readings.
      return kEvStopped;
    case kStOff:
    case kStStandby:
    case kStIdle:
    case kStLocked:
    case kStSpare:
      return Watch(t);
    default:
      return Enter(t, kStIdle, kEvError);
  }
}
