// Remote keys of the file player: letters and numbers for the SDK's sample
// player, or commands for the external player while it runs.
#include <cstdint>
#include <cstdio>

#include "player/file_player.h"

namespace {

// Key codes the controller sends for time jumps.
constexpr RMremoteKey kKeyGoToTime = 56;
constexpr RMremoteKey kKeyJumpForward = 57;
constexpr RMremoteKey kKeyJumpBack = 58;
constexpr RMremoteKey kKeyJumpPercent = 59;

// Highest sample-player speed factor; the next press starts again at 2.
constexpr RMint32 kMaxSdkSpeed = 32;

// The letter passes through an unsigned byte first; a negative char would otherwise be
// sign-extended across the whole pointer.
RMstatus QueueLetter(char letter) {
  return RMInsertLastCoreQueue(remote_cmd_queue.load(),
                               reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<RMuint8>(letter))));
}

// Packs the 32-bit pattern into the pointer, so -512 travels as 4294966784. RMTermGetInt32 turns
// it back into the signed number.
RMstatus QueueNumber(RMint32 number) {
  return RMInsertLastCoreQueue(remote_param_queue.load(),
                               reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<RMuint32>(number))));
}

}  // namespace

// Entry point for remote keys, also re-entered by WindExternal. A parameter, when given, must
// point to an RMint32; null counts as 0. p_run_other_player decides for each key anew which player
// receives it.
RMstatus RMfilePlayer::InterpretCommand(RMremoteKey key, void* parameter) {
  if (m_state == MEDIA_PLAYER_CLOSE) return RM_ERROR;
  const RMint32 value = parameter ? *static_cast<RMint32*>(parameter) : 0;
  return p_run_other_player ? KeyExternal(key, value) : KeySdk(key, value);
}

// Sample player: speed number = 256 × factor, negative backwards.
RMstatus RMfilePlayer::Wind(RMremoteKey key) {
  // The first press in a direction sends '[' or ']' and starts at factor 2; further presses in the
  // same direction only send a new speed. Changing direction counts as a first press, because
  // m_state then differs from the wanted winding state.
  const bool back = key == RM_HW_FAST_REWIND;
  const typeMediaPlayerSate winding = back ? MEDIA_PLAYER_FAST_REWIND : MEDIA_PLAYER_FAST_FORWARD;
  RMint32 speed = 2;
  if (m_state == winding) {
    speed = 2 * static_cast<RMint32>(m_speed);
    // Repeated presses give 2, 4, 8, 16, 32; the next doubling, 64, is over the limit and wraps to
    // 2.
    if (speed > kMaxSdkSpeed) speed = 2;
  } else {
    // A paused or stepping player is first sent 'p', the same letter the play key uses to resume,
    // before the winding letter.
    if (m_state == MEDIA_PLAYER_PAUSE || m_state == MEDIA_PLAYER_STEP) QueueLetter('p');
    QueueLetter(back ? '[' : ']');
  }
  QueueLetter('=');
  // The third forward press has factor 8 and queues 2048; the third rewind press queues -2048.
  QueueNumber(back ? -256 * speed : 256 * speed);
  m_speed = static_cast<RMuint32>(speed);
  // The factor is at most 32 here, so narrowing it to a signed byte loses nothing.
  RMint8 reported = static_cast<RMint8>(speed);
  SetState(winding, &reported);
  return RM_OK;
}

// External player: 2, 4, 8, then normal play.
RMstatus RMfilePlayer::WindExternal(RMremoteKey key) {
  // The next factor comes from m_speed alone: 0 gives 2, 2 gives 4, 4 gives 8, and 8 gives 16,
  // which is past the limit.
  const bool back = key == RM_HW_FAST_REWIND;
  RMint8 s = static_cast<RMint8>(2 * m_speed);
  // From a winding state this reaches the play branch of KeyExternal, which clears m_speed and
  // resumes normal play, so the next press starts at 2 again.
  if (s >= 9) return InterpretCommand(RM_HW_PLAY, nullptr);
  if (s == 0) s = 2;
  SetState(back ? MEDIA_PLAYER_FAST_REWIND : MEDIA_PLAYER_FAST_FORWARD, &s);
  m_speed = static_cast<RMuint32>(static_cast<RMint32>(s));
  if (back) {
    m_external.rewind(static_cast<RMuint32>(s));
  } else {
    if (s > 2) m_external.play();
    m_external.fastforward(static_cast<RMuint32>(s));
  }
  return RM_OK;
}

