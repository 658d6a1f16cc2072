// Module properties: read back what was written or what the chip model
// computes; staged display properties take effect on 6018.
#include <cstdlib>
#include <cstring>
#include <string>

#include "display_pictures.h"
#include "rua_internal.h"
#include "rua_tool_modules.h"
#include "screen_watch.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

constexpr RMuint32 kValidate = 6018;
constexpr RMuint32 kVideoState = 4109;
constexpr RMuint32 kAudioState = 4194;
constexpr RMuint32 kSpuState = 4351;
constexpr RMuint32 kDisplayedTime = 6060;
constexpr RMuint32 kEndOfStream = 4114;
constexpr RMuint32 kXferFifo = 4126;
constexpr RMuint32 kWindow = 6038;
constexpr RMuint32 kMixer = 12;
constexpr RMuint32 kMixerInput = 6067;
constexpr RMuint32 kColorMode = 6034;
constexpr RMuint32 kScalerEnable = 6016;
constexpr RMuint32 kPaletteCapability = 6032;
constexpr RMuint32 kDisplayBlock = 3;

RMuint32 GetU32(const RMuint8* p);

// Properties whose writes wait in Module::staged until 6018 is written; the others apply at once.
bool Staged(RMuint32 property) {
  switch (property) {
    case 4044: case 4045: case 4046: case 4047:
    case 6038: case 6047: case 6050: case 6066:
      return true;
    default:
      return false;
  }
}

using Key = std::pair<RMuint32, RMuint32>;

// Writes that are to answer RM_PENDING, keyed by module and property. A positive count says how
// many more times.
struct Pending {
  std::map<Key, RMint32> left;  // < 0: forever
  bool configured = false;
};

// Caller holds ChipLock.
Pending& PendingLocked() {
  static Pending p;
  if (!p.configured) {
    // Set before parsing, so the environment is read once, at first use. Calls to
    // sim_rua_property_pending come through here as well and so change the parsed list.
    p.configured = true;
    // "module.property=times|forever,..."
    const char* env = std::getenv("SIM_RUA_PENDING");
    std::string all = env ? env : "";
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t comma = all.find(',', start);
      if (comma == std::string::npos) comma = all.size();
      std::string item = all.substr(start, comma - start);
      unsigned long module = 0, property = 0;
      char times[16] = {0};
      // An item such as "6.6038=2" makes the next two writes of property 6038 on module 6 pending.
      // Items that do not parse are passed over, and the 15-character limit leaves room for the
      // terminator in `times`.
      if (std::sscanf(item.c_str(), "%lu.%lu=%15s", &module, &property, times) == 3) {
        RMint32 n = std::strcmp(times, "forever") == 0 ? -1 : static_cast<RMint32>(std::strtol(times, nullptr, 10));
        // Zero means not pending, so it gets no entry; text that is no number also ends up here as
        // 0.
        if (n != 0) p.left[{static_cast<RMuint32>(module), static_cast<RMuint32>(property)}] = n;
      }
      start = comma + 1;
    }
  }
  return p;
}

// Uses up one pending answer. A count of 2 gives true twice, the second call erasing the entry,
// and then false; a negative count is not decremented and lasts.
bool TakePendingLocked(RMuint32 module, RMuint32 property) {
  Pending& p = PendingLocked();
  auto it = p.left.find({module, property});
  if (it == p.left.end()) return false;
  if (it->second > 0 && --it->second == 0) p.left.erase(it);
  return true;
}

void Trace(const char* call, RUA* pRUA, RMuint32 module, RMuint32 property, const void* value, RMuint32 size,
           RMstatus status) {
  // Returns early so that no hex text is built when nothing is traced.
  if (!sim_trace_active()) return;
  // A failed read may have left the caller's buffer unfilled, so its bytes are shown only on
  // RM_OK. A write shows its input whatever the status.
  std::string hex = status == RM_OK || std::strcmp(call, "RUASetProperty") == 0 ? sdk::HexBytes(value, size) : "";
  sim_trace(call, "\"board\":%ld,\"module\":%lu,\"property\":%lu,\"size\":%lu,\"value\":\"%s\",\"status\":\"%s\"",
            pRUA ? static_cast<long>(pRUA->boardNumber) : -1L, static_cast<unsigned long>(module),
            static_cast<unsigned long>(property), static_cast<unsigned long>(size), hex.c_str(),
            RMstatusToString(status));
}

