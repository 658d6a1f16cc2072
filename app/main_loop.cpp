/*
 * Runs the program one pass at a time. A pass first brings the player in line with the media and
 * the requested mode, then takes one key and offers it to the controller, lets the player process
 * data, does the timed refreshes and finally enters standby if asked. The steps share state
 * through typeKelvaroContext, where flags such as modeChanged and stopRequest are raised and then
 * consumed here. The key wait is also the pause between passes, so waitTimeout governs how often
 * ProcessData is called.
 */
#include "app/main_loop.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/front_panel.h"
#include "base/keyboard.h"
#include "controller/gui_controller.h"
#include "player/decoder_iface.h"
#include "player/file_player.h"
#include "rmremote.h"

RMuint8 g_useKeyboard = 0;
RMthread upnpthread = nullptr;

RMremoteKey ReadInputKey(typeKelvaroContext* ctx, RMuint32 timeoutUs) {
  if (g_useKeyboard) return readFromKeyboard(static_cast<long>(timeoutUs));
  return RMFremoteWaitSymbol(ctx->remote, timeoutUs);
}

RMstatus CheckDevices(typeKelvaroContext* ctx) {
  RMstatus status = CheckDriveStatus(ctx);
  // Only disc mode reports a drive error, and the two RM_DRIVE_NO_ERROR codes are left out. The
  // status goes no further, as this method answers RM_OK in every case.
  if (ctx->gui && ctx->gui->GetPlayerMode() == KELVARO_MODE_DISC && status != RM_OK &&
      status != RM_DRIVE_NO_ERROR_A && status != RM_DRIVE_NO_ERROR_B) {
    printf("Error %s from CheckDriveStatus (CreateMediaPlayer? & !NoDisc/Region); EJECT\n",
           RMstatusToString(status));
    ctx->gui->Notify(KELVARO_MESSAGE_DRIVE_ERROR, nullptr);
  }
  if (ctx->gui) ctx->gui->Update();
  return RM_OK;
}

RMstatus CheckDriveStatus(typeKelvaroContext* ctx) {
  // mediaChecked makes this a one-time step: the player is created on the first pass, and again
  // only after something clears the flag, as StandbySequence does on wake-up.
  if (ctx->discState != 0 || ctx->mediaChecked != 0) return RM_OK;
  ctx->mediaChecked = 1;
  ctx->discType = DISC_TYPE_ISO9660;
  if (ctx->frontPanel >= 0) fipWriteText("FOLDER");
  return CreateMediaPlayer(&ctx->discType, ctx);
}

namespace {

// The controller stores the mode, then the flag (also from the UPnP
// thread). Clearing the flag keeps it when the mode moved on meanwhile, so
// the next pass takes the newer change.
void TakeModeChange(typeKelvaroContext* ctx, typeKelvaroMode mode) {
  ctx->modeChanged = 0;
  if (ctx->playerMode != mode) ctx->modeChanged = 1;
}

}  // namespace

void CheckPlayerMode(typeKelvaroContext* ctx) {
  if (!ctx->modeChanged) return;
  const typeKelvaroMode mode = ctx->playerMode;
  switch (mode) {
    case KELVARO_MODE_DISC:
      if (IsNewDiscMedia(ctx)) {
        TakeModeChange(ctx, mode);
        CreateMediaPlayer(&ctx->discType, ctx);
      }
      break;
    case KELVARO_MODE_FILES: {
      TakeModeChange(ctx, mode);
      // A local copy leaves ctx->discType as it was, whereas the disc case passes the context's
      // own field, which CreateMediaPlayer may rewrite.
      RMdiscType local = DISC_TYPE_ISO9660;
      CreateMediaPlayer(&local, ctx);
      break;
    }
    case KELVARO_MODE_MAIN:
      TakeModeChange(ctx, mode);
      if (ctx->gui) ctx->gui->DisplayMainPage();
      break;
    default:
      break;
  }
}

RMstatus CreateMediaPlayer(RMdiscType* discType, typeKelvaroContext* ctx) {
  fprintf(stderr, "CreateMediaPlayer start\n");
  // The old player goes before the disc type is looked at, so a type that ends in an error also
  // ends the current playback.
  if (ctx->player) {
    ReplaceMediaPlayer(ctx, nullptr);
    fprintf(stderr, "Just killed the old player\n");
  }
  switch (*discType) {
    case DISC_TYPE_DVD_VIDEO: {
      fprintf(stderr, "rku it's a file player!\n");
      *discType = DISC_TYPE_ISO9660;
      ReplaceMediaPlayer(ctx, std::make_unique<RMfilePlayer>(ctx));
      RMstatus status = ctx->player->Open(ctx->mediaDevice);
      if (status != RM_OK) return status;
      break;
    }
    case DISC_TYPE_ISO9660:
      printf("DiscType : ISO 9660\n");
      ReplaceMediaPlayer(ctx, std::make_unique<RMfilePlayer>(ctx));
      break;
    case DISC_TYPE_DVD_AUDIO:
    case DISC_TYPE_DVD_VR:
      printf(*discType == DISC_TYPE_DVD_AUDIO ? "DiscType : DVD audio\n" : "DiscType : DVD VR\n");
      if (ctx->gui) ctx->gui->Notify(KELVARO_MESSAGE_UNSUPPORTED_DISC, discType);
      return RM_DISC_NOT_PLAYABLE;
    case DISC_TYPE_UNKNOWN:
      printf("DiscType : UNKNOWN\n");
      return RM_ERROR;
    case DISC_TYPE_NO_DISC:
      printf("NO DISC IN DRIVE\n");
      return RM_ERROR;
    default:
      printf("Invalid disc type returned\n");
      return RM_ERROR;
  }
  if (!ctx->player) return RM_ERROR;
  if (!ctx->gui) return RM_OK;
  ctx->gui->Notify(KELVARO_MESSAGE_PLAYER_CREATED, discType);
  fprintf(stderr, "CreateMediaPlayer ended successfully, now notifying GUI\n");
  return RM_OK;
}

