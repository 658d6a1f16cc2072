// The system time clock: a 27 MHz count on the virtual clock, at a signed
// speed, read and set at any resolution.
#include <new>

#include "dcc_internal.h"
#include "sim/sim_dcc.h"
#include "sim_internal.h"

namespace sdk {

namespace {
constexpr RMint64 kTicksPerSecond = 27000000;
}

RMint64 StcTicksLocked(const DCCSTCSource& stc) {
  if (!stc.running) return stc.baseTicks;
  const RMint64 elapsed = static_cast<RMint64>(VirtualNowMicros() - stc.baseVirtual) * 27;  // ticks at 1/1
  const RMint64 den = static_cast<RMint64>(stc.denominator);
  const RMint64 num = stc.numerator;
  return stc.baseTicks + (elapsed / den) * num + (elapsed % den) * num / den;
}

void StcRebaseLocked(DCCSTCSource& stc) {
  stc.baseTicks = StcTicksLocked(stc);
  stc.baseVirtual = VirtualNowMicros();
}

RMuint64 TicksToUnits(RMint64 ticks, RMuint32 resolution) {
  if (ticks <= 0 || resolution == 0) return 0;
  const RMuint64 t = static_cast<RMuint64>(ticks);
  const RMuint64 s = static_cast<RMuint64>(kTicksPerSecond);
  return t / s * resolution + t % s * resolution / s;
}

RMint64 UnitsToTicks(RMuint64 units, RMuint32 resolution) {
  if (resolution == 0) return 0;
  const RMuint64 s = static_cast<RMuint64>(kTicksPerSecond);
  return static_cast<RMint64>(units / resolution * s + units % resolution * s / resolution);
}

}  // namespace sdk

namespace {

DCCSTCSource* StcLocked(DCCSTCSource* stc) {
  return static_cast<DCCSTCSource*>(sdk::OpenObjectLocked(stc, sdk::DccKind::Stc));
}

RMstatus Simple(const char* call, DCCSTCSource* stc, void (*act)(DCCSTCSource&)) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCSTCSource* s = StcLocked(stc);
    if (!s) {
      status = RM_INVALID_PARAMETER;
    } else {
      act(*s);
    }
  }
  sim_trace(call, "\"status\":\"%s\"", RMstatusToString(status));
  return status;
}

}  // namespace

extern "C" {

RMstatus DCCSTCOpen(struct DCC* pDCC, RMuint32 stcID, DCCSTCSource** stc) {
  RMstatus status = RM_OK;
  if (stc) *stc = nullptr;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!stc || !sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else {
      DCCSTCSource* s = new (std::nothrow) DCCSTCSource;
      if (!s) {
        status = RM_INSUFFICIENT_MEMORY;
      } else {
        s->baseVirtual = sdk::VirtualNowMicros();
        sdk::AdoptLocked(pDCC, s);
        *stc = s;
      }
    }
  }
  sim_trace("DCCSTCOpen", "\"stc\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(stcID), RMstatusToString(status));
  return status;
}

RMstatus DCCSTCClose(DCCSTCSource* stc) {
  return Simple("DCCSTCClose", stc, [](DCCSTCSource& s) { s.closed = true; });
}

RMstatus DCCSTCPlay(DCCSTCSource* stc) {
  return Simple("DCCSTCPlay", stc, [](DCCSTCSource& s) {
    sdk::StcRebaseLocked(s);
    s.running = true;
  });
}

RMstatus DCCSTCStop(DCCSTCSource* stc) {
  return Simple("DCCSTCStop", stc, [](DCCSTCSource& s) {
    sdk::StcRebaseLocked(s);
    s.running = false;
  });
}

RMstatus DCCSTCSetTime(DCCSTCSource* stc, RMuint64 time, RMuint32 resolution) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCSTCSource* s = StcLocked(stc);
    if (!s || resolution == 0) {
      status = RM_INVALID_PARAMETER;
    } else {
      s->baseTicks = sdk::UnitsToTicks(time, resolution);
      s->baseVirtual = sdk::VirtualNowMicros();
    }
  }
  sim_trace("DCCSTCSetTime", "\"time\":%llu,\"resolution\":%lu,\"status\":\"%s\"", static_cast<unsigned long long>(time),
            static_cast<unsigned long>(resolution), RMstatusToString(status));
  return status;
}

RMstatus DCCSTCGetTime(DCCSTCSource* stc, RMuint64* time, RMuint32 resolution) {
  RMstatus status = RM_OK;
  RMuint64 value = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCSTCSource* s = StcLocked(stc);
    if (!s || !time || resolution == 0) {
      status = RM_INVALID_PARAMETER;
    } else {
      value = sdk::TicksToUnits(sdk::StcTicksLocked(*s), resolution);
      *time = value;
    }
  }
  sim_trace("DCCSTCGetTime", "\"time\":%llu,\"resolution\":%lu,\"status\":\"%s\"", static_cast<unsigned long long>(value),
            static_cast<unsigned long>(resolution), RMstatusToString(status));
  return status;
}

RMstatus DCCSTCSetSpeed(DCCSTCSource* stc, RMint32 numerator, RMuint32 denominator) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCSTCSource* s = StcLocked(stc);
    if (!s || denominator == 0) {
      status = RM_INVALID_PARAMETER;
    } else {
      sdk::StcRebaseLocked(*s);
      s->numerator = numerator;
      s->denominator = denominator;
    }
  }
  sim_trace("DCCSTCSetSpeed", "\"numerator\":%ld,\"denominator\":%lu,\"status\":\"%s\"", static_cast<long>(numerator),
            static_cast<unsigned long>(denominator), RMstatusToString(status));
  return status;
}

RMstatus DCCSTCGetTimeResolution(DCCSTCSource* stc, RMuint32 which, RMuint32* resolution) {
  RMstatus status = RM_OK;
  RMuint32 value = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCSTCSource* s = StcLocked(stc);
    if (!s || !resolution || which < 1 || which > 2) {
      status = RM_INVALID_PARAMETER;
    } else {
      value = s->resolution[which];
      *resolution = value;
    }
  }
  sim_trace("DCCSTCGetTimeResolution", "\"which\":%lu,\"resolution\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(which), static_cast<unsigned long>(value), RMstatusToString(status));
  return status;
}

RMstatus sim_dcc_stc_state(DCCSTCSource* stc, RMint32* numerator, RMuint32* denominator, RMbool* running) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  DCCSTCSource* s = static_cast<DCCSTCSource*>(sdk::OpenObjectLocked(stc, sdk::DccKind::Stc));
  if (!s) return RM_INVALID_PARAMETER;
  if (numerator) *numerator = s->numerator;
  if (denominator) *denominator = s->denominator;
  if (running) *running = s->running ? TRUE : FALSE;
  return RM_OK;
}

RMstatus sim_dcc_stc_set_resolution(DCCSTCSource* stc, RMuint32 which, RMuint32 resolution) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  DCCSTCSource* s = static_cast<DCCSTCSource*>(sdk::OpenObjectLocked(stc, sdk::DccKind::Stc));
  if (!s || which < 1 || which > 2) return RM_INVALID_PARAMETER;
  s->resolution[which] = resolution;
  return RM_OK;
}

}  // extern "C"
