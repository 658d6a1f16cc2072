// RMem86xxDecoder: trick play, clocks, video mode and sub-pictures.
#include <cstdio>
#include <cstring>

#include "player/em86xx_decoder.h"
#include "player/media_player_iface.h"

namespace {

// Speeds are in 1/256 of normal: 512 is double speed, 128 half speed.
constexpr RMuint32 kNormal = 256;
constexpr RMuint32 kVolumeMode = 4168;
constexpr RMuint32 kChannelVolume = 4162;
constexpr RMuint32 kDisplayedTime = 6060;
// Stop treats this status like RM_PENDING: it reports an error instead of ending the process.
constexpr RMstatus kStopRefused = 152;

// One row holds all that VideoMode writes for a mode. Where setsScaling is false, the row's
// scaling and zoom are ignored and the values from the mode before stay in force.
struct VideoModeRow {
  RMdvdVideoMode mode;
  const char* name;
  bool setsScaling;
  EMhwlibScalingMode scaling;
  RMuint32 zoom;
  RMuint8 aspectX, aspectY;
  RMuint32 spu;
  RMuint32 videoAspect[3];
};

const VideoModeRow kVideoModes[] = {
    {RM_DVD_VIDEO_4_3__16_9_ZOOM_ON, "RM_DVD_VIDEO_4_3__16_9_ZOOM_ON", false, EMhwlibScalingMode_None, 0, 16, 9, 0, {3, 4, 3}},
    {RM_DVD_VIDEO_4_3__16_9_ZOOM_OFF, "RM_DVD_VIDEO_4_3__16_9_ZOOM_OFF", false, EMhwlibScalingMode_None, 0, 16, 9, 0, {3, 4, 3}},
    {RM_DVD_VIDEO_16_9__16_9_RECT, "RM_DVD_VIDEO_16_9__16_9_RECT", false, EMhwlibScalingMode_None, 0, 16, 9, 1, {3, 16, 9}},
    {RM_DVD_VIDEO_16_9__4_3_PANSCAN, "RM_DVD_VIDEO_16_9__4_3_PANSCAN", true, EMhwlibScalingMode_PanScan, 0, 4, 3, 3, {3, 16, 9}},
    {RM_DVD_VIDEO_16_9__4_3_LETTERBOX, "RM_DVD_VIDEO_16_9__4_3_LETTERBOX", true, EMhwlibScalingMode_LetterBox, 4096, 4, 3, 2, {3, 16, 9}},
};
// RowOf returns this row for each mode the table does not list, so the lookup cannot fail.
const VideoModeRow kOtherMode = {RM_DVD_VIDEO_4_3__4_3_RECT, "RM_DVD_VIDEO_4_3__4_3_RECT", true,
                                 EMhwlibScalingMode_LetterBox, 0, 4, 3, 0, {3, 4, 3}};

const VideoModeRow& RowOf(RMdvdVideoMode mode) {
  for (const auto& row : kVideoModes) {
    if (row.mode == mode) return row;
  }
  return kOtherMode;
}

}  // namespace

// Starts video, then audio, then the clock, so the clock does not run ahead of sources that are
// not started yet. A source that fails to play ends the process through Fatal; a clock failure is
// only returned.
RMstatus RMem86xxDecoder::PlayEx(DCCVideoPlayCommand command) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = RM_OK;
  if (m_pVideoSource) {
    status = DCCPlayVideoSource(m_pVideoSource, command);
    if (status != RM_OK) Fatal(status, "DCCPlayVideoSource");
  }
  if (m_audioCodec != kAudioCodecNone && m_pAudioSource) {
    status = DCCPlayAudioSource(m_pAudioSource);
    if (status != RM_OK) Fatal(status, "DCCPlayAudioSource");
  }
  if (m_pStcSource) status = DCCSTCPlay(m_pStcSource);
  return status;
}

