// Remote-control key codes, shared by every layer that takes keys.
#pragma once

#include "rmdef.h"

// Remote-control key codes; 0 or less is no key.
typedef RMint32 RMremoteKey;
enum : RMint32 {
  RM_HW_POWER = 10,
  RM_HW_GO = 11,
  RM_HW_VIDEOS = 12,
  RM_HW_TV_MODE = 13,
  RM_HW_MUSIC = 14,
  RM_HW_PICTURES = 15,
  RM_HW_SETUP = 17,
  RM_HW_UP = 18,
  RM_HW_DOWN = 19,
  RM_HW_LEFT = 20,
  RM_HW_RIGHT = 21,
  RM_HW_SELECT = 22,
  RM_HW_INFO = 23,
  RM_HW_RETURN = 24,
  RM_HW_VOL_PLUS = 25,
  RM_HW_VOL_MINUS = 26,
  RM_HW_PAGE_UP = 27,    // previous list page (no name on the remote)
  RM_HW_PAGE_DOWN = 28,  // next list page
  RM_HW_MUTE = 29,
  RM_HW_FAST_REWIND = 31,
  RM_HW_FAST_FORWARD = 32,
  RM_HW_PREV_TRACK = 33,
  RM_HW_NEXT_TRACK = 34,
  RM_HW_PLAY = 35,
  RM_HW_STOP = 36,
  RM_HW_PAUSE_STEP = 37,
  RM_HW_KEY_1 = 39,
  RM_HW_KEY_2 = 40,
  RM_HW_KEY_3 = 41,
  RM_HW_KEY_4 = 42,
  RM_HW_KEY_5 = 43,
  RM_HW_KEY_6 = 44,
  RM_HW_KEY_7 = 45,
  RM_HW_KEY_8 = 46,
  RM_HW_KEY_9 = 47,
  RM_HW_KEY_0 = 48,
  RM_HW_REPEAT = 51,
  RM_HW_CLEAR = 54,
};
