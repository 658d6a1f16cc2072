// ts_demux_player: a transport-stream file sent unparsed to the chip's
// demultiplexer, which feeds one video and one audio PID to the decoders.
#include <cstring>
#include <initializer_list>

#include "testtools/module_setup.h"
#include "testtools/output_chain.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

// Plays a transport-stream file by passing its raw bytes to the demultiplexer, which routes one
// video and one audio PID to the two decoders. main parses the PIDs, opens the file, then runs
// Play and CleanUp on one Context that carries the handles and memory addresses between steps.
// Play sets up the modules, streams the file and waits on the end-of-stream events, giving up at
// the first failure. CleanUp runs whether or not Play succeeded, which is why the Context starts
// zero-filled.
constexpr RMuint32 kPoolBuffers = 16;
constexpr RMuint32 kPoolLog2Size = 15;
// Derived from kPoolLog2Size so that the read size and the pool setting change together: 1 << 15 =
// 32768.
constexpr RMuint32 kReadSize = 1u << kPoolLog2Size;
constexpr RMuint32 kTimeBase[9] = {0, 0, 90000, 1, 90000, 0, 2, 90000, 0};
constexpr VideoOpenInput kVideoOpen{{1, 0, 0, 0, 1920, 1080}, {0, 0x1C0000, 4096, 0, 0, 128, 64, 0}, false};
constexpr RMuint32 kAudioOpen[4] = {10, 2048, 0x40000, 0};
constexpr RMuint32 kAudioRecord[11] = {0, 2, 0, 0, 3, 0, 2, 0x10000000, 0x10000000, 0x10000000, 0};

constexpr RMuint32 kModule27 = 27;
constexpr RMuint32 kModule27Flag = 4159;
constexpr RMuint32 kVideoCodecProperty = 4136;
constexpr RMuint32 kVideoCodec = 1;
constexpr RMuint32 kAudioCodecProperty = 4196;
constexpr RMuint32 kAudioCodec = 1;
constexpr RMuint32 kAudioRecordProperty = 4206;

// Demultiplexer properties and records.
constexpr RMuint32 kDemuxQuery = 4440;
constexpr RMuint32 kDemuxOpen = 4441;
constexpr RMuint32 kDemuxClose = 4442;
constexpr RMuint32 kDemux4447 = 4447;
constexpr RMuint32 kDemux4493 = 4493;
constexpr RMuint32 kNewEntry = 4459;
constexpr RMuint32 kEntryPid = 4462;
constexpr RMuint32 kEntryOutput = 4466;
constexpr RMuint32 kEntryEnable = 4464;
constexpr RMuint32 kEntryDisable = 4465;
constexpr RMuint32 kEntryClose = 4461;
constexpr RMuint32 kInBand = 4115;
constexpr RMuint32 kVideoOutput = 1;
constexpr RMuint32 kAudioOutput = 2;
constexpr RMuint32 kQueryInput[6] = {0, 0x80000, 4, 512, 0, 0};
constexpr RMuint32 k4447[2] = {0, 4};

// Demultiplexer outputs and their connections.
constexpr RMuint32 kVideoPath = 45;
constexpr RMuint32 kAudioPath = 301;
constexpr RMuint32 kConnect = 4544;
constexpr RMuint32 kDisconnect = 4545;
constexpr RMuint32 kPathKind = 4551;
constexpr RMuint32 kPath4546 = 4546;
constexpr RMuint32 kVideoConnection[2] = {kDemux, kVideoDecoder};
constexpr RMuint32 kAudioConnection[2] = {kDemux, kAudioDecoder};
constexpr RMuint32 kVideoEnd = 0x20010;
constexpr RMuint32 kAudioEnd = 0x20016;

// Tool context, zero-filled at start; the RUA handle first.
struct Context {
  struct RUA* rua;
  RMuint16 videoPid;
  RMuint16 audioPid;
  RMuint32 videoEntry;
  RMuint32 audioEntry;
  RMuint32 memory25;
  RMuint32 memory27;
  RMuint32 demuxMemory;
  VideoDecoderMemory video;
  RMuint32 audioMemory;
  RUABufferPool* pool;
  RMfile file;
  RMuint8* held;
};

// PID entry record: entry, PID, 2 bytes zero, 0, 6.
struct PidEntry {
  RMuint32 entry;
  RMuint16 pid;
  RMuint16 unused;
  RMuint32 zero;
  RMuint32 six;
};
// The record is sent by address and sizeof, so its layout is what the driver receives: 4 + 2 + 2 +
// 4 + 4 = 16, with the unused half-word filling the gap before the next 32-bit field.
static_assert(sizeof(PidEntry) == 16, "PID entry record is 16 bytes");

// Decimal digits only; the low 16 bits are kept.
bool ParsePid(const char* text, RMuint16* pid) {
  if (!text || !*text) return false;
  RMuint32 v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    // Masking at every step gives the same low 16 bits as masking once at the end and keeps v * 10
    // from overflowing: 65545 ends as 9.
    v = (v * 10 + static_cast<RMuint32>(*p - '0')) & 0xFFFFu;
  }
  *pid = static_cast<RMuint16>(v);
  return true;
}

