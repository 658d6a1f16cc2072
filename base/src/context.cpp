/*
 * Holds the one shared context record, its starting values and the names of the player states.
 */
#include "base/context.h"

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
  ctx->playerHost = nullptr;
}

const char* MediaPlayerStateName(RMuint32 state) {
  static const char* const names[] = {"CLOSE", "PLAY", "STOP", "PAUSE",
                                      "STEP", "FAST_FORWARD", "FAST_REWIND", "SLOW_FORWARD"};
  if (state < MEDIA_PLAYER_CLOSE || state > MEDIA_PLAYER_SLOW_FORWARD) return "INVALID_STATE";
  // The table follows the enum's order from 548, so MEDIA_PLAYER_PAUSE, 551, picks index 3; the
  // range test must come first.
  return names[state - MEDIA_PLAYER_CLOSE];
}