// Sets sound, clock speed and play command for a speed in 1/256 units, then starts all through
// PlayEx. The speed is kept in m_playSpeed so Flush can resume it.
RMstatus RMem86xxDecoder::Forward(RMuint32 speed, RMuint8 stepAudio) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  DCCVideoPlayCommand command = DCCVideoPlayCommand_Play;
  const bool normal = speed == kNormal;
  m_winding = normal ? 0 : 1;
  // With a stored volume of 0 the channels need neither muting nor restoring.
  if (m_volume != 0) {
    // Winding mutes the eight channels; normal play gives them the stored volume.
    SetU32(m_audioEngineModule, kVolumeMode, normal ? 3 : 0);
    for (RMuint32 channel = 0; channel < 8; ++channel) {
      const RMuint32 value[2] = {channel, normal ? m_volume : 0};
      SetRetried(m_audioEngineModule, kChannelVolume, value, sizeof value);
    }
  }
  if (m_pStcSource) {
    if (normal) DCCSTCSetSpeed(m_pStcSource, 1, 1);
    else DCCSTCSetSpeed(m_pStcSource, static_cast<RMint32>(speed), kNormal);
  }
  if (normal) {
    m_audioPaused = 0;
  } else {
    // Once set, this makes ModuleOf refuse audio data; it is cleared by play at normal speed or by
    // ResumeFromStep.
    if (stepAudio) m_audioPaused = 1;
    // From eight times normal speed on (2048 / 256) only I-frames are decoded.
    if (speed >= 2048) command = DCCVideoPlayCommand_IFrame;
  }
  m_playSpeed = static_cast<RMint32>(speed);
  return PlayEx(command);
}

// The speed comes in as a positive number and is stored negated, which is how Flush recognises the
// direction. Apart from kNormal, the clock gets a negative rate and video plays I-frames only.
RMstatus RMem86xxDecoder::Backward(RMuint32 speed, RMuint8 stepAudio) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  DCCVideoPlayCommand command = DCCVideoPlayCommand_Play;
  if (speed == kNormal) {
    if (m_pStcSource) DCCSTCSetSpeed(m_pStcSource, 1, 1);
    m_audioPaused = 0;
    m_playSpeed = -static_cast<RMint32>(kNormal);
  } else {
    if (m_pStcSource) DCCSTCSetSpeed(m_pStcSource, -static_cast<RMint32>(speed), kNormal);
    if (stepAudio) m_audioPaused = 1;
    m_playSpeed = -static_cast<RMint32>(speed);
    command = DCCVideoPlayCommand_IFrame;
  }
  return PlayEx(command);
}

RMstatus RMem86xxDecoder::Play() { return Forward(kNormal, 0); }

// The clock stops first, so time stands still while the sources are paused. Only a source that is
// playing is paused, because a refused pause would end the process through Fatal.
RMstatus RMem86xxDecoder::Pause() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = RM_OK;
  if (m_pStcSource) status = DCCSTCStop(m_pStcSource);
  if (m_pAudioSource && DecoderStatePlaying(m_audioDecoderModule)) {
    status = DCCPauseAudioSource(m_pAudioSource);
    if (status != RM_OK) Fatal(status, "DCCPauseAudioSource");
  }
  if (m_pVideoSource && DecoderStatePlaying(m_videoDecoderModule)) {
    status = DCCPauseVideoSource(m_pVideoSource);
    if (status != RM_OK) Fatal(status, "DCCPauseVideoSource");
  }
  return status;
}

// Stops the clock and sets it to 0, then stops both sources. m_playSpeed stays as it is, which
// Flush depends on.
RMstatus RMem86xxDecoder::Stop(RMuint8 clearPicture) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus answer = RM_OK;
  if (m_pStcSource) {
    DCCSTCStop(m_pStcSource);
    DCCSTCSetTime(m_pStcSource, 0, 90000);
  }
  // Both results are gathered before either is judged, so a refused audio stop does not leave the
  // video running.
  RMstatus status[2] = {RM_OK, RM_OK};
  if (m_pAudioSource) status[0] = DCCStopAudioSource(m_pAudioSource);
  // The SDK's argument is the reverse of clearPicture: Flush passes 0 and sends 1, the plain Stop
  // passes 1 and sends 0.
  if (m_pVideoSource) status[1] = DCCStopVideoSource(m_pVideoSource, clearPicture == 0 ? 1 : 0);
  for (RMstatus s : status) {
    if (s == RM_OK) continue;
    if (s == RM_PENDING || s == kStopRefused) {
      answer = RM_ERROR;
    } else {
      Fatal(s, "DCCStop...Source");
    }
  }
  // The next stamped sample sets the clock again, as its old time is gone.
  m_setStcOnNextSample = 1;
  return answer;
}

