// The hidden service popup's items: an HDMI mode sweep, a walk through the
// messages, every screen, a URL played from a file, the media-server log,
// a log package and the flash-player test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/dialog_text.h"
#include "controller/setup_part.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

// The longest nominal sleep between two looks at the stop flag: 50 ms, so a wait of 5 seconds
// takes 100 steps.
constexpr RMuint64 kWaitStep = 50000;
// Each mode of the sweep and each message of the walk stays this long.
constexpr RMuint64 kItemSeconds = 5;
// Must stay below 10, since ItemNumber compares a single digit with '0' + kItems.
constexpr int kItems = 7;
constexpr std::size_t kUrlLimit = 1024;
constexpr const char* kUrlFile = "/tmp/http";
constexpr const char* kLogPackage = "/upgrade/create_log_package.sh";
constexpr const char* kFlashTest = "/usr/local/bin/flash_test";
constexpr const char* kFlashMovie = "/opt/ch24/NetStream_101.swf";
constexpr const char* kLogFolder = "/USB/disk1";
constexpr RMuint32 kGenericDone = 2;

// The flag chooses the call: p_set_hdmi when it is true, p_set_hdmi2 when it is false.
struct SweepMode {
  const char* name;
  bool withComponent;
};

// Played in this order. With 47 modes of 5 seconds each, a full sweep takes 235 nominal seconds,
// just under four minutes.
const SweepMode kSweep[] = {
    {"1080p120", false}, {"1080p119", false}, {"1080p100", false}, {"1080p60", false},  {"1080p59", true},
    {"1080p50", true},   {"1080p30", false},  {"1080p29", false},  {"1080p25", false},  {"1080p24", false},
    {"1080p23", false},  {"1080i120", false}, {"1080i119", false}, {"1080i100", false}, {"1080i60", false},
    {"1080i59", true},   {"1080i50", true},   {"1080i50_1250", false}, {"720p120", false}, {"720p119", false},
    {"720p100", false},  {"720p60", false},   {"720p59", true},    {"720p50", true},    {"720p30", false},
    {"720p29", false},   {"720p25", false},   {"720p24", false},   {"720p23", false},   {"480p240", false},
    {"480p239", false},  {"480p120", false},  {"480p119", false},  {"480p60", false},   {"480p59", true},
    {"480i240", false},  {"480i239", false},  {"480i120", false},  {"480i119", false},  {"480i60", false},
    {"480i59", true},    {"576p200", false},  {"576p100", false},  {"576p50", true},    {"576i200", false},
    {"576i100", false},  {"576i50", true},
};

// Both ends are included: {0, 4, 25} stands for 22 messages, and a single message has first equal
// to last.
struct MessageRange {
  int caption, first, last;
};

// The caption is not used for these, because p_GenericEvent takes only the message number. The
// four ranges hold 31 messages, or 155 nominal seconds.
const MessageRange kGenericMessages[] = {{0, 4, 25}, {0, 27, 33}, {0, 58, 58}, {0, 86, 86}};
const MessageRange kMessageBoxes[] = {
    {1000, 1, 1},     {1000, 3, 3},     {1000, 26, 26},   {1000, 71, 71},   {1008, 108, 110}, {1000, 201, 202},
    {1000, 305, 305}, {1000, 801, 802}, {1001, 1, 1},     {1001, 51, 54},   {1002, 1, 1},     {1002, 83, 83},
    {1002, 63, 63},   {1003, 74, 77},   {1003, 80, 82},   {1005, 1, 1},     {1005, 61, 62},   {1006, 1, 1},
    {1007, 1, 1},     {1007, 51, 51},   {1007, 55, 60},   {1007, 64, 65},   {1007, 67, 70},   {1008, 101, 107},
    {1009, 1, 1},     {1009, 301, 304}, {1010, 1, 1},     {1011, 1, 1},     {1012, 1, 1},     {1013, 1, 1},
    {1014, 1, 1},     {1016, 84, 88},   {1018, 1, 1},
};
const MessageRange kProgressMessages[] = {{1000, 800, 800}, {1000, 70, 70}, {1000, 78, 79}};

