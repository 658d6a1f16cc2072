// Previews of the file list: per page, one small picture per entry in
// "/tmp/preview/", converted from a local file or fetched from a media
// server's album-art address. The navigation asks through its preview
// hooks; background fetches are this program's own children, stopped and
// reaped before their files are removed.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "controller/pictures_part.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

constexpr const char* kPreviewFolder = "/tmp/preview/";
constexpr const char* kFetchTool = "/opt/bin/http";
constexpr RMuint32 kPreviewWidth = 200, kPreviewHeight = 150;
constexpr RMuint32 kNoPreview = 9999;
constexpr std::int64_t kJobStopGraceMs = 500;
constexpr std::size_t kPathMax = 1024;

// Guards g_jobs, which holds the background fetches from their start until
// p_preview_prefetch_clear takes them. A fetch that has ended by itself stays listed until then,
// so PreviewJobs counts it too.
std::mutex g_jobsLock;
std::vector<pid_t> g_jobs;

// Writers and viewers both get the name here, so they meet on the entry index alone: entry 7 is
// "/tmp/preview/7_s.jpg".
std::string PreviewFile(RMuint32 index) { return std::string(kPreviewFolder) + std::to_string(index) + "_s.jpg"; }

// The result is ignored because the folder usually exists already from an earlier preview.
void MakePreviewFolder() { ::mkdir(kv::DevicePath(kPreviewFolder).c_str(), 0755); }

}  // namespace

// The hooks keep a plain pointer to this object, so it must outlive their use. A negative entry
// asks for clearing; any other starts a prefetch without the wait message.
void PicturesPart::InstallPreviewHooks() {
  if (!m_pnav) return;
  m_pnav->SetPreviewPrefetchHook(
      [](void* user, RMint32 entry) {
        PicturesPart* g = static_cast<PicturesPart*>(user);
        if (entry < 0) g->p_preview_prefetch_clear();
        else g->p_preview_prefetch(RMuint32(entry), 0);
      },
      this);
  m_pnav->SetPreviewShowHook(
      [](void* user, RMuint8 upnp, RMuint32 index) {
        PicturesPart* g = static_cast<PicturesPart*>(user);
        if (upnp) g->p_preview_upnp(index);
        else g->p_preview_disk(index);
      },
      this);
}

// In KELVARO_MODE_FILES the picture comes from the entry's album-art address, otherwise from
// converting the entry's own file.
void PicturesPart::p_preview_prefetch(RMuint32 index, RMuint8 wait) {
  if (p_preview_media != 1) return;
  if (m_mainSelectType != kSelectVideo && m_mainSelectType != kSelectPhoto) return;
  if (m_playerMode == KELVARO_MODE_FILES) p_preview_prefetch_upnp(index, wait);
  else p_preview_prefetch_disk(index, wait);
}

// Narrower than p_preview_prefetch: the photo selection passes there but ends here without a
// fetch.
void PicturesPart::p_preview_prefetch_upnp(RMuint32 index, RMuint8 wait) {
  if (p_preview_media != 1 || m_mainSelectType != kSelectVideo || !m_pnav) return;
  std::string uri;
  {
    // The address is copied under the list lock, and the lock is released before the fetch, so a
    // slow server does not hold up other users of the list.
    RMkelvaroGuiNavigation::ListLock lock(m_pnav->ListMutex());
    if (!m_pnav->m_isoData.entries || index >= m_pnav->m_isoData.numItems) return;
    uri = m_pnav->m_isoData.entries[index].albumArtUri;
  }
  // An address the tool would read as an option is never fetched.
  if (kv::LooksLikeOption(uri)) {
    std::printf("p_preview_prefetch_upnp(%u) refused album art address\n", unsigned(index));
    return;
  }
  MakePreviewFolder();
  kv::RunOptions o;
  // The tool's standard output becomes the preview file.
  o.stdoutPath = PreviewFile(index);
  o.stderrPath = "/dev/null";
  const std::vector<std::string> argv = {kFetchTool, "get", uri};
  // A waiting fetch blocks the caller until the run returns and is not entered in g_jobs, so
  // clearing does not stop it.
  if (wait) {
    GenericMessage(kMessageWait);
    kv::Run(argv, o);
    return;
  }
  const pid_t pid = kv::Start(argv, o);
  if (pid < 0) return;
  std::lock_guard<std::mutex> g(g_jobsLock);
  g_jobs.push_back(pid);
}

// The conversion runs inside this call in either case; `wait` only adds the message.
void PicturesPart::p_preview_prefetch_disk(RMuint32 index, RMuint8 wait) {
  if (p_preview_media != 1 || !m_pnav) return;
  if (m_mainSelectType != kSelectVideo && m_mainSelectType != kSelectPhoto) return;
  char path[kPathMax];
  {
    // Only the path lookup needs the list lock; the conversion, which may take up to its timeout,
    // works on the local copy.
    RMkelvaroGuiNavigation::ListLock lock(m_pnav->ListMutex());
    if (m_pnav->GetFilePath(index, path, sizeof path) != RM_OK) return;
  }
  if (wait) GenericMessage(kMessageWait);
  MakePreviewFolder();
  t_PicSoftTranscode(path, PreviewFile(index).c_str(), kPreviewWidth, kPreviewHeight);
}

void PicturesPart::p_preview_prefetch_clear() {
  if (p_preview_media != 1) return;
  std::vector<pid_t> jobs;
  {
    // Taking the whole list at once keeps the lock short: each stop below may use its grace time,
    // and a fetch can be registered meanwhile.
    std::lock_guard<std::mutex> g(g_jobsLock);
    jobs.swap(g_jobs);
  }
  for (pid_t pid : jobs) kv::Stop(pid, kJobStopGraceMs);
  std::error_code ec;
  // With the error-code forms a missing folder ends the loop without an exception. The folder
  // itself stays; only what it holds goes.
  for (std::filesystem::directory_iterator it(kv::DevicePath(kPreviewFolder), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from `ec`, so one entry that cannot be removed does not end the walk.
    std::error_code removeError;
    std::filesystem::remove_all(it->path(), removeError);
  }
}

std::size_t PicturesPart::PreviewJobs() {
  std::lock_guard<std::mutex> g(g_jobsLock);
  return g_jobs.size();
}

void PicturesPart::p_preview_disk(RMuint32 index) {
  if (!m_pnav) return;
  tagRect area = RMkelvaroGuiNavigation::kPreviewArea;
  // Tested before the selection check, so the request for no preview is passed on whatever the
  // main selection is.
  if (index == kNoPreview) {
    m_pnav->p_DisplayPicture_with_rect(nullptr, GFXLib_scale_fit, &area);
    return;
  }
  if (m_mainSelectType != kSelectVideo && m_mainSelectType != kSelectPhoto) return;
  m_pnav->p_DisplayPicture_with_rect(PreviewFile(index).c_str(), GFXLib_scale_fit, &area);
}

void PicturesPart::p_preview_upnp(RMuint32 index) {
  if (!m_pnav) return;
  tagRect area = RMkelvaroGuiNavigation::kPreviewArea;
  m_pnav->p_DisplayPicture_with_rect(PreviewFile(index).c_str(), GFXLib_scale_fit, &area);
}
