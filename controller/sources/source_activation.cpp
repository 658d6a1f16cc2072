// Switching the player mode for a media source and starting its first
// listing: a media server of the server list, the local USB folder, the
// Samba tree and the video-site tree. Runs on the main thread inside the key
// path, which holds upnp_mutex.
#include <pthread.h>

#include <cstdio>

#include "common/time_scale.h"
#include "controller/sources_part.h"
#include "player/media_player_iface.h"
#include "upnp/upnp_mutex.h"
#include "controller/main_selection.h"
#include "controller/media_folders.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {


// A local source on anything but a folder or data disc is not listed; the
// user waits as on the device before the player is reset.
constexpr std::uint64_t kUnlistedSourceWaitMicros = 20ull * 1000 * 1000;

// The browse kind of the main selection; false for any other selection.
bool KindOfSelection(RMuint32 selection, RMguiFileType* kind) {
  switch (selection) {
    case kSelectMusic: *kind = GUI_FILE_AUDIO; return true;
    case kSelectPhoto: *kind = GUI_FILE_PICTURE; return true;
    case kSelectVideo: *kind = GUI_FILE_VIDEO; return true;
    default: return false;
  }
}

struct UpnpLock {
  UpnpLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpLock() { pthread_mutex_unlock(&upnp_mutex); }
  UpnpLock(const UpnpLock&) = delete;
  UpnpLock& operator=(const UpnpLock&) = delete;
};

}  // namespace

RMstatus SourcesPart::ActivateMediaServer(RMuint32 value) {
  std::printf("ActivateMediaServer() %d\n", int(value));
  char name[sizeof mediaServerName];
  if (!m_pnav || m_pnav->p_GetSelectedItemText(m_pnav->m_currentObject, name, sizeof name) != RM_OK) return RM_ERROR;
  std::printf("ActivateMediaServer() %s\n", name);
  SetMediaServerName(name);
  std::printf("ActivateMediaServer() MainSelectType=%d\n", int(m_mainSelectType));
  RMguiFileType kind = GUI_FILE_ANY;
  if (!KindOfSelection(m_mainSelectType, &kind)) {
    std::printf("ActivateMediaServer() error!!!! (MainSelectType=default)\n");
    return RM_ERROR;
  }
  return BrowseMediaServer(0, kind);
}

// The entries arrive later through the media-server notifications.
RMstatus SourcesPart::BrowseMediaServer(RMuint32, RMguiFileType kind) {
  std::printf("BrowseMediaServer() set server=(%s)\n", mediaServerName);
  if (!m_pnav) return RM_ERROR;
  UpnpLock lock;
  if (RMupnpSetCurrentMediaServer(mediaServerName) != 0) return RM_ERROR;
  m_pnav->m_readingKind = kind;
  return RMupnpGetCurrentContainerContents() == 0 ? RM_OK : RM_ERROR;
}

RMstatus SourcesPart::p_PlayLocalSource(const char* name, typeKelvaroMode mode, const char* folder) {
  SetPlayerMode(mode);
  if (m_context->discType == DISC_TYPE_ISO9660) {
    std::printf("%s() MainSelectType=%d\n", name, int(m_mainSelectType));
    RMguiFileType kind = GUI_FILE_ANY;
    if (!KindOfSelection(m_mainSelectType, &kind)) {
      std::printf("%s() error!!!! (MainSelectType=default)\n", name);
      return RM_ERROR;
    }
    if (m_pnav && m_pnav->InitIsoReading(folder, 0, kind) == RM_OK)
      ShowPage(m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE));
  } else {
    std::printf("fixme!!!!!!!!!!!!! %s():%d\n", name, __LINE__);
    kv::SleepNominalMicros(kUnlistedSourceWaitMicros);
  }
  if (!m_context->player) return RM_ERROR;
  return m_context->player->Reset();
}

RMstatus SourcesPart::PlayDisc() { return p_PlayLocalSource("PlayDisc", KELVARO_MODE_DISC, kUsbFolder); }

RMstatus SourcesPart::PlaySamba() { return p_PlayLocalSource("PlaySamba", KELVARO_MODE_SAMBA, "/SAMBA"); }

RMstatus SourcesPart::PlayYoutube(const char* path) {
  SetPlayerMode(KELVARO_MODE_YOUTUBE);
  m_mainSelectType = kSelectVideo;
  const char* folder = path ? path : kVideoSiteRoot;
  std::printf("PlayYoutube(%s) MainSelectType=%d\n", folder, int(m_mainSelectType));
  if (m_pnav) {
    m_pnav->p_ytInitIsoReading(folder, 0, GUI_FILE_ANY);
    ShowPage(m_pnav->FixedPage(FIXED_YOUTUBE_PAGE));
  }
  if (!m_context->player) return RM_ERROR;
  return m_context->player->Reset();
}