bool RefreshDue(const timeval& now, timeval* last) {
  // Widened to 64 bits before multiplying, because a 32-bit count of seconds times 1000000 could
  // overflow. From 10.9 s to 11.3 s this is 1000000 - 600000 = 400000, not yet due.
  std::int64_t elapsed =
      (static_cast<std::int64_t>(now.tv_sec) - static_cast<std::int64_t>(last->tv_sec)) * 1000000 +
      (static_cast<std::int64_t>(now.tv_usec) - static_cast<std::int64_t>(last->tv_usec));
  // A negative value means the clock was set back; treating it as due resets the reference, or
  // refreshes would stall until the clock caught up.
  if (elapsed <= 500000 && elapsed >= 0) return false;
  *last = now;
  return true;
}

namespace {

bool IsPlaying(typeMediaPlayerSate state) {
  switch (state) {
    case MEDIA_PLAYER_PLAY:
    case MEDIA_PLAYER_STEP:
    case MEDIA_PLAYER_FAST_FORWARD:
    case MEDIA_PLAYER_FAST_REWIND:
    case MEDIA_PLAYER_SLOW_FORWARD:
      return true;
    default:
      return false;
  }
}

timeval Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv;
}

bool HasFilePlayer(typeKelvaroContext* ctx) {
  return ctx->player && ctx->player->GetType() == MEDIA_PLAYER_FILE;
}

}  // namespace

void UpdateGui(timeval* last, typeKelvaroContext* ctx) {
  if (!ctx->player || !IsPlaying(ctx->player->GetState())) return;
  if (RefreshDue(Now(), last)) ctx->player->UpdateMediaInfo();
}

void UpdateOutputs(timeval* last, typeKelvaroContext* ctx) {
  // RefreshDue comes first, so the reference time advances even while there is no decoder.
  if (!RefreshDue(Now(), last) || !ctx->decoder) return;
  RMuint8 autoSwitch = ctx->gui ? ctx->gui->GetAutoSwitchState() : 1;
  RMstatus status = ctx->decoder->UpdateOutputs(autoSwitch);
  if (!ctx->gui) return;
  // The controller tells the two cases apart by the data pointer, null or this byte. Being static,
  // the byte stays valid after Notify returns.
  static RMuint8 changedByUser = 1;
  if (status == RM_PENDING) ctx->gui->Notify(KELVARO_MESSAGE_OUTPUTS_CHANGED, nullptr);
  if (status == RM_OUTPUTS_CHANGED) ctx->gui->Notify(KELVARO_MESSAGE_OUTPUTS_CHANGED, &changedByUser);
}

namespace {

RMremoteKey TakeKey(typeKelvaroContext* ctx, KeySource readKey) {
  if (ctx->pendingKey != -1) {
    // A key the player refused again: give it the wait before the re-send,
    // or a player that keeps refusing turns this loop into a busy loop.
    RMMicroSecondSleep(ctx->waitTimeout.load());
    RMremoteKey key = ctx->pendingKey;
    // Cleared before the key is sent, so only a new RM_RETRY_LATER in this pass can store it
    // again.
    ctx->pendingKey = -1;
    return key;
  }
  return readKey(ctx, ctx->waitTimeout.load());
}

}  // namespace

void MainLoopPass(typeKelvaroContext* ctx, MainLoopClocks* clocks, KeySource readKey) {
  CheckDevices(ctx);
  CheckPlayerMode(ctx);
  if (ctx->gui) ctx->gui->CheckVisualEvents();

  RMremoteKey key = TakeKey(ctx, readKey);
  // Checked after the wait, so a stop raised meanwhile still counts in this pass. It replaces the
  // key just taken, even a re-sent one.
  if (ctx->stopRequest) {
    ctx->stopRequest = 0;
    key = RM_HW_STOP;
  }
  if (key > 0) {
    if (HasFilePlayer(ctx)) ctx->waitTimeout.store(100000);
    if (ctx->gui && ctx->gui->SendKey(key) == RM_RETRY_LATER) {
      printf("The player temporarily can't accept the command, we'll try to send it again later.\n");
      ctx->pendingKey = key;
    }
  } else if (HasFilePlayer(ctx) && ctx->waitTimeout.load() < 400000) {
    // Idle passes back off: after a key set 100000, the waits become 200000 and then 400000, where
    // the test stops the doubling.
    ctx->waitTimeout.store(ctx->waitTimeout.load() * 2);
  }

  if (ctx->player) {
    ctx->player->ProcessData();
    UpdateGui(&clocks->media, ctx);
  }
  UpdateOutputs(&clocks->outputs, ctx);
  if (ctx->standbyRequest || ctx->powerOffRequest) StandbySequence(ctx);
}
