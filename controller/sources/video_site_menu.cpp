// The video site's settings flags, instant menu, keyboard return, user
// subscriptions, searches and favourites.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/atomic_file.h"
#include "common/device_path.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/sources_part.h"
#include "controller/media_folders.h"
#include "controller/settings.h"
#include "controller/user_files.h"
#include "controller/video_site.h"
#include "gui/gui_navigation.h"
#include "gui/text_helpers.h"

namespace {

// The preview bit is stored inverted, so a missing or zero setting means online playing, SD and
// preview on.
constexpr RMuint32 kBitCached = 1u << 0, kBitHd = 1u << 1, kBitNoPreview = 1u << 2;
constexpr RMuint32 kMessageInvalid = 7;
constexpr RMuint32 kMessageHdOn = 34, kMessageHdOff = 35, kMessageCachedOn = 36, kMessageCachedOff = 37;
constexpr RMuint32 kMessagePreviewOn = 40, kMessagePreviewOff = 41;
constexpr RMuint32 kMessageUserNameCaption = 91, kMessageSearchCaption = 92;
constexpr std::uint64_t kInvalidPause = 3000000;  // microseconds
constexpr std::size_t kNameMax = 255;             // bytes of one folder name
constexpr std::size_t kListLimit = 1 << 20;       // bytes of the user list read
constexpr int kRemoveDepth = 16;                  // folder levels a removal goes down
const char kUserList[] = "/etc/yt_users";
const char kUsersFolder[] = "/YouTube/users";
const char kFavoritesFolder[] = "/YouTube/my_favorites";
const char kSearchFolder[] = "/YouTube/search";
// Kept in yt.pendingAction from the menu choice until the keyboard returns. The three actions have
// the same values as their item numbers in p_ytInstantMenu.
enum PendingAction : RMint32 { kSubscribe = 0, kUnsubscribe = 1, kSearch = 5, kNone = -1 };

void RunUserSave() { kv::Run({kUserSaveScript}); }

// The folder part of a device path.
std::string FolderOf(const char* devicePath) {
  const std::string path = devicePath;
  // "/etc/yt_users" gives "/etc".
  return path.substr(0, path.rfind('/'));
}

// Everything below `dirfd`, links and files unlinked as themselves, folders
// emptied and removed; never follows a link.
bool RemoveContents(int dirfd, int depth) {
  // The folder being removed is depth 0. Folders nested deeper than the limit are left in place,
  // and the false result travels up to the first caller.
  if (depth > kRemoveDepth) return false;
  // fdopendir takes over the descriptor it is given and closedir closes it. Reading through a
  // duplicate leaves dirfd open for the unlinkat and openat calls and for the caller, who closes
  // it.
  const int dupfd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = dupfd >= 0 ? ::fdopendir(dupfd) : nullptr;
  if (!dir) {
    if (dupfd >= 0) ::close(dupfd);
    return false;
  }
  bool ok = true;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // Without AT_REMOVEDIR this removes files and links but not folders, so only what is left
    // over, normally a folder, goes on to be opened.
    if (::unlinkat(dirfd, e->d_name, 0) == 0) continue;
    const int child = ::openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      ok = false;
      continue;
    }
    // The recursive call stands first in the expression, so an earlier failure does not make &&
    // skip it and as much as possible is still removed.
    ok = RemoveContents(child, depth + 1) && ok;
    ::close(child);
    if (::unlinkat(dirfd, e->d_name, AT_REMOVEDIR) != 0) ok = false;
  }
  ::closedir(dir);
  return ok;
}