RMstatus RMem86xxDecoder::Stop() {
  // A full stop forgets winding, so a later Flush starts at normal speed.
  m_playSpeed = kNormal;
  return Stop(static_cast<RMuint8>(1));
}

// Throws away queued data by stopping, then starts again in the same direction and at the same
// speed: a stored -512 becomes Backward(512), a stored 1024 becomes Forward(1024). If the stop is
// refused, nothing is restarted.
RMstatus RMem86xxDecoder::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = Stop(static_cast<RMuint8>(0));
  if (status != RM_OK) return status;
  if (m_playSpeed == static_cast<RMint32>(kNormal)) {
    status = Play();
  } else if (m_playSpeed <= 0) {
    status = Backward(static_cast<RMuint32>(-m_playSpeed), 0);
  } else {
    status = Forward(static_cast<RMuint32>(m_playSpeed), 0);
  }
  m_setStcOnNextSample = 1;
  return status;
}

// Shows one more picture and moves the clock to it. The first step also silences the audio, except
// for kAudioCodecPlayedPerStep, which is played anew with each step.
RMstatus RMem86xxDecoder::Step() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = RM_OK;
  // m_audioPaused doubles as the mark of the first step, so the audio source is stopped once and
  // not on each further step.
  if (!m_audioPaused) {
    if (m_pAudioSource && m_audioCodec != kAudioCodecPlayedPerStep && m_audioCodec != kAudioCodecNone) {
      status = DCCStopAudioSource(m_pAudioSource);
      if (status != RM_OK) Fatal(status, "DCCStopAudioSource");
    }
    m_audioPaused = 1;
  }
  if (m_audioCodec == kAudioCodecPlayedPerStep && m_pAudioSource) {
    status = DCCPlayAudioSource(m_pAudioSource);
    if (status != RM_OK) Fatal(status, "DCCPlayAudioSource");
  }
  if (m_pVideoSource) {
    status = DCCPlayVideoSource(m_pVideoSource, DCCVideoPlayCommand_Step);
    if (status != RM_OK) Fatal(status, "DCCPlayVideoSource");
    RMuint64 shown = 0;
    if (m_pStcSource && RUAGetProperty(m_pRUA, m_displayModule, kDisplayedTime, &shown, sizeof shown) == RM_OK) {
      // The displayed time counts in 45 kHz units, hence 45000 here where the stream's stamps use
      // 90000.
      status = DCCSTCSetTime(m_pStcSource, shown, 45000);
    }
  }
  return status;
}

// The clock is set to the picture on screen before play resumes, so it goes on from there; audio
// data is let through again before PlayEx starts the source.
RMstatus RMem86xxDecoder::ResumeFromStep() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMuint64 shown = 0;
  if (m_pStcSource && RUAGetProperty(m_pRUA, m_displayModule, kDisplayedTime, &shown, sizeof shown) == RM_OK) {
    DCCSTCSetTime(m_pStcSource, shown, 45000);
  }
  m_audioPaused = 0;
  return PlayEx(DCCVideoPlayCommand_Play);
}

// Gives the time in 90 kHz units. While stepping it reads the displayed picture's time instead of
// the clock.
RMstatus RMem86xxDecoder::GetSTC(RMuint64* time) {
  if (!time) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_pStcSource) return RM_ERROR;
  RMmediaPlayerIface* player = m_decoderContext->player;
  if (player && player->GetState() == MEDIA_PLAYER_STEP) {
    RMuint64 shown = 0;
    RMstatus status = RUAGetProperty(m_pRUA, m_displayModule, kDisplayedTime, &shown, sizeof shown);
    // From 45 kHz to 90 kHz: 45000 shown becomes 90000, still one second.
    if (status == RM_OK) *time = shown * 2;
    return status;
  }
  return DCCSTCGetTime(m_pStcSource, time, 90000);
}

RMstatus RMem86xxDecoder::get_stb(RMuint32 a, RMuint64* time) {
  (void)a;
  if (!time) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_pStcSource) return RM_ERROR;
  return DCCSTCGetTime(m_pStcSource, time, 90000);
}

