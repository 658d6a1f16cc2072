// The video site's focused video: its entry file read into the information
// record, the page strings bound to commands 951-957, the rating picture
// and the thumbnail.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/video_site_entry.h"

namespace {

constexpr RMuint32 kTitle = 951, kTitleSecond = 952, kUser = 953, kDuration = 954, kViews = 955, kRate = 956,
                   kDescription = 957;
// The title is spread over two page strings: characters 0 to 19 and 20 to 39.
constexpr std::size_t kTitleChars = 20;        // characters of each title half
constexpr std::size_t kDescriptionChars = 50;  // characters of the description shown
constexpr std::size_t kEntryFileLimit = 64 * 1024;
constexpr RMuint32 kGoUpMessage = 43;
const char kThumbnailFile[] = "/tmp/.yt.jpg";
constexpr std::int64_t kThumbnailTimeoutMs = 20000;
const tagRect kThumbnailRect{100, 250, 300, 300};
// Same corner and width as the picture's rectangle but taller: it reaches down to y 630 instead of
// 550.
const tagRect kThumbnailClearRect{100, 250, 300, 380};
const tagRect kNoPreviewRect{50, 250, 300, 85};
// Page bitmaps the rating picture leaves alone.
const char* const kKeptBitmaps[] = {"youtube_text", "usb_logo", "usb_logo_f2", "bg_music_logo", "bg_music_logo_f2"};

// A bitmap without a name is not kept, so the rating pass hides it.
bool Kept(const char* name) {
  for (const char* k : kKeptBitmaps) {
    if (name && std::strcmp(name, k) == 0) return true;
  }
  return false;
}

bool WebUrl(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// An entry file's bytes, at most kEntryFileLimit; false when it cannot be
// opened (a link or a folder is no entry file).
bool ReadEntryFile(const char* path, std::string* out) {
  // O_NOFOLLOW refuses a link as the last part of the path, and O_CLOEXEC keeps the descriptor out
  // of programs started meanwhile.
  const int fd = ::open(kv::DevicePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // The size is checked before the append, so short reads can carry the text past the limit by
    // less than one buffer; the resize below trims that.
    if (n <= 0 || out->size() >= kEntryFileLimit) break;
    out->append(buffer, std::size_t(n));
  }
  ::close(fd);
  if (out->size() > kEntryFileLimit) out->resize(kEntryFileLimit);
  return true;
}

}  // namespace

// Sets the path that p_ytLoadVideoInfo reads next. Folder and name are joined without a separator,
// so m_ytCurrentPath has to bring its own.
void RMkelvaroGuiNavigation::p_yt_save_current_file(const char* name, RMuint8 clear) {
  m_ytCurrentFile[0] = '\0';
  if (clear || !name || !name[0] || !m_ytCurrentPath[0]) return;
  const int n = std::snprintf(m_ytCurrentFile, sizeof m_ytCurrentFile, "%s%s", m_ytCurrentPath, name);
  // A path that does not fit names no file: nothing is loaded for it.
  if (n < 0 || std::size_t(n) >= sizeof m_ytCurrentFile) m_ytCurrentFile[0] = '\0';
}

// The record is zeroed before anything can fail, so a failed load leaves empty texts and zero
// numbers rather than the previous video's.
RMstatus RMkelvaroGuiNavigation::p_ytLoadVideoInfo(RMuint8 clearOnly) {
  std::memset(&m_ytVideo, 0, sizeof m_ytVideo);
  if (clearOnly || !m_ytCurrentFile[0]) return clearOnly ? RM_OK : RM_ERROR;
  std::string bytes;
  if (!ReadEntryFile(m_ytCurrentFile, &bytes)) {
    std::printf("p_ytLoadVideoInfo() open (%s) file error\n", m_ytCurrentFile);
    return RM_ERROR;
  }
  m_ytVideo = yt::ParseEntryFile(bytes);
  return RM_OK;
}

// Makes the bitmap named "yt_rate" plus shown visible and hides the page's others, except the kept
// ones. With -1 no bitmap matches, so all rating pictures go. Does nothing unless the video site's
// page is current.
void RMkelvaroGuiNavigation::SetPageBitmapsForRate(int shown, bool hideOnScreen) {
  guiOsdPageType* page = CurrentPage();
  if (!page || m_currentPage != m_fixedPages[FIXED_YOUTUBE_PAGE]) return;
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "yt_rate%d", shown);
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  int visibleIndex = -1;
  for (RMuint16 i = 0; i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    guiBitmapType* b = page->bitmaps[i];
    if (!b || Kept(b->name)) continue;
    const bool visible = shown >= 0 && b->name && std::strcmp(b->name, wanted) == 0;
    b->bitmap.visible = visible ? 1 : 0;
    if (visible) {
      visibleIndex = i;
      continue;
    }
    RMuint16 w = 0, h = 0;
    // hideOnScreen clears the area even when OsdReady() is false. Without known, non-zero
    // dimensions there is no area to clear.
    if ((hideOnScreen || OsdReady()) && gfxGetBitmapDimensions(m_rua, &b->bitmap, &w, &h) == RM_OK && w && h) {
      const tagRect area{b->bitmap.x, b->bitmap.y, w, h};
      p_gfxPageCleanRegion(m_rua, 0, 0, &page->background, &area);
    }
  }
  // The rating pictures share one place: the shown one is drawn after the
  // others were cleared.
  if (visibleIndex < 0) return;
  guiBitmapType* b = page->bitmaps[visibleIndex];
  std::printf("bmp file=(%s),bmp name=(%s)\n", b->bitmap.file ? b->bitmap.file : "", b->name);
  DisplayBitmap(RMuint8(visibleIndex));
}