// The size must match exactly; there is no partial read. The copy is left out for size 0, where
// `value` may be null.
RMstatus CopyOut(const std::vector<RMuint8>& stored, void* value, RMuint32 size) {
  if (stored.size() != size) return RM_INVALID_PARAMETER;
  if (size) std::memcpy(value, stored.data(), size);
  return RM_OK;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void PutU32(RMuint8* p, RMuint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<RMuint8>(v >> (8 * i));
}

// Answers properties that the chip model works out. A `break` leaves *handled false, so
// RUAGetProperty goes on to the tool modules and then the stored values. A return inside the
// switch is final, even when it is an error such as a wrong size.
RMstatus ComputedLocked(RUA* pRUA, sdk::Module& m, RMuint32 module, RMuint32 property, void* value,
                        RMuint32 size, bool* handled) {
  *handled = true;
  RMuint8* out = static_cast<RMuint8*>(value);
  switch (property) {
    case kVideoState:
    case kAudioState:
    case kSpuState:
      // Without a decoder state the read falls through, so a stored value can still answer.
      if (!m.hasDecoderState) break;
      if (size != 4) return RM_INVALID_PARAMETER;
      PutU32(out, m.decoderState);
      return RM_OK;
    case kDisplayedTime: {
      RMuint64 t = 0;
      if (!sdk::DisplayedTime45kLocked(pRUA->boardNumber, module, &t)) break;
      if (size != 8) return RM_INVALID_PARAMETER;
      PutU32(out, static_cast<RMuint32>(t));
      PutU32(out + 4, static_cast<RMuint32>(t >> 32));
      return RM_OK;
    }
    case kEndOfStream:
      // Answered here in every case, so the stored properties are not asked for 4114. The flags of
      // the last request come first, then whether the end was reached.
      if (size != 8) return RM_INVALID_PARAMETER;
      PutU32(out, m.eosFlags);
      PutU32(out + 4, m.eosReached ? 1u : 0u);
      return RM_OK;
    case kXferFifo: {
      if (size != sizeof(RUAXferFIFOInfo)) return RM_INVALID_PARAMETER;
      // After the first word come the capacity, the bytes queued, the bytes free and the number of
      // held blocks. For module 26 the first word is 0x10000000 + 0x1A00000 = 0x11A00000.
      const RMuint32 field[5] = {0x10000000u + module * 0x100000u, m.capacity, m.queuedBytes,
                                 m.capacity - m.queuedBytes, static_cast<RMuint32>(m.held.size())};
      for (int i = 0; i < 5; ++i) PutU32(out + 4 * i, field[i]);
      return RM_OK;
    }
    case kMixerInput:
      if (module != kMixer || m.props.count(kMixerInput)) break;
      if (size != 4) return RM_INVALID_PARAMETER;
      {
        // The buffer is input and output here: the word the caller put in selects what is looked
        // up, and the result overwrites it. The size check above must come before this read.
        PutU32(out, sdk::MixerInputIndex(GetU32(out)));
      }
      return RM_OK;
    case kPaletteCapability:
      if (m.props.count(kPaletteCapability) || (module != 6 && module != 10)) break;
      if (size != 4) return RM_INVALID_PARAMETER;
      PutU32(out, 1);
      return RM_OK;
    case kWindow:
      // The defaults below hold until a window is in `props`. As 6038 is a staged property, a
      // written window replaces them only after 6018.
      if (m.props.count(kWindow)) break;
      if (size != 40) return RM_INVALID_PARAMETER;
      {
        const RMuint32 field[10] = {0, 0, 4096, 4096, 1, 1, 2, 2, 2, 2};
        for (int i = 0; i < 10; ++i) PutU32(out + 4 * i, field[i]);
      }
      return RM_OK;
    default:
      break;
  }
  *handled = false;
  return RM_ERROR;
}

// Reverse of PutU32, for any alignment. The casts come before the shifts so that a top byte of
// 0x80 or more does not overflow a signed int.
RMuint32 GetU32(const RMuint8* p) {
  return static_cast<RMuint32>(p[0]) | static_cast<RMuint32>(p[1]) << 8 | static_cast<RMuint32>(p[2]) << 16 |
         static_cast<RMuint32>(p[3]) << 24;
}

// Colour modes (6034) a scaler takes; true for modules that are no scaler.
bool ScalerTakesMode(RMuint32 module, RMuint32 mode) {
  switch (module) {
    case 6:
    case 10: return mode >= 1 && mode <= 5;
    case 8: return mode == 5 || mode == 7 || mode == 8;
    default: return true;
  }
}

// A pending write raises the module's display event a frame later.
void RaiseDisplayEventLater(sdk::Chip& chip, RMuint32 module) {
  constexpr RMuint64 kFrameUs = 20000;
  // The low byte alone picks the mask, so 0x0106 counts as 6. Modules with a zero mask raise
  // nothing.
  const RMuint32 mask = RUADisplayEventMask(module & 0xffu);
  if (!mask) return;
  chip.dueDisplayEvents.emplace_back(
      std::chrono::steady_clock::now() + std::chrono::microseconds(sdk::WaitMicros(kFrameUs)), mask);
}

// Carries out one write. The checks run before anything is stored, and the order matters: a
// pending answer comes before the colour mode and picture checks, and 6018 and 4114 are acted on
// instead of being stored.
RMstatus SetLocked(RUA* pRUA, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip) return RM_INVALID_PARAMETER;
  if (size && !value) return RM_INVALID_PARAMETER;
  // A pending write stores nothing, so the caller has to repeat it once the display event arrives.
  if (TakePendingLocked(module, property)) {
    RaiseDisplayEventLater(*chip, module);
    return RM_PENDING;
  }
  const RMuint8* bytes = static_cast<const RMuint8*>(value);
  // The size test guards the four-byte read; colour modes of another size are not checked here.
  if (property == kColorMode && size == 4 && !ScalerTakesMode(module, GetU32(bytes))) return RM_NOT_FOUND;
  RMstatus pictureStatus = RM_OK;
  // A picture property that succeeds does not end the write: it goes on to be stored like the
  // others.
  if (module == kDisplayBlock && sdk::PictureSet(property, value, size, &pictureStatus) && pictureStatus != RM_OK) {
    return pictureStatus;
  }
  sdk::Module& m = chip->modules[module];
  if (property == kValidate) {
    // Applies all staged values of this module together. Until then RUAGetProperty still finds the
    // old ones, and the bytes written to 6018 itself are not used.
    for (auto& s : m.staged) m.props[s.first] = s.second;
    m.staged.clear();
    return RM_OK;
  }
  if (property == kEndOfStream) {
    if (size != 8) return RM_INVALID_PARAMETER;
    m.eosFlags = GetU32(bytes);
    // The earlier end of stream is cleared and the new one requested before the drain, which acts
    // on this state.
    m.eosReached = false;
    m.eosRequested = true;
    sdk::DrainModuleLocked(pRUA->boardNumber, module, m);
    return RM_OK;
  }
  std::vector<RMuint8> v(bytes, bytes + size);
  // The scaler enable is written as a byte by some callers, a word by others.
  if (property == kScalerEnable) m.props.erase(property);
  auto old = m.props.find(property);
  // An applied value fixes the size of later writes: after 4 bytes, a write of 8 is refused.
  if (old != m.props.end() && old->second.size() != size) return RM_INVALID_PARAMETER;
  if (Staged(property)) {
    m.staged[property] = std::move(v);
  } else {
    m.props[property] = std::move(v);
  }
  // Passes the caller's bytes, because `v` has been moved from by now.
  sdk::ToolModuleWrittenLocked(pRUA->boardNumber, *chip, module, property, bytes, size);
  return RM_OK;
}

