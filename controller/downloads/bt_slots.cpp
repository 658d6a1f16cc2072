// The download slots: starting a client for a torrent of the list, stopping
// it, renaming the torrent by its outcome, and the status the agent brings.
#include <dirent.h>
#include <algorithm>
#include <iterator>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/bt_downloads.h"
#include "controller/downloads_part.h"
#include "gui/gui_navigation.h"

// Runs one aria2c process per slot and keeps the slot table that the start, stop, timer and status
// paths share. A slot goes from free to starting to running, then through stopping back to free.
// BtLock guards the table but is dropped for whatever sleeps or waits on a process, so a path
// marks the slot's state first and looks at the slot again afterwards. A finished, cancelled or
// failed torrent is renamed with a suffix before its slot is freed, and a freed slot is refilled
// from the torrent list.
BT_sys_conf_t BT_sys_conf;

namespace {

// These are paths as the device names them. File calls here pass them through kv::DevicePath,
// while the client and the scripts receive them as they stand.
constexpr const char* kTorrentFolder = "/BT/torrent/";
constexpr const char* kDownloadFolder = "/BT/download/";
constexpr const char* kClient = "/opt/bin/aria2c";
constexpr const char* kListScript = "/upgrade/get_torrent_list.sh";
constexpr const char* kListFile = "/upgrade/get_torrent_list.txt";
constexpr const char* kPidScript = "/upgrade/get_bt_pid.sh";
constexpr const char* kPidFile = "/upgrade/get_bt_pid.txt";
constexpr const char* kIpScript = "/upgrade/get_local_ip.sh";
constexpr const char* kIpFile = "/upgrade/get_local_ip.txt";
constexpr std::uint64_t kStartWait = 3 * kv::kMicrosPerSecond;
constexpr std::int64_t kStopGraceMs = 5000;
constexpr int kKillSignals = 3;
constexpr std::size_t kListLineMax = 1023;
constexpr std::size_t kPidAnswerMax = 128;
// Fifteen characters of the longest dotted address plus one for a line end, which ReadAnswer
// strips.
constexpr std::size_t kIpMax = 16;
constexpr std::uint32_t kRateUnit = 1024;  // the settings are in KB/s

// Set before the agent starts and cleared after it ended.
std::atomic<DownloadsPart*> g_btGui{nullptr};
// One start pass at a time. A pass that finds another running waits for it
// and then runs its own: a start press or a refill is never dropped, and
// when BT_auto_start_all returns the slots hold what the list gave.
std::mutex g_startPass;
bool g_madeFolder[DEF_MAX_DL_TORRENT];  // the start made the slot's folder
// Zero could not mark a free entry, because deal_unsure_pid turns away only negative pids and may
// store a 0.
constexpr pid_t kUnsureEmpty = -1;
// Pids that reported without a running slot. The same pid may stand here more than once: the
// number of copies is its hit count.
pid_t g_unsure[BT_UNSURE_PIDS];
char my_ip[kIpMax + 1] = "127.0.0.1";

bool ValidSlot(int slot) { return slot >= 0 && slot < int(DEF_MAX_DL_TORRENT); }

// The pid must become -1 after the memset, as -1 stands for "no process" throughout the table.
// Except for a slot nobody else can see, call it with BtLock held.
void ClearSlot(BT_slot_t& s) {
  std::memset(&s, 0, sizeof s);
  s.pid = -1;
  s.state = BT_SLOT_FREE;
}

// Reads the first line of a device file (at most `max` bytes), line end
// removed. False when the file cannot be opened.
bool ReadAnswer(const char* devicePath, std::size_t max, std::string* out) {
  std::ifstream in(kv::DevicePath(devicePath), std::ios::binary);
  if (!in) return false;
  std::string text(max, '\0');
  in.read(&text[0], std::streamsize(max));
  text.resize(std::size_t(in.gcount()));
  // Without a line end within the limit, all that was read is kept. An empty file still counts as
  // an answer and gives an empty text.
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  *out = text;
  return true;
}

// When the answer file cannot be opened, my_ip keeps its earlier value, at first the loopback
// address.
void ReadLocalIp() {
  kv::Run({kIpScript});
  std::string ip;
  if (!ReadAnswer(kIpFile, kIpMax, &ip)) {
    std::printf("get_host_ip() open failed!!\n");
    return;
  }
  std::snprintf(my_ip, sizeof my_ip, "%s", ip.c_str());
  std::printf("get_host_ip(%s %d)\n", my_ip, int(std::strlen(my_ip)));
}

// Needs BtLock held. Starting and stopping slots count too, so a torrent cannot be started twice
// during the seconds either step takes.
bool SlotHoldsName(const char* name) {
  for (const BT_slot_t& s : BT_sys_conf.slot) {
    if (s.state != BT_SLOT_FREE && std::strcmp(s.name, name) == 0) return true;
  }
  return false;
}

// A slot whose name has the same prefix: both would share one folder.
int SlotSharingPrefix(const char* name) {
  char prefix[BT_PREFIX_SIZE + 1], other[BT_PREFIX_SIZE + 1];
  // Names are compared as cut by get_prefix_name, so two that differ only after BT_PREFIX_SIZE
  // characters collide here as their folders would.
  get_prefix_name(name, prefix, sizeof prefix);
  for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i) {
    const BT_slot_t& s = BT_sys_conf.slot[i];
    if (s.state == BT_SLOT_FREE) continue;
    get_prefix_name(s.name, other, sizeof other);
    if (std::strcmp(prefix, other) == 0) return int(i);
  }
  return -1;
}