// Shows a winding state with the given speed while the external player carries out the jump, then
// returns to play. The command is a member function taking one number, which lets forward,
// backward and percentage share this sequence.
RMstatus RMfilePlayer::Jump(typeMediaPlayerSate state, RMint8 speed, RMstatus (c_test_rmfp::*command)(RMuint32),
                            RMuint32 value) {
  SetState(state, &speed);
  // Without a connection, or when the command fails, the pause and play steps are skipped; the
  // state still ends as play and the caller still gets RM_OK.
  if (m_external.is_connected() && (m_external.*command)(value) == RM_OK) {
    RMMicroSecondSleep(0);
    m_external.pause();
    // Holds the calling thread for one second between pause and play, so a successful jump key
    // returns only after that.
    RMMicroSecondSleep(1000000);
    m_external.play();
  }
  SetState(MEDIA_PLAYER_PLAY, nullptr);
  return RM_OK;
}

// Turns keys into queued letters and keeps m_state in step with them. It also serves the keys
// KeyExternal has no case for, so a change here can affect the external player too.
RMstatus RMfilePlayer::KeySdk(RMremoteKey key, RMint32 value) {
  switch (key) {
    case RM_HW_FAST_REWIND:
    case RM_HW_FAST_FORWARD:
      return Wind(key);
    case RM_HW_PREV_TRACK:
    case RM_HW_NEXT_TRACK:
      // Without stream information of kind 1 and a nonzero byte 17, the track keys are accepted
      // but send nothing.
      if (StreamInfoKind() == 1 && StreamInfoByte(17) != 0) QueueLetter(key == RM_HW_PREV_TRACK ? 'D' : 'S');
      return RM_OK;
    case RM_HW_PLAY:
      // The play key is a toggle: pressed during play it pauses, and in any other state it
      // resumes.
      if (m_state == MEDIA_PLAYER_PLAY) {
        QueueLetter(' ');
        SetState(MEDIA_PLAYER_PAUSE, nullptr);
      } else {
        m_speed = 0;
        QueueLetter('p');
        SetState(MEDIA_PLAYER_PLAY, nullptr);
      }
      return RM_OK;
    case RM_HW_STOP:
      // The external player is stopped here as well, because KeyExternal passes its STOP key on to
      // this case.
      m_external.stop();
      // A second STOP is refused with RM_ERROR, so Stop() does not run again for a player that is
      // already stopped.
      return m_state == MEDIA_PLAYER_STOP ? RM_ERROR : Stop();
    case RM_HW_PAUSE_STEP:
      if (m_state == MEDIA_PLAYER_PAUSE) return RM_OK;
      QueueLetter(' ');
      SetState(MEDIA_PLAYER_PAUSE, nullptr);
      return RM_OK;
    case kKeyGoToTime:
      // The number goes first: the loop reads it right after the letter.
      ClearCoreQueue(remote_cmd_queue.load());
      // Numbers are added at the end and taken from the front, so a leftover number would be read
      // as the time belonging to 'f'.
      ClearCoreQueue(remote_param_queue.load());
      QueueNumber(value);
      QueueLetter('f');
      SetState(MEDIA_PLAYER_PLAY, nullptr);
      return RM_OK;
    // The jump keys have an effect only on the external player; here they are accepted and
    // ignored.
    case kKeyJumpForward:
    case kKeyJumpBack:
    case kKeyJumpPercent:
      return RM_OK;
    default:
      return RM_ERROR;
  }
}

RMstatus RMfilePlayer::KeyExternal(RMremoteKey key, RMint32 value) {
  const RMuint32 u = static_cast<RMuint32>(value);
  switch (key) {
    case RM_HW_FAST_REWIND:
    case RM_HW_FAST_FORWARD:
      return WindExternal(key);
    case RM_HW_PLAY:
      if (m_state == MEDIA_PLAYER_PLAY) {
        QueueLetter(' ');
        SetState(MEDIA_PLAYER_PAUSE, nullptr);
      } else {
        // Winding there doubles m_speed, so clearing it makes the next wind press start at factor
        // 2.
        m_speed = 0;
        m_external.play();
        SetState(MEDIA_PLAYER_PLAY, nullptr);
      }
      return RM_OK;
    case RM_HW_PAUSE_STEP:
      if (m_state == MEDIA_PLAYER_PAUSE) return RM_OK;
      m_external.pause();
      SetState(MEDIA_PLAYER_PAUSE, nullptr);
      return RM_OK;
    case kKeyGoToTime:
      m_external.seek(u);
      SetState(MEDIA_PLAYER_PLAY, nullptr);
      return RM_OK;
    case kKeyJumpForward:
      // The 30 is just the speed reported with the state; the distance to jump is the number that
      // came with the key.
      return Jump(MEDIA_PLAYER_FAST_FORWARD, 30, &c_test_rmfp::forward, u);
    case kKeyJumpBack:
      return Jump(MEDIA_PLAYER_FAST_REWIND, 30, &c_test_rmfp::backward, u);
    case kKeyJumpPercent:
      return Jump(MEDIA_PLAYER_FAST_FORWARD, 0, &c_test_rmfp::percentage, u);
    default:
      // Track keys and STOP act as on the sample player.
      return KeySdk(key, value);
  }
}