// Gives whole seconds taken from the clock, not from the picture itself: at a resolution of 90000,
// 450000 ticks give 5. The fraction is dropped.
RMstatus RMem86xxDecoder::GetTimeDisplayedFrame(RMSampleType type, RMuint64* time) {
  if (!time || (type != RM_SAMPLE_AUDIO && type != RM_SAMPLE_VIDEO)) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_pStcSource) return RM_ERROR;
  RMuint32 resolution = 0;
  RMstatus status = DCCSTCGetTimeResolution(m_pStcSource, type == RM_SAMPLE_VIDEO ? 1 : 2, &resolution);
  if (status != RM_OK) return status;
  // Guards the division below.
  if (resolution == 0) return RM_ERROR;
  RMuint64 ticks = 0;
  status = DCCSTCGetTime(m_pStcSource, &ticks, resolution);
  if (status != RM_OK) return status;
  *time = ticks / resolution;
  return RM_OK;
}

// Brings display, route, sub-picture and video decoder in line with one table row. An unchanged
// mode is skipped; force writes it all again, for instance when the modules have changed under the
// same mode.
RMstatus RMem86xxDecoder::VideoMode(RMuint32 a, RMdvdVideoMode mode, RMuint8 force) {
  (void)a;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (mode == m_videoMode && !force) return RM_OK;
  m_videoMode = mode;
  const VideoModeRow& row = RowOf(mode);
  printf("Video Mode: %s\n", row.name);
  if (row.setsScaling) {
    m_scalingMode = row.scaling;
    m_zoom[0] = m_zoom[1] = row.zoom;
  }
  // m_scalingMode is used rather than the row's value, because a row without its own scaling keeps
  // the earlier one.
  SetU32(m_displayModule, 6047, static_cast<RMuint32>(m_scalingMode));
  SetRetried(m_displayModule, 6050, m_zoom, sizeof m_zoom);
  // One validate follows both display writes, as the constructor does after its routing.
  Validate(m_displayModule);
  DCCSetRouteDisplayAspectRatio(m_pDCC, 0, row.aspectX, row.aspectY);
  SetU32(m_spuDecoderModule, 6204, row.spu);
  SetRetried(m_videoDecoderModule, 4122, row.videoAspect, sizeof row.videoAspect);
  SetU32(m_videoDecoderModule, 4123, static_cast<RMuint32>(m_scalingMode));
  return RM_OK;
}

// The caller must supply 64 readable bytes; a null palette is refused.
RMstatus RMem86xxDecoder::SetSubpicturePalette(RMuint32 a, RMuint8* palette) {
  (void)a;
  if (!palette) return RM_ERROR;
  RMuint8 copy[64];
  std::memcpy(copy, palette, sizeof copy);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return SetRetried(m_spuDecoderModule, 6203, copy, sizeof copy);
}

RMstatus RMem86xxDecoder::SubPictureOn(RMuint8 on) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (on == m_subpictureOn) return RM_OK;
  RMstatus status = SetByte(m_spuDecoderModule, 6205, on);
  // Remembered only on success, so after a failure the same call is not taken for a repeat and
  // tries again.
  if (status == RM_OK) m_subpictureOn = on;
  return status;
}

// The values are stored even while the highlight is off, and HilightOn sends them later. Nothing
// is written to the chip until then.
RMstatus RMem86xxDecoder::SubPictureHilight(RMuint32 a, RMuint16 b, RMuint16 c, RMuint16 d, RMuint16 e, RMuint32 f,
                                            RMuint32 g) {
  (void)a;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The last two values are cut to 16 bits: 0x12345 is kept as 0x2345.
  const RMuint16 values[6] = {b, c, d, e, static_cast<RMuint16>(f), static_cast<RMuint16>(g)};
  std::memcpy(m_highlight.value, values, sizeof values);
  m_highlight.on = m_highlightOn;
  m_highlight.minusOne = -1;
  m_highlight.one = 1;
  if (!m_highlightOn) return RM_OK;
  return SetRetried(m_spuDecoderModule, 6206, &m_highlight, sizeof m_highlight);
}

// Sends the record last filled by SubPictureHilight with the new on value. m_highlightOn follows
// only on success, so a failed switch can be repeated.
RMstatus RMem86xxDecoder::HilightOn(RMuint8 on) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_highlight.on = on;
  if (on == m_highlightOn) return RM_OK;
  RMstatus status = SetRetried(m_spuDecoderModule, 6206, &m_highlight, sizeof m_highlight);
  if (status == RM_OK) m_highlightOn = on;
  return status;
}