// Needs BtLock held. Pids of 0 or less are turned away first, since a starting slot carries -1 and
// would otherwise match a report of -1.
int SlotOfPid(pid_t pid) {
  if (pid <= 0) return -1;
  for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i) {
    const BT_slot_t& s = BT_sys_conf.slot[i];
    if (s.state != BT_SLOT_FREE && s.pid == pid) return int(i);
  }
  return -1;
}

std::string DownloadFolderOf(const char* name) {
  char prefix[BT_PREFIX_SIZE + 1];
  get_prefix_name(name, prefix, sizeof prefix);
  return std::string(BT_sys_conf.download_folder) + prefix;
}

// What a client start needs of a slot, taken under the lock.
struct StartRequest {
  std::string name;
  int slot;
  std::uint32_t port, up, down, concurrent;
};

// The client's pid once it runs, else -1 (a client still running is
// stopped). `made` tells whether this start made the download folder.
pid_t start_process(const StartRequest& r, bool* made) {
  const std::string folder = DownloadFolderOf(r.name.c_str());
  char prefix[BT_PREFIX_SIZE + 1];
  get_prefix_name(r.name.c_str(), prefix, sizeof prefix);
  *made = ::mkdir(kv::DevicePath(folder).c_str(), 0755) == 0;
  const std::vector<std::string> argv = {kClient,
                                         "--listen-port=" + std::to_string(r.port),
                                         "-T",
                                         std::string(BT_sys_conf.torrent_folder) + r.name,
                                         "--max-upload-limit=" + std::to_string(r.up),
                                         "--max-download-limit=" + std::to_string(r.down),
                                         "-d",
                                         folder,
                                         "--max-concurrent-download=" + std::to_string(r.concurrent),
                                         "--allow-overwrite=true",
                                         "--file-allocation=none"};
  int error = 0;
  const pid_t pid = kv::Start(argv, {}, &error);
  if (pid < 0) {
    std::printf("start_process(%s) cannot start %s: %s\n", r.name.c_str(), kClient, std::strerror(error));
    return -1;
  }
  kv::SleepNominalMicros(kStartWait);
  // A zero timeout only polls: TimedOut means the client survived the start wait, and any other
  // outcome means it has already ended.
  const kv::ExitStatus early = kv::Wait(pid, 0);
  if (early.kind != kv::ExitStatus::Kind::TimedOut) {
    std::printf("start_process(%s) the client ended (%s)\n", r.name.c_str(), early.Describe().c_str());
    return -1;
  }
  // Removes the previous answer, so that a script that writes nothing is seen as a failure and not
  // read as an old pid.
  std::remove(kv::DevicePath(kPidFile).c_str());
  std::printf("get_pid(%s)\n", prefix);
  kv::Run({kPidScript, std::to_string(r.port), prefix});
  kv::SleepNominalMicros(kv::kMicrosPerSecond);
  std::string answer;
  if (!ReadAnswer(kPidFile, kPidAnswerMax, &answer)) {
    std::printf("get_pid(%d) is failed\n", int(r.port));
    // The client does run at this point, but -1 tells the caller there is no process, so it has to
    // be ended here or nobody would hold its pid.
    kill_pid(pid);
    return -1;
  }
  const long found = std::strtol(answer.c_str(), nullptr, 10);
  std::printf("get_pid(%d) command=%s get pid=%ld\n", int(r.port), kPidScript, found);
  // The script's number is only logged. The slot gets the pid kv::Start returned, which is known
  // to be this start's child.
  if (found != long(pid)) std::printf("get_pid(%d) pid %ld is not the client's %d: ignored\n", int(r.port), found, int(pid));
  return pid;
}

