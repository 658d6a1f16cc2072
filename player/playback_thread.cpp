// The "PlaybackThread": prepares the run record and option blocks, sends
// videos and music to the external player and runs pictures through
// detection and the SDK's loops.
#include <cstdio>

#include "player/decoder_iface.h"
#include "player/detection.h"
#include "player/file_player.h"
#include "player/picture_stand_in.h"

namespace {

void FillRunRecord(mono_info* app, RMdecoderIface* decoder) {
  app->dcc = decoder ? decoder->GetDCCInstance() : nullptr;
  app->rua = decoder ? decoder->GetRUAInstance() : nullptr;
  app->reserved = 0;
  app->picture_kind = 0;
  app->play_opt = &play_opt;
  app->video_opt = &video_opt;
  app->audio_opt = audio_opt;
  app->demux_opt = &demux_opt;
}

void SetAudioOutput(RMdecoderIface* decoder) {
  RMuint8 channels = 2;
  if (decoder) decoder->GetAudioOutputChannels(&channels);
  const bool surround = channels == 6;
  audio_opt[0].multichannel = surround ? 1 : 0;
  audio_opt[0].channel_mask = surround ? 96 : 32;
  audio_opt[0].channel_code = surround ? 35 : 2;
  printf("Output Channels %s\n", surround ? "5.1" : "2");
  audio_opt[0].downmix = 1;
  audio_opt[0].lfe = 0;
  video_opt.display_enable = 1;
  video_opt.display_mode = 0;
  OutputSpdif_type spdif{};
  if (decoder && decoder->GetSpdifMode(&spdif) == RM_OK) audio_opt[0].spdif_mode = static_cast<RMuint32>(spdif);
}

// The option blocks and the run record as they were before a run.
struct SavedBlocks {
  playback_options play;
  demux_options demux;
  audio_options audio[2];
  video_options video;
  mono_info app;
};

SavedBlocks Save(const mono_info* app) {
  return SavedBlocks{play_opt, demux_opt, {audio_opt[0], audio_opt[1]}, video_opt, *app};
}

void Restore(const SavedBlocks& saved, mono_info* app) {
  play_opt = saved.play;
  demux_opt = saved.demux;
  audio_opt[0] = saved.audio[0];
  audio_opt[1] = saved.audio[1];
  video_opt = saved.video;
  *app = saved.app;
}

}  // namespace

void* RMfilePlayer::PlaybackThreadEntry(void* player) {
  s_onPlaybackThread = true;
  auto* self = static_cast<RMfilePlayer*>(player);
  RMMicroSecondSleep(100000);
  RMdecoderIface* decoder = self->m_context->decoder;
  FillRunRecord(&app_params, decoder);
  SetAudioOutput(decoder);
  self->SetStreamInfo(nullptr);
  if (decoder) decoder->ResetDCCLeaveDisplay();
  const RMuint8 options[3] = {0, 1, 1};
  // A stop that came before the run started leaves nothing to play.
  if (!self->m_quit && self->PlayFile(&app_params, options) != RM_OK) self->FlagDiscError();
  self->m_endOfStream = 1;
  self->m_runActive = false;
  return nullptr;
}

RMstatus RMfilePlayer::PlayFile(mono_info* app, const RMuint8 options[3]) {
  // Hiding the navigation's background waits for the navigation.
  printf("P_PASS_PIC_DETECT!!!!!!!!!!!!!(p_media_type=%d)\n", static_cast<int>(p_media_type.load()));
  rfp_detect_options detect{};
  detect.standard_definition = options[0];
  char* path = const_cast<char*>(app->play_opt->path);
  if (p_media_type == 1) p_media_type = static_cast<RMint32>(p_detect_special_video(path));
  const RMint32 kind = p_media_type;
  if (kind == 5) return p_PlayFile_rmfp(path);
  if (kind < 3) {
    printf("rku using p_PlayFile_rmfp 2\n");
    return p_PlayFile_rmfp(path);
  }
  printf("use special detect!!\n");
  rfp_application application = RFP_APP_NONE;
  rfp_stream_info info{};
  RMstatus status = p_rfp_detect(app, &detect, &application, &info);
  if (status != RM_OK) return status;
  if (application == RFP_APP_SYSTEM && options[1] == 0) application = RFP_APP_DEMUX;
  if (application == RFP_APP_AVI && options[2] == 0) application = RFP_APP_AVI_PULL;
  // The JPEG-through-video setting needs the controller's file parameters,
  // which do not exist yet: pictures take the picture application.
  return p_rfp_play(app, application);
}

RMstatus RMfilePlayer::p_rfp_play(mono_info* app, rfp_application application) {
  printf("...............p_rfp_play()...............................\n");
  const SavedBlocks saved = Save(app);
  if (application != RFP_APP_SYSTEM && application != RFP_APP_VIDEO && application != RFP_APP_DEMUX) {
    video_opt.display_enable = 0;
  }
  RMint32 r = 0;
  switch (application) {
    case RFP_APP_PICTURE:
      r = main_picture1(app);
      break;
    case RFP_APP_NONE:
    case RFP_APP_AVI_PULL:
      Restore(saved, app);
      return RM_ERROR;
    case RFP_APP_SYSTEM:
    case RFP_APP_DEMUX:
    case RFP_APP_VIDEO:
    case RFP_APP_AUDIO:
    case RFP_APP_AVI:
    case RFP_APP_ASF:
    case RFP_APP_MP4:
      // The sample player's stream loops do not exist yet.
      printf("p_rfp_play: no loop for application %u\n", static_cast<unsigned>(application));
      r = -1;
      break;
    default:
      Restore(saved, app);
      return RM_OK;
  }
  Restore(saved, app);
  if (r > 0) return static_cast<RMstatus>(r);
  return r == 0 ? RM_OK : RM_ERROR;
}