void RMkelvaroGuiNavigation::p_ytShowVideoRate() {
  const int n = yt::RatePicture(m_ytVideo.rating);
  std::printf("p_ytShowVideoRate(rate=%f,real=%d\n", double(m_ytVideo.rating), n);
  SetPageBitmapsForRate(n, false);
}

void RMkelvaroGuiNavigation::p_ytHidVideoRate() { SetPageBitmapsForRate(-1, true); }

// Without an address the picture file is deleted and the area cleared; with previews off only a
// box is blanked; otherwise the picture is fetched and drawn. The display lock is taken just
// around the drawing in the first two cases and is not held here during the fetch.
void RMkelvaroGuiNavigation::p_ytShowVideoThumbnail(const char* url) {
  guiOsdPageType* page = CurrentPage();
  if (!url || !url[0]) {
    ::unlink(kv::DevicePath(kThumbnailFile).c_str());
    std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
    if (page && OsdReady()) p_gfxPageCleanRegion(m_rua, 0, 0, &page->background, &kThumbnailClearRect);
    return;
  }
  if (!ytPreview) {
    std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
    if (OsdReady()) gfxBlankRect(m_rua, kNoPreviewRect.x, kNoPreviewRect.y, kNoPreviewRect.width, kNoPreviewRect.height);
    return;
  }
  ::unlink(kv::DevicePath(kThumbnailFile).c_str());
  // Checked after the old file is deleted, so neither a refused address nor a failed fetch leaves
  // the previous video's picture behind.
  if (!WebUrl(url)) {
    std::printf("p_ytShowVideoThumbnail() not a web address (%s)\n", url);
    return;
  }
  kv::RunOptions o;
  o.stdoutPath = kThumbnailFile;
  o.stderrPath = "/dev/null";
  o.timeoutMs = kThumbnailTimeoutMs;
  // "-O -" sends the picture to standard output, which the options direct into kThumbnailFile, and
  // "--" ends wget's options before the address. The 10 seconds apply only to a wget that takes
  // -T; the 20-second limit on the run applies either way.
  const kv::RunResult r = kv::Run(yt::WgetCall("10", {"-O", "-", "--", url}), o);
  if (!r.status.Ok()) {
    std::printf("p_ytShowVideoThumbnail() fetch failed (%s)\n", r.status.Describe().c_str());
    return;
  }
  tagRect rect = kThumbnailRect;
  p_DisplayPicture_with_rect(kThumbnailFile, GFXLib_scale_fit, &rect);  // the SDK maps device paths
}

