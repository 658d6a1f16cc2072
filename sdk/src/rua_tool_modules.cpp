// Chip model of the modules the decoder test tools drive: command events,
// memory descriptors, the video decoder's display source, the transport
// demultiplexer (module 44) with its PID entries and two outputs, and the
// decoder's last time stamp against the scaler's displayed time.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "rmvdemux.h"
#include "rua_tool_modules.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

// Modules and properties.
constexpr RMuint32 kDisplayEvents = 3;
constexpr RMuint32 kScaler = 6;
constexpr RMuint32 kModule25 = 25;
constexpr RMuint32 kVideo = 26;
constexpr RMuint32 kModule27 = 27;
constexpr RMuint32 kAudio = 28;
constexpr RMuint32 kDemux = 44;
constexpr RMuint32 kVideoPath = 45;
constexpr RMuint32 kAudioPath = 301;

constexpr RMuint32 kVideoCommand = 4108;
constexpr RMuint32 kAudioCommand = 4193;
constexpr RMuint32 kDemuxCommand = 4444;
constexpr RMuint32 kCommandDone = 1;
constexpr RMuint32 kDisplayEventRequest = 4031;
constexpr RMuint32 kMemory4102 = 4102;
constexpr RMuint32 kMemory4101 = 4101;
constexpr RMuint32 kMemory4176 = 4176;
constexpr RMuint32 kDisplaySource = 6019;
constexpr RMuint32 kDisplayedTime = 6060;
constexpr RMuint32 kLastTimeStamp = 4128;
constexpr RMuint32 kVideoOpen = 4135;
constexpr RMuint32 kVideoClose = 4106;
constexpr RMuint32 kNewEntry = 4459;
constexpr RMuint32 kEntryPid = 4462;
constexpr RMuint32 kEntryEnable = 4464;
constexpr RMuint32 kEntryDisable = 4465;
constexpr RMuint32 kEntryOutput = 4466;
constexpr RMuint32 kEntryClose = 4461;
constexpr RMuint32 kInBand = 4115;
constexpr RMuint32 kDemuxClose = 4442;
constexpr RMuint32 kConnect = 4544;
constexpr RMuint32 kDisconnect = 4545;

constexpr RMuint32 kModule25Size = 0x10000;
constexpr RMuint32 kVideoDisplaySource = 0x1a;

// One PID entry of the demultiplexer. The default PID lies outside the 16 bits that 4462 can
// write, and output 0 leads to no path.
struct Entry {
  RMuint32 pid = 0xffffffffu;
  RMuint32 output = 0;  // 1 video path, 2 audio path
  bool enabled = false;
};

// Per-board state beside the chip's modules, guarded by ChipLock. The demultiplexer keeps a
// pointer to it as callback context, so its address must not change while `demux` exists; std::map
// nodes give that.
struct ToolState {
  RMuint32 board = 0;
  std::map<RMuint32, Entry> entries;
  std::map<RMuint32, RMuint32> connected;  // output module -> decoder
  // Closing the demultiplexer does not reset this, so old entry numbers are not given out again
  // before a full reset.
  RMuint32 nextEntry = 1;
  RMvdemux demux = nullptr;
  RMuint64 lastStamp = 0;
  bool videoOpen = false;  // module 26 given its open record (26/4135), not closed
  std::set<RMuint32> stallApplied;
};

std::map<RMuint32, ToolState>& States() {
  static std::map<RMuint32, ToolState> states;
  return states;
}

ToolState& StateOf(RMuint32 board) {
  ToolState& s = States()[board];
  // OnPayload gets only the state as its context and needs the board number from it.
  s.board = board;
  return s;
}

// A module list from the environment: "26,44".
std::set<RMuint32> ModuleList(const char* name) {
  std::set<RMuint32> modules;
  const char* env = std::getenv(name);
  for (const char* p = env ? env : ""; *p;) {
    char* end = nullptr;
    unsigned long m = std::strtoul(p, &end, 10);
    // Reading ends at the first text that is no number: "26,x,44" gives only 26.
    if (end == p) break;
    modules.insert(static_cast<RMuint32>(m));
    p = *end == ',' ? end + 1 : end;
  }
  return modules;
}

// Modules whose command event is withheld: SIM_RUA_WITHHOLD.
std::set<RMuint32>& WithheldLocked() {
  // The variable is read at first use; afterwards sim_rua_command_withhold edits this same set.
  static std::set<RMuint32> withheld = ModuleList("SIM_RUA_WITHHOLD");
  return withheld;
}