// The folder goes only when this start created it, so data from an earlier download under the same
// prefix survives a failed start. A removal error is ignored and the rename still follows.
void deal_bad_torrent_start(const std::string& name, bool made) {
  if (made) {
    std::error_code ec;
    std::filesystem::remove_all(kv::DevicePath(DownloadFolderOf(name.c_str())), ec);
  }
  change_file_name(BT_sys_conf.torrent_folder, name.c_str(), ".bad");
}

// The next name of the list that no slot holds, was not tried in this pass
// and does not share a running download's folder; empty when none.
std::string get_next_torrent(const std::set<std::string>& tried) {
  kv::Run({kListScript});
  std::ifstream in(kv::DevicePath(kListFile), std::ios::binary);
  if (!in) return {};
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A name never holds a NUL: such a line would name another file.
    if (line.empty() || line.size() > kListLineMax || line.find('\0') != std::string::npos || tried.count(line))
      continue;
    // The lock is held for one line at a time and released on return, so the chosen name can be
    // taken before it is used. BT_start_torrent therefore repeats both checks under its own lock.
    std::lock_guard<std::mutex> lock(BtLock());
    if (SlotHoldsName(line.c_str())) continue;
    const int sharing = SlotSharingPrefix(line.c_str());
    if (sharing >= 0) {
      std::printf("get_next_torrent(file=%s waits: slot %d has its folder)\n", line.c_str(), sharing);
      // The torrent is passed over without a rename, so a later pass can take it once the folder
      // is free.
      continue;
    }
    std::printf("get_next_torrent(file=%s %d is next candidate)\n", line.c_str(), int(line.size()));
    return line;
  }
  return {};
}

}  // namespace

// The mutex is not recursive. Functions that take it themselves, such as quick_stop_torrent and
// BT_draw_row, must not be called while it is held.
std::mutex& BtLock() {
  static std::mutex m;
  return m;
}

// Folder and name are joined as plain text, so a slash or ".." in the name would lead out of the
// folder.
bool BT_name_is_one_component(const char* name) {
  return name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !std::strchr(name, '/');
}

// The length limit makes the name fit a slot uncut, terminator included; a cut name would no
// longer match its file. Only ASCII letters, digits, "_" and "." pass, so "a-b.torrent" and "a
// b.torrent" both fail.
bool BT_name_is_plain(const char* name) {
  if (!BT_name_is_one_component(name) || name[0] == '.' || std::strlen(name) >= BT_NAME_SIZE) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

void get_prefix_name(const char* name, char* out, std::size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%.*s", int(BT_PREFIX_SIZE), name ? name : "");
}

// Adds the suffix to the whole name, so "x.torrent" with ".ok" becomes "x.torrent.ok". Returns 0
// when renamed and -1 when refused or failed. An existing file of the new name is replaced, as
// rename does.
int change_file_name(const char* folder, const char* name, const char* suffix) {
  if (!BT_name_is_one_component(name) || !BT_name_is_one_component(suffix)) {
    std::printf("change_file_name(%s) refused: not a name in the folder\n", name ? name : "(null)");
    return -1;
  }
  const std::string from = std::string(folder) + name;
  const std::string to = from + suffix;
  std::printf("change_file_name(%s,%s)\n", from.c_str(), to.c_str());
  struct stat st {};
  const std::string host = kv::DevicePath(from);
  // lstat does not follow links, so a symbolic link is refused just as a directory is.
  if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::printf("change_file_name(%s) is not a file: kept\n", from.c_str());
    return -1;
  }
  return std::rename(host.c_str(), kv::DevicePath(to).c_str()) == 0 ? 0 : -1;
}