bool InjectedFailure(const char* call, RMuint32 module, RMuint32 property) {
  // Saves formatting the detail, for example "6.6038", when no failures are set up.
  if (sdk::FailListEmpty()) return false;
  char detail[32];
  std::snprintf(detail, sizeof detail, "%lu.%lu", static_cast<unsigned long>(module),
                static_cast<unsigned long>(property));
  return sim_should_fail(call, detail) != 0;
}

}  // namespace

extern "C" {

RMstatus RUASetProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* value,
                        RMuint32 size) {
  RMstatus status;
  if (InjectedFailure("RUASetProperty", moduleID, propertyID)) {
    status = RM_ERROR;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    status = SetLocked(pRUA, moduleID, propertyID, value, size);
  }
  // Only a write that succeeded is reported to the graphics side, and only after ChipLock has been
  // released.
  if (RUA* valid = status == RM_OK ? sdk::ValidRua(pRUA) : nullptr) {
    gfx::NoteModuleChange(valid->boardNumber, moduleID);
  }
  sdk::ChipWake().notify_all();
  // ValidRua gives null for a dead handle, so the trace prints board -1 instead of reading through
  // it.
  Trace("RUASetProperty", sdk::ValidRua(pRUA), moduleID, propertyID, value, size, status);
  return status;
}

