/*
 * Supports the player tests with a temporary device tree, a recorder for controller messages, a
 * scripted key source and a thread counter. The recorded notices and the key script are kept in
 * file-level state, each behind its own mutex, because player threads write and read them while a
 * test looks on. All HostDouble objects therefore share one record, which lasts until
 * ClearNotices, and a new ScriptedRemote discards the script of the one before. DeviceTree changes
 * environment variables of the whole process, so it must outlive the player work that depends on
 * them.
 */
#include "player_test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "player/media_player_iface.h"

namespace fs = std::filesystem;

namespace playertest {

DeviceTree::DeviceTree(const char* timeScale) {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/kvp-XXXXXX";
  if (mkdtemp(pattern)) root_ = pattern;
  EXPECT_FALSE(root_.empty());
  std::error_code ec;
  for (const char* dir : {"upgrade", "lib", "usr", "etc"}) {
    fs::copy(fs::path(KV_SOURCE_DIR) / "firmware" / dir, fs::path(root_) / dir,
             fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
  }
  fs::create_directories(fs::path(root_) / "tmp", ec);
  const char* path = std::getenv("PATH");
  std::string newPath = root_ + "/usr/bin:" + (path ? path : "/usr/bin:/bin");
  root_env_ = new sdktest::ScopedEnv("DEVICE_ROOT", root_.c_str());
  path_env_ = new sdktest::ScopedEnv("PATH", newPath.c_str());
  scale_env_ = new sdktest::ScopedEnv("SIM_TIME_SCALE", timeScale);
}

DeviceTree::~DeviceTree() {
  delete scale_env_;
  delete path_env_;
  delete root_env_;
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

void DeviceTree::SetScale(const char* timeScale) {
  // The old override goes before the new one is made; ending it afterwards would undo the new
  // scale.
  delete scale_env_;
  scale_env_ = new sdktest::ScopedEnv("SIM_TIME_SCALE", timeScale);
}

void DeviceTree::Write(const std::string& devicePath, const std::string& text) const {
  fs::path p = fs::path(root_ + devicePath);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string DeviceTree::Read(const std::string& devicePath) const {
  std::ifstream in(root_ + devicePath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DeviceTree::Exists(const std::string& devicePath) const {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as present.
  return fs::symlink_status(root_ + devicePath, ec).type() != fs::file_type::not_found;
}

std::vector<std::string> DeviceTree::Calls(const std::string& program) const {
  std::vector<std::string> out;
  for (const std::string& line : sdktest::ReadLines(root_ + "/tmp/firmware-calls.log")) {
    // This is a plain prefix match: asking for "ls" would also return a line starting with
    // "lsmod".
    if (line.compare(0, program.size(), program) == 0) out.push_back(line);
  }
  return out;
}

namespace {

std::mutex g_noticeLock;
std::vector<Notice> g_notices;

std::mutex g_keyLock;
std::deque<RMint32> g_keys;
size_t g_taken = 0;

// Answers at once, whatever the time-out. A key goes out low byte first, so 0x01020304 fills the
// buffer with 04 03 02 01. A kNothing entry is used up but not counted as taken, and a buffer
// under 4 bytes leaves the script untouched.
RMint32 ReadKey(void*, RMuint8* buffer, RMuint32 size, RMint64) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  if (g_keys.empty() || size < 4) return 0;
  RMint32 k = g_keys.front();
  g_keys.pop_front();
  if (k == kNothing) return 0;
  ++g_taken;
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<RMuint8>(static_cast<RMuint32>(k) >> (8 * i));
  return 4;
}
RMint32 Flush(void*) { return 0; }
void Sleep(RMuint64) {}
RMbool Available(void*) { return 0; }

}  // namespace

std::vector<Notice> Notices() {
  std::lock_guard<std::mutex> lock(g_noticeLock);
  return g_notices;
}

void ClearNotices() {
  std::lock_guard<std::mutex> lock(g_noticeLock);
  g_notices.clear();
}

// ClearNotices does not reset this count, so a test should compare readings taken before and
// after.
std::atomic<int> g_backgroundHides{0};
int BackgroundHides() { return g_backgroundHides; }

std::vector<RMuint32> NoticeIds() {
  std::vector<RMuint32> ids;
  for (const Notice& n : Notices()) ids.push_back(n.message);
  return ids;
}

ScriptedRemote::ScriptedRemote() {
  {
    // The lock ends with this block, before the remote is opened: ReadKey takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_keys.clear();
    g_taken = 0;
  }
  remote_ = RMFremoteOpenEx(nullptr, ReadKey, Flush, Sleep, Available);
}

ScriptedRemote::~ScriptedRemote() {
  if (remote_) RMFremoteRelease(remote_);
}

void ScriptedRemote::Push(std::vector<RMint32> keys) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  for (RMint32 k : keys) g_keys.push_back(k);
}

size_t ScriptedRemote::Taken() const {
  std::lock_guard<std::mutex> lock(g_keyLock);
  return g_taken;
}

namespace {

// Linux keeps at most 15 characters of a thread name, so a longer prefix matches nothing. The
// result is -1 when the task folder cannot be opened.
int CountThreads(const std::string& prefix) {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.compare(0, prefix.size(), prefix) == 0) ++n;
  }
  closedir(d);
  return n;
}

}  // namespace

int ThreadsNamed(const std::string& prefix, int expected) {
  // A new thread names itself once it runs: give it a moment.
  int n = CountThreads(prefix);
  // 400 waits of 5 ms make the 2 s limit. The last count is returned even if it never matched, so
  // the caller's check shows the real number.
  for (int i = 0; i < 400 && n != expected; ++i) {
    usleep(5000);
    n = CountThreads(prefix);
  }
  return n;
}

// Matches do not overlap: "aa" occurs once in "aaa". The part must not be empty, or the search
// would never advance.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

RMstatus HostDouble::Notify(typeKelvaroMessage message, void* data) {
  // -1000 lies outside the range of a signed byte, so it cannot be mistaken for a reported speed.
  Notice n{message, 0, -1000, 0};
  if (message == KELVARO_MESSAGE_PLAYER_STATE && data) {
    const typePlayerStateMessage* m = static_cast<const typePlayerStateMessage*>(data);
    n.state = m->state;
    if (m->parameter) n.speed = *static_cast<const RMint8*>(m->parameter);
  }
  if (message == KELVARO_MESSAGE_MEDIA_INFO && data) n.word0 = static_cast<const typeKelvaroFileInfo*>(data)->playTime;
  std::lock_guard<std::mutex> lock(g_noticeLock);
  g_notices.push_back(n);
  return RM_OK;
}

RMstatus HostDouble::GetFileParameters(typeKelvaroFileParameters* parameters) {
  if (!parameters) return RM_ERROR;
  // Only kJpegDecodeOn switches hardware decoding on; every other setting counts as off.
  parameters->hardwarePictureDecoding = jpegDecode == kJpegDecodeOn ? 1 : 0;
  return RM_OK;
}

void HostDouble::undisplay_bg() { ++g_backgroundHides; }

}  // namespace playertest
