/*
 * Decides whether a disc needs another kind of player, swaps the player held by the context, and
 * carries a player's state changes to its host. A state change adjusts the context's wait time and
 * the stored speed before the host is notified through SendMessage. Number entry stands apart: it
 * loops over remote or keyboard keys until a number is confirmed or aborted.
 */
#include "player/media_player_iface.h"

#include <cstdint>
#include <cstdio>

#include "base/keyboard.h"
#include "base/player_host.h"
#include "rmremote.h"

namespace {

// The player kind a disc type needs; 0 when none fits.
RMuint32 FittingPlayerKind(RMuint32 discType) {
  switch (discType) {
    case DISC_TYPE_DVD_VIDEO: return MEDIA_PLAYER_DVD_VIDEO;
    case DISC_TYPE_DVD_AUDIO: return MEDIA_PLAYER_DVD_AUDIO;
    case DISC_TYPE_VCD:
    case DISC_TYPE_SVCD: return MEDIA_PLAYER_VCD;
    case DISC_TYPE_CDDA: return MEDIA_PLAYER_CDDA;
    case DISC_TYPE_ISO9660: return MEDIA_PLAYER_FILE;
    default: return 0;
  }
}

bool IsWinding(RMuint32 state) {
  return state == MEDIA_PLAYER_FAST_FORWARD || state == MEDIA_PLAYER_FAST_REWIND ||
         state == MEDIA_PLAYER_SLOW_FORWARD;
}

}  // namespace

// Also 1 when there is no player or no kind fits the disc; an SVCD with a VCD player in place
// gives 0.
RMuint32 IsNewDiscMedia(typeKelvaroContext* ctx) {
  if (!ctx->player) return 1;
  RMuint32 fitting = FittingPlayerKind(ctx->discType);
  if (fitting == 0) return 1;
  return ctx->player->GetType() != fitting ? 1 : 0;
}

// The old player is destroyed before the new one is stored, so the two are not both installed and
// the context holds null meanwhile. The context owns the raw pointer afterwards.
void ReplaceMediaPlayer(typeKelvaroContext* ctx, std::unique_ptr<RMmediaPlayerIface> next) {
  std::unique_ptr<RMmediaPlayerIface> previous(ctx->player);
  ctx->player = nullptr;
  previous.reset();
  ctx->player = next.release();
}

void RMmediaPlayerIface::SetState(typeMediaPlayerSate state, void* parameter) {
  RMint8 speed = 0;
  if (IsWinding(state) && parameter) speed = *static_cast<RMint8*>(parameter);
  // Repeating a state passes only with a new nonzero speed, such as fast forward going from 2 to
  // 4.
  if (state == m_state && (speed == 0 || speed == static_cast<RMint8>(m_lastSpeed))) return;

  printf("Change state : %s -> %s (speed=%i)...\n", MediaPlayerStateName(m_state),
         MediaPlayerStateName(state), speed);
  if (state < MEDIA_PLAYER_CLOSE || state > MEDIA_PLAYER_SLOW_FORWARD) {
    printf("Unknown state : %s\n", MediaPlayerStateName(state));
    return;
  }
  switch (state) {
    case MEDIA_PLAYER_CLOSE:
    case MEDIA_PLAYER_STOP:
    case MEDIA_PLAYER_PAUSE:
    case MEDIA_PLAYER_STEP:
      m_context->waitTimeout.store(200000);
      break;
    default:
      if (m_type != MEDIA_PLAYER_FILE) m_context->waitTimeout.store(0);
      break;
  }
  printf("... done with state\n");
  m_speed = static_cast<RMuint32>(static_cast<RMint32>(speed));
  m_lastSpeed = m_speed;
  m_state = state;
  // The message lives on this stack frame, so its address is good only during the call.
  typePlayerStateMessage message{state, parameter};
  SendMessage(KELVARO_MESSAGE_PLAYER_STATE, &message);
}

RMstatus RMmediaPlayerIface::SendMessage(typeKelvaroMessage message, void* data) {
  RMplayerHost* host = PlayerHost(m_context);
  return host ? host->Notify(message, data) : RM_ERROR;
}

RMint32 RMmediaPlayerIface::GetUserInputFromRemote(RMremote* remote, RMuint8 singleDigit) {
  RMint32 value = 0;
  for (;;) {
    RMremoteKey key = remote ? RMFremoteWaitSymbol(remote, 200000) : readFromKeyboard(200000);
    if (key <= 0) continue;  // no key within the wait
    if (key == RM_HW_POWER) {
      printf("\nAborted\n");
      return -1;
    }
    if (key == RM_HW_SELECT) {
      printf("\n");
      return value;
    }
    // Relies on the digit codes being consecutive, with 0 after 9.
    if (key >= RM_HW_KEY_1 && key <= RM_HW_KEY_0) {
      RMint32 digit = key == RM_HW_KEY_0 ? 0 : key - RM_HW_KEY_1 + 1;
      // A digit that would carry the value past 2147483647 is ignored.
      if (value > (INT32_MAX - digit) / 10) continue;
      // 214748364 still takes a 7, giving 2147483647, but an 8 is skipped.
      value = value * 10 + digit;
      printf("%d", static_cast<int>(digit));
      fflush(stdout);
      if (singleDigit) {
        printf("\n");
        return value;
      }
      continue;
    }
    printf("wrong input : type 0 to 9 and enter\n");
  }
}
