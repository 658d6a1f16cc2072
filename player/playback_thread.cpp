// The "PlaybackThread": prepares the run record and option blocks, sends
// videos and music to the external player and runs pictures through
// detection and the SDK's loops.
#include <cstdio>

#include "player/decoder_iface.h"
#include "player/detection.h"
#include "player/file_player.h"
#include "player/picture_display.h"
#include "player/picture_model.h"
#include "base/player_host.h"
#include "dcc.h"
#include "rua.h"

namespace {

// Runs one playback from start to finish on its own thread. RunPlayback fills the shared run
// record and option blocks, then PlayDetected either hands the file to the external player or
// detects its application and passes it to RunApplication. The model flag chosen at the thread
// entry travels down this chain and decides whether pictures run the slide show model or the
// single picture loop. RunApplication saves the global option blocks before a loop and restores
// them afterwards, because the loops and the retry may change them.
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
  // Only exactly 6 channels select surround, giving mask 96 and code 35. Any other count, 8 for
  // example, is set up as stereo with mask 32 and code 2, as is a run without a decoder.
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
  // Without a decoder, or when it gives no mode, the value from before stays in place.
  if (decoder && decoder->GetSpdifMode(&spdif) == RM_OK) audio_opt[0].spdif_mode = static_cast<RMuint32>(spdif);
}

// The option blocks and the run record as they were before a run.
struct SavedBlocks {
  playback_options play;
  demux_options demux;
  audio_options audio[2];
  video_options video;
  // A shallow copy: its pointers lead to the global blocks, whose contents are kept in the members
  // above.
  mono_info app;
};

SavedBlocks Save(const mono_info* app) {
  return SavedBlocks{play_opt, demux_opt, {audio_opt[0], audio_opt[1]}, video_opt, *app};
}

// Also undoes the picture kind that PictureWithRetry sets to none, so the change does not outlast
// the run.
void Restore(const SavedBlocks& saved, mono_info* app) {
  play_opt = saved.play;
  demux_opt = saved.demux;
  audio_opt[0] = saved.audio[0];
  audio_opt[1] = saved.audio[1];
  video_opt = saved.video;
  *app = saved.app;
}

// A loop's result as a status: > 0 itself, 0 success, < 0 failure.
RMstatus StatusOf(RMint32 r) {
  // A result of 5 comes back as status 5, while -1 becomes RM_ERROR.
  if (r > 0) return static_cast<RMstatus>(r);
  return r == 0 ? RM_OK : RM_ERROR;
}

// The picture loop; when it fails for a picture kind, once more as kind 0
// with the kind's scaler told so (property 6016). That run shows nothing:
// the controller hears that the picture is not shown.
RMint32 PictureWithRetry(mono_info* app, RMplayerHost* host) {
  RMint32 r = main_picture1(app);
  // A picture that already has no kind gets no second try, which limits the loop to two runs.
  if (r == 0 || app->picture_kind == RM_PICTURE_NONE) return r;
  if (host) host->PictureNotShown(app->play_opt->path);
  RMuint32 scaler = 0;
  // The scaler is looked up by the old kind, so this must come before the kind is cleared below.
  if (DCCGetScalerModuleID(static_cast<DCC*>(app->dcc), 0, 1, app->picture_kind, &scaler) == RM_OK) {
    const RMuint8 one = 1;
    RUASetProperty(static_cast<RUA*>(app->rua), scaler, 6016, &one, sizeof one);
  }
  app->picture_kind = RM_PICTURE_NONE;
  return main_picture1(app);
}

}  // namespace

void* RMfilePlayer::PlaybackThreadEntry(void* player) {
  return RunPlayback(static_cast<RMfilePlayer*>(player), false);
}

void* RMfilePlayer::kq_PlaybackThreadEntry(void* player) {
  return RunPlayback(static_cast<RMfilePlayer*>(player), true);
}

void* RMfilePlayer::RunPlayback(RMfilePlayer* self, bool model) {
  s_onPlaybackThread = true;
  // Waits 100000 microseconds, a tenth of a second, before touching the decoder.
  RMMicroSecondSleep(100000);
  RMdecoderIface* decoder = self->m_context->decoder;
  FillRunRecord(&app_params, decoder);
  SetAudioOutput(decoder);
  self->SetStreamInfo(nullptr);
  if (decoder) decoder->ResetDCCLeaveDisplay();
  // In order: standard definition off, keep the system application, keep the AVI application. A 0
  // in the second or third place would make PlayDetected swap in the demux or AVI pull
  // application.
  const RMuint8 options[3] = {0, 1, 1};
  // A stop that came before the run started leaves nothing to play.
  if (!self->m_quit) {
    const RMstatus status = model ? self->kq_PlayFile(&app_params, options) : self->PlayFile(&app_params, options);
    if (status != RM_OK) self->FlagDiscError();
  }
  // Reached on every way through, including a stop before the start. End of stream is set before
  // the run is marked inactive.
  self->m_endOfStream = 1;
  self->m_runActive = false;
  return nullptr;
}

RMstatus RMfilePlayer::PlayFile(mono_info* app, const RMuint8 options[3]) { return PlayDetected(app, options, false); }

