// Internals of the sample player: the play clock, the key letter machine,
// the common run (file, playback context, pools, reports, end) and the
// simulation controls the loops consult.
#pragma once

#include <cstdint>
#include <mutex>

#include "dcc.h"
#include "rmsampleplayer.h"
#include "rua.h"
#include "sample_source.h"

namespace kv_sp {

// ---- play clock (sampleplayer_pace.cpp) ------------------------------------
// Media position in nominal microseconds. While playing it advances with
// the wall time (divided by SIM_TIME_SCALE) times the speed factor;
// backward speeds hold it.
class PlayClock {
 public:
  PlayClock();
  void Tick();
  RMuint64 PositionUs();
  void SetPositionUs(RMuint64 us);
  void Pause();
  void Play();
  bool Paused() const { return paused_; }
  // 256 x factor.
  void SetSpeed(RMint32 speed);
  RMint32 Speed() const { return speed_; }
  // Nominal microseconds since the clock was made (wall time, not media time).
  RMuint64 ElapsedNominalUs() const;
  // The same at the last tick, the instant PositionUs last read.
  RMuint64 TickedNominalUs() const;

 private:
  RMuint64 startReal_;
  RMuint64 lastReal_;
  double position_ = 0;  // nominal µs
  RMint32 speed_ = 256;
  bool paused_ = false;
};

// Time at which byte `offset` of `total` is due when bytes are spread
// evenly over `durationUs`.
RMuint64 EvenDueUs(RMuint64 offset, RMuint64 total, RMuint64 durationUs);

// Duration a play without one is given.
constexpr RMuint64 kFallbackDurationMs = 2000;

// How long a play lasts: the playback options' duration, else what the file
// tells (`fileMs`, 0 when nothing), else the fallback.
inline RMuint64 PlayDurationMs(const mono_info* app, RMuint64 fileMs) {
  if (app->play_opt->duration_ms) return app->play_opt->duration_ms;
  return fileMs ? fileMs : kFallbackDurationMs;
}

// Sleeps one polling step (10 ms nominal).
void PollSleep();

// ---- simulation controls (sampleplayer_sim.cpp) ---------------------------
bool ForcedResult(const char* loop, RMint32* result);
RMuint64 IgnoreQuitUs();

struct LiveState;  // one per run, registered while it lives
void CountRunStarted(LiveState* state);
void CountRunEnded(LiveState* state);
void CountFile(int delta);
void CountPool(int delta);
void CountContext(int delta);

struct LiveState {
  char loop[16] = {};
  RMuint64 positionMs = 0;
  RMuint64 clockMs = 0;  // nominal time since the run began, when positionMs was read
  RMint32 speed = 256;
  bool paused = false;
  RMuint32 audioTrack = 0;
  RMuint32 audioTracks = 0;
  RMuint32 letters = 0;
  RMuint32 seeks = 0;
  RMuint64 videoBytes = 0;
  RMuint64 audioBytes = 0;
};
// Lock of every LiveState's fields.
std::mutex& LiveLock();

// ---- the common run (sampleplayer_run.cpp) --------------------------------

// What a loop reports about its stream (kind 1 stream information).
struct StreamReport {
  RMuint32 streamType = 0;   // RM_STREAM_* of the play
  bool hasVideo = false;
  RMuint32 audioTracks = 0;
  RMuint32 selectedAudio = 0;
  RMuint64 durationMs = 0;
};

// A module's intake: its pool and the buffer being filled.
struct Outlet {
  RMuint32 module = 0;
  RUABufferPool* pool = nullptr;
  RMuint8* buffer = nullptr;
  RMuint32 fill = 0;
  bool hasPts = false;
  RMuint64 pts = 0;  // 90 kHz
  RMuint64 bytes = 0;
};

// Requests the letters leave for the loop, taken at points where the loop
// can act on them.
struct KeyRequests {
  bool seek = false;
  RMuint32 seekSeconds = 0;
  RMint32 audioStep = 0;  // -1 'D', +1 'S' (summed)
};

class Run {
 public:
  Run(mono_info* app, const char* loop);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Opens the run's file, the playback context (video and/or audio),
  // a pool per module, starts the clock and the STC and reports the
  // context with RMDCCInfo. RM_OK, or RM_ERROR with everything released.
  RMstatus Open(bool video, bool audio);
  // The two halves of Open, for loops that read the file before they know
  // which modules they need.
  RMstatus OpenFile();
  RMstatus OpenContext(bool video, bool audio);
  RMfile File() const { return app_->file; }
  RMuint64 FileSize() const { return fileSize_; }
  mono_info* App() const { return app_; }
  const char* Loop() const { return loop_; }
  DCCContextInfo& Context() { return context_; }
  PlayClock& Clock() { return clock_; }

  // Kind 1 stream information through RMFileStreamInfoCallback.
  void ReportStreamInfo(const StreamReport& report);

  // Bytes for the video or audio module; a sample that carries a PTS
  // starts a send of its own. False when the run must end (quit, or the
  // module refused the data: see Failed()).
  bool Send(Track track, const RMuint8* data, RMuint32 size, bool hasPts, RMuint64 pts90k);
  bool Flush(Track track);
  bool Failed() const { return failed_; }
  RMuint64 BytesSent() const { return video_.bytes + audio_.bytes; }

  // Waits until the play position reaches `dueUs`, taking letters as it
  // goes. False when the run must end or a seek or audio step waits for
  // the loop (see Requests()).
  bool WaitUntil(RMuint64 dueUs);
  // Takes the letters that wait, without sleeping. False when quitting.
  bool PollKeys();
  bool Quitting() const { return quit_; }
  KeyRequests TakeRequests();
  bool HasRequests() const { return requests_.seek || requests_.audioStep != 0; }

  // The loop tells how many audio tracks it has and which one plays.
  void SetAudioTracks(RMuint32 count, RMuint32 selected);
  // A seek was done: counts it and shows the clock's new position with it.
  void CountSeek();

  // Ends the run: RMEOSCallback when the play reached its end, then
  // RMDCCInfo(null), the context, pools and file closed; traces the
  // modules' bytes and hashes. Answers `result`.
  RMint32 Finish(RMint32 result, bool endOfStream);

 private:
  Outlet* OutletOf(Track track);
  bool TakeBuffer(Outlet* out);
  bool SendBuffer(Outlet* out);
  bool WaitForRoom(Outlet* out);
  void Close();
  void Publish();
  void TakeLetter(RMascii letter);
  bool WaitNumber(RMint32* value);
  void ApplySpeed(RMint32 speed);
  void ApplyPause();
  void ApplyPlay();

  mono_info* app_;
  const char* loop_;
  RMuint64 fileSize_ = 0;
  DCCContextInfo context_{};
  bool contextOpen_ = false;
  bool reported_ = false;
  bool finished_ = false;
  bool fileCounted_ = false;
  Outlet video_;
  Outlet audio_;
  PlayClock clock_;
  KeyRequests requests_;
  bool quit_ = false;
  bool quitDeferred_ = false;
  RMuint64 ignoreQuitUs_ = 0;
  RMascii speedLetter_ = 0;  // '[' or ']' seen before '='
  bool failed_ = false;
  LiveState live_;
};

// ---- loops shared by the application table ---------------------------------
RMint32 PlayPicture(mono_info* app, const char* loop, bool checkJpeg);
RMint32 PlayContainer(mono_info* app, const char* loop, RMuint32 streamType);

}  // namespace kv_sp
