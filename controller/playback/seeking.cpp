// Time jumps of the playing file: relative jumps of the track keys,
// percentage jumps of the digit keys and absolute seeks. Every key sent to
// the player carries the address of a 32-bit word holding its value.
#include <algorithm>
#include <cstdio>

#include "controller/playback_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "player/file_player.h"

namespace {

// Keys the players take for jumps.
constexpr RMremoteKey kKeyGoToTime = 56;
constexpr RMremoteKey kKeyJumpForward = 57;
constexpr RMremoteKey kKeyJumpBack = 58;
constexpr RMremoteKey kKeyJumpPercent = 59;
// Short messages: the jump is under way, the jump failed.
constexpr RMuint32 kMessageJumping = kMessageWait;
// Elapsed times above four days are not believed.
constexpr RMuint32 kMaxPassTime = 345600;
// A forward jump past the end lands this far before it.
constexpr RMuint32 kEndMargin = 2;

bool ModeSeeks(typeKelvaroMode mode) {
  return mode == KELVARO_MODE_DISC || mode == KELVARO_MODE_FILES || mode == KELVARO_MODE_SAMBA;
}

// The digit of a digit key (0 for RM_HW_KEY_0), or -1.
int DigitOf(RMuint32 key) {
  if (key >= RM_HW_KEY_1 && key <= RM_HW_KEY_9) return int(key - RM_HW_KEY_1) + 1;
  if (key == RM_HW_KEY_0) return 0;
  return -1;
}

}  // namespace

RMstatus PlaybackPart::SendJumpKey(RMremoteKey key, RMuint32 value) {
  RMmediaPlayerIface* player = m_context->player;
  if (!player) return RM_ERROR;
  RMuint32 word = value;
  return player->InterpretCommand(key, &word);
}

RMstatus PlaybackPart::p_File_jump(RMuint8 special, RMint32 value) {
  static bool s_inJump = false;
  std::printf("\tvideo_seek_spin_lock %d\n", int(video_seek_spin_lock.load()));
  if (video_seek_spin_lock.exchange(1)) return RM_ERROR;
  std::printf("p_File_jump() special=%d seeksec=%d...allow.....\n", int(special), int(value));
  if (!m_context->player) return RM_ERROR;
  if (s_inJump) {
    std::printf("p_File_jump() reject................");
    return RM_ERROR;
  }
  if (!ModeSeeks(m_playerMode)) return RM_ERROR;
  s_inJump = true;
  GenericMessage(kMessageJumping);
  const RMstatus result = special == 0 ? p_Seek(value) : p_Seek_special(RMuint32(value));
  if (p_run_other_player) video_seek_spin_lock = 0;
  if (result != RM_OK) GenericMessage(kMessageNotNow);
  s_inJump = false;
  return result;
}

// The file player's total and elapsed time for a jump; `who` names the
// caller in the prints. RM_OK with the total (0: unknown).
RMstatus PlaybackPart::JumpTimes(const char* who, RMuint32* total, RMuint32* elapsed) {
  const RMuint32 passed = fileInfo.playTime;
  if (passed > kMaxPassTime) {
    std::printf("%s get a invalid passtime=%d!!!!!!!\n", who, int(passed));
    return RM_ERROR;
  }
  RMuint32 length = 0;
  const RMstatus asked = m_context->player->GetInfo(KELVARO_MESSAGE_TOTAL_TIME, &length);
  if (asked != RM_OK) return asked;
  std::printf("%s totaltime=%d,passtime=%d \n", who, int(length), int(passed));
  *total = length;
  *elapsed = passed;
  return RM_OK;
}

RMstatus PlaybackPart::p_Seek(RMint32 delta) {
  std::printf("p_Seek() stime=%d,passtime=%u\n", int(delta), unsigned(fileInfo.playTime));
  if (!m_context->player) return RM_ERROR;
  if (p_run_other_player) {
    if (delta <= 0) SendJumpKey(kKeyJumpBack, RMuint32(-RMint64(delta)));
    else SendJumpKey(kKeyJumpForward, RMuint32(delta));
    return RM_OK;
  }
  RMuint32 total = 0, elapsed = 0;
  const RMstatus times = JumpTimes("p_Seek()", &total, &elapsed);
  if (times != RM_OK) return times;
  // Nothing to jump in when the length is unknown.
  if (total == 0) return RM_OK;
  if (elapsed > total) {
    const RMint32 calibrated = m_pnav ? m_pnav->p_Calibrate_ts_time3(total, elapsed) : -1;
    if (calibrated < 0) {
      std::printf("p_Seek() (passtime > totaltime)");
      return RM_ERROR;
    }
    std::printf("p_Seek() (Cal_passtime=%d)\n", int(calibrated));
    elapsed = RMuint32(calibrated);
  }
  RMint64 target = RMint64(elapsed) + delta;
  if (delta <= 0) target = std::max<RMint64>(target, 0);
  // Near the end of a very short file the margin would go below 0.
  else if (target > RMint64(total)) target = total > kEndMargin ? total - kEndMargin : 0;
  const RMstatus result = SendJumpKey(kKeyGoToTime, RMuint32(target));
  if (result == RM_OK) {
    seekTarget = RMuint32(target);
    seekKind = delta <= 0 ? kSeekBackward : kSeekForward;
  } else {
    std::printf("p_Seek() is failed");
  }
  return result;
}

RMstatus PlaybackPart::p_Seek_special(RMuint32 key) {
  if (!m_context->player) return RM_ERROR;
  const int digit = DigitOf(key);
  if (p_run_other_player) {
    // The external player jumps to a percentage: digit d is 10·d %.
    if (digit >= 0) SendJumpKey(kKeyJumpPercent, RMuint32(10 * digit));
    return RM_OK;
  }
  RMuint32 total = 0, elapsed = 0;
  const RMstatus times = JumpTimes("p_Seek_special()", &total, &elapsed);
  if (times != RM_OK) return times;
  if (total == 0) return RM_OK;
  if (digit < 0) return RM_ERROR;
  if (digit == 0) std::printf("p_Seek_special() 0 percent \n");
  else std::printf("p_Seek_special() %d0 percent\n", digit);
  const RMuint32 target = RMuint32(RMuint64(total) * RMuint64(10 * digit) / 100u);
  std::printf("p_Seek_special() totaltime =%d to video_seektime_temp=%d\n", int(total), int(target));
  const RMstatus result = SendJumpKey(kKeyGoToTime, target);
  if (result == RM_OK) {
    seekKind = kSeekPercent;
    seekTarget = target;
  } else {
    std::printf("p_Seek_special() is failed");
  }
  return result;
}

RMstatus PlaybackPart::Seek(RMuint32 seconds) {
  const RMstatus result = SendJumpKey(kKeyGoToTime, seconds);
  if (result == RM_OK && m_pnav && m_pnav->m_wmvhdMode && mediaSequence.active)
    UpdateChapterLocation(mediaSequence.current, seconds);
  return result;
}
