// The progress popup: its button blinks once a second from the "progress
// thread" while a long action runs on the main thread; the upgrade form
// also draws how far the upgrade script got.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/device_path.h"
#include <algorithm>
#include <cerrno>
#include "common/time_scale.h"
#include "controller/dialog_text.h"
#include "controller/gui_core.h"
#include "controller/progress_file.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "rmcore.h"

namespace {

// Keeps one blinking thread beside the main thread's work. p_ShowMessage_progress finds the popup,
// ends an earlier thread, shows the labels and then starts ProgressThreadBody, which redraws until
// stop_progress_thread is set; p_HideMessage_progress sets it, joins the thread and hides the
// popup. The two result file readers share OpenRegular, and the thread uses the line count to size
// the upgrade bar.
constexpr RMuint32 kNoPopup = 9999;
constexpr RMuint64 kBlinkMicros = 1000000;
constexpr RMuint64 kStopPollMicros = 50000;
constexpr const char* kUpgradeProgressFile = "/tmp/upgrade.tmp";
constexpr long kPercentPerLine = 17;
constexpr RMuint16 kBarX = 200, kBarY = 400, kBarWidth = 500, kBarHeight = 10, kBarBorder = 10;
constexpr RMuint32 kBarFrame = 0x99474747, kBarFill = 0x991d1d1d, kBarEmpty = 0x99ee0000;

RMuint32 progress_popup_id = kNoPopup;
RMuint16 progress_popup_index = RMuint16(kNoPopup);
// Atomic because one thread sets it while the other polls it.
std::atomic<RMuint32> stop_progress_thread{0};
RMthread progress_thread = nullptr;
// Start and stop of the one thread (the main thread's; held while joining,
// never the display lock).
std::mutex g_threadLock;

struct ThreadArgument {
  GuiCore* gui;
  bool upgrade;
};
// Outlives the function that starts the thread, since the thread reads it through a pointer. It is
// rewritten only after the earlier thread was joined.
ThreadArgument g_argument{};

void* ProgressEntry(void* arg) {
  auto* a = static_cast<ThreadArgument*>(arg);
  a->gui->ProgressThreadBody(a->upgrade);
  return nullptr;
}

int OpenRegular(const char* devicePath) {
  const std::string path = kv::DevicePath(devicePath);
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
  // from hanging on a FIFO without a writer; fstat then turns away whatever is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// True means that the file could be opened, even if it is empty or a read fails midway; out then
// holds what was read, at most limit bytes.
bool ReadResultFile(const char* devicePath, std::size_t limit, std::string* out) {
  out->clear();
  const int fd = OpenRegular(devicePath);
  if (fd < 0) return false;
  char buffer[4096];
  while (out->size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - out->size());
    const ssize_t got = ::read(fd, buffer, want);
    // An interrupted read is tried again; end of file and other errors end the loop.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out->append(buffer, std::size_t(got));
  }
  ::close(fd);
  return true;
}

long CountResultLines(const char* devicePath) {
  const int fd = OpenRegular(devicePath);
  if (fd < 0) return -1;
  long lines = 0;
  // Starting with a line end makes an empty file count 0 lines. A last line without its newline
  // still counts, so "a\nb" gives 2.
  char last = '\n';
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i)
      if (buffer[i] == '\n') ++lines;
    last = buffer[got - 1];
  }
  ::close(fd);
  return last == '\n' ? lines : lines + 1;
}

RMstatus GuiCore::ShowProgressLabels(RMuint32 popup, int caption, int body) {
  char captionText[512], bodyText[512];
  // Copied so that remove_newline works on these buffers and not on the navigation's strings; at
  // most 511 characters fit.
  std::snprintf(captionText, sizeof captionText, "%s", m_pnav->p_LocaleMessage(RMuint32(caption)));
  std::snprintf(bodyText, sizeof bodyText, "%s", m_pnav->p_LocaleMessage(RMuint32(body)));
  remove_newline(captionText);
  remove_newline(bodyText);
  m_pnav->p_SetPopupLabel11(popup, "Caption", captionText, 0, 0);
  m_pnav->p_SetPopupLabel11(popup, "Body", bodyText, 0, 0);
  return ShowPopup(popup, 1);
}

// A popup shown while an earlier one still blinks takes its place: the
// earlier thread is stopped and joined first.
RMstatus GuiCore::p_ShowMessage_progress(int caption, int body, RMuint8 upgrade) {
  if (!m_pnav) return RM_ERROR;
  std::lock_guard<std::mutex> lock(g_threadLock);
  progress_popup_id = m_pnav->FixedPopup(FIXED_PROGRESS_POPUP);
  if (m_pnav->GetObjectIndex(progress_popup_id, &progress_popup_index) != RM_OK) {
    printf("p_ShowMessage_progress() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  if (progress_thread) {
    stop_progress_thread = 1;
    RMWaitForThreadToFinish(progress_thread);
    progress_thread = nullptr;
  }
  ShowProgressLabels(progress_popup_id, caption, body);
  // Cleared only after the join: an earlier thread that had not yet seen the stop would otherwise
  // run on.
  stop_progress_thread = 0;
  g_argument = {this, upgrade == 1};
  progress_thread = RMCreateThread("progress thread", ProgressEntry, &g_argument);
  return progress_thread ? RM_OK : RM_ERROR;
}

RMstatus GuiCore::p_HideMessage_progress() {
  {
    std::lock_guard<std::mutex> lock(g_threadLock);
    stop_progress_thread = 1;
    // Joined before the popup is hidden, so that no late blink step draws it again.
    if (progress_thread) {
      RMWaitForThreadToFinish(progress_thread);
      progress_thread = nullptr;
    }
  }
  fipScrollActive = 0;
  if (!m_pnav) return RM_ERROR;
  return ShowPopup(m_pnav->FixedPopup(FIXED_PROGRESS_POPUP), 0);
}

// Only asks the thread to end, without waiting; the handle stays set until the next show or hide
// joins it.
void GuiCore::p_progress_stop_thread() { stop_progress_thread = 1; }

// One blink step (and the bar) a second, drawn under the navigation's
// display lock; the stop flag is looked at often so hiding is quick.
void GuiCore::ProgressThreadBody(bool upgrade) {
  for (RMuint32 i = 0; !stop_progress_thread.load(); ++i) {
    m_pnav->kq_enter_screensaver_lock();
    m_pnav->p_SetPopupButton(progress_popup_index, 0, i % 2 == 0 ? RMGuiObjectState(1) : RMGuiObjectState(0));
    if (guiPopupType* popup = m_pnav->PopupAt(progress_popup_index))
      m_pnav->p_ShowGenList_popup_UpdateButton(0, progress_popup_index, &popup->background);
    if (upgrade) {
      const long lines = CountResultLines(kUpgradeProgressFile);
      // Three lines draw 51 percent; six give 102, which is cut to 100. A file that cannot be
      // opened counts as -1 and draws 0.
      long percent = lines > 0 ? lines * kPercentPerLine : 0;
      if (percent > 100) percent = 100;
      p_gfxDrawPercentage(m_ruaInstance, kBarX, kBarY, kBarWidth, kBarHeight, kBarBorder, kBarFrame, kBarFill,
                          kBarEmpty, RMint32(percent));
    }
    m_pnav->kq_leave_screensaver_lock();
    // The second is slept in 20 steps of 50 ms, after the display lock is released, so other
    // drawing can go on and a stop is noticed within about one step.
    for (RMuint64 waited = 0; waited < kBlinkMicros && !stop_progress_thread.load(); waited += kStopPollMicros)
      kv::SleepNominalMicros(kStopPollMicros);
  }
}