// Modules that keep what they get from their first data on: SIM_RUA_STALL.
bool StalledFromStart(RMuint32 module) {
  static const std::set<RMuint32> stalled = ModuleList("SIM_RUA_STALL");
  return stalled.count(module) != 0;
}

RMuint32 U32(const RMuint8* p) {
  return static_cast<RMuint32>(p[0]) | static_cast<RMuint32>(p[1]) << 8 | static_cast<RMuint32>(p[2]) << 16 |
         static_cast<RMuint32>(p[3]) << 24;
}

void Put(RMuint8* out, RMuint32 v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<RMuint8>(v >> (8 * i));
}

void ApplyStallLocked(ToolState& s, sdk::Chip& chip, RMuint32 module) {
  // Applied once per board and module, so a stall lifted by sim_rua_module_stall is not set again
  // by the next data.
  if (!StalledFromStart(module) || s.stallApplied.count(module)) return;
  s.stallApplied.insert(module);
  chip.modules[module].stalled = true;
}

// Data a decoder gets from the demultiplexer, counted as a send of its own.
void IntakeLocked(RMuint32 board, sdk::Chip& chip, RMuint32 module, const RMuint8* data, RMuint32 size) {
  // The stall has to be in place before the drain at the end, or the first chunk would be
  // consumed.
  ApplyStallLocked(StateOf(board), chip, module);
  sdk::Module& m = chip.modules[module];
  m.sha.Update(data, size);
  m.bytes += size;
  ++m.sends;
  // The chunk belongs to no pool, so the block carries only its size and `pool` stays null.
  sdk::HeldBlock block;
  block.size = size;
  m.held.push_back(block);
  m.queuedBytes += size;
  sdk::DrainModuleLocked(board, module, m);
}

// Demultiplexer callback that passes payload on to decoders; it relies on ChipLock being held. An
// enabled entry with the matching PID names an output, the output a path module, and `connected`
// the decoder. With output 1 and module 45 connected to 26, the chunk goes to module 26. Two
// entries with the same PID deliver it twice.
void OnPayload(const RMuint8* chunk, RMuint32 size, RMuint64, RMuint32, RMuint32, RMuint32, RMuint32 pid,
               void* context) {
  ToolState* s = static_cast<ToolState*>(context);
  for (const auto& e : s->entries) {
    if (!e.second.enabled || e.second.pid != pid) continue;
    const RMuint32 path = e.second.output == 1 ? kVideoPath : e.second.output == 2 ? kAudioPath : 0;
    auto to = s->connected.find(path);
    // Output 0 gives path 0, which is not a key of `connected`, so such entries end here, as do
    // paths not yet connected.
    if (to == s->connected.end()) continue;
    IntakeLocked(s->board, sdk::ChipOfBoard(s->board), to->second, chunk, size);
  }
}

void DemuxWrittenLocked(ToolState& s, RMuint32 board, sdk::Chip& chip, RMuint32 property, const RMuint8* v,
                        RMuint32 size) {
  // The records handled below start with a four-byte word, which for the entry properties is the
  // entry number.
  if (size < 4) return;
  const RMuint32 entry = U32(v);
  switch (property) {
    case kEntryPid:
      // The PID is in bytes 4 and 5, low byte first: 00 01 is 0x100. An entry not known yet is
      // created by the lookup.
      if (size >= 6) s.entries[entry].pid = static_cast<RMuint32>(v[4]) | static_cast<RMuint32>(v[5]) << 8;
      break;
    case kEntryOutput:
      if (size >= 8) s.entries[entry].output = U32(v + 4);
      break;
    case kEntryEnable:
      s.entries[entry].enabled = true;
      break;
    case kEntryDisable:
      s.entries[entry].enabled = false;
      break;
    case kEntryClose:
      s.entries.erase(entry);
      break;
    case kDemuxClose:
      // The demultiplexer forgets its entries and what it had parsed.
      s.entries.clear();
      // The next data for module 44 creates a new parser. Connections are kept, since they belong
      // to the path modules.
      if (s.demux) RMDeleteVdemux(s.demux);
      s.demux = nullptr;
      break;
    case kInBand: {
      // End of stream along an output: the decoder behind it reports it
      // once it has consumed what it got.
      if (size < 12) break;
      // The third word names the output module, 45 or 301, and not an entry.
      auto to = s.connected.find(U32(v + 8));
      if (to == s.connected.end()) break;
      sdk::Module& d = chip.modules[to->second];
      d.eosRequested = true;
      sdk::DrainModuleLocked(board, to->second, d);
      break;
    }
    default:
      break;
  }
}

}  // namespace

