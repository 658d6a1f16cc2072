/*
 * Defines the one shared context with its starting values, and translates enum values for the rest
 * of the program. IsNewDiscMedia asks FittingPlayerKind which player the disc needs, so the main
 * loop can keep a player that already fits.
 */
#include "app/context.h"

#include "player/media_player_iface.h"

typeKelvaroContext context;

void InitContext(typeKelvaroContext* ctx) {
  ctx->pendingKey = -1;
  ctx->playerMode = KELVARO_MODE_MAIN;
  ctx->mediaChecked = 0;
  ctx->waitTimeout = 200000;
  ctx->discState = 0;
  ctx->standbyRequest = 0;
  ctx->stopRequest = 0;
  ctx->player = nullptr;
  ctx->mediaDevice = nullptr;
  ctx->remote = nullptr;
  ctx->boardNumber = 0;
  ctx->modeChanged = 0;
}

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

}  // namespace

RMuint32 IsNewDiscMedia(typeKelvaroContext* ctx) {
  if (!ctx->player) return 1;
  RMuint32 fitting = FittingPlayerKind(ctx->discType);
  // A type without a player kind, such as DISC_TYPE_NO_DISC, counts as new even while a player
  // exists; CreateMediaPlayer then sorts it out.
  if (fitting == 0) return 1;
  return ctx->player->GetType() != fitting ? 1 : 0;
}

const char* MediaPlayerStateName(RMuint32 state) {
  static const char* const names[] = {"CLOSE", "PLAY", "STOP", "PAUSE",
                                      "STEP", "FAST_FORWARD", "FAST_REWIND", "SLOW_FORWARD"};
  if (state < MEDIA_PLAYER_CLOSE || state > MEDIA_PLAYER_SLOW_FORWARD) return "INVALID_STATE";
  // CLOSE is 548, so PAUSE at 551 reads names[3]; the table must keep the enum's order.
  return names[state - MEDIA_PLAYER_CLOSE];
}
