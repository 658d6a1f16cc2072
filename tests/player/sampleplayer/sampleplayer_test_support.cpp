/*
 * Feeds scripted key letters and numbers to the sample player's loops and records the callbacks
 * they make. Both sides meet in one HookState behind a mutex: a test fills the queues, the C hooks
 * at the end take from them and append events, and the test reads copies back. Rig builds the
 * options a loop starts with, and AsyncRun runs the loop on a second thread so that letters can be
 * queued meanwhile. Call HooksReset between runs whose events are counted separately. Other
 * helpers read files, hash bytes and get reference streams from ffmpeg.
 */
#include "sampleplayer_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/process_runner.h"

namespace sptest {

namespace {

// lock guards all the other members, which test threads and the loop's thread share. context is
// borrowed: it is never freed here.
struct HookState {
  std::mutex lock;
  std::deque<char> letters;
  std::deque<RMint32> numbers;
  std::vector<HookEvent> events;
  DCCContextInfo* context = nullptr;
  int keyPolls = 0;
  std::function<void(int)> pollHook;
  std::vector<std::thread> later;
};

HookState& H() {
  static HookState state;
  return state;
}

void JoinLater() {
  std::vector<std::thread> threads;
  {
    // The threads are moved out under the lock but joined without it, because each one needs the
    // same lock in QueueLetters before it can finish.
    std::lock_guard<std::mutex> lock(H().lock);
    threads.swap(H().later);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace

void HooksReset() {
  // This comes first, so that a delayed letter cannot land in the queue after it was cleared, and
  // before the lock, which the delayed threads still need.
  JoinLater();
  std::lock_guard<std::mutex> lock(H().lock);
  H().letters.clear();
  H().numbers.clear();
  H().events.clear();
  H().context = nullptr;
  H().keyPolls = 0;
  H().pollHook = nullptr;
}

void QueueLetters(const std::string& letters) {
  std::lock_guard<std::mutex> lock(H().lock);
  for (char c : letters) H().letters.push_back(c);
}

void QueueNumber(RMint32 number) {
  std::lock_guard<std::mutex> lock(H().lock);
  H().numbers.push_back(number);
}

void QueueLettersLater(const std::string& letters, int ms) {
  std::lock_guard<std::mutex> lock(H().lock);
  // The thread is kept for JoinLater, so the next HooksReset may wait up to ms for it.
  H().later.emplace_back([letters, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    QueueLetters(letters);
  });
}

size_t LettersLeft() {
  std::lock_guard<std::mutex> lock(H().lock);
  return H().letters.size();
}

std::vector<HookEvent> Events() {
  std::lock_guard<std::mutex> lock(H().lock);
  return H().events;
}

DCCContextInfo* LiveContext() {
  std::lock_guard<std::mutex> lock(H().lock);
  return H().context;
}

int CountOf(HookEvent::Kind kind) {
  std::lock_guard<std::mutex> lock(H().lock);
  int n = 0;
  for (const HookEvent& e : H().events) n += e.kind == kind ? 1 : 0;
  return n;
}

int KeyPolls() {
  std::lock_guard<std::mutex> lock(H().lock);
  return H().keyPolls;
}

void SetKeyPollHook(std::function<void(int)> hook) {
  std::lock_guard<std::mutex> lock(H().lock);
  H().pollHook = std::move(hook);
}

// ---- rig ------------------------------------------------------------------------

Rig::Rig() {
  EXPECT_EQ(RUACreateInstance(&rua, 0), RM_OK);
  EXPECT_EQ(DCCOpen(rua, &dcc), RM_OK);
  sim_rua_reset();
}

Rig::~Rig() {
  // The DCC handle was opened on the RUA instance, so it is closed first. The null checks matter
  // because a failed EXPECT in the constructor does not stop the test.
  if (dcc) DCCClose(dcc);
  if (rua) RUADestroyInstance(rua);
}

// Rebuilds the options from scratch and returns the rig's single mono_info, so a second call also
// changes what earlier references see. The name is copied into path because play.path just points
// into that string; it stays valid until the next call.
mono_info& Rig::Record(const std::string& file, RMuint32 streamType) {
  path = file;
  play = playback_options{};
  video = video_options{};
  std::memset(audio, 0, sizeof audio);
  demux = demux_options{};
  app = mono_info{};
  init_playback_options(&play);
  init_video_options(&video);
  init_audio_options2(audio, 2);
  play.path = path.c_str();
  demux.stream_type = streamType;
  demux.transport = streamType == RM_STREAM_TS || streamType == RM_STREAM_TS192;
  app.dcc = dcc;
  app.rua = rua;
  app.play_opt = &play;
  app.video_opt = &video;
  app.audio_opt = audio;
  app.demux_opt = &demux;
  return app;
}

sim_rua_module_info Rig::Module(RMuint32 id) const {
  sim_rua_module_info info{};
  sim_rua_module_info_get(rua, id, &info);
  return info;
}

// ---- files ----------------------------------------------------------------------

std::string MediaPath(const std::string& name) { return std::string(KV_SP_MEDIA_DIR) + "/" + name; }
std::string HandmadePath(const std::string& name) { return std::string(KV_SP_HANDMADE_DIR) + "/" + name; }

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sha256Hex(const std::string& bytes) {
  char hex[65];
  sim_sha256_hex(bytes.data(), bytes.size(), hex);
  return hex;
}

std::string FfmpegCopy(const std::string& path, const std::string& map, const std::string& format,
                       const std::string& codec) {
  // mkstemp replaces the X's in place, so this must be a writable array. The file then already
  // exists, which is why ffmpeg gets -y.
  char tmpl[] = "/tmp/sptest-ffmpeg-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return "";
  close(fd);
  kv::RunOptions options;
  options.stdoutPath = tmpl;
  options.stderrPath = "/dev/null";
  options.timeoutMs = 60000;
  kv::RunResult r = kv::Run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path, "-map", map,
                             "-c", codec, "-f", format, "-y", tmpl},
                            options);
  std::string bytes = r.status.Ok() ? ReadFile(tmpl) : "";
  unlink(tmpl);
  return bytes;
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last check catches a condition that came true during the final sleep, or a ms of 0.
  return cond();
}

// ---- async run ------------------------------------------------------------------

struct AsyncRun::State {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  RMint32 result = -999;
  std::chrono::steady_clock::time_point start, end;
  std::thread thread;
};

AsyncRun::AsyncRun(std::function<RMint32()> body) : state_(new State) {
  state_->start = std::chrono::steady_clock::now();
  State* s = state_;
  // The thread captures the heap state, not the AsyncRun. body runs without the lock, so Join can
  // time out and ElapsedMs can be read while the loop plays.
  s->thread = std::thread([s, body] {
    RMint32 r = body();
    std::lock_guard<std::mutex> lock(s->lock);
    s->result = r;
    s->end = std::chrono::steady_clock::now();
    s->finished = true;
    s->done.notify_all();
  });
}

// An assertion that leaves a test early ends up here with the loop still playing. After 30 s the
// failure is recorded and quit letters are sent; the final join has no time limit. It is needed
// even after a successful Join, which waits for the result but does not join the thread.
AsyncRun::~AsyncRun() {
  if (!Join(30000)) {
    ADD_FAILURE() << "loop still running; sending q";
    QueueLetters("qqqq");
  }
  state_->thread.join();
  delete state_;
}

bool AsyncRun::Join(int ms) {
  std::unique_lock<std::mutex> lock(state_->lock);
  // A timeout changes nothing, so Join may be called again, as the JPEG test does with 100 and
  // then 5000 ms.
  if (!state_->done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->finished; })) return false;
  result_ = state_->result;
  return true;
}