namespace sdk {

// Gives effect to a write that SetLocked has just stored or staged. Commands raise their event at
// once, as the model has no command run time, and the demultiplexer and path writes change the
// routing that OnPayload follows.
void ToolModuleWrittenLocked(RMuint32 board, Chip& chip, RMuint32 module, RMuint32 property, const RMuint8* value,
                             RMuint32 size) {
  ToolState& s = StateOf(board);
  if ((module == kVideo && property == kVideoCommand) || (module == kAudio && property == kAudioCommand) ||
      (module == kDemux && property == kDemuxCommand)) {
    // A withheld module takes the command but does not report it done, which lets a test see a
    // wait run out.
    if (!WithheldLocked().count(module)) chip.modules[module].events |= kCommandDone;
  } else if (module == kDisplayEvents && property == kDisplayEventRequest && size == 4) {
    // The requested bits are added to those already raised.
    chip.modules[module].events |= U32(value);
  } else if (module == kVideo && (property == kVideoOpen || property == kVideoClose)) {
    // Decides whether ToolModuleReadLocked answers the scaler's displayed time.
    s.videoOpen = property == kVideoOpen;
  } else if (module == kDemux) {
    DemuxWrittenLocked(s, board, chip, property, value, size);
  } else if ((module == kVideoPath || module == kAudioPath) && size >= 8 && U32(value) == kDemux) {
    // The record holds the source and then the decoder: 44, 26 written as 4544 on module 45 sends
    // output 1 to module 26. Connecting again replaces the decoder.
    if (property == kConnect) s.connected[module] = U32(value + 4);
    if (property == kDisconnect) s.connected.erase(module);
  }
}

// Answers reads the generic model has no value for. False sends RUAGetProperty on to the stored
// properties; true means *status is final. The answer is gathered in `words` and `count` first, so
// the size is checked in one place.
bool ToolModuleReadLocked(RMuint32 board, Chip& chip, RMuint32 module, RMuint32 property, RMuint8* out,
                          RMuint32 size, RMstatus* status) {
  Module& m = chip.modules[module];
  // A stored value takes precedence for the descriptors and the display source, while entry
  // numbers and time stamps ignore it.
  const bool written = m.props.count(property) != 0;
  RMuint32 words[2] = {0, 0};
  RMuint32 count = 0;
  RMuint64 wide = 0;
  bool isWide = false;
  if (module == kModule25 && property == kMemory4102 && !written) {
    words[1] = kModule25Size;
    count = 2;
  } else if ((module == kModule25 && property == kMemory4101 && !written) ||
             (module == kModule27 && property == kMemory4176 && !written)) {
    count = 2;
  } else if (module == kVideo && property == kDisplaySource && !written) {
    words[0] = kVideoDisplaySource;
    count = 1;
  } else if (module == kDemux && property == kNewEntry) {
    // Reading has a side effect: each read takes a new entry number, starting with 1.
    words[0] = StateOf(board).nextEntry++;
    count = 1;
  } else if (module == kVideo && property == kLastTimeStamp) {
    wide = StateOf(board).lastStamp;
    isWide = true;
  } else if (module == kScaler && property == kDisplayedTime && StateOf(board).videoOpen) {
    // The picture of the last stamp shows once the decoder has taken all.
    const Module& video = chip.modules[kVideo];
    wide = video.held.empty() ? StateOf(board).lastStamp : 0;
    isWide = true;
  } else {
    return false;
  }
  if (isWide) {
    // Low word first: 0x100000002 is returned as 2, 1.
    words[0] = static_cast<RMuint32>(wide);
    words[1] = static_cast<RMuint32>(wide >> 32);
    count = 2;
  }
  // One word needs a size of 4, two words need 8.
  if (size != 4 * count) {
    *status = RM_INVALID_PARAMETER;
    return true;
  }
  for (RMuint32 i = 0; i < count; ++i) Put(out + 4 * i, words[i]);
  *status = RM_OK;
  return true;
}

void ToolModuleReceivedLocked(RMuint32 board, Chip& chip, RMuint32 module, const RMuint8* data, RMuint32 size,
                              const void* info, RMuint32 infoSize) {
  ToolState& s = StateOf(board);
  // Runs for every module, before the drain in SendLocked, so a listed module keeps even its first
  // block.
  ApplyStallLocked(s, chip, module);
  if (module == kVideo && info && infoSize >= 16) {
    const RMuint8* p = static_cast<const RMuint8*>(info);
    // Bit 0 of the first word marks a stamp as present; without it the previous one stays. The
    // stamp is in bytes 8 to 15, low word first.
    if (U32(p) & 1u) s.lastStamp = static_cast<RMuint64>(U32(p + 8)) | static_cast<RMuint64>(U32(p + 12)) << 32;
  }
  if (module != kDemux || size == 0) return;
  // Created with the first data, and again after a close, so a stream needs no separate opening
  // step.
  if (!s.demux) {
    // On failure this data stays counted for module 44 but reaches no decoder.
    if (RMCreateVdemux(&s.demux, RM_VDEMUX_TYPE_TS188) != RM_OK) return;
    RMvdemuxSetCallbackData(s.demux, OnPayload, &s);
    RMvdemuxSetVideoStream(s.demux, 0, 0);  // media delivery of every PES
  }
  RMvdemuxDemux(s.demux, data, size, 0);
}

void ToolModulesResetLocked() {
  for (auto& s : States()) {
    // Each demultiplexer goes before the map is cleared, as its handle is stored there and its
    // callback context points into it.
    if (s.second.demux) RMDeleteVdemux(s.second.demux);
  }
  States().clear();
}

// One line per module that received data: what a program run in a
// subprocess sent, for tests that only see its trace.
void TraceSinks() {
  std::lock_guard<std::mutex> lock(ChipLock());
  for (RMuint32 board = 0; board < sim_board_count(); ++board) {
    for (auto& entry : ChipOfBoard(board).modules) {
      const Module& m = entry.second;
      // Mere lookups create modules too; those without any send are left out. An empty send still
      // counts.
      if (m.bytes == 0 && m.sends == 0) continue;
      char hex[65];
      m.sha.HexDigest(hex);
      sim_trace("sim_sink", "\"board\":%lu,\"module\":%lu,\"bytes\":%llu,\"sends\":%lu,\"refused\":%lu,\"sha256\":\"%s\"",
                static_cast<unsigned long>(board), static_cast<unsigned long>(entry.first),
                static_cast<unsigned long long>(m.bytes), static_cast<unsigned long>(m.sends),
                static_cast<unsigned long>(m.refused), hex);
    }
  }
}

// Sets up the exit lines once, however often it is called.
void RegisterExitTrace() {
  static std::once_flag once;
  std::call_once(once, [] {
    // What the exit line reads must be made before it is registered, so
    // that it is destroyed only after the line was written.
    {
      // The lock is held only in this scope, because LivePoolCount below takes it too.
      std::lock_guard<std::mutex> lock(ChipLock());
      ChipOfBoard(0);
    }
    sim_board_count();
    sim_rua_memory_live();
    LivePoolCount();
    {
      std::lock_guard<std::mutex> lock(ChipLock());
      States();
    }
    // Handlers and static destructors run in reverse order of registration, so this one runs
    // before the objects made above are destroyed.
    std::atexit([] {
      // The sinks are written first, while the modules still have their counts. The lock is then
      // taken separately, since TraceSinks takes it itself.
      TraceSinks();
      {
        std::lock_guard<std::mutex> lock(ChipLock());
        ToolModulesResetLocked();
      }
      sim_trace("sim_exit", "\"instances\":%lu,\"pools\":%lu,\"chip_blocks\":%lu,\"open_files\":%lu",
                static_cast<unsigned long>(sim_rua_instance_count()), static_cast<unsigned long>(LivePoolCount()),
                static_cast<unsigned long>(sim_rua_memory_live()),
                static_cast<unsigned long>(sim_core_open_files()));
    });
  });
}

}  // namespace sdk

// Affects commands written from now on. Lifting the hold does not raise an event that was withheld
// earlier; the command has to be written again.
extern "C" void sim_rua_command_withhold(RMuint32 moduleID, RMbool withheld) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  if (withheld) {
    WithheldLocked().insert(moduleID);
  } else {
    WithheldLocked().erase(moduleID);
  }
}
