// The dispatch of a key that passed the filter: key groups to their
// handlers, one table. Keys without a row go to the player.
#include <cstdio>

#include "controller/gui_controller.h"
#include "controller/key_filter.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"

namespace {

constexpr RMint32 kTrackJumpSeconds = 30;

}  // namespace

// The handlers of the key groups, with the controller's members at hand.
// `key` is the filtered key, `asRead` the key as the remote gave it.
struct KeyActions {
  using G = RMkelvaroGui;
  using K = RMremoteKey;

  static bool Video(const G& g) { return g.m_mainSelectType == kSelectVideo; }
  // The handler's result, then the keys that piled up meanwhile dropped.
  static RMstatus ThenDropWaiting(G& g, RMstatus r) {
    g.p_CleanRemote();
    return r;
  }

  static RMstatus Power(G& g, K, K) { return g.HandlePower(); }
  static RMstatus JumpPage(G& g, K key, K) {
    g.HandleJumpPage(key);
    return RM_ERROR;
  }
  static RMstatus NotNow(G& g, K, K) {
    g.m_pnav->p_GenericEvent(kMessageNotNow);
    return RM_ERROR;
  }
  static RMstatus Setup(G& g, K, K) { return g.HandleSetup(); }
  // A rewritten LEFT or RETURN on a file list goes one folder up; LEFT and
  // RIGHT step the play list while something plays.
  static RMstatus Arrow(G& g, K key, K) {
    if (g.goUpPending) {
      g.goUpPending = 0;
      return g.m_playerMode == KELVARO_MODE_YOUTUBE ? g.p_ytHandle_GOUP() : g.p_Handle_GOUP();
    }
    if ((key == RM_HW_LEFT || key == RM_HW_RIGHT) && g.playerState == MEDIA_PLAYER_PLAY)
      return ThenDropWaiting(g, key == RM_HW_LEFT ? g.HandlePrevious() : g.HandleNext());
    return g.HandleSelection(key);
  }
  static RMstatus Select(G& g, K, K asRead) { return g.HandleActivation(asRead); }
  static RMstatus Info(G& g, K, K) { return g.HandleInfo(0); }
  static RMstatus Return(G& g, K, K) { return g.HandleReturn(); }
  static RMstatus Volume(G& g, K key, K) { return g.HandleVolume(key); }
  static RMstatus PageKey(G& g, K key, K asRead) {
    if (!g.OnFileListPage()) return NotNow(g, key, asRead);
    g.Handle_page_jump(key);
    return RM_OK;
  }
  static RMstatus Mute(G& g, K, K) { return g.HandleMute(); }
  // Fast play of a video goes on to the player.
  static RMstatus FastPlay(G& g, K, K) {
    const RMuint32 state = g.playerState;
    if (Video(g) && (state == MEDIA_PLAYER_PLAY || state == MEDIA_PLAYER_FAST_FORWARD ||
                     state == MEDIA_PLAYER_FAST_REWIND)) {
      g.MediaInfo_reset();
      return ThenDropWaiting(g, RM_KEY_NOT_HANDLED);
    }
    return g.RejectKey("reject  FF/FR/SR/SF at %d mode\n");
  }
  // PREV_TRACK and NEXT_TRACK jump 30 s in a playing video.
  static RMstatus TrackJump(G& g, K key, K) {
    if (!Video(g) || g.playerState != MEDIA_PLAYER_PLAY) return g.RejectKey("reject  FF/FR/SR/SF at %d mode\n");
    g.MediaInfo_reset();
    g.p_File_jump(0, key == RM_HW_PREV_TRACK ? -kTrackJumpSeconds : kTrackJumpSeconds);
    return ThenDropWaiting(g, RM_OK);
  }
  static RMstatus Play(G& g, K, K) { return ThenDropWaiting(g, g.HandlePlay()); }
  static RMstatus Stop(G& g, K, K) {
    g.p_keep_video_record();
    g.MediaInfo_reset();
    g.fileInfo.playTime = 0;
    return g.HandleStop();
  }
  // In a video the player gets PAUSE too.
  static RMstatus Pause(G& g, K, K) {
    const RMstatus r = g.HandlePause();
    if (!Video(g)) return r;
    if (g.m_context->player) g.m_context->player->InterpretCommand(RM_HW_PAUSE_STEP, nullptr);
    return RM_OK;
  }
  // A digit jumps in a playing video, pages a file list, or is typed.
  static RMstatus Digit(G& g, K key, K) {
    const RMuint32 state = g.playerState;
    if (Video(g) && state == MEDIA_PLAYER_PAUSE) return g.RejectKey("reject  RM_HW_KEY_0 ~ RM_HW_KEY_9 at %d mode\n");
    if (Video(g) && state == MEDIA_PLAYER_PLAY) {
      g.MediaInfo_reset();
      g.p_File_jump(1, key);
      return ThenDropWaiting(g, RM_OK);
    }
    if (g.OnFileListPage()) {
      g.Handle_page_jump(key);
      return RM_OK;
    }
    return g.HandleNumericInput(key) == RM_ERROR ? RM_KEY_NOT_HANDLED : RM_OK;
  }
};

namespace {

using A = KeyActions;
using KeyAction = RMstatus (*)(RMkelvaroGui& gui, RMremoteKey key, RMremoteKey asRead);

struct KeyRow {
  RMremoteKey first, last;
  KeyAction action;
};

const KeyRow kKeyTable[] = {
    {RM_HW_POWER, RM_HW_POWER, A::Power},
    {RM_HW_GO, RM_HW_PICTURES, A::JumpPage},
    {RM_KEY_UNNAMED_16, RM_KEY_UNNAMED_16, A::NotNow},
    {RM_HW_SETUP, RM_HW_SETUP, A::Setup},
    {RM_HW_UP, RM_HW_RIGHT, A::Arrow},
    {RM_HW_SELECT, RM_HW_SELECT, A::Select},
    {RM_HW_INFO, RM_HW_INFO, A::Info},
    {RM_HW_RETURN, RM_HW_RETURN, A::Return},
    {RM_HW_VOL_PLUS, RM_HW_VOL_MINUS, A::Volume},
    {RM_HW_PAGE_UP, RM_HW_PAGE_DOWN, A::PageKey},
    {RM_HW_MUTE, RM_HW_MUTE, A::Mute},
    {RM_KEY_UNNAMED_30, RM_KEY_UNNAMED_30, A::NotNow},
    {RM_HW_FAST_REWIND, RM_HW_FAST_FORWARD, A::FastPlay},
    {RM_HW_PREV_TRACK, RM_HW_NEXT_TRACK, A::TrackJump},
    {RM_HW_PLAY, RM_HW_PLAY, A::Play},
    {RM_HW_STOP, RM_HW_STOP, A::Stop},
    {RM_HW_PAUSE_STEP, RM_HW_PAUSE_STEP, A::Pause},
    {RM_KEY_UNNAMED_38, RM_KEY_UNNAMED_38, A::NotNow},
    {RM_HW_KEY_1, RM_HW_KEY_0, A::Digit},
    {RM_KEY_UNNAMED_49, RM_KEY_UNNAMED_50, A::NotNow},
    {RM_KEY_UNNAMED_53, RM_HW_CLEAR, A::NotNow},
};

}  // namespace

RMstatus RMkelvaroGui::DispatchKey(RMremoteKey key, RMremoteKey asRead) {
  for (const KeyRow& row : kKeyTable) {
    if (key >= row.first && key <= row.last) return row.action(*this, key, asRead);
  }
  printf("Unknown command for the main interpreter\n");
  return RM_KEY_NOT_HANDLED;
}
