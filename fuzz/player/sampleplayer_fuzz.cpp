// One input = one file played by a sample-player loop: the loop is picked
// from the content (known magic numbers) or else from the first byte. The
// time scale is tiny and the key hook answers a few letters, then 'q'.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/time_scale.h"
#include "dcc.h"
#include "memfd_file.h"
#include "player/run_blocks.h"
#include "rmsampleplayer.h"
#include "rua.h"
#include "sim/sim_core.h"

namespace {

struct Chip {
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
};

// One chip serves all inputs. Creation is tried again on a later input only while rua is still
// null.
Chip& TheChip() {
  static Chip chip;
  if (!chip.rua && RUACreateInstance(&chip.rua, 0) == RM_OK) DCCOpen(chip.rua, &chip.dcc);
  return chip;
}

// The key script of one input: letters with their numbers, then 'q'.
const char kLetters[] = " p]=fSDq";
const RMint32 kNumbers[] = {512, 1};
int g_polls = 0;
int g_numbers = 0;
unsigned g_script = 0;

enum Loop { kTs, kTs192, kPs, kVob, kM1s, kVideo, kAudio, kMp4, kAsf, kAvi, kPicture, kJpeg, kLoops };

// The length test comes first, so memcmp never reads past the input, even when it is empty.
bool Has(const uint8_t* d, size_t n, size_t at, const char* magic) {
  const size_t len = std::strlen(magic);
  return n >= at + len && std::memcmp(d + at, magic, len) == 0;
}

// The order matters: the sync byte 0x47 wins over every other mark, at offset 0 for plain
// transport packets and at offset 4 when a four-byte prefix precedes them.
Loop Pick(const uint8_t* d, size_t n) {
  if (n >= 1 && d[0] == 0x47) return kTs;
  if (n >= 5 && d[4] == 0x47) return kTs192;
  // AVI and WAVE files both start with RIFF, so the form type at offset 8 decides between them.
  if (Has(d, n, 0, "RIFF") && Has(d, n, 8, "AVI ")) return kAvi;
  if (Has(d, n, 0, "RIFF") && Has(d, n, 8, "WAVE")) return kAudio;
  if (Has(d, n, 4, "ftyp") || Has(d, n, 4, "moov")) return kMp4;
  if (n >= 4 && d[0] == 0x30 && d[1] == 0x26 && d[2] == 0xB2 && d[3] == 0x75) return kAsf;
  if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0xBA) return kPs;
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8) return kJpeg;
  // Without a known mark the first byte chooses among the 12 loops: 0x22 is 34, and 34 % 12 = 10
  // gives kPicture. VOB, M1S and picture are reached only this way.
  return n ? static_cast<Loop>(d[0] % kLoops) : kVideo;
}

RMint32 Play(Loop loop, mono_info* app) {
  switch (loop) {
    case kTs:
    case kTs192:
    case kPs:
    case kVob:
    case kM1s:
      return main_psfdemux(app);
    case kVideo:
    case kJpeg:
      return main_video(app);
    case kAudio:
      return main_audio(app);
    case kMp4:
      return main_mp4(app);
    case kAsf:
      return main_asf(app);
    case kAvi:
      return main_avi_push(app);
    default:
      return rfp_play(app, RFP_APP_PICTURE);
  }
}

// Only the loops that Play sends to main_psfdemux have a stream type; the others get 0.
RMuint32 StreamTypeOf(Loop loop) {
  switch (loop) {
    case kTs:
      return RM_STREAM_TS;
    case kTs192:
      return RM_STREAM_TS192;
    case kPs:
      return RM_STREAM_PS;
    case kVob:
      return RM_STREAM_VOB;
    case kM1s:
      return RM_STREAM_M1S;
    default:
      return 0;
  }
}

}  // namespace

extern "C" {

RMint32 RMGetKey(void) { return 10; }
RMbool RMGetKeyNoWait(RMascii* letter) {
  const int poll = ++g_polls;
  // Only every fourth poll can deliver a key, which leaves the loop time to work between keys. A
  // poll with a null letter still counts.
  if (!letter || poll % 4 != 0) return 0;
  const int step = poll / 4 - 1;
  // The size includes the closing NUL, so the script has steps 0 to 7. Past them every fourth poll
  // answers 'q' again, so a loop that missed the first one can still end.
  if (step >= static_cast<int>(sizeof kLetters) - 1) {
    *letter = 'q';
    return 1;
  }
  // Bits 0 to 6 of g_script switch the first seven letters on, while 'q' at step 7 cannot be
  // switched off. With g_script 5, poll 4 gives a space, poll 12 gives ']' and poll 32 gives 'q'.
  if (step < 7 && !(g_script & (1u << step))) return 0;
  *letter = kLetters[step];
  return 1;
}
RMbool RMKeyAvailable(void) { return 0; }
RMstatus RMTermGetInt32(RMint32* value) {
  // Each input gets two numbers, 512 and then 1; after that the value is left untouched.
  if (!value || g_numbers >= 2) return 0;
  *value = kNumbers[g_numbers++];
  return RM_OK;
}
RMstatus RMTermGetUint32(RMuint32* value) {
  RMint32 v = 0;
  RMstatus s = RMTermGetInt32(&v);
  if (s == RM_OK && value) *value = static_cast<RMuint32>(v);
  return s;
}
void RMFileStreamInfoCallback(RMFileStreamInfo*) {}
void RMEOSCallback(void) {}
void RMDCCInfo(void*) {}

int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIM_TIME_SCALE", "0.0001", 1);
  // The scale must be reloaded after setenv to take the new value.
  kv::ReloadTimeScale();
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Chip& chip = TheChip();
  if (!chip.dcc) return 0;
  MemfdFile input("sampleplayer", data, size);
  if (!input.Ok()) return 0;
  char* path = input.Path();
  const Loop loop = Pick(data, size);
  rfp_run_blocks run(path);
  mono_info& app = run.app;
  run.play.duration_ms = 2000;
  run.demux.stream_type = StreamTypeOf(loop);
  if (loop == kJpeg) {
    app.picture_kind = RM_PICTURE_JPEG;
    run.video.picture_codec = 8;
    run.video.jpeg_sampling = 2211;
  }
  app.dcc = chip.dcc;
  app.rua = chip.rua;
  // The counters are globals, so they start again here; otherwise an input's result would depend
  // on the ones before it and a crash might not repeat.
  g_polls = 0;
  g_numbers = 0;
  // The last byte is both part of the file and the key mask. Inputs of at most one byte get only
  // 'q'.
  g_script = size > 1 ? data[size - 1] : 0;
  Play(loop, &app);
  if (app.file) std::abort();  // a run must close its file
  return 0;
}

}  // extern "C"
