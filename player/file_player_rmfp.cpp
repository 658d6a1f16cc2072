// The file player's external play and its media-information refresh
// while the external player runs.
#include <cstdio>

#include "base/player_host.h"
#include "player/decoder_iface.h"
#include "player/file_player.h"

// Nonzero while the external player runs. p_PlayFile_rmfp sets it and then blocks, so keys and
// refreshes that arrive meanwhile read it from other threads; this is why it is atomic.
std::atomic<RMuint8> p_run_other_player{0};

RMstatus RMfilePlayer::p_PlayFile_rmfp(char* path) {
  printf("\tp_PlayFile_rmfp\n");
  if (m_external.play(path, false) != RM_OK) {
    // A player that never connected neither plays nor stops.
    printf("p_PlayFile_rmfp: the external player did not start\n");
    return RM_ERROR;
  }
  RMmediaPlayerIface* current = m_context->player ? m_context->player : this;
  current->SetState(MEDIA_PLAYER_PLAY, nullptr);
  // Set only once play has succeeded and before the message goes out, so a receiver that reacts
  // with a key or a refresh already reaches the external player.
  p_run_other_player = 1;
  SendMessage(KELVARO_MESSAGE_DECODER_INITIALIZED, nullptr);
  // Blocks until external playback has ended, so this function returns only then.
  m_external.join();
  SetState(MEDIA_PLAYER_STOP, nullptr);
  p_run_other_player = 0;
  return RM_OK;
}

RMstatus RMfilePlayer::UpdateMediaInfo() {
  typeKelvaroFileInfo info{0, 0};
  if (p_run_other_player) {
    RMstatus status = m_external.status_update();
    // A failed refresh keeps the previous duration and position and sends no message.
    if (status != RM_OK) return status;
    m_durationMs = m_external.total_time_ms();
    m_positionMs = m_external.play_time_ms();
    UpdateDisplayInfo();
    // The stored times are in milliseconds but the message carries whole seconds, rounded down:
    // 61500 ms is sent as 61.
    info.playTime = m_external.play_time_ms() / 1000;
    SendMessage(KELVARO_MESSAGE_MEDIA_INFO, &info);
    return RM_OK;
  }
  if (!PlayerHost(m_context) || !m_context->decoder) return RM_ERROR;
  RMuint64 seconds = 0;
  RMstatus status = m_context->decoder->GetTimeDisplayedFrame(static_cast<RMSampleType>(m_sampleType), &seconds);
  // A time of 0 sends no message, yet the decoder's status is still returned, so RM_OK does not
  // mean that one went out.
  if (status == RM_OK && seconds != 0) {
    info.playTime = static_cast<RMuint32>(seconds);
    SendMessage(KELVARO_MESSAGE_MEDIA_INFO, &info);
  }
  return status;
}
