#include "player/file_player.h"

RMfilePlayer::RMfilePlayer(typeKelvaroContext* ctx) : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE), m_external(ctx) {
  m_external.init("/tmp/test_rmfp_sock_path");
}

RMfilePlayer::~RMfilePlayer() { m_external.uninit(); }

RMstatus RMfilePlayer::InterpretCommand(RMremoteKey key, void* parameter) {
  (void)key;
  (void)parameter;
  return RM_OK;
}

RMstatus RMfilePlayer::Reset() { return RM_OK; }

RMstatus RMfilePlayer::ProcessData() { return RM_OK; }

// Playback is not built yet: nothing can be opened.
RMstatus RMfilePlayer::Open(char* path) {
  (void)path;
  return RM_ERROR;
}

RMstatus RMfilePlayer::Close() { return RM_OK; }

RMstatus RMfilePlayer::Stop() { return RM_OK; }
