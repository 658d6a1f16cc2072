// Playing and saving a video of the video site: the link script turns the
// page URL into a direct link, wget checks it and downloads it, and the file
// player plays the stream or the downloaded file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/sources_part.h"
#include "controller/messages.h"
#include "controller/video_site.h"
#include "gui/gui_navigation.h"
#include "gui/text_helpers.h"
#include "gui/video_site_entry.h"
#include "player/file_player.h"

namespace {

constexpr RMuint32 kMessageHdMissing = 42;
constexpr int kNoDisk = 89, kNotAvailable = 90, kDownloading = 39;
constexpr std::uint64_t kNotAvailablePause = 3000000;  // microseconds
// The buffers that receive the link are one byte larger, for the terminating zero.
constexpr std::size_t kLinkLimit = 1023;       // the link script's first line kept
constexpr std::size_t kShortestLink = 5;
constexpr std::int64_t kProbeTimeoutMs = 20000;  // link script and spider
// A wget with its own network time-out runs to its end; one without gets
// this bound instead, so a silent host cannot hold the player for ever.
constexpr std::int64_t kNoNetworkTimeoutDownloadMs = 30 * 60 * 1000;
constexpr std::size_t kResultLineChars = 127;
constexpr int kResultLines = 2;
const char kLinkScript[] = "/opt/youtube/c.py";
const char kWorkFile[] = "/tmp/.yt_downloading";
const char kServerError[] = "server returned error";
const char kFormatHd[] = "fmt=22", kFormatSd[] = "fmt=18";
// Tried in this order; p_ytHandle_save_disk_find takes the first one it can use.
const char* const kDisks[] = {"/USB/disk1", "/USB/disk2", "/USB/disk3", "/USB/disk4"};
const char kDiskMark[] = ".youtube";
const char kSaveFolder[] = "Youtube";
const char kPartSuffix[] = ".part";

bool IsFolder(const std::string& hostPath) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder. Exists below uses lstat instead,
  // where a link counts as present even if its target is gone.
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* devicePath) {
  struct stat st;
  return ::lstat(kv::DevicePath(devicePath).c_str(), &st) == 0;
}

void MakeFolder(const std::string& devicePath) {
  const std::string host = kv::DevicePath(devicePath);
  if (IsFolder(host)) return;
  std::printf("mkdir(%s)\n", devicePath.c_str());
  ::mkdir(host.c_str(), 0777);
}

kv::RunOptions WgetOptions(std::int64_t timeoutMs) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  // wget writes its messages to stderr, and p_ytHandle_save_disk_result reads them from this file.
  // It has to be called after the run and before the next wget overwrites them.
  o.stderrPath = kWorkFile;
  o.timeoutMs = timeoutMs;
  return o;
}

// Returns a pointer into the argument, which YtDownload uses to measure the folder part, and an
// empty string for null.
const char* FileNameOf(const char* entry) {
  const char* slash = entry ? std::strrchr(entry, '/') : nullptr;
  return slash ? slash + 1 : (entry ? entry : "");
}

}  // namespace