// 1-7, or 0 for anything that is not such a decimal.
int ItemNumber(const char* value) {
  // The tests run from left to right, so value[1] is read only when value[0] is not the end of the
  // text. "7" gives 7, while "8", "0" and "12" give 0.
  if (!value || !value[0] || value[1] || value[0] < '1' || value[0] > '0' + kItems) return 0;
  return value[0] - '0';
}

// The URL file is trusted only as this user's own regular file that no one
// else may write; its first line is the URL.
bool ReadUrlFile(std::string* url) {
  const std::string path = kv::DevicePath(kUrlFile);
  // A link in the last part of the path makes the open fail, and O_NONBLOCK keeps a FIFO from
  // blocking it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st{};
  // Checked on the open descriptor, so replacing the path afterwards changes nothing. The owner
  // must be the effective user, and neither the group nor others may have write permission.
  const bool trusted = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  char buffer[kUrlLimit + 1] = {};
  // Reads at most kUrlLimit bytes; the buffer has one more for the zero byte set below.
  ssize_t got = trusted ? ::read(fd, buffer, kUrlLimit) : -1;
  ::close(fd);
  // An empty file is refused along with a failed check or read.
  if (got <= 0) return false;
  buffer[got] = '\0';
  char* end = std::strchr(buffer, '\n');
  if (end) *end = '\0';
  remove_newline(buffer);
  // An empty first line, or one that starts like an option, is no URL.
  if (!buffer[0] || buffer[0] == '-') return false;
  *url = buffer;
  return true;
}

}  // namespace

// The chosen item runs to its end before p_secret_popup is called. That call also follows a value
// that names no item.
void SetupPart::p_secret_function(const char* value) {
  switch (ItemNumber(value)) {
    case 1: p_secret_1_function(); break;
    case 2: p_secret_2_function(); break;
    case 3: p_secret_3_function(); break;
    case 4: p_secret_4_function(); break;
    case 5: p_secret_5_function(); break;
    case 6: p_secret_6_function(); break;
    case 7: p_secret_7_function(); break;
    default: break;
  }
  p_secret_popup(3);
}

// Waits the nominal seconds; false when the program is stopping.
static bool ServiceWait(const std::atomic<bool>& stopping, RMuint64 seconds) {
  // The smaller of the rest and the step is subtracted, so the unsigned counter ends at exactly 0
  // and cannot wrap.
  for (RMuint64 left = seconds * kv::kMicrosPerSecond; left > 0; left -= std::min(left, kWaitStep)) {
    if (stopping.load()) return false;
    kv::SleepNominalMicros(std::min(left, kWaitStep));
  }
  // Looks once more, for a stop that came during the last sleep.
  return !stopping.load();
}

// SELECT while a mode is on keeps it; any other key is consumed.
void SetupPart::p_secret_1_function() {
  p_CleanRemote();
  for (const SweepMode& mode : kSweep) {
    if (mode.withComponent) p_set_hdmi(mode.name);
    else p_set_hdmi2(mode.name);
    // The key is asked for only after the mode's full time, so SELECT does not cut a mode short.
    if (!ServiceWait(m_stopping, kItemSeconds)) return;
    bool end = false;
    const RMint32 key = ModalKey(&end);
    // Leaves without setting another mode, which is how the current one is kept.
    if (end || key == RM_HW_SELECT) return;
  }
}