RMstatus RMfilePlayer::kq_PlayFile(mono_info* app, const RMuint8 options[3]) { return PlayDetected(app, options, true); }

RMstatus RMfilePlayer::PlayDetected(mono_info* app, const RMuint8 options[3], bool model) {
  RMplayerHost* gui = PlayerHost(m_context);
  // Music leaves the background on screen; the other media types take it away first.
  if (p_media_type != kMediaTypeMusic && gui) gui->undisplay_bg();
  printf("P_PASS_PIC_DETECT!!!!!!!!!!!!!(p_media_type=%d)\n", static_cast<int>(p_media_type.load()));
  rfp_detect_options detect{};
  detect.standard_definition = options[0];
  char* path = const_cast<char*>(app->play_opt->path);
  // A video may be given another media type here, which is why the kind is read only afterwards,
  // once, for the tests below.
  if (p_media_type == kMediaTypeVideo) p_media_type = static_cast<RMint32>(p_detect_special_video(path));
  const RMint32 kind = p_media_type;
  if (kind == kMediaTypeMkv) return p_PlayFile_rmfp(path);
  // Depends on the order of the media type constants: each value below the picture type goes to
  // the external player, and the rest continue to detection.
  if (kind < kMediaTypePicture) {
    printf(model ? "rku using p_PlayFile_rmfp\n" : "rku using p_PlayFile_rmfp 2\n");
    return p_PlayFile_rmfp(path);
  }
  printf("use special detect!!\n");
  rfp_application application = RFP_APP_NONE;
  rfp_stream_info info{};
  RMstatus status = p_rfp_detect(app, &detect, &application, &info);
  // Nothing has been changed yet, so a failed detection simply returns; RunPlayback then flags the
  // error.
  if (status != RM_OK) return status;
  if (application == RFP_APP_SYSTEM && options[1] == 0) application = RFP_APP_DEMUX;
  if (application == RFP_APP_AVI && options[2] == 0) application = RFP_APP_AVI_PULL;
  typeKelvaroFileParameters parameters{};
  bool fallback = false;
  // A slide show always runs the picture model; only a single picture may
  // go through the video decoder.
  if (!model && gui && gui->GetFileParameters(&parameters) == RM_OK && info.format == RM_FORMAT_JPEG &&
      parameters.hardwarePictureDecoding) {
    application = RFP_APP_VIDEO;
    // Set before RunApplication takes its copy, so the restore there puts the 1 back. The fallback
    // at the end therefore has to clear it by hand.
    app->play_opt->jpeg_through_video = 1;
    fallback = true;
  }
  // The fallback stays false for a slide show, so its result is returned as it is.
  status = model ? kq_rfp_play(app, application) : p_rfp_play(app, application);
  if (status == RM_OK || !fallback) return status;
  // The video decoder refused the picture: the SDK's picture application.
  app->play_opt->jpeg_through_video = 0;
  return StatusOf(rfp_play(app, RFP_APP_PICTURE));
}

RMstatus RMfilePlayer::p_rfp_play(mono_info* app, rfp_application application) {
  printf("...............p_rfp_play()...............................\n");
  return RunApplication(app, application, false);
}

RMstatus RMfilePlayer::kq_rfp_play(mono_info* app, rfp_application application) {
  printf("...............kq_rfp_play()...............................\n");
  return RunApplication(app, application, true);
}

RMstatus RMfilePlayer::RunApplication(mono_info* app, rfp_application application, bool model) {
  // These checks come before the blocks are saved, so the early returns have nothing to restore.
  // They depend on the order of the application constants: AVI pull fails, and values above it
  // return success without running a loop.
  if (application == RFP_APP_NONE || application == RFP_APP_AVI_PULL) return RM_ERROR;
  if (application > RFP_APP_AVI_PULL) return RM_OK;
  const SavedBlocks saved = Save(app);
  // Tested before the JPEG redirect below, so a picture redirected from the video application
  // keeps its display setting, while one detected as a picture has the display disabled.
  if (application != RFP_APP_SYSTEM && application != RFP_APP_VIDEO && application != RFP_APP_DEMUX) {
    video_opt.display_enable = 0;
  }
  // A JPEG the video decoder cannot take goes the picture way.
  if (application == RFP_APP_VIDEO && app->video_opt->jpeg_sampling == 255 && app->picture_kind != RM_PICTURE_NONE) {
    application = RFP_APP_PICTURE;
  }
  RMint32 r = 0;
  switch (application) {
    case RFP_APP_SYSTEM: r = main_psfdemux(app); break;
    case RFP_APP_DEMUX: r = main_demux(app); break;
    case RFP_APP_VIDEO: r = main_video(app); break;
    case RFP_APP_AUDIO: r = main_audio(app); break;
    case RFP_APP_AVI: r = main_avi_push(app); break;
    case RFP_APP_ASF: r = main_asf(app); break;
    case RFP_APP_MP4: r = main_mp4(app); break;
    // Takes the picture application and any other value without a case of its own.
    default: r = model ? kq_main_picture1(app, this) : PictureWithRetry(app, PlayerHost(m_context)); break;
  }
  // Each case breaks out to this point, so the blocks are restored whether the loop succeeded or
  // failed.
  Restore(saved, app);
  return StatusOf(r);
}
