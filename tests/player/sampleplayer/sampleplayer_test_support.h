// The sample player's tests: the hooks with a scripted key queue and a
// record of what the loops reported, a chip rig with a run record, and
// helpers for files, hashes and the peer (ffmpeg).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dcc.h"
#include "rmsampleplayer.h"
#include "rua.h"
#include "sim/sim_rua.h"

namespace sptest {

// ---- the hooks' side --------------------------------------------------------

// One hook call, in order.
struct HookEvent {
  enum Kind { kDccInfo, kDccInfoNull, kEos, kStreamInfo } kind;
  RMFileStreamInfo info;  // kStreamInfo
};

// Clears the key and number queues and the record.
void HooksReset();
// Letters and numbers for the loop (RMGetKeyNoWait / RMTermGetInt32).
void QueueLetters(const std::string& letters);
void QueueNumber(RMint32 number);
// The same after `ms` of wall time, from a helper thread (joined by HooksReset).
void QueueLettersLater(const std::string& letters, int ms);
// Letters still waiting.
size_t LettersLeft();
std::vector<HookEvent> Events();
// The context the last RMDCCInfo reported (null once RMDCCInfo(null) came).
DCCContextInfo* LiveContext();
int CountOf(HookEvent::Kind kind);
// Hook calls of RMGetKeyNoWait so far.
int KeyPolls();
// Called on each RMGetKeyNoWait (before the queue is read); null clears.
void SetKeyPollHook(std::function<void(int calls)> hook);

// ---- the chip and the run record --------------------------------------------

class Rig {
 public:
  Rig();
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  // A fresh run record for `path`, the demux options for `streamType`
  // (0: none) with the first streams.
  mono_info& Record(const std::string& path, RMuint32 streamType = 0);
  struct RUA* rua = nullptr;
  struct DCC* dcc = nullptr;
  sim_rua_module_info Module(RMuint32 id) const;

  std::string path;
  playback_options play{};
  video_options video{};
  audio_options audio[2]{};
  demux_options demux{};
  mono_info app{};
};

// Module numbers the playback context uses.
constexpr RMuint32 kVideoModule = 40;
constexpr RMuint32 kAudioModule = 41;

// ---- files --------------------------------------------------------------------

std::string MediaPath(const std::string& name);     // generated clips
std::string HandmadePath(const std::string& name);  // tests/fixtures/player/detect
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string Sha256Hex(const std::string& bytes);

// ffmpeg -i file -map <map> -c <codec> -f <format> : the bytes, or "" on failure.
std::string FfmpegCopy(const std::string& path, const std::string& map, const std::string& format,
                       const std::string& codec = "copy");

// Waits until `cond` holds, up to `ms`; answers whether it did.
bool WaitFor(const std::function<bool()>& cond, int ms);

// Runs a loop on a thread of its own.
class AsyncRun {
 public:
  explicit AsyncRun(std::function<RMint32()> body);
  ~AsyncRun();
  // Waits for the loop to answer, up to `ms`; false when it is still running.
  bool Join(int ms);
  RMint32 Result() const { return result_; }
  // Wall time from the start to the answer.
  double ElapsedMs() const;

 private:
  struct State;
  State* state_;
  RMint32 result_ = -999;
};

}  // namespace sptest