// Resets only the tables: no client is signalled, so processes started earlier keep running.
void BT_reset_for_test() {
  std::lock_guard<std::mutex> lock(BtLock());
  for (BT_slot_t& s : BT_sys_conf.slot) ClearSlot(s);
  BT_sys_conf.current_torrent = 0;
  std::memset(g_madeFolder, 0, sizeof g_madeFolder);
  std::fill(std::begin(g_unsure), std::end(g_unsure), kUnsureEmpty);
}

void BT_sys_conf_init(DownloadsPart* gui) {
  g_btGui = gui;
  ReadLocalIp();
  {
    std::lock_guard<std::mutex> lock(BtLock());
    std::snprintf(BT_sys_conf.torrent_folder, sizeof BT_sys_conf.torrent_folder, "%s", kTorrentFolder);
    std::snprintf(BT_sys_conf.download_folder, sizeof BT_sys_conf.download_folder, "%s", kDownloadFolder);
    BT_sys_conf.initialised = 3;
    BT_sys_conf.current_torrent = 0;
    // The array starts out as zeros, which would count as earlier hits of pid 0.
    std::fill(std::begin(g_unsure), std::end(g_unsure), kUnsureEmpty);
  }
  // Empties the table without signalling anyone. This comes before the agent starts, so its first
  // datagram meets cleared slots and set folders.
  BT_stop_all(true);
  BT_agent_start();
}

// Only the part that was registered may shut things down. The agent ends first, because a seeding
// report would refill slots while they are being stopped; the pointer goes last, as the agent's
// reports draw through it.
void BT_sys_conf_cleanup(DownloadsPart* gui) {
  if (!gui || gui != g_btGui) return;
  BT_agent_stop();
  BT_stop_all(false);
  g_btGui = nullptr;
}

// Works in three steps: reserve a slot under the lock, start the client without it, then take the
// lock again to record the pid. Returns 1 when the client runs, else -1. The middle step sleeps
// for seconds, so call it without BtLock.
int BT_start_torrent(const char* name) {
  if (!BT_name_is_plain(name)) {
    // The rename takes an unusable name out of the way. A name with a slash is refused by
    // change_file_name too, and its file stays.
    change_file_name(BT_sys_conf.torrent_folder, name, ".badname");
    std::printf("BT_start_torrent(bad file name=%s)\n", name);
    return -1;
  }
  StartRequest r;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    if (SlotHoldsName(name)) {
      std::printf("BT_start_torrent(%s) is started\n", name);
      return -1;
    }
    int slot = -1;
    if (BT_sys_conf.current_torrent >= DEF_MAX_DL_TORRENT) {
      std::printf("search_avail() error!!!!! (BBT_sys_conf.current_torrent>=DEF_MAX_DL_TORRENT)\n");
    } else {
      for (unsigned i = 0; i < DEF_MAX_DL_TORRENT && slot < 0; ++i) {
        if (BT_sys_conf.slot[i].state == BT_SLOT_FREE) slot = int(i);
      }
      if (slot < 0) std::printf("search_avail() error!!!!! (no available)\n");
    }
    if (slot >= 0 && SlotSharingPrefix(name) >= 0) {
      std::printf("BT_start_torrent(%s) waits: its folder is in use\n", name);
      return -1;
    }
    std::printf("BT_start_torrent(%s,index=%d)\n", name, slot);
    if (slot < 0) {
      std::printf("BT_start_torrent(%s) is failed\n", name);
      return -1;
    }
    BT_slot_t& s = BT_sys_conf.slot[slot];
    ClearSlot(s);
    // Counted on reservation, not once running. A failed start thus has to leave through
    // quick_stop_torrent, which takes the count back.
    ++BT_sys_conf.current_torrent;
    s.state = BT_SLOT_STARTING;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    const DownloadsPart* gui = g_btGui;
    const typeKelvaroSettings* settings = gui ? &gui->Settings() : nullptr;
    // A setting of 50 KB/s becomes 51200 bytes per second. Without a registered part the limits
    // are 0, which aria2 takes as unlimited.
    s.max_download_rate = settings ? settings->btDownload * kRateUnit : 0;
    s.max_upload_rate = settings ? settings->btUpload * kRateUnit : 0;
    s.max_concurrent = settings ? settings->btLinks : 0;
    // The port follows from the slot index, so clients running side by side never share one: slot
    // 2 listens on BT_FIRST_LISTEN_PORT + 2.
    s.listen_port = BT_FIRST_LISTEN_PORT + unsigned(slot);
    r = {name, slot, s.listen_port, s.max_upload_rate, s.max_download_rate, s.max_concurrent};
  }
  bool made = false;
  const pid_t pid = start_process(r, &made);
  bool ours;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    BT_slot_t& s = BT_sys_conf.slot[r.slot];
    // The state alone is not enough: the slot may have been stopped and reserved for another
    // torrent meanwhile, which would also be starting. The name tells the two apart.
    ours = s.state == BT_SLOT_STARTING && r.name == s.name;
    if (ours) g_madeFolder[r.slot] = made;
    if (ours && pid >= 0) {
      s.pid = pid;
      s.state = BT_SLOT_RUNNING;
      std::printf("BT_start_torrent(%s,index=%d)....... ok\n", name, r.slot);
      return 1;
    }
  }
  if (!ours) {
    // The slot was stopped (and may be another's now) while the client
    // started: this start leaves it alone.
    std::printf("BT_start_torrent(%s,index=%d) stopped while starting\n", name, r.slot);
    if (pid >= 0) kill_pid(pid);
    return -1;
  }
  // Renamed while the slot still holds the name. Freed first, the torrent could be picked again
  // under its old name.
  deal_bad_torrent_start(r.name, made);
  quick_stop_torrent(r.slot);
  std::printf("BT_start_torrent(%s,index=%d)....... failed\n", name, r.slot);
  return -1;
}