double AsyncRun::ElapsedMs() const {
  std::lock_guard<std::mutex> lock(state_->lock);
  // Once finished, the time stops at the body's end, so a late caller does not lengthen it.
  auto end = state_->finished ? state_->end : std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - state_->start).count();
}

}  // namespace sptest

// ---- the hooks the loops call -------------------------------------------------------

using sptest::H;

extern "C" {

RMint32 RMGetKey(void) {
  RMascii letter = 0;
  // Does not wait when the queue is empty: it returns 10 instead. It also counts as a key poll.
  return RMGetKeyNoWait(&letter) ? static_cast<RMint8>(letter) : 10;
}

RMbool RMGetKeyNoWait(RMascii* letter) {
  std::function<void(int)> hook;
  int calls = 0;
  {
    std::lock_guard<std::mutex> lock(H().lock);
    calls = ++H().keyPolls;
    hook = H().pollHook;
  }
  // Called on a copy with the lock released, so the hook may itself queue letters; the check below
  // then sees them in this same poll.
  if (hook) hook(calls);
  std::lock_guard<std::mutex> lock(H().lock);
  if (!letter || H().letters.empty()) return 0;
  *letter = H().letters.front();
  H().letters.pop_front();
  return 1;
}

RMbool RMKeyAvailable(void) {
  std::lock_guard<std::mutex> lock(H().lock);
  return H().letters.empty() ? 0 : 1;
}

RMstatus RMTermGetInt32(RMint32* value) {
  std::lock_guard<std::mutex> lock(H().lock);
  // Does not wait for a number. With a null pointer a queued number stays in the queue.
  if (!value || H().numbers.empty()) return 0;
  *value = H().numbers.front();
  H().numbers.pop_front();
  return RM_OK;
}

RMstatus RMTermGetUint32(RMuint32* value) {
  RMint32 v = 0;
  RMstatus s = RMTermGetInt32(&v);
  // A negative number wraps: -1 arrives as 4294967295.
  if (s == RM_OK && value) *value = static_cast<RMuint32>(v);
  return s;
}


void RMFileStreamInfoCallback(RMFileStreamInfo* info) {
  sptest::HookEvent e{sptest::HookEvent::kStreamInfo, {}};
  // Copied, so that tests can read it after the caller's structure is gone. A null info is still
  // recorded as an event.
  if (info) e.info = *info;
  std::lock_guard<std::mutex> lock(H().lock);
  H().events.push_back(e);
}

void RMEOSCallback(void) {
  std::lock_guard<std::mutex> lock(H().lock);
  H().events.push_back({sptest::HookEvent::kEos, {}});
}

void RMDCCInfo(void* info) {
  std::lock_guard<std::mutex> lock(H().lock);
  H().events.push_back({info ? sptest::HookEvent::kDccInfo : sptest::HookEvent::kDccInfoNull, {}});
  // Null clears the context, so LiveContext is non-null just between a run's two RMDCCInfo calls;
  // tests wait on that to know that a run has started.
  H().context = static_cast<DCCContextInfo*>(info);
}

}  // extern "C"
