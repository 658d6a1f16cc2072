// State of the simulated DCC objects, shared by the DCC modules. Guarded by
// the chip lock (rua_internal.h). Objects stay allocated until their DCC
// closes, so that a closed one can be recognised when it is used again.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "dcc.h"
#include "rua_internal.h"

namespace sdk {

enum class DccKind { Stc, Video, Audio, MultipleAudio, Demux };

struct DccObject {
  DccKind kind;
  struct DCC* owner = nullptr;
  bool closed = false;
  explicit DccObject(DccKind k) : kind(k) {}
  virtual ~DccObject() = default;
};

}  // namespace sdk

struct DCC {
  RUA* pRUA = nullptr;
  RMuint32 board = 0;
  std::map<RMuint32, std::pair<RMuint8, RMuint8>> aspects;
  RMint32 spuSurface = -1;
  std::vector<sdk::DccObject*> objects;
};

struct DCCSTCSource : sdk::DccObject {
  DCCSTCSource() : DccObject(sdk::DccKind::Stc) {}
  bool running = false;
  RMint32 numerator = 1;
  RMuint32 denominator = 1;
  RMuint32 resolution[3] = {0, 90000, 90000};  // [1] video, [2] audio
  RMint64 baseTicks = 0;      // 27 MHz ticks at baseVirtual
  RMuint64 baseVirtual = 0;   // virtual clock, µs
};

struct DCCVideoSource : sdk::DccObject {
  DCCVideoSource() : DccObject(sdk::DccKind::Video) {}
  RMuint32 decoderModule = 0;
  RMuint32 displayModule = 0;
  DCCSTCSource* stc = nullptr;
  RMuint32 lastCommand = 0;
  RMuint32 state = 1;
  RMuint64 frozen45k = 0;
  RMuint32 osdSurface = 0;  // an OSD source's surface, freed with the source
  // A multiple-picture OSD source: its pictures (freed with the source) and
  // the one shown (-1 none).
  bool multiPicture = false;
  std::vector<RMuint32> pictures;
  RMint32 shownPicture = -1;
};

namespace sdk {

struct SimAudioSource : DccObject {
  SimAudioSource() : DccObject(DccKind::Audio) {}
  DCCAudioSource pub{};  // what callers hold a pointer to
  RMuint32 state = 1;
  DCCSTCSource* stc = nullptr;
  bool partOfMultiple = false;
};

}  // namespace sdk

struct DCCMultipleAudioSource : sdk::DccObject {
  DCCMultipleAudioSource() : DccObject(sdk::DccKind::MultipleAudio) {}
  std::vector<sdk::SimAudioSource*> singles;
};

namespace sdk {

struct DccCounters {
  RMuint32 staleUses = 0;
  RMuint32 microcode[2] = {0, 0};
  std::map<std::pair<RMuint32, RMuint32>, RMuint32> engineVolume;  // (board, module)
  std::map<RMuint32, DCCVideoSource*> scalerSource;  // scaler module -> source on its input
  RMuint32 closePending = 0;                         // closes still to answer RM_PENDING
};

// Frees the pictures of multiple-picture sources (outside ChipLock).
void FreeSourcePictures(const std::vector<RMuint32>& pictures);

// Caller holds ChipLock for all of these.
DccCounters& DccCountersLocked();
std::set<struct DCC*>& LiveDccsLocked();
std::set<DccObject*>& DccObjectsLocked();
// A live DCC, or null.
struct DCC* ValidDccLocked(struct DCC* dcc);
// The object behind a handle when it is open and of that kind; a closed one
// counts as a stale use. Null otherwise. Handles are looked up, not read.
DccObject* OpenObjectLocked(const void* handle, DccKind kind);
// The DCC's audio source behind a public record pointer, or null (also for
// a caller's own record).
SimAudioSource* AudioOfLocked(const DCCAudioSource* pub, bool countStale);
// Registers a new object of a DCC.
void AdoptLocked(struct DCC* dcc, DccObject* object);
// The open video source behind a handle, or null; never counts a stale use.
DCCVideoSource* OpenVideoUncountedLocked(const void* handle);
// Takes a closing source off every scaler input.
void ForgetScalerSourceLocked(const DCCVideoSource* source);
// 27 MHz ticks of a clock now, and conversions.
RMint64 StcTicksLocked(const DCCSTCSource& stc);
void StcRebaseLocked(DCCSTCSource& stc);
RMuint64 TicksToUnits(RMint64 ticks, RMuint32 resolution);
RMint64 UnitsToTicks(RMuint64 units, RMuint32 resolution);
// The decoder state a module property shows.
void SetDecoderStateLocked(RMuint32 board, RMuint32 module, RMuint32 state);
void ClearDecoderStateLocked(RMuint32 board, RMuint32 module);

RMuint64 VirtualNowMicros();

}  // namespace sdk