RMstatus RUAGetProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, void* value, RMuint32 size) {
  RMstatus status = RM_ERROR;
  if (InjectedFailure("RUAGetProperty", moduleID, propertyID)) {
    status = RM_ERROR;
  } else if (size && !value) {
    status = RM_INVALID_PARAMETER;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
    if (!chip) {
      status = RM_INVALID_PARAMETER;
    } else {
      sdk::Module& m = chip->modules[moduleID];
      bool handled = false;
      // Lookup order: computed values, then the tool modules, then what was written. A property
      // nobody knows answers RM_ERROR.
      status = ComputedLocked(pRUA, m, moduleID, propertyID, value, size, &handled);
      if (!handled) {
        handled = sdk::ToolModuleReadLocked(pRUA->boardNumber, *chip, moduleID, propertyID,
                                            static_cast<RMuint8*>(value), size, &status);
      }
      if (!handled) {
        auto it = m.props.find(propertyID);
        status = it == m.props.end() ? RM_ERROR : CopyOut(it->second, value, size);
      }
    }
  }
  Trace("RUAGetProperty", sdk::ValidRua(pRUA), moduleID, propertyID, value, size, status);
  return status;
}

// Zero cancels an entry, a positive count wears off and a negative one stays.
void sim_rua_property_pending(RMuint32 moduleID, RMuint32 propertyID, RMint32 times) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  Pending& p = PendingLocked();
  if (times == 0) {
    p.left.erase({moduleID, propertyID});
  } else {
    p.left[{moduleID, propertyID}] = times;
  }
}

RMstatus sim_rua_property_put(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* value,
                              RMuint32 size) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip || (size && !value)) return RM_INVALID_PARAMETER;
  const RMuint8* bytes = static_cast<const RMuint8*>(value);
  // Stores directly in `props`, whatever the old size, and passes by pending answers, staging and
  // the tool modules.
  chip->modules[moduleID].props[propertyID] = std::vector<RMuint8>(bytes, bytes + size);
  return RM_OK;
}

RMstatus sim_rua_property_staged(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, void* value,
                                 RMuint32 size) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip) return RM_INVALID_PARAMETER;
  sdk::Module& m = chip->modules[moduleID];
  auto it = m.staged.find(propertyID);
  // RM_NOT_FOUND tells that nothing waits, either because it was not written or because 6018 has
  // already applied it.
  if (it == m.staged.end()) return RM_NOT_FOUND;
  return CopyOut(it->second, value, size);
}

}  // extern "C"