// Removes `name` inside the folder (a link or file as itself).
bool RemoveEntry(const char* folder, const char* name) {
  kv::UniqueFd dir(::open(kv::DevicePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return false;
  if (::unlinkat(dir.Get(), name, 0) == 0) return true;
  const int child = ::openat(dir.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // An entry that does not exist counts as removed, so dropping a user whose folder is already
  // gone is no failure.
  if (child < 0) return errno == ENOENT;
  const bool ok = RemoveContents(child, 0);
  ::close(child);
  // The folder itself is tried even when its contents were not fully removed; success needs both.
  return ::unlinkat(dir.Get(), name, AT_REMOVEDIR) == 0 && ok;
}

// A missing file reads as empty when `missingOk`.
bool ReadSmallFile(const std::string& hostPath, std::string* out, bool missingOk) {
  kv::UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // Only absence is excused. A file that exists but cannot be opened fails even with missingOk, so
  // callers can tell an empty list from an unreadable one.
  if (!fd) return missingOk && errno == ENOENT;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0 && out->size() < kListLimit) out->append(buffer, std::size_t(n));
  // After a read error the output may already hold part of the file, so callers use it only when
  // the result is true.
  return n >= 0;
}

bool ValidTyped(const char* text) { return text && text[0] && text[0] != ' '; }

}  // namespace

// ---- the "YOUTUBE" setting ----------------------------------------------------

RMstatus SourcesPart::p_ytInit(const char* value) {
  // Base 0 accepts decimal, 0x and octal spellings. For example, "5" sets bits 0 and 2: cached
  // playing, SD and no preview.
  const RMuint32 bits = value ? RMuint32(std::strtoul(value, nullptr, 0)) : 0;
  std::printf("p_ytInit(0x%X)\n", unsigned(bits));
  yt.cached = (bits & kBitCached) ? 1 : 0;
  std::printf(yt.cached ? "Youtube cached player\n" : "Youtube online player\n");
  yt.hd = (bits & kBitHd) ? 1 : 0;
  std::printf(yt.hd ? "Youtube HD video\n" : "Youtube SD video\n");
  const RMuint8 preview = (bits & kBitNoPreview) ? 0 : 1;
  std::printf(preview ? "Youtube preview video\n" : "Youtube no preview video\n");
  if (m_pnav) m_pnav->ytPreview = preview;
  return RM_OK;
}

// The reverse of p_ytInit, and both must agree on the bits: cached, HD and preview off are stored
// as 1 + 2 + 4 = 7. Without a navigation object the preview counts as on.
RMstatus SourcesPart::p_ytSetupSave() {
  const RMuint8 preview = m_pnav ? m_pnav->ytPreview : 1;
  const RMuint32 bits = (yt.cached ? kBitCached : 0) | (yt.hd ? kBitHd : 0) | (preview ? 0 : kBitNoPreview);
  if (SetupSetNumber("YOUTUBE", bits) != RM_OK) return RM_ERROR;
  return SetupSave();
}

// ---- the instant menu -------------------------------------------------------------

RMstatus SourcesPart::p_ytSetFileAttribute(RMuint32 commandId) {
  return m_pnav ? m_pnav->p_ytSetFileAttribute(commandId) : RM_ERROR;
}

RMbool SourcesPart::p_yt_if_selected_file() {
  if (m_pnav && m_pnav->p_yt_get_current_file()[0]) return 1;
  std::printf("p_yt_if_selected_file() no selected file!\n");
  return 0;
}

RMstatus SourcesPart::p_ytCloseInstantMenu() {
  // Cleared before the navigation check, so the menu counts as closed even when there is no popup
  // to hide.
  p_start_instant_menu = 0;
  if (!m_pnav) return RM_ERROR;
  // The popup to hide depends on whether an entry is selected at this moment: number 6 without
  // one, numbers 7 and 8 with one.
  if (!m_pnav->p_yt_get_current_file()[0]) {
    ShowPopup(m_pnav->p_get_PUPOP_id("InstantFuncPopup6"), 0);
  } else {
    ShowPopup(m_pnav->p_get_PUPOP_id("InstantFuncPopup7"), 0);
    const RMuint32 last = m_pnav->p_get_PUPOP_id("InstantFuncPopup8");
    ShowPopup(last, 0);
    m_pnav->p_ResetPopupButton(last);
  }
  p_CleanRemote();
  return RM_OK;
}

// Items 0, 1 and 5 need typed text, so they close the menu and raise the keyboard; their work is
// done later in p_yt_callup_keyboard_callback. The other known items act at once and close the
// menu last.
RMstatus SourcesPart::p_ytInstantMenu(RMuint8 item) {
  if (!m_pnav) return RM_ERROR;
  switch (item) {
    case 0:
    case 1:
      yt.pendingAction = item == 0 ? kSubscribe : kUnsubscribe;
      // Both user actions end in p_ytManageUser, which looks at this flag and not at the pending
      // action to choose between adding and removing.
      yt.subscribe = item == 0 ? 1 : 0;
      p_ytCloseInstantMenu();
      m_pnav->p_yt_reset_scroll_data();
      return p_callup_keyboard(m_pnav->p_LocaleMessage(kMessageUserNameCaption));
    case 2:
      p_ytHandle_save_disk();
      return p_ytCloseInstantMenu();
    case 3:
      // The setting is flipped before the message is chosen, so the message names the new state,
      // and p_ytSetupSave then stores that state.
      yt.cached = yt.cached ? 0 : 1;
      GenericMessage(yt.cached ? kMessageCachedOn : kMessageCachedOff);
      p_ytSetupSave();
      return p_ytCloseInstantMenu();
    case 4:
      yt.hd = yt.hd ? 0 : 1;
      GenericMessage(yt.hd ? kMessageHdOn : kMessageHdOff);
      p_ytSetupSave();
      return p_ytCloseInstantMenu();
    case 5:
      yt.pendingAction = kSearch;
      p_ytCloseInstantMenu();
      m_pnav->p_yt_reset_scroll_data();
      return p_callup_keyboard(m_pnav->p_LocaleMessage(kMessageSearchCaption));
    case 6:
      p_ytAddFavorite();
      return p_ytCloseInstantMenu();
    case 7:
      // Only a request: p_ytHandle_stop_jobs sees the flag and does the saving.
      yt.saveAfterPlaying = 1;
      return p_ytCloseInstantMenu();
    case 8:
      m_pnav->ytPreview = m_pnav->ytPreview ? 0 : 1;
      GenericMessage(m_pnav->ytPreview ? kMessagePreviewOn : kMessagePreviewOff);
      p_ytSetupSave();
      return p_ytCloseInstantMenu();
    default:
      return RM_ERROR;
  }
}

RMstatus SourcesPart::p_yt_callup_keyboard_callback() {
  const RMint32 action = yt.pendingAction;
  // Cleared before the action runs, so a keyboard return without a fresh menu choice falls to the
  // default and does nothing.
  yt.pendingAction = kNone;
  switch (action) {
    case kUnsubscribe:
      std::printf("Unsubscribe\n");
      return p_ytManageUser(keyboardText);
    case kSearch:
      std::printf("Search\n");
      return p_ytManageSearch(keyboardText);
    case kSubscribe:
      std::printf("Subscribe\n");
      return p_ytManageUser(keyboardText);
    default:
      return RM_OK;
  }
}

// ---- users, searches, favourites ------------------------------------------------

RMstatus SourcesPart::p_ytManageUser(const char* name) {
  // The name becomes a folder name and a line of the user list, so it must be a single path
  // component of at most 255 bytes. ValidTyped comes first because it rules out null before
  // strlen.
  if (!ValidTyped(name) || !yt::OneComponentName(name) || std::strlen(name) > kNameMax) {
    std::printf("p_ytManageUser() invalid username\n");
    if (m_pnav) m_pnav->p_GenericEvent(kMessageInvalid);
    // The message gets a nominal three seconds before the site's root folder replaces the screen.
    kv::SleepNominalMicros(kInvalidPause);
    PlayYoutube(kVideoSiteRoot);
    return RM_ERROR;
  }
  std::printf("p_ytManageUser() Get user name=(%s)\n", name);
  const std::string listPath = kv::DevicePath(kUserList);
  std::string list;
  // A missing list reads as empty, so the first subscription creates it. If the read fails for
  // another reason the list is not written at all, since writing it back would lose the names that
  // could not be read.
  const bool listRead = ReadSmallFile(listPath, &list, true);
  if (yt.subscribe) {
    const std::string folder = kv::DevicePath(kUsersFolder) + "/" + name;
    // A folder left from an earlier subscription is fine; other failures are only logged and the
    // name is still listed.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) std::printf("mkdir(%s) failed\n", folder.c_str());
    // A name already listed is not listed twice.
    if (listRead && !yt::HasLine(list, name)) {
      // Without this, adding "b" to a list holding "a" with no final line feed would give the
      // single name "ab".
      if (!list.empty() && list.back() != '\n') list += '\n';
      list += name;
      list += '\n';
      if (!kv::ReplaceFile(listPath, list, 0644)) std::printf("p_ytManageUser() %s not written\n", kUserList);
    }
  } else {
    // Folder and list are handled independently: a folder that cannot be removed does not keep the
    // name in the list.
    if (!RemoveEntry(kUsersFolder, name)) std::printf("p_ytManageUser() (%s) not removed\n", name);
    if (listRead && !kv::ReplaceFile(listPath, yt::WithoutLine(list, name), 0644))
      std::printf("p_ytManageUser() %s not written\n", kUserList);
  }
  // Must come after the folder and list changes, so that the script runs on their final state.
  RunUserSave();
  PlayYoutube(kUsersFolder);
  return RM_OK;
}

RMstatus SourcesPart::p_ytManageSearch(const char* text) {
  // Unlike a user name, the search text is not used as a path here, so slashes are allowed; only
  // an empty text or a leading space is refused.
  if (!ValidTyped(text)) {
    std::printf("p_ytManageSearch() invalid searching string\n");
    if (m_pnav) m_pnav->p_GenericEvent(kMessageInvalid);
    kv::SleepNominalMicros(kInvalidPause);
    PlayYoutube(kVideoSiteRoot);
    return RM_ERROR;
  }
  std::printf("p_ytManageSearch() search=(%s)\n", text);
  YtBusy(1);
  // Blocks until the feed builder ends. Its result is not examined: the search folder is shown
  // either way.
  kv::Run(yt::SearchCall(text));
  YtBusy(0);
  PlayYoutube(kSearchFolder);
  return RM_OK;
}

RMstatus SourcesPart::p_ytAddFavorite() {
  const char* entry = m_pnav ? m_pnav->p_yt_get_current_file() : nullptr;
  if (!entry || !entry[0]) {
    if (m_pnav) m_pnav->p_GenericEvent(kMessageInvalid);
    std::printf("p_ytAddFavorite() no selected file!\n");
    return RM_ERROR;
  }
  const char* name = p_GetFileName(entry);
  std::string bytes;
  // The checks run in order and stop at the first failure, so nothing is written unless the name
  // is a single component and the entry was read. A favourite that already has this name is
  // replaced.
  if (!name || !yt::OneComponentName(name) || !ReadSmallFile(kv::DevicePath(entry), &bytes, false) ||
      !kv::ReplaceFile(kv::DevicePath(kFavoritesFolder) + "/" + name, bytes, 0644)) {
    std::printf("p_ytAddFavorite() (%s) not copied\n", entry);
    return RM_ERROR;
  }
  RunUserSave();
  return RM_OK;
}

void yt::RemoveStaleSaveTemps() {
  // These are the two folders that this code writes to through kv::ReplaceFile; a new place for
  // such files has to be added here too.
  for (const std::string& folder : {FolderOf(kUserList), std::string(kFavoritesFolder)}) {
    kv::RemoveStaleReplaceTempsAtStart(kv::DevicePath(folder));
  }
}
