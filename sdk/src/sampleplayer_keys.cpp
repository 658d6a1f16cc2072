// The letter machine: key letters read through the hooks while a run
// plays. 'q' ends the run; ' ' pauses and 'p' plays; '[' or ']' then '='
// and a number (256 x factor, negative backwards) sets the speed; 'f' and
// a number seeks to that second; 'D' / 'S' step to the previous / next
// audio track. A number may arrive after its letter: the machine waits up
// to 100 ms (nominal) for it, and without one the letter is ignored.
#include "common/time_scale.h"
#include "sampleplayer_internal.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace kv_sp {

namespace {

// Turns waiting key letters into changes of a run's state. PollKeys() drains them through
// TakeLetter(), which acts on quit, pause, play and speed itself but leaves seeks and audio steps
// in requests_ until the loop takes them. Speed and pause go to the play clock and, once a context
// is open, to the STC and the sources as well. A letter that needs a number holds up its caller in
// WaitNumber().
constexpr RMuint64 kNumberWaitUs = 100000;
constexpr RMuint64 kNumberPollUs = 2000;

void TraceLetter(const char* loop, RMascii letter, const char* action, bool withNumber, RMint32 number) {
  if (!sim_trace_active()) return;
  // Unprintable letters show as '?'; the code field still carries the real value.
  const char text[2] = {(letter >= 0x20 && letter < 0x7F) ? letter : '?', 0};
  const sdk::JsonText shown(text);
  if (withNumber) {
    sim_trace("sampleplayer_key", "\"loop\":\"%s\",\"letter\":\"%s\",\"code\":%d,\"number\":%d,\"action\":\"%s\"",
              loop, shown.c_str(), static_cast<int>(letter), static_cast<int>(number), action);
  } else {
    sim_trace("sampleplayer_key", "\"loop\":\"%s\",\"letter\":\"%s\",\"code\":%d,\"action\":\"%s\"", loop,
              shown.c_str(), static_cast<int>(letter), action);
  }
}

}  // namespace

bool Run::PollKeys() {
  // A 'q' that came too early is honoured here once the ignore window has passed, with no further
  // key needed.
  if (quitDeferred_ && clock_.ElapsedNominalUs() >= ignoreQuitUs_) {
    quitDeferred_ = false;
    quit_ = true;
    TraceLetter(loop_, 'q', "quit", false, 0);
  }
  RMascii letter = 0;
  while (!quit_ && RMGetKeyNoWait(&letter)) TakeLetter(letter);
  Publish();
  return !quit_ && !failed_;
}

// Tries the read before looking at the deadline, so a number already waiting costs no sleep. On
// false, value is left untouched.
bool Run::WaitNumber(RMint32* value) {
  const RMuint64 deadline = kv::MonotonicMicros() + kv::ScaledMicros(kNumberWaitUs);
  for (;;) {
    RMint32 number = 0;
    if (RMTermGetInt32(&number) == RM_OK) {
      *value = number;
      return true;
    }
    if (kv::MonotonicMicros() >= deadline) return false;
    kv::SleepNominalMicros(kNumberPollUs);
  }
}

void Run::TakeLetter(RMascii letter) {
  {
    // Held for the count alone: WaitNumber() below can sleep, and a state reader would have to
    // wait with it.
    std::lock_guard<std::mutex> lock(LiveLock());
    ++live_.letters;
  }
  RMint32 number = 0;
  switch (letter) {
    case 'q':
      if (clock_.ElapsedNominalUs() < ignoreQuitUs_) {
        quitDeferred_ = true;
        TraceLetter(loop_, letter, "deferred", false, 0);
      } else {
        quit_ = true;
        TraceLetter(loop_, letter, "quit", false, 0);
      }
      return;
    case ' ':
      ApplyPause();
      TraceLetter(loop_, letter, "pause", false, 0);
      return;
    case 'p':
      ApplyPlay();
      TraceLetter(loop_, letter, "play", false, 0);
      return;
    case '[':
    case ']':
      speedLetter_ = letter;
      TraceLetter(loop_, letter, "speed", false, 0);
      return;
    case '=':
      speedLetter_ = 0;
      // Zero is refused like a missing number; 512 gives double speed and -256 makes the clock
      // hold.
      if (!WaitNumber(&number) || number == 0) {
        TraceLetter(loop_, letter, "ignored", false, 0);
        return;
      }
      ApplySpeed(number);
      TraceLetter(loop_, letter, "speed", true, number);
      return;
    case 'f':
      if (!WaitNumber(&number) || number < 0) {
        TraceLetter(loop_, letter, "ignored", false, 0);
        return;
      }
      // A later 'f' replaces a seek not yet taken, while audio steps add up: 'S', 'S', 'D' leaves
      // +1.
      requests_.seek = true;
      requests_.seekSeconds = static_cast<RMuint32>(number);
      TraceLetter(loop_, letter, "seek", true, number);
      return;
    case 'D':
      requests_.audioStep -= 1;
      TraceLetter(loop_, letter, "previous_audio", false, 0);
      return;
    case 'S':
      requests_.audioStep += 1;
      TraceLetter(loop_, letter, "next_audio", false, 0);
      return;
    default:
      TraceLetter(loop_, letter, "ignored", false, 0);
      return;
  }
}

void Run::ApplyPause() {
  clock_.Pause();
  if (!contextOpen_) return;
  DCCSTCStop(context_.pStcSource);
  if (context_.pVideoSource) DCCPauseVideoSource(context_.pVideoSource);
  if (context_.pAudioSource) DCCPauseAudioSource(context_.pAudioSource);
}

// Play also means normal speed: after 512, 'p' goes back to 256.
void Run::ApplyPlay() { ApplySpeed(256); }

void Run::ApplySpeed(RMint32 speed) {
  // The clock books the time so far at the old speed before it takes the new one. Setting a speed
  // also ends a pause.
  clock_.SetSpeed(speed);
  clock_.Play();
  if (!contextOpen_) return;
  DCCSTCSetSpeed(context_.pStcSource, speed, 256);
  DCCSTCPlay(context_.pStcSource);
  if (context_.pVideoSource) DCCPlayVideoSource(context_.pVideoSource, DCCVideoPlayCommand_Play);
  if (context_.pAudioSource) DCCPlayAudioSource(context_.pAudioSource);
}

}  // namespace kv_sp
