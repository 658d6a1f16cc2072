// The sources' part of the controller: the device list and its periodic
// update, a source's activation and first listing, the browse calls, the
// media servers' answers, the disc's volume, Samba's lists and the video
// site (sources/).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "controller/gui_core.h"
#include "gui/browse_pool.h"

class SourcesPart : public virtual GuiCore {
 public:
  RMstatus ActivateFileListItem(RMuint32 focused, char* path, size_t capacity, RMuint32* entry);
  RMstatus GetUpnpData(void* data);
  RMstatus ResetIsoReading();
  RMstatus kq_GetUpnpData(void* data);
  RMstatus kq_ResetUpnpTrace();
  RMstatus p_ActivateFileListItem_GoUP(RMuint8 playListActive);
  RMstatus t_UpdateList() override;
  RMstatus MountCDROM();
  // The medium's name for the device list, and the optical drive's mount.
  RMstatus SetCDROMVolumeName();
  // Update's USB check: the script without upnp_mutex, its answer under it.
  void CheckUsb();
  RMstatus Update();
  // The device list of "Server_list_page" (bit 0 of updateFlags) and the
  // redraw of the current page's list for new media-server items (bit 1).
  RMstatus UpdateDevices();
  RMstatus UpdateMediaServerItems();
  RMstatus p_HandleAutoSamba();
  RMstatus p_ShowProtectedSamba();
  RMstatus p_ShowReadySamba();
  RMstatus update_userid_table();
  // Player mode and first listing of a source.
  RMstatus ActivateMediaServer(RMuint32 value);
  RMstatus BrowseMediaServer(RMuint32 pageId, RMguiFileType kind);
  RMstatus PlayDisc();
  RMstatus PlaySamba();
  RMstatus PlayYoutube(const char* path);
  // Media-server answers.
  RMstatus p_Handle_UPNP_response(int code) override;
  // The feed builder behind the navigation's reload of an empty feed folder.
  void p_ytInstallHooks();
  RMstatus p_ytReload(const char* folder, const char* name);
  RMstatus p_Deal_Youtube(RMremoteKey* key);
  RMstatus p_ytFilterCommand(RMremoteKey* key);
  // Called by the key path and the key handlers.
  RMstatus p_ytHandleKeyboard(RMremoteKey key);
  RMstatus p_ytHandle_GOUP() override;
  RMstatus p_ytAddFavorite();
  RMstatus p_ytCloseInstantMenu();
  RMstatus p_ytInit(const char* value);
  RMstatus p_ytInstantMenu(RMuint8 item);
  RMstatus p_ytManageSearch(const char* text);
  RMstatus p_ytManageUser(const char* name);
  RMstatus p_ytSetFileAttribute(RMuint32 commandId);
  RMstatus p_ytSetupSave();
  RMstatus p_yt_callup_keyboard_callback() override;
  // The video site: whether a video row has the focus; its return from the
  // on-screen keyboard.
  RMbool p_yt_if_selected_file();
  bool YtOfferResume();
  RMstatus p_ytActivateListItem();
  RMstatus p_ytHandle_downloading_play();
  RMstatus p_ytHandle_play_recover();
  RMstatus p_ytHandle_save_disk();
  // The save folder in the navigation's buffer, or null.
  const char* p_ytHandle_save_disk_find();
  RMuint8 p_ytHandle_save_disk_result();
  RMstatus p_ytHandle_stop_jobs();
  RMuint8 p_yt_check_if_available(const char* link);
  // The playable link in ytLink, or null.
  const char* p_yt_make_link(const char* link, RMuint8 hd);
  const char* MediaServerName() const { return mediaServerName; }
  void SetMediaServerName(const char* name) { std::snprintf(mediaServerName, sizeof mediaServerName, "%s", name ? name : ""); }
  RMuint32 UpdateFlags() const { return updateFlags; }
  RMuint8 UpnpTimeoutPopupShown() const { return p_upnp_timeout_popup; }
  const char* VolumeName() const { return volumeName; }
  // The video site's choices and the link being played.
  struct VideoSiteState {
    RMuint8 cached = 0;            // download first, then play the file
    RMuint8 hd = 0;                // ask for the high-definition format
    RMuint8 saveAfterPlaying = 0;
    RMint32 pendingAction = -1;    // 0 subscribe, 1 unsubscribe, 5 search
    RMuint8 subscribe = 0;
    char resumeEntry[GUI_ISO_TEXT] = {};  // the entry the resume question is about
  } yt;
  char ytLink[1024] = {};

 protected:
  RMstatus p_PlayLocalSource(const char* name, typeKelvaroMode mode, const char* folder);
  void UpnpFailure(RMuint32 messageBody, bool closeSocket, bool hidePopup, bool ignoreServer);
  // Runs the link script for a page URL; its first line (line end removed),
  // empty when shorter than 5 characters.
  bool YtPageLink(const char* pageUrl, char* out, std::size_t capacity);
  // Downloads a link to `target` through a temporary name in its folder.
  bool YtDownload(const char* link, const char* target);
  bool YtCacheName(const char* folder, char* out, std::size_t capacity);
  void YtBusy(RMuint8 on);
  // Written by the players' and the UPnP thread's messages.
  std::atomic<RMuint32> updateFlags{0};
  RMuint8 p_upnp_timeout_popup = 0;
  char mediaServerName[1024] = {};
  RMuint32 lastDiscType = 0;
  char volumeName[33] = {};
};

// The sources of the controller the program runs (null before it is made):
// Samba's list hooks reach it through this.
SourcesPart* CurrentSources();
