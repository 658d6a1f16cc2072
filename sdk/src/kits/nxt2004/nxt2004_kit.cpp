// Stand-in for the NXT2004 driver kit: per-device state, every chip access
// under the port layer's critical section, the demodulator reached only
// through iicRegWrite/iicRegRead, tuner transfers through the chip's gate.
// Registers as the simulated NXT2004 answers them (sim/sim_llad_kits.h).
#include <cstdlib>

#include "kit_internal.h"
#include "nxt2004.h"

namespace {

using tunerkits::kNxt2004;

// Translates driver calls into register transfers for up to four devices, held in a table keyed by
// the caller's device pointer. NxtInit2004Driver claims a slot, creates its critical section and
// checks the chip; the other calls look the slot up and fail if there is none. Chip transfers run
// inside the lifetime of an Access object, which holds the section. NxtExitDriver deletes the
// section and frees the slot.
enum : RMuint8 {
  kRegChipId = 0x00,
  kRegCore = 0x01,
  kRegGate = 0x08,
  kRegGpio = 0x10,  // direction, output, mask
  kRegAgc = 0x20,
  kRegMpeg = 0x60,
  kRegAcquisition = 0x70,
  kRegLock = 0x71,
  kRegCoarse = 0x72,
  kRegFine = 0x73,
};
constexpr RMuint8 kChipId = 0x04;
constexpr RMuint8 kAcquireAnalog = 1;
constexpr RMuint8 kAcquireDigital = 2;
constexpr RMuint32 kResetSettleMs = 10;
constexpr RMuint32 kFailed = 1;
constexpr int kDevices = 4;

// A slot is free while dev is null; section is valid only while dev is set.
struct Device {
  void* dev;
  void* section;
};
Device g_devices[kDevices];

Device* Find(void* dev) {
  for (auto& d : g_devices) {
    // The null test matters because free slots hold null and would otherwise match a null handle.
    if (dev && d.dev == dev) return &d;
  }
  return nullptr;
}

// One chip access under the device's critical section.
class Access {
 public:
  explicit Access(Device* d) : d_(d) { NxtWaitForCriticalSection(d_->dev, d_->section); }
  ~Access() { NxtLeaveCriticalSection(d_->dev, d_->section); }
  // A copy would leave the critical section a second time when destroyed.
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  bool Write(RMuint8 reg, RMuint8* bytes, RMuint32 count) {
    return iicRegWrite(d_->dev, NxtGetDev0Addr(d_->dev), reg, count, bytes) == 0;
  }
  // value is a by-value parameter, so its address can serve as the one-byte writable buffer.
  bool Write(RMuint8 reg, RMuint8 value) { return Write(reg, &value, 1); }
  bool Read(RMuint8 reg, RMuint8* value) { return iicRegRead(d_->dev, NxtGetDev0Addr(d_->dev), reg, 1, value) == 0; }

 private:
  Device* d_;
};

RMuint32 Result(bool ok) { return ok ? 0 : kFailed; }

}  // namespace