// Searches the first two lines of the last wget's messages for the server error text. Returns 1
// when it is absent, so an empty file passes too and callers must check the exit status as well.
RMuint8 SourcesPart::p_ytHandle_save_disk_result() {
  // An unreadable work file counts as a failed check.
  kv::UniqueFd fd(::open(kv::DevicePath(kWorkFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return 0;
  // Room for two lines of 127 characters with their line feeds and a terminating zero, 257 bytes
  // in all; the read below takes at most 256.
  char buffer[(kResultLineChars + 1) * kResultLines + 1];
  const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer - 1);
  if (n < 0) return 0;
  buffer[n] = '\0';
  const char* line = buffer;
  for (int i = 0; i < kResultLines && *line; ++i) {
    const char* end = std::strchr(line, '\n');
    std::string text(line, end ? std::size_t(end - line) : std::strlen(line));
    if (text.size() > kResultLineChars) text.resize(kResultLineChars);
    if (text.find(kServerError) != std::string::npos) return 0;
    if (!end) break;
    line = end + 1;
  }
  return 1;
}

RMuint8 SourcesPart::p_yt_check_if_available(const char* link) {
  bool ok = yt::WebLink(link);
  if (ok) {
    // --spider asks wget to check the page without fetching it, and "--" ends the options, so the
    // link cannot be read as one.
    const kv::RunResult r = kv::Run(yt::WgetCall("30", {"--spider", "--", link}), WgetOptions(kProbeTimeoutMs));
    ok = r.status.Ok() && p_ytHandle_save_disk_result() == 1;
  }
  std::printf(ok ? "p_yt_check_if_available(%s) is available\n" : "p_yt_check_if_available(%s) is not available\n",
              link ? link : "");
  return ok ? 1 : 0;
}

// Builds the link in the member ytLink and returns a pointer to it, so the result holds only until
// the next call. When no format is available it shows a message, waits about three seconds and
// returns null.
const char* SourcesPart::p_yt_make_link(const char* link, RMuint8 hd) {
  const auto build = [this, link](const char* format) {
    // The format is appended as another query parameter: a link L in HD becomes "L&fmt=22".
    const int n = std::snprintf(ytLink, sizeof ytLink, "%s&%s", link ? link : "", format);
    // A link that does not fit is no link.
    if (n < 0 || std::size_t(n) >= sizeof ytLink) ytLink[0] = '\0';
    return ytLink[0] != '\0' && yt::WebLink(ytLink);
  };
  if (build(hd ? kFormatHd : kFormatSd) && p_yt_check_if_available(ytLink)) return ytLink;
  // Only an HD request has a second chance: the user is told HD is missing and the SD link
  // overwrites the failed one in ytLink.
  if (hd) {
    GenericMessage(kMessageHdMissing);
    if (build(kFormatSd) && p_yt_check_if_available(ytLink)) return ytLink;
  }
  p_ShowMessage(kMessageCaption, kNotAvailable, kMessageSeconds);
  kv::SleepNominalMicros(kNotAvailablePause);
  p_CleanRemote();
  return nullptr;
}

// Writes the chosen folder into the navigation's save path buffer and returns that same buffer.
// Null means there is no usable disk, and the buffer is then empty.
const char* SourcesPart::p_ytHandle_save_disk_find() {
  char* out = m_pnav ? m_pnav->p_yt_get_save_path() : nullptr;
  if (!out) return nullptr;
  for (const char* disk : kDisks) {
    const std::string host = kv::DevicePath(disk);
    if (!IsFolder(host)) continue;
    std::printf("p_ytHandle_save_disk_find() find a disk (%s)\n", disk);
    const std::string mark = host + "/" + kDiskMark;
    // A folder or a link in place of the mark makes the disk unusable.
    kv::UniqueFd fd(::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Opening the mark for writing doubles as the write test, so a read-only disk is passed over
    // and the next one is tried.
    if (!fd) {
      std::printf("p_ytHandle_save_disk_find() disk (%s) is read-only\n", disk);
      continue;
    }
    std::printf("p_ytHandle_save_disk_find() disk (%s) is available\n", disk);
    std::snprintf(out, GUI_YT_SAVE_PATH, "%s/%s", disk, kSaveFolder);
    MakeFolder(out);
    // The two subfolders must match the names that YtCacheName builds.
    MakeFolder(std::string(out) + "/hd");
    MakeFolder(std::string(out) + "/sd");
    return out;
  }
  out[0] = '\0';
  return nullptr;
}

// Returns RM_ERROR in all cases, so a failing step can undo the playing state and return in a
// single statement.
RMstatus SourcesPart::p_ytHandle_play_recover() {
  playerState = MEDIA_PLAYER_CLOSE;
  // Nothing plays: no jump is pending and the keys are free again.
  wait_for_user_resume = 0;
  if (m_pnav) m_pnav->DisplayPage(m_pnav->m_currentPage);
  p_CleanRemote();
  return RM_ERROR;
}

// For HD and an entry named "clip" this gives "/USB/disk1/Youtube/hd/clip.mp4". Playing and saving
// share it, which is how a saved video is found again. A name that does not fit leaves out empty
// and returns false.
bool SourcesPart::YtCacheName(const char* folder, char* out, std::size_t capacity) {
  const char* entry = m_pnav ? m_pnav->p_yt_get_current_file() : "";
  const int n = std::snprintf(out, capacity, "%s/%s/%s.mp4", folder, yt.hd ? "hd" : "sd", FileNameOf(entry));
  if (n >= 0 && std::size_t(n) < capacity) return true;
  out[0] = '\0';
  return false;
}

bool SourcesPart::YtPageLink(const char* pageUrl, char* out, std::size_t capacity) {
  // Emptied first, because the caller prints this buffer even when no link was found.
  out[0] = '\0';
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLimit = kLinkLimit;
  o.stderrPath = "/dev/null";
  o.timeoutMs = kProbeTimeoutMs;
  // python gets the script by its place in the device tree.
  const kv::RunResult r = kv::Run({"python", kv::DevicePath(kLinkScript), pageUrl ? pageUrl : ""}, o);
  std::string line = r.firstLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The script's exit status is not looked at; the length of its first line decides. At least 5
  // characters are needed, and the line must be shorter than the buffer to leave room for the
  // zero.
  if (line.size() < kShortestLink || line.size() >= capacity) return false;
  std::memcpy(out, line.c_str(), line.size() + 1);
  return true;
}

// Downloads beside the target and renames at the end, so the target name appears only after a
// complete download. The callers depend on this: they take an existing file as finished and do not
// fetch it again.
bool SourcesPart::YtDownload(const char* link, const char* target) {
  char temp[1024];
  const char* name = FileNameOf(target);
  // The precision prints the folder part with its slash: "/USB/disk1/Youtube/hd/a.mp4" becomes
  // "/USB/disk1/Youtube/hd/.a.mp4.part". Staying in the same folder lets rename work, since it
  // cannot cross file systems.
  const int n = std::snprintf(temp, sizeof temp, "%.*s.%s%s", int(name - target), target, name, kPartSuffix);
  if (n < 0 || std::size_t(n) >= sizeof temp) return false;
  const std::string hostTemp = kv::DevicePath(temp);
  // This call is built only to be counted, not run. More than two elements mean that wget has a
  // network time-out of its own, and the download then gets -1 in place of the thirty-minute
  // limit.
  const std::vector<std::string> probe = yt::WgetCall("60", {});
  const std::int64_t limitMs = probe.size() > 2 ? -1 : kNoNetworkTimeoutDownloadMs;
  ::unlink(hostTemp.c_str());  // whatever was planted there goes, as itself
  const kv::RunResult r = kv::Run(yt::WgetCall("60", {"-O", hostTemp, "--", link}), WgetOptions(limitMs));
  const bool ok = r.status.Ok() && p_ytHandle_save_disk_result() == 1;
  if (ok && ::rename(hostTemp.c_str(), kv::DevicePath(target).c_str()) == 0) return true;
  std::printf("p_ytHandle_save_disk() download of (%s) failed (%s)\n", link, r.status.Describe().c_str());
  ::unlink(hostTemp.c_str());
  return false;
}

// A clip stopped midway is asked about first, keyed by its page URL.
bool SourcesPart::YtOfferResume() {
  // Needs m_pnav to be set, which the caller has checked. Loading the video's details here also
  // provides the page URL that p_ytHandle_downloading_play later gives to YtPageLink, so this step
  // cannot be skipped.
  m_pnav->p_ytLoadVideoInfo(0);
  const char* key = m_pnav->YtVideo().pageUrl;
  if (!key[0] || !OfferResume(&key)) return false;
  // Remembers which entry the question is about, as the selection may change before the answer;
  // p_ytHandle_downloading_play copies it back.
  std::snprintf(yt.resumeEntry, sizeof yt.resumeEntry, "%s", m_pnav->p_yt_get_current_file());
  return true;
}

RMstatus SourcesPart::p_ytHandle_downloading_play() {
  if (!m_pnav) return RM_ERROR;
  // The answer to the resume question plays the entry it was about.
  if (wait_for_user_resume) std::snprintf(m_pnav->p_yt_get_current_file(), GUI_ISO_TEXT, "%s", yt.resumeEntry);
  const char* entry = m_pnav->p_yt_get_current_file();
  if (!entry[0]) {
    std::printf("p_ytHandle_downloading_play() no selected file!\n");
    return p_ytHandle_play_recover();
  }
  p_StopBGMusic(0);
  p_StopBGMusic(0);
  // RM_ERROR here means that the question was put and nothing plays yet. The answer enters this
  // method again with wait_for_user_resume set.
  if (YtOfferResume()) return RM_ERROR;
  const char* folder = p_ytHandle_save_disk_find();
  // A missing disk stops only cached playing; online playing goes on with the stream.
  if (!folder && yt.cached) {
    p_ShowMessage(kMessageCaption, kNoDisk, kMessageSeconds);
    return RM_ERROR;
  }
  m_pnav->ShowOsd(0);
  // Set before anything is opened, so from here on a failure has to leave through
  // p_ytHandle_play_recover, or the controller would go on believing that a video plays.
  playerState = MEDIA_PLAYER_PLAY;
  RMmediaPlayerIface* player = m_context->player;
  char cache[1024] = {};
  // Without a disk there is no cached file to look for: the stream plays.
  const bool haveCache = folder && YtCacheName(folder, cache, sizeof cache);
  // A file already on the disk is played even when the cached setting is off, which saves the link
  // script and the checks.
  if (haveCache && Exists(cache)) {
    std::printf("p_ytHandle_downloading_play() play the cached file\n");
    p_media_type = kMediaTypeVideo;
    return player && player->Open(cache) == RM_OK ? RM_OK : p_ytHandle_play_recover();
  }
  // Reached when a disk was found but the file name did not fit; without a name there is nowhere
  // to download to.
  if (yt.cached && !haveCache) return p_ytHandle_play_recover();
  char line[kLinkLimit + 1];
  YtBusy(1);
  const bool linked = YtPageLink(m_pnav->YtVideo().pageUrl, line, sizeof line);
  YtBusy(0);
  if (!linked) {
    std::printf("p_ytHandle_downloading_play() invalid link of (%s)\n", line);
    return p_ytHandle_play_recover();
  }
  const char* link = p_yt_make_link(line, yt.hd);
  if (!link) return p_ytHandle_play_recover();
  // As large as ytLink, so the stream link is copied whole.
  char open[sizeof ytLink];
  if (yt.cached) {
    p_ShowMessage_progress(kMessageCaption, kDownloading, 0);
    // Cached playing waits for the entire download before the player opens the file.
    const bool fetched = YtDownload(link, cache);
    p_HideMessage_progress();
    if (!fetched) return p_ytHandle_play_recover();
    std::snprintf(open, sizeof open, "%s", cache);
  } else {
    std::snprintf(open, sizeof open, "%s", link);
  }
  p_media_type = kMediaTypeVideo;
  if (!player || player->Open(open) != RM_OK) return p_ytHandle_play_recover();
  return RM_OK;
}

// Uses the same steps and file name as playing but does not open the player. Both the instant menu
// and p_ytHandle_stop_jobs come here.
RMstatus SourcesPart::p_ytHandle_save_disk() {
  if (!m_pnav) return RM_ERROR;
  const char* entry = m_pnav->p_yt_get_current_file();
  std::printf("p_ytHandle_save_disk() (%s)\n", FileNameOf(entry));
  if (!entry[0]) return RM_ERROR;
  const char* folder = p_ytHandle_save_disk_find();
  if (!folder) {
    p_ShowMessage(kMessageCaption, kNoDisk, kMessageSeconds);
    return RM_ERROR;
  }
  char target[1024];
  if (!YtCacheName(folder, target, sizeof target)) return RM_ERROR;
  // An existing file counts as saved, so a repeated request succeeds without a download.
  if (Exists(target)) {
    std::printf("p_ytHandle_save_disk() (%s) is existed\n", target);
    return RM_OK;
  }
  // The details are loaded here because this path does not pass through YtOfferResume, and
  // YtPageLink needs the page URL.
  m_pnav->p_ytLoadVideoInfo(0);
  char line[kLinkLimit + 1];
  YtBusy(1);
  const bool linked = YtPageLink(m_pnav->YtVideo().pageUrl, line, sizeof line);
  YtBusy(0);
  if (!linked) return p_ytHandle_play_recover();
  const char* link = p_yt_make_link(line, yt.hd);
  if (!link) return RM_ERROR;
  p_ShowMessage_progress(kMessageCaption, kDownloading, 0);
  const bool fetched = YtDownload(link, target);
  p_HideMessage_progress();
  return fetched ? RM_OK : RM_ERROR;
}

RMstatus SourcesPart::p_ytHandle_stop_jobs() {
  std::printf("p_ytHandle_stop_jobs() save after playing=%d\n", int(yt.saveAfterPlaying));
  if (!yt.saveAfterPlaying) return RM_OK;
  // Cleared before the save starts, so one request gives one attempt even when that attempt fails.
  yt.saveAfterPlaying = 0;
  return p_ytHandle_save_disk();
}

RMstatus SourcesPart::p_ytActivateListItem() {
  if (!m_pnav) return RM_ERROR;
  char path[GUI_ISO_TEXT];
  path[0] = '\0';
  RMuint32 index = 0;
  const RMstatus status = m_pnav->p_ytActivateFileListItem(m_pnav->m_currentObject, 0, path, sizeof path, &index);
  // An RM_OK with an empty path means that the activation gave no video to play; the status is
  // passed on and the selected entry stays as it was.
  if (status != RM_OK || !path[0]) return status;
  // The activated row is the video to play.
  std::snprintf(m_pnav->p_yt_get_current_file(), GUI_ISO_TEXT, "%s", path);
  return p_ytHandle_downloading_play();
}
