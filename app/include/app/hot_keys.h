// Service hot keys: built, wired to no key.
#pragma once

#include "base/context.h"

void p_test_hdmi_audio(RMremoteKey key);
void t_HotKey_wireless_test(RMremoteKey key);
void HotKey_system(RMremoteKey key);
void HotKey_video_NTSC(RMremoteKey key);
void HotKey_video_PAL(RMremoteKey key);