extern "C" {

RMuint32 NxtInit2004Driver(void* dev) {
  tunerkits::Log(kNxt2004, "NxtInit2004Driver");
  if (tunerkits::ShouldFail("NxtInit2004Driver") || !dev) return kFailed;
  // A repeated init succeeds without creating a second section or raising the counters.
  if (Find(dev)) return 0;  // already initialised
  Device* d = nullptr;
  for (auto& slot : g_devices) {
    if (!slot.dev) {
      d = &slot;
      break;
    }
  }
  if (!d) return kFailed;
  void* section = nullptr;
  if (NxtInitCriticalSection(dev, &section) != 0) return kFailed;
  tunerkits::CountCriticalSection(1);
  *d = Device{dev, section};
  NxtSetHighPriority(dev);
  RMuint8 id = 0;
  bool ok;
  {
    // The inner block releases the section before the 10 ms sleep and before the failure path
    // deletes it. The short-circuit keeps the acquisition write from reaching a chip with the
    // wrong id.
    Access a(d);
    ok = a.Read(kRegChipId, &id) && id == kChipId && a.Write(kRegAcquisition, 0);
  }
  NxtSuspendThread(dev, kResetSettleMs);
  // Restored before the result is examined, so success and failure both return at normal priority.
  NxtSetNormalPriority(dev);
  if (!ok) {
    // Undoes the steps taken so far and frees the slot for a later attempt. The instance count is
    // not touched, as it is raised only on success.
    NxtDeleteCriticalSection(dev, section);
    tunerkits::CountCriticalSection(-1);
    *d = Device{nullptr, nullptr};
    return kFailed;
  }
  tunerkits::CountInstance(kNxt2004, 1);
  return 0;
}

RMuint32 NxtExitDriver(void* dev) {
  tunerkits::Log(kNxt2004, "NxtExitDriver");
  Device* d = Find(dev);
  // A failure here leaves the slot and its section intact, so the call can be repeated.
  if (!d || tunerkits::ShouldFail("NxtExitDriver")) return kFailed;
  NxtDeleteCriticalSection(dev, d->section);
  tunerkits::CountCriticalSection(-1);
  tunerkits::CountInstance(kNxt2004, -1);
  *d = Device{nullptr, nullptr};
  return 0;
}

RMuint32 NxtCoreControl(void* dev, RMuint32 operation) {
  tunerkits::Log(kNxt2004, "NxtCoreControl %u", operation);
  Device* d = Find(dev);
  if (!d || tunerkits::ShouldFail("NxtCoreControl")) return kFailed;
  if (operation != NXT_CORE_ON && operation != NXT_CORE_OFF) return kFailed;
  Access a(d);
  return Result(a.Write(kRegCore, operation == NXT_CORE_ON ? 1 : 0));
}

RMuint32 NxtGpioControl(void* dev, RMuint32 operation, RMuint32* value) {
  // This log line runs before the null check below, hence its own guard on value.
  tunerkits::Log(kNxt2004, "NxtGpioControl %u %u", operation, value ? *value : 0);
  Device* d = Find(dev);
  if (!d || !value || tunerkits::ShouldFail("NxtGpioControl")) return kFailed;
  RMuint8 reg;
  switch (operation) {
    case NXT_GPIO_DIRECTION: reg = kRegGpio; break;
    case NXT_GPIO_OUTPUT: reg = kRegGpio + 1; break;
    case NXT_GPIO_MASK: reg = kRegGpio + 2; break;
    // Unknown operations leave before the section is entered.
    default: return kFailed;
  }
  Access a(d);
  // Only the low byte reaches the chip: 0x1ff is written as 0xff.
  return Result(a.Write(reg, static_cast<RMuint8>(*value)));
}

RMuint32 NxtSetFatAgcData(void* dev, const RMint32* data) {
  tunerkits::Log(kNxt2004, "NxtSetFatAgcData");
  Device* d = Find(dev);
  if (!d || !data || tunerkits::ShouldFail("NxtSetFatAgcData")) return kFailed;
  RMuint8 table[NXT_FAT_AGC_WORDS];
  // Keeps the low 8 bits of each signed word, so -1 becomes 0xff.
  for (int i = 0; i < NXT_FAT_AGC_WORDS; ++i) table[i] = static_cast<RMuint8>(data[i] & 0xff);
  Access a(d);
  return Result(a.Write(kRegAgc, table, NXT_FAT_AGC_WORDS));
}

RMuint32 NxtSetMpegMode(void* dev, RMuint32 clockPolarity, RMuint32 gated, RMuint32 parallel, RMuint32 valid) {
  tunerkits::Log(kNxt2004, "NxtSetMpegMode %u %u %u %u", clockPolarity, gated, parallel, valid);
  Device* d = Find(dev);
  if (!d || tunerkits::ShouldFail("NxtSetMpegMode")) return kFailed;
  RMuint8 mode[4] = {static_cast<RMuint8>(clockPolarity), static_cast<RMuint8>(gated),
                     static_cast<RMuint8>(parallel), static_cast<RMuint8>(valid)};
  Access a(d);
  return Result(a.Write(kRegMpeg, mode, 4));
}

RMuint32 NxtIicXfer(void* dev, RMuint32 direction, RMuint32 speed, RMuint32 count, RMuint8 address, RMuint8* data) {
  tunerkits::Log(kNxt2004, "NxtIicXfer %u %u %u 0x%02x", direction, speed, count, address);
  Device* d = Find(dev);
  // The upper limit is exclusive: NXT_IIC_MAX_BYTES itself is refused.
  if (!d || !data || count == 0 || count >= NXT_IIC_MAX_BYTES || tunerkits::ShouldFail("NxtIicXfer")) {
    return kFailed;
  }
  // Held from opening the gate to closing it, so no other access under this section can fall
  // between the three steps.
  Access a(d);
  if (!a.Write(kRegGate, 1)) return kFailed;
  // Any direction other than NXT_IIC_WRITE is carried out as a read.
  bool ok = direction == NXT_IIC_WRITE ? iicWrite(dev, address, count, data) == 0
                                       : iicRead(dev, address, count, data) == 0;
  // Closed even after a failed transfer, or the gate would stay open. The write has its own
  // statement because ok && a.Write(...) would skip it when ok is false.
  bool closed = a.Write(kRegGate, 0);
  return Result(ok && closed);
}

RMuint32 NxtStop(void* dev, RMuint32 mode) {
  tunerkits::Log(kNxt2004, "NxtStop %u", mode);
  Device* d = Find(dev);
  if (!d || tunerkits::ShouldFail("NxtStop")) return kFailed;
  Access a(d);
  // Writes the same idle value as init; mode is merely logged.
  return Result(a.Write(kRegAcquisition, 0));
}

RMuint32 NxtStart(void* dev, RMuint32 mode, RMuint32* result) {
  tunerkits::Log(kNxt2004, "NxtStart 0x%x", mode);
  Device* d = Find(dev);
  if (!d || !result || tunerkits::ShouldFail("NxtStart")) return kFailed;
  RMuint8 lock = 0;
  // Any mode other than exactly NXT_START_DIGITAL starts analog acquisition.
  bool digital = mode == NXT_START_DIGITAL;
  {
    // The block ends before the lock callbacks below, so they run without the section held.
    Access a(d);
    if (!a.Write(kRegAcquisition, digital ? kAcquireDigital : kAcquireAnalog)) return kFailed;
    // The lock register is sampled once, right after the start, with no waiting. Analog starts
    // skip it and raise no callback.
    if (digital && !a.Read(kRegLock, &lock)) return kFailed;
  }
  *result = mode;
  if (digital) {
    if (lock & 1) {
      NxtOnFatChannelLock(dev);
    } else {
      NxtOnFatChannelLoss(dev);
    }
  }
  return 0;
}

RMuint32 NxtGetFatLockStatus(void* dev, RMuint32* locked) {
  tunerkits::Log(kNxt2004, "NxtGetFatLockStatus");
  Device* d = Find(dev);
  if (!d || !locked || tunerkits::ShouldFail("NxtGetFatLockStatus")) return kFailed;
  RMuint8 lock = 0;
  Access a(d);
  if (!a.Read(kRegLock, &lock)) return kFailed;
  *locked = lock & 1;
  return 0;
}

RMuint32 NxtGetFatSignalStatus(void* dev, RMuint32* coarse, NxtFatSignalRecord* record) {
  tunerkits::Log(kNxt2004, "NxtGetFatSignalStatus");
  Device* d = Find(dev);
  if (!d || !coarse || !record || tunerkits::ShouldFail("NxtGetFatSignalStatus")) return kFailed;
  RMuint8 c = 0;
  RMuint8 f = 0;
  {
    // Both registers are read under one hold of the section, and a failure of either leaves the
    // caller's outputs untouched.
    Access a(d);
    if (!a.Read(kRegCoarse, &c) || !a.Read(kRegFine, &f)) return kFailed;
  }
  RMuint32 v = c;
  // The register value is passed by address, and whatever v holds afterwards is what the caller
  // gets.
  tunerkits::ScriptU32("nxt_coarse", &v);
  *coarse = v;
  v = f;
  // Unlike coarse, which is handed out with 32 bits, this value is cut to one byte when stored in
  // the record.
  tunerkits::ScriptU32("nxt_fine", &v);
  *record = NxtFatSignalRecord{static_cast<RMuint8>(v), {0, 0, 0}, 0};
  return 0;
}

}  // extern "C"