bool Single(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  return RUASetProperty(rua, module, property, value, size) == RM_OK;
}

bool Word(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint32 value) {
  return Single(rua, module, property, &value, sizeof value);
}

// Obtains a new entry number, then sets its PID, its output and the enable in that order. The &&
// chain stops at the first refused write, so an entry is enabled only once its PID and output are
// in place. The number is stored through the pointer before these writes, so CloseDemux has it
// even when one of them fails.
bool AddPid(Context& c, RMuint16 pid, RMuint32 output, RMuint32* entry) {
  if (RUAGetProperty(c.rua, kDemux, kNewEntry, entry, sizeof *entry) != RM_OK) return false;
  const PidEntry record{*entry, pid, 0, 0, 6};
  const RMuint32 route[2] = {*entry, output};
  return Single(c.rua, kDemux, kEntryPid, &record, sizeof record) &&
         Single(c.rua, kDemux, kEntryOutput, route, sizeof route) && Word(c.rua, kDemux, kEntryEnable, *entry);
}

bool OpenDemux(Context& c) {
  RMuint32 d[2] = {0, 0};
  if (RUAExchangeProperty(c.rua, kDemux, kDemuxQuery, kQueryInput, sizeof kQueryInput, d, sizeof d) != RM_OK) return false;
  // d[1] is the size allocated below and repeated in the open record, so 0 is refused before any
  // memory is taken.
  if (d[0] != 0 || d[1] == 0) return false;
  // Kept in the Context at once, so that CloseDemux can free it when a later step of the set-up
  // fails.
  c.demuxMemory = RUAMalloc(c.rua, kChipMemoryDram, kChipMemoryType, d[1]);
  if (!c.demuxMemory) return false;
  const RMuint32 open[14] = {0, 0x80000, 4, 0, 0, 3, 512, 0, 0, c.demuxMemory, d[1], 0, 0, 0};
  if (SetPropertyRetry(c.rua, kDemux, kDemuxOpen, open, sizeof open) != RM_OK) return false;
  return Single(c.rua, kDemux, kDemux4447, k4447, sizeof k4447) && Word(c.rua, kDemux, kDemux4493, 1) &&
         AddPid(c, c.videoPid, kVideoOutput, &c.videoEntry) && AddPid(c, c.audioPid, kAudioOutput, &c.audioEntry);
}

// Joins the demultiplexer to each decoder over a path of its own, video first; a refused write
// leaves the rest undone. CleanUp disconnects with the same two connection records, so a change to
// them affects both ends.
bool ConnectOutputs(Context& c) {
  const RMuint32 unset = 0;  // the 4546 word the tool passes unchanged
  return Single(c.rua, kVideoPath, kConnect, kVideoConnection, sizeof kVideoConnection) &&
         Word(c.rua, kVideoPath, kPathKind, 7) && Word(c.rua, kVideoPath, kPath4546, unset) &&
         Single(c.rua, kAudioPath, kConnect, kAudioConnection, sizeof kAudioConnection) &&
         Word(c.rua, kAudioPath, kPathKind, 8) && Word(c.rua, kAudioPath, kPath4546, unset);
}

// Each decoder gets a command, its codec and then its further commands. The demultiplexer is
// commanded last, so a decoder that refuses a step ends the start before the demultiplexer is told
// anything.
bool StartDecoders(Context& c) {
  if (VideoDecoderCommand(c.rua, 0) != RM_OK) return false;
  if (SetPropertyRetry(c.rua, kVideoDecoder, kVideoCodecProperty, &kVideoCodec, 4) != RM_OK) return false;
  if (VideoDecoderCommand(c.rua, 1) != RM_OK || VideoDecoderCommand(c.rua, 3) != RM_OK) return false;
  if (AudioDecoderCommand(c.rua, 7) != RM_OK) return false;
  if (SetPropertyRetry(c.rua, kAudioDecoder, kAudioCodecProperty, &kAudioCodec, 4) != RM_OK) return false;
  if (!Single(c.rua, kAudioDecoder, kAudioRecordProperty, kAudioRecord, sizeof kAudioRecord)) return false;
  if (AudioDecoderCommand(c.rua, 6) != RM_OK || AudioDecoderCommand(c.rua, 1) != RM_OK) return false;
  return DemuxCommand(c.rua, 0) == RM_OK;
}

