// Shared pieces of the player tests: a device tree with the firmware
// stand-ins, a recording controller, a scripted remote and a simulated
// chip with a playback context.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/player_host.h"
#include "dcc.h"
#include "rmremote.h"
#include "rua.h"
#include "sdk_test_support.h"

namespace playertest {

// A fresh device tree (DEVICE_ROOT) holding the firmware stand-ins, with
// their folder on PATH and SIM_TIME_SCALE set; all restored at the end.
class DeviceTree {
 public:
  explicit DeviceTree(const char* timeScale = "0.5");
  ~DeviceTree();
  DeviceTree(const DeviceTree&) = delete;
  DeviceTree& operator=(const DeviceTree&) = delete;
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& devicePath) const { return root_ + devicePath; }
  void Write(const std::string& devicePath, const std::string& text) const;
  std::string Read(const std::string& devicePath) const;
  bool Exists(const std::string& devicePath) const;
  // Lines of the stand-ins' call log that start with `program`.
  std::vector<std::string> Calls(const std::string& program) const;
  void SetScale(const char* timeScale);

 private:
  std::string root_;
  sdktest::ScopedEnv* root_env_ = nullptr;
  sdktest::ScopedEnv* path_env_ = nullptr;
  sdktest::ScopedEnv* scale_env_ = nullptr;
};

// What the recording controller was told.
struct Notice {
  RMuint32 message;
  RMuint32 state;  // message 589: the new state
  RMint32 speed;   // message 589 with a speed byte, else -1000
  RMuint32 word0;  // message 600: the first word
};
std::vector<Notice> Notices();
void ClearNotices();
std::vector<RMuint32> NoticeIds();
// How often the controller was asked to hide the background picture.
int BackgroundHides();

// The controller as the players see it: it records every message into
// Notices(), counts background hides, keeps the picture show state and
// answers the file parameters from its JPEGDECODE value.
class HostDouble final : public RMplayerHost {
 public:
  RMstatus Notify(typeKelvaroMessage message, void* data) override;
  RMuint32 GetSlideShowState() const override { return slideShow; }
  void kq_setSlideShow(RMuint32 state) override { slideShow = state; }
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) override;
  void undisplay_bg() override;
  void PictureNotShown(const char*) override { ++picturesNotShown; }
  void SetJpegDecodeSetting(RMuint32 value) { jpegDecode = value; }
  std::atomic<int> picturesNotShown{0};

 private:
  std::atomic<RMuint32> slideShow{0};
  std::atomic<RMuint32> jpegDecode{0};
};

// A remote whose words come from a script; an empty script gives no key,
// and kNothing stands for a read that got nothing (a time-out).
constexpr RMint32 kNothing = -2;
class ScriptedRemote {
 public:
  ScriptedRemote();
  ~ScriptedRemote();
  RMremote* Handle() const { return remote_; }
  void Push(std::vector<RMint32> keys);
  // Keys read so far.
  size_t Taken() const;

 private:
  RMremote* remote_ = nullptr;
};

// A chip with a decoder-side DCC and a playback context opened on it.
struct Playback {
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
  DCCContextInfo info{};
};

// Counts the threads of this process whose name starts with `prefix`,
// waiting up to 2 s for the count to become `expected`.
int ThreadsNamed(const std::string& prefix, int expected);

// Output of `fn` on standard output. Failures reported inside `fn` land in
// the capture too: they are shown on standard error.
template <typename Fn>
std::string Stdout(Fn fn) {
  const bool failed = testing::Test::HasFailure();
  fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  if (!failed && testing::Test::HasFailure()) fputs(out.c_str(), stderr);
  return out;
}

size_t CountOf(const std::string& text, const std::string& part);

}  // namespace playertest
