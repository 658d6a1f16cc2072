// The play clock of a run: media position from the wall time, the time
// scale and the speed factor.
#include "common/time_scale.h"
#include "sampleplayer_internal.h"

namespace kv_sp {

// Keeps the media position by adding up stretches of wall time. Tick() books the time since the
// last tick at the speed and pause state then in force, so the setters call it before they change
// anything. The elapsed-time readings ignore both speed and pause.
PlayClock::PlayClock() : startReal_(kv::MonotonicMicros()), lastReal_(startReal_) {}

void PlayClock::Tick() {
  const RMuint64 now = kv::MonotonicMicros();
  const RMuint64 real = now - lastReal_;
  // Moved even while the clock holds, so held time isn't added after resuming.
  lastReal_ = now;
  if (paused_ || speed_ <= 0) return;
  // 10000 real µs at time scale 0.5 and speed 512 add 40000.
  position_ += static_cast<double>(real) / kv::TimeScale() * speed_ / 256.0;
}

RMuint64 PlayClock::PositionUs() {
  Tick();
  return static_cast<RMuint64>(position_);
}

void PlayClock::SetPositionUs(RMuint64 us) {
  Tick();
  position_ = static_cast<double>(us);
}

void PlayClock::Pause() {
  Tick();
  paused_ = true;
}

void PlayClock::Play() {
  Tick();
  paused_ = false;
}

void PlayClock::SetSpeed(RMint32 speed) {
  Tick();
  speed_ = speed;
}

RMuint64 PlayClock::ElapsedNominalUs() const {
  const RMuint64 real = kv::MonotonicMicros() - startReal_;
  return static_cast<RMuint64>(static_cast<double>(real) / kv::TimeScale());
}

RMuint64 PlayClock::TickedNominalUs() const {
  return static_cast<RMuint64>(static_cast<double>(lastReal_ - startReal_) / kv::TimeScale());
}

RMuint64 EvenDueUs(RMuint64 offset, RMuint64 total, RMuint64 durationUs) {
  // Byte 250 of 1000 over 2000000 µs is due at 500000; with a total of 0 the answer is 0.
  if (total == 0) return 0;
  return static_cast<RMuint64>(static_cast<double>(offset) / static_cast<double>(total) *
                               static_cast<double>(durationUs));
}

void PollSleep() { kv::SleepNominalMicros(10000); }

}  // namespace kv_sp