// Ends when the slots are full or the list has no untried name. It blocks for the start wait of
// every client it launches, and must be called without BtLock.
void BT_auto_start_all() {
  std::lock_guard<std::mutex> pass(g_startPass);
  std::set<std::string> tried;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(BtLock());
      if (BT_sys_conf.current_torrent >= DEF_MAX_DL_TORRENT) break;
    }
    const std::string name = get_next_torrent(tried);
    if (name.empty()) {
      std::printf("BT_auto_start_all() no other torrent\n");
      break;
    }
    // Recorded whatever the outcome, so a torrent whose start and rename both fail is not offered
    // again and the loop comes to an end.
    tried.insert(name);
    std::printf("BT_auto_start_all() new %s\n", name.c_str());
    BT_start_torrent(name.c_str());
  }
}

namespace {

std::condition_variable g_slotReleased;  // a stopping slot became free

// Frees a slot (lock held).
void ReleaseSlot(int slot) {
  ClearSlot(BT_sys_conf.slot[slot]);
  g_madeFolder[slot] = false;
  g_slotReleased.notify_all();
}

}  // namespace

// Marks the slot as stopping, ends the client without the lock, then frees the slot. The mark
// keeps the slot from being reused meanwhile and makes a second stop return -1.
int quick_stop_torrent(int slot) {
  if (!ValidSlot(slot)) {
    std::printf("quick_stop_torrent(%d) error!!\n", slot);
    return -1;
  }
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    BT_slot_t& s = BT_sys_conf.slot[slot];
    if (s.state == BT_SLOT_FREE || s.state == BT_SLOT_STOPPING) {
      std::printf("quick_stop_torrent(%d) not in use\n", slot);
      return -1;
    }
    // A starting slot still has -1 here, so nothing is signalled. BT_start_torrent finds the slot
    // no longer its own and ends the client itself.
    pid = s.pid;
    s.state = BT_SLOT_STOPPING;
  }
  if (pid > 0) kill_pid(pid);
  std::lock_guard<std::mutex> lock(BtLock());
  // Release and decrement happen under one lock hold, so BT_stop_all, woken by the release, cannot
  // recount between the two.
  ReleaseSlot(slot);
  if (BT_sys_conf.current_torrent == 0) {
    std::printf("quick_stop_torrent(%d) error!!!!! (BT_sys_conf.current_torrent==0)\n", slot);
    return -1;
  }
  --BT_sys_conf.current_torrent;
  return 1;
}