// Runs three stages in order: generic messages, message boxes, then progress messages. A program
// stop ends the walk at once, without the closing of the popup and the page jump at the end.
void SetupPart::p_secret_2_function() {
  if (!m_pnav) return;
  for (const MessageRange& r : kGenericMessages) {
    for (int m = r.first; m <= r.last; ++m) {
      m_pnav->p_GenericEvent(RMuint32(m));
      if (!ServiceWait(m_stopping, kItemSeconds)) return;
    }
  }
  for (const MessageRange& r : kMessageBoxes) {
    for (int m = r.first; m <= r.last; ++m) {
      p_ShowMessage(r.caption, m, kMessageSeconds);
      if (!ServiceWait(m_stopping, kItemSeconds)) return;
    }
  }
  auto progress = [this](int caption, int body, RMuint8 upgrade) {
    p_ShowMessage_progress(caption, body, upgrade);
    // The result is kept until the thread is stopped and the message hidden, so a program stop
    // during these 3 seconds still cleans up. Otherwise a gap of 2 seconds follows before the next
    // message.
    const bool go_on = ServiceWait(m_stopping, 3);
    p_progress_stop_thread();
    p_HideMessage_progress();
    return go_on && ServiceWait(m_stopping, 2);
  };
  for (const MessageRange& r : kProgressMessages)
    for (int m = r.first; m <= r.last; ++m)
      if (!progress(r.caption, m, 0)) return;
  // The one progress message that is shown with the upgrade flag set.
  if (!progress(1008, 100, 1)) return;
  // A popup still on screen is closed before the jump to another page.
  if (GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  HandleJumpPage(RM_HW_GO);
}

void SetupPart::p_secret_3_function() {
  if (!m_pnav) return;
  m_pnav->p_callup_all_screen();
  HandleJumpPage(RM_HW_GO);
}

void SetupPart::p_secret_4_function() {
  std::string url;
  if (!ReadUrlFile(&url)) return;
  printf("get (%s) \n", url.c_str());
  // The selection and the player mode are set before the playback starts. A missing or refused URL
  // file has returned above, so neither is changed then.
  m_mainSelectType = kSelectVideo;
  SetPlayerMode(KELVARO_MODE_FILES);
  if (m_pnav) m_pnav->ShowOsd(0);
  PlayAVFile(url.c_str());
}

void SetupPart::p_secret_5_function() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own record, so another thread's time call cannot change it
  // meanwhile.
  localtime_r(&now, &local);
  char name[96];
  // The time down to the second keeps the names of successive logs apart.
  std::snprintf(name, sizeof name, "%s/VELD_UPNP_%02d_%02d_%02d_%02d_%02d", kLogFolder, local.tm_mon, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  kq_upnp_log_switch(kv::DevicePath(name).c_str());
}

void SetupPart::p_secret_6_function() {
  printf("Writing log package...\n");
  // Run hands back the script's exit status, so this item lasts as long as the script does.
  if (kv::Run({kLogPackage}).status.Ok()) printf("Writing log package complete...\n");
  if (m_pnav) m_pnav->p_GenericEvent(kGenericDone);
}

void SetupPart::p_secret_7_function() {
  const kv::ExitStatus s = kv::Run({kFlashTest, kFlashMovie}).status;
  if (!s.Ok()) {
    // Uses the shell's way of numbering: an exit gives its own code and a signal gives 128 plus
    // its number, so signal 11 prints 139. Anything else, such as a failed start, prints -1.
    const int code = s.kind == kv::ExitStatus::Kind::Exited ? s.code : s.kind == kv::ExitStatus::Kind::Signaled ? 128 + s.signal : -1;
    printf("Flash test app failed ret=%d\n", code);
  } else {
    printf("Flash app successfully started\n");
  }
}

// Nothing acts on the answer: the popup opens by the key filter's run.
RMstatus SetupPart::CheckForSecretCode(RMremoteKey key) {
  static const RMremoteKey kCode[kSecretCodeKeys] = {RM_HW_UP, RM_HW_UP, RM_HW_DOWN, RM_HW_DOWN, RM_HW_LEFT, RM_HW_RIGHT};
  // Keys count only on the main page with no popup open. Keys pressed elsewhere are not recorded,
  // and they do not reset the count either.
  if (!m_pnav || m_pnav->m_currentPage != m_pnav->FixedPage(FIXED_MAIN_PAGE)) return RM_ERROR;
  if (GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) return RM_ERROR;
  // A full group stays in place until the next key, which then starts a new one at index 0 and
  // keeps the write below inside the array.
  if (m_codeCount >= kSecretCodeKeys) m_codeCount = 0;
  m_codeKeys[m_codeCount++] = key;
  // Keys are compared in whole groups, not in a sliding window. Until a group is full the answer
  // is RM_ERROR, the same as for a wrong code.
  if (m_codeCount < kSecretCodeKeys) return RM_ERROR;
  return std::memcmp(m_codeKeys, kCode, sizeof kCode) == 0 ? RM_OK : RM_ERROR;
}
