// The instant menu's repeat choice and its two sort orders of the file list.
#include "controller/playback_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

// The sort setting's orders.
enum : RMuint32 { kSortNameUp = 1, kSortNameDown = 2, kSortDateUp = 3, kSortDateDown = 4 };
// Generic messages.
enum : RMuint32 {
  kMessageSortNameUp = 16,
  kMessageSortNameDown = 17,
  kMessageSortDateUp = 18,
  kMessageSortDateDown = 19,
};

}  // namespace

RMstatus PlaybackPart::p_HandleRepeatForInstantMenu() {
  repeatChoice = kRepeatAll;
  GenericMessage(kMessageRepeatAll);
  return p_HandleRepeatForInstantMenu_setmode();
}

RMstatus PlaybackPart::p_HandleRepeatForInstantMenu_setmode() {
  if (repeatMode == repeatChoice) return RM_ERROR;
  SetRepeatMode(repeatChoice);
  return RM_OK;
}

namespace {

// An order flips between up and down; from any other order it starts up.
// Answers the message that names the new order.
RMuint32 FlipSortOrder(RMuint32* mode, RMuint32 up, RMuint32 down, RMuint32 upMessage, RMuint32 downMessage) {
  const bool toDown = *mode == up;
  *mode = toDown ? down : up;
  return toDown ? downMessage : upMessage;
}

}  // namespace

// The list is read again in the new order; the player sees the key too.
RMstatus PlaybackPart::p_HandleSortForInstantMenu_alpha() {
  GenericMessage(FlipSortOrder(&m_sortMode, kSortNameUp, kSortNameDown, kMessageSortNameUp, kMessageSortNameDown));
  t_UpdateList();
  return RM_KEY_NOT_HANDLED;
}

RMstatus PlaybackPart::p_HandleSortForInstantMenu_date() {
  GenericMessage(FlipSortOrder(&m_sortMode, kSortDateUp, kSortDateDown, kMessageSortDateUp, kMessageSortDateDown));
  t_UpdateList();
  return RM_KEY_NOT_HANDLED;
}