// With keepProcesses every slot is simply cleared and no client is signalled. Otherwise clients
// are ended one after another outside the lock, which can take seconds each.
void BT_stop_all(bool keepProcesses) {
  pid_t kill[DEF_MAX_DL_TORRENT] = {};
  bool ours[DEF_MAX_DL_TORRENT] = {};
  {
    std::lock_guard<std::mutex> lock(BtLock());
    for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i) {
      BT_slot_t& s = BT_sys_conf.slot[i];
      // A slot another call is stopping is that call's to free.
      if (!keepProcesses && s.state == BT_SLOT_STOPPING) continue;
      ours[i] = true;
      // Slots without a pid are released at once; for a starting one, the start itself ends its
      // client when it finds the slot gone.
      if (!keepProcesses && s.pid > 0 && s.state != BT_SLOT_FREE) {
        kill[i] = s.pid;
        s.state = BT_SLOT_STOPPING;
      } else {
        ReleaseSlot(int(i));
      }
    }
  }
  for (pid_t pid : kill)
    if (pid > 0) kill_pid(pid);
  std::unique_lock<std::mutex> lock(BtLock());
  for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i)
    if (ours[i]) ReleaseSlot(int(i));
  // Every client has ended when this returns: the ones other calls stop too.
  g_slotReleased.wait(lock, [] {
    return std::none_of(std::begin(BT_sys_conf.slot), std::end(BT_sys_conf.slot),
                        [](const BT_slot_t& s) { return s.state == BT_SLOT_STOPPING; });
  });
  // Counted anew from the table, since other calls may have freed or reserved slots while the lock
  // was open.
  std::uint32_t left = 0;
  for (const BT_slot_t& s : BT_sys_conf.slot) left += s.state != BT_SLOT_FREE;
  BT_sys_conf.current_torrent = left;
}

int p_stop_BT_entry(int slot) {
  if (!ValidSlot(slot)) {
    std::printf("p_stop_BT_entry(%d) bad index\n", slot);
    return -1;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    // Copied now because the stop clears the slot. A free slot has an empty name, which ends the
    // call below.
    name = BT_sys_conf.slot[slot].name;
  }
  std::printf("p_stop_BT_entry(%d=%s)\n", slot, name.c_str());
  if (name.empty()) return -1;
  // The rename comes before the slot is freed, so a start pass running at the same time cannot
  // pick the cancelled torrent again.
  change_file_name(BT_sys_conf.torrent_folder, name.c_str(), ".cancel");
  const int answer = quick_stop_torrent(slot);
  BT_draw_row(slot, true, false);
  return answer;
}

// Sends SIGINT up to three times, a nominal second apart, and polls after each; a client still
// running then goes to kv::Stop with a 5000 ms grace. Returns -1 only when refused. It sleeps, so
// do not hold BtLock.
int kill_pid(pid_t pid) {
  // To the kill system call, 0 and negative numbers mean process groups. The child test keeps a
  // number that now belongs to a foreign process from being signalled.
  if (pid <= 0 || !kv::IsOwnChild(pid)) {
    std::printf("kill_pid(pid=%d) refused\n", int(pid));
    return -1;
  }
  std::printf("kill_pid(pid=%d)\n", int(pid));
  for (int i = 0; i < kKillSignals; ++i) {
    if (!kv::Signal(pid, SIGINT)) return 1;
    kv::SleepNominalMicros(kv::kMicrosPerSecond);
    if (kv::Wait(pid, 0).kind != kv::ExitStatus::Kind::TimedOut) return 1;
  }
  kv::Stop(pid, kStopGraceMs);
  return 1;
}