// The order follows the dependencies: the instance and pool come first because the other calls
// take c.rua, the demultiplexer and both decoders are opened before ConnectOutputs joins them, and
// StartDecoders is last. A failure returns at once and leaves the earlier steps in place for
// CleanUp to undo.
bool SetUp(Context& c) {
  if (OpenInstanceAndPool(&c.rua, &c.pool, kDemux, kPoolBuffers, kPoolLog2Size) != RM_OK) return false;
  if (ResetModule23(c.rua) != RM_OK || ResetModule25(c.rua) != RM_OK) return false;
  if (AttachModule25Memory(c.rua, &c.memory25) != RM_OK) return false;
  // This property is written as a single byte, so it goes through Single with size 1 and not
  // through Word, which sends 4 bytes.
  const RMuint8 one = 1;
  if (AttachModule27Memory(c.rua, &c.memory27) != RM_OK || !Single(c.rua, kModule27, kModule27Flag, &one, 1)) return false;
  if (SetTimeBase(c.rua, kTimeBase) != RM_OK || !OpenDemux(c)) return false;
  if (OpenVideoDecoder(c.rua, kVideoOpen, &c.video) != RM_OK) return false;
  if (OpenAudioDecoder(c.rua, kAudioOpen, &c.audioMemory) != RM_OK || !ConnectOutputs(c)) return false;
  if (SetUpScaler(c.rua) != RM_OK || SetUpMixer(c.rua) != RM_OK || SetUpOutputs(c.rua) != RM_OK) return false;
  return StartDecoders(c);
}

// Sends the demultiplexer a 16-word record that is zero except for the command in word 0 and the
// path in word 2.
void InBandEnd(Context& c, RMuint32 command, RMuint32 path) {
  RMuint32 record[16];
  std::memset(record, 0, sizeof record);
  record[0] = command;
  record[2] = path;
  RUASetProperty(c.rua, kDemux, kInBand, record, sizeof record);
}

// Both end events are reset before the in-band commands that raise them.
bool WaitForEnd(Context& c) {
  RUAEvent events[2] = {{kVideoDecoder, kEndOfStreamMask}, {kAudioDecoder, kEndOfStreamMask}};
  for (const RUAEvent& e : events) {
    if (RUAResetEvent(c.rua, &e) != RM_OK) return false;
  }
  InBandEnd(c, kVideoEnd, kVideoPath);
  InBandEnd(c, kAudioEnd, kAudioPath);
  return WaitForEventList(c.rua, events, 2) == RM_OK;
}

bool Play(Context& c) {
  if (!SetUp(c)) return false;
  const StreamTarget target{c.rua, c.pool, kDemux, kReadSize, true, kNoLimit};
  // Only the end of the file counts as success. After any other result the wait is skipped, since
  // the in-band commands that raise the end events are sent by WaitForEnd itself. A buffer left in
  // c.held is released by CleanUp.
  if (StreamFile(target, c.file, &c.held) != StreamEnd::kEndOfFile) return false;
  return WaitForEnd(c);
}

// Entries, then the demultiplexer itself; a failing write ends the step.
void CloseDemux(Context& c) {
  for (RMuint32 entry : {c.videoEntry, c.audioEntry}) {
    if (SetPropertyRetry(c.rua, kDemux, kEntryDisable, &entry, sizeof entry) != RM_OK) return;
    if (SetPropertyRetry(c.rua, kDemux, kEntryClose, &entry, sizeof entry) != RM_OK) return;
  }
  const RMuint32 zero = 0;
  if (SetPropertyRetry(c.rua, kDemux, kDemuxClose, &zero, sizeof zero) != RM_OK) return;
  // Freed only after the close was accepted, because until then the demultiplexer may still use
  // the address it got in the open record.
  if (c.demuxMemory) RUAFree(c.rua, c.demuxMemory);
  c.demuxMemory = 0;
}

// Undoes SetUp roughly in reverse. The held buffer goes back while the pool still exists, the
// paths are disconnected before the modules they join are closed, and the pool and instance go
// last because the calls above need them. Apart from the video disconnect, which decides whether
// the audio one is tried, results are not looked at here, so one refusal does not keep later steps
// from running.
void CleanUp(Context& c) {
  // While rua is null there is no instance to undo anything on, and only the file opened by main
  // is left to close.
  if (c.rua) {
    ReleaseHeldBuffer(c.pool, &c.held);
    AudioDecoderCommand(c.rua, 3);
    VideoDecoderCommand(c.rua, 2);
    DemuxCommand(c.rua, 2);
    ClearScalerSource(c.rua);
    if (Single(c.rua, kVideoPath, kDisconnect, kVideoConnection, sizeof kVideoConnection))
      Single(c.rua, kAudioPath, kDisconnect, kAudioConnection, sizeof kAudioConnection);
    CloseAudioDecoder(c.rua, &c.audioMemory);
    CloseVideoDecoder(c.rua, &c.video.decoder);
    CloseDemux(c);
    EndTimeBase(c.rua);
    ReleaseModule27Memory(c.rua, &c.memory27);
    ReleaseModule25Memory(c.rua, &c.memory25, nullptr);
    ClosePoolAndInstance(&c.rua, &c.pool);
  }
  RMCloseFile(c.file);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kArguments = "video_pid audio_pid file";
  Context c{};
  // The count is tested first, so argv[1] to argv[3] are read only when they exist.
  if (argc != 4 || !ParsePid(argv[1], &c.videoPid) || !ParsePid(argv[2], &c.audioPid))
    return PrintUsage(argv[0], kArguments);
  c.file = OpenToolFile(argv[3]);
  if (!c.file) return kExitRefused;
  // The result is kept across CleanUp, so the exit status tells how playback went and not how the
  // teardown went.
  const bool played = Play(c);
  CleanUp(c);
  return ExitStatus(played);
}