// Clears what the focused row showed: thumbnail, entry file, record, rating.
RMstatus RMkelvaroGuiNavigation::YtClearFocusedVideo() {
  // Returns RM_ERROR even though the clearing is done, so p_ytSetFileAttribute can pass the result
  // straight on as "no video here".
  p_ytShowVideoThumbnail(nullptr);
  p_yt_save_current_file(nullptr, 1);
  p_ytLoadVideoInfo(1);
  p_ytHidVideoRate();
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::YtSetString(guiOsdPageType* page, RMuint32 s, const char* text) {
  // Both the page's count and the table size bound the index. This matters for the second title
  // half, which is written to s + 1 without checking that such a string exists.
  if (s >= page->nbStrings || s >= GUI_MAX_STRINGS || !page->strings[s]) return RM_ERROR;
  if (m_parser) m_parser->SetStringText(page->strings[s], text);
  return ReplaceString(RMuint8(s), text);
}

// Fills the page string bound to one command for the focused video. Only kTitle loads the record;
// the other commands show what m_ytVideo holds, so the title has to be updated first after the
// focus moves.
RMstatus RMkelvaroGuiNavigation::p_ytSetFileAttribute(RMuint32 commandId) {
  if (!m_initialized) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  guiListType* list = nullptr;
  for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    // The loop runs on after a match, so if two lists shared the id, the last would be used.
    if (page->lists[l] && page->lists[l]->id == m_currentObject) list = page->lists[l];
  }
  if (!list || m_isoList.numRows == 0 || !m_isoList.isDataIndex || !m_isoData.entries || m_isoData.numItems == 0)
    return YtClearFocusedVideo();
  const RMuint16 row = list->part.focusRow;
  if (row >= GUI_MAX_LIST_ITEMS || !list->items[row]) return YtClearFocusedVideo();
  const char* selected = list->items[row]->row.text;
  // The go-up row exists only on the first list page, as row 0; it names no video.
  const bool goUp = m_isoList.hasGoUpRow && m_isoList.currentPage == 0 && row == 0;
  if (goUp || std::strcmp(selected, p_LocaleMessage(kGoUpMessage)) == 0) return YtClearFocusedVideo();
  const typeIsoFile* entry = nullptr;
  // Starts behind the go-up row, then looks for the entry by its shown name. Indexes outside the
  // pool are passed over.
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows && !entry; ++r) {
    const RMuint32 e = m_isoList.isDataIndex[r];
    if (e < GUI_ISO_POOL_SIZE && std::strcmp(m_isoData.entries[e].name, selected) == 0) entry = &m_isoData.entries[e];
  }
  if (!entry || entry->isDir) return YtClearFocusedVideo();
  // Another player mode is refused without clearing, unlike the cases above.
  if (!m_owner || m_owner->PlayerMode() != GUI_PLAYER_MODE_VIDEO_SITE) return RM_ERROR;
  RMint32 stringIndex = -1;
  for (RMuint16 s = 0; s < page->nbStrings && s < GUI_MAX_STRINGS && stringIndex < 0; ++s) {
    guiStringType* str = page->strings[s];
    const guiEventType* e = str ? FindEvent(str->events, str->nbEvents, "OnUpdate", false) : nullptr;
    RMuint32 id = 0;
    // The target is the first string whose "OnUpdate" event names this command, so the page's own
    // layout decides where each value appears.
    if (e && GetCommandByName(e->command, &id) == RM_OK && id == commandId) stringIndex = s;
  }
  if (stringIndex < 0) return RM_ERROR;
  const RMuint32 s = RMuint32(stringIndex);
  char text[yt::kTextBytes];
  switch (commandId) {
    case kTitle:
      p_yt_save_current_file(selected, 0);
      // The result is not needed: after a failed load the zeroed record simply blanks both title
      // strings.
      p_ytLoadVideoInfo(0);
      yt::Utf8Slice(m_ytVideo.title, kTitleChars, kTitleChars, text, sizeof text);
      // The second half goes into the string right after the title's, which is why kTitleSecond
      // has nothing left to do.
      YtSetString(page, s + 1, text);
      yt::Utf8Slice(m_ytVideo.title, 0, kTitleChars, text, sizeof text);
      return YtSetString(page, s, text);
    case kTitleSecond:
      return RM_OK;
    case kUser:
      return YtSetString(page, s, m_ytVideo.user);
    case kDuration:
      std::snprintf(text, sizeof text, "%u sec", unsigned(m_ytVideo.duration));
      return YtSetString(page, s, text);
    case kViews:
      std::snprintf(text, sizeof text, "%u views", unsigned(m_ytVideo.views));
      return YtSetString(page, s, text);
    case kRate:
      p_ytShowVideoRate();
      // The rating itself appears as a picture; the string bound to this command carries the
      // category.
      return YtSetString(page, s, m_ytVideo.category);
    case kDescription:
      p_ytShowVideoThumbnail(m_ytVideo.thumbnailUrl);
      // The scrolling text gets the full description, while the string itself gets only the first
      // 50 characters.
      p_yt_set_scroll_filename(m_currentPage, RMuint8(s), m_ytVideo.description, row);
      yt::Utf8Slice(m_ytVideo.description, 0, kDescriptionChars, text, sizeof text);
      return YtSetString(page, s, text);
    default:
      return RM_ERROR;
  }
}