// Returns 1 for alive, 0 for ended and -1 for a pid that cannot be one. A child found ended here
// has been collected, so its number may be reused afterwards.
int check_pid_alive(pid_t pid) {
  if (pid <= 0) return -1;
  const kv::ExitStatus st = kv::Wait(pid, 0);
  if (st.kind == kv::ExitStatus::Kind::TimedOut) return 1;
  if (st.kind != kv::ExitStatus::Kind::NotStarted) return 0;
  // Not a child of ours: the process table decides.
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid)).c_str());
  if (!dir) return 0;
  ::closedir(dir);
  return 1;
}

void deal_unsure_pid(pid_t pid) {
  if (pid < 0) {
    std::printf("deal_unsure_pid(%d) bad pid\n", int(pid));
    return;
  }
  bool kill = false;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    int hits = 0;
    for (pid_t p : g_unsure) hits += p == pid ? 1 : 0;
    std::printf("deal_unsure_pid(%d) hit %d\n", int(pid), hits);
    // With a limit of 3, the first two reports are stored; the third finds 2 copies, and 2 + 1
    // reaches the limit.
    if (hits + 1 < int(BT_UNSURE_KILL_HITS)) {
      pid_t* empty = std::find(std::begin(g_unsure), std::end(g_unsure), kUnsureEmpty);
      // When the array is full the whole history is dropped, so the counts of all pids start over.
      if (empty == std::end(g_unsure)) {
        std::fill(std::begin(g_unsure), std::end(g_unsure), kUnsureEmpty);
        empty = std::begin(g_unsure);
      }
      *empty = pid;
    } else {
      std::printf("deal_unsure_pid(%d) hit %d,kill it\n", int(pid), hits + 1);
      std::replace(std::begin(g_unsure), std::end(g_unsure), pid, kUnsureEmpty);
      // Asked again under the lock, because the pid may belong to a slot after all: one whose
      // client reported before its start was recorded, or one being stopped by another call.
      kill = SlotOfPid(pid) < 0;
    }
  }
  if (kill) kill_pid(pid);
}

// Looks for clients that ended by themselves. Pids are copied under the lock and checked without
// it, so each slot is compared with its copy again before it is touched.
void bt_timer() {
  std::printf("bt_timer()\n");
  pid_t pids[DEF_MAX_DL_TORRENT] = {};
  {
    std::lock_guard<std::mutex> lock(BtLock());
    for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i) {
      const BT_slot_t& s = BT_sys_conf.slot[i];
      if (s.pid > 0 && s.state == BT_SLOT_RUNNING) pids[i] = s.pid;
    }
  }
  bool freed = false;
  for (unsigned i = 0; i < DEF_MAX_DL_TORRENT; ++i) {
    if (pids[i] <= 0 || check_pid_alive(pids[i]) != 0) continue;
    {
      std::lock_guard<std::mutex> lock(BtLock());
      BT_slot_t& s = BT_sys_conf.slot[i];
      if (s.pid != pids[i]) continue;
      s.pid = -1;  // reaped: nothing left to signal
    }
    std::printf("bt_timer() %d is dead\n", int(pids[i]));
    // Only the slot is freed; the torrent keeps its name, so the refill below may start it again.
    quick_stop_torrent(int(i));
    BT_draw_row(int(i), true, true);
    freed = true;
  }
  // Refills once after the loop, since each start sleeps for seconds and would hold up the check
  // of the remaining slots.
  if (freed) BT_auto_start_all();
}

namespace {

void bt_update_status_deal_downloading(int slot, const BT_update_t& r) {
  {
    std::lock_guard<std::mutex> lock(BtLock());
    BT_slot_t& s = BT_sys_conf.slot[slot];
    // Negative numbers become 0 before the change to unsigned, where -1 connections would turn
    // into 4294967295.
    s.connections = r.connections > 0 ? std::uint32_t(r.connections) : 0;
    s.done = r.done > 0 ? std::uint64_t(r.done) : 0;
    s.total = r.total > 0 ? std::uint64_t(r.total) : 0;
    s.speed = r.speed > 0 ? std::uint32_t(r.speed) : 0;
    s.spare = 0;
    s.eta = bt_eta_seconds(std::int64_t(s.done), std::int64_t(s.total), std::int32_t(s.speed));
  }
  BT_draw_row(slot, false, true);
}

// Seeding means the download is complete. The file is renamed before the slot is freed, so the
// refill cannot take it again. The refill runs on the caller's thread and lasts as long as its
// starts do.
void bt_update_status_deal_seeding(int slot) {
  std::printf("bt_update_status_deal_seeding(idx=%d)\n", slot);
  std::string name;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    name = BT_sys_conf.slot[slot].name;
  }
  change_file_name(BT_sys_conf.torrent_folder, name.c_str(), ".ok");
  quick_stop_torrent(slot);
  BT_draw_row(slot, true, true);
  BT_auto_start_all();
}

}  // namespace

// Finds the slot by pid and acts on the status; a known pid with any other status value is
// ignored. A report without a running slot goes to deal_unsure_pid.
void bt_update_status(const BT_update_t& r) {
  if (r.pid < 0) std::printf("pid_to_index(%d) bad pid\n", int(r.pid));
  int slot;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    slot = SlotOfPid(r.pid);
    // A report from a client being stopped must not write to its slot or trigger a second stop.
    if (slot >= 0 && BT_sys_conf.slot[slot].state != BT_SLOT_RUNNING) slot = -1;
  }
  if (slot >= 0) {
    if (r.status == BT_STATUS_DOWNLOADING) bt_update_status_deal_downloading(slot, r);
    else if (r.status == BT_STATUS_SEEDING) bt_update_status_deal_seeding(slot);
    return;
  }
  std::printf("bt_update_status(pid=%d) error!!\n", int(r.pid));
  deal_unsure_pid(r.pid);
  std::printf("%s pid=%d, CN=%d, dl_s=%lld, dl_tot=%lld, dl_spd=%d, status=%d\n", "bt_update_status", int(r.pid),
              int(r.connections), static_cast<long long>(r.done), static_cast<long long>(r.total), int(r.speed),
              int(r.status));
}

// Copies the slot under the lock and draws without it. With clear set, the row's texts are all
// empty; with onlyWhenShown, nothing is drawn unless btDownloadMode is 1.
void BT_draw_row(int slot, bool clear, bool onlyWhenShown) {
  DownloadsPart* gui = g_btGui;
  RMkelvaroGuiNavigation* nav = gui ? gui->Navigation() : nullptr;
  if (!nav || !ValidSlot(slot)) return;
  if (onlyWhenShown && gui->btDownloadMode != 1) return;
  BT_slot_t s;
  {
    std::lock_guard<std::mutex> lock(BtLock());
    s = BT_sys_conf.slot[slot];
  }
  char texts[GUI_BT_ROW_STRINGS][BT_NAME_SIZE] = {};
  if (!clear) {
    // The index is the column: name prefix, percent, total size, speed, connections, time left.
    // The order must match what p_Update_BT_entry expects.
    get_prefix_name(s.name, texts[0], sizeof texts[0]);
    std::snprintf(texts[1], sizeof texts[1], "%d%%", bt_progress_percent(std::int64_t(s.done), std::int64_t(s.total)));
    bytes_size_to_4_char(s.total, texts[2], sizeof texts[2]);
    bytes_size_to_4_char(s.speed, texts[3], sizeof texts[3]);
    std::snprintf(texts[4], sizeof texts[4], "%u", unsigned(s.connections));
    second_to_4_char(s.eta, texts[5], sizeof texts[5]);
  }
  const char* rows[GUI_BT_ROW_STRINGS];
  for (unsigned i = 0; i < GUI_BT_ROW_STRINGS; ++i) rows[i] = texts[i];
  nav->p_Update_BT_entry(RMuint32(slot), clear ? 1 : 0, rows);
}

// The controller's download commands.
RMstatus DownloadsPart::BT_stop_entry(RMint32 index) { return p_stop_BT_entry(index) == 1 ? RM_OK : RM_ERROR; }

// The leading :: in the call picks the free function; without it the member would call itself. A
// nonzero keep leaves the clients running.
RMstatus DownloadsPart::BT_stop_all(RMuint8 keep) {
  ::BT_stop_all(keep != 0);
  return RM_OK;
}

// Returns only after the whole start pass, and reports RM_OK even when no torrent could be
// started.
RMstatus DownloadsPart::BT_auto_start_all() {
  ::BT_auto_start_all();
  return RM_OK;
}
