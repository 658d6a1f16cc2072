// Picture controls, volume and mute through the current decoder, the steps
// of their sliders, the audio output settings and storing the slider values.
#include <cstdio>

#include "controller/command_ids.h"
#include "controller/gui_core.h"
#include "controller/messages.h"
#include "controller/settings.h"
#include "controller/sliders.h"
#include "gui/gui_navigation.h"
#include "player/decoder_iface.h"

namespace {

// S/PDIF modes the decoder takes for the two audio outputs.
constexpr RMuint32 kSpdifAnalog = 3, kSpdifDigital = 33;

}  // namespace

// Brightness is signed, -128 to 127, while contrast and saturation run from 0 to 255. These
// setters leave m_settings alone, so the caller records the value after RM_OK.
RMstatus GuiCore::SetBrightness(RMint8 value) {
  return m_context->decoder ? m_context->decoder->SetBrightness(value) : RM_ERROR;
}

RMstatus GuiCore::SetContrast(RMuint8 value) {
  return m_context->decoder ? m_context->decoder->SetContrast(value) : RM_ERROR;
}

RMstatus GuiCore::SetSaturation(RMuint8 value) {
  return m_context->decoder ? m_context->decoder->SetSaturation(value) : RM_ERROR;
}

// Leaves m_settings.volume untouched, which lets HandleMute silence the decoder with level 0 and
// later restore the stored level.
RMstatus GuiCore::SetVolume(RMuint32 level) {
  printf("\tm_context->decoder: 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_context->decoder)));
  return m_context->decoder ? m_context->decoder->SetVolume(level) : RM_ERROR;
}

// Takes the command id, not a mode, and answers RM_ERROR for ids other than these two, so a caller
// can store the id after RM_OK.
RMstatus GuiCore::SetAudioOut(RMuint32 commandId) {
  if (!m_context->decoder) return RM_ERROR;
  if (IsCommand(commandId, CommandId::kSetAnalogDpcm))
    return m_context->decoder->SetSpdifMode(static_cast<OutputSpdif_type>(kSpdifAnalog));
  if (IsCommand(commandId, CommandId::kSetEncodedDigital))
    return m_context->decoder->SetSpdifMode(static_cast<OutputSpdif_type>(kSpdifDigital));
  return RM_ERROR;
}

// Stereo becomes 2 output channels and multichannel 6; the decoder is left alone for any other id.
RMstatus GuiCore::SetAudioChannels(RMuint32 commandId) {
  if (!m_context->decoder) return RM_ERROR;
  if (IsCommand(commandId, CommandId::kSetAudioStereo)) return m_context->decoder->SetAudioOutputChannels(2);
  if (IsCommand(commandId, CommandId::kSetAudioMultichannel)) return m_context->decoder->SetAudioOutputChannels(6);
  return RM_ERROR;
}

// One step of the focused picture slider; the step is 256 / steps, and a
// value beyond the setting's range is ignored.
RMstatus GuiCore::SetBCSCommand(RMuint32 id) {
  if (!initialised || !m_pnav) return RM_ERROR;
  guiSliderType slider{};
  const RMstatus got = m_pnav->GetSlider(m_pnav->m_currentObject, &slider);
  if (got != RM_OK) return got;
  // The focus may be on another slider, such as the volume, which has no picture value to change.
  if (slider.id != kSliderBrightness && slider.id != kSliderContrast && slider.id != kSliderSaturation) return RM_ERROR;
  if (!IsCommand(id, CommandId::kSliderStepUp) && !IsCommand(id, CommandId::kSliderStepDown)) return RM_ERROR;
  const RMuint32 steps = slider.part.steps;
  if (steps == 0) return RM_OK;
  // With 32 steps one step is 8. Brightness 120 stepped up would be 128, above 127, so it stays at
  // 120 instead of stopping at the limit. The zero test above protects this division.
  const RMint32 step = static_cast<RMint32>(256 / steps);
  const bool brightness = slider.id == kSliderBrightness;
  RMint32 current = brightness ? m_settings.brightness
                               : (slider.id == kSliderContrast ? m_settings.contrast : m_settings.saturation);
  RMint32 next;
  if (IsCommand(id, CommandId::kSliderStepUp)) {
    if (slider.part.thumbStep >= steps - 1) return RM_OK;
    next = current + step;
    if (next > (brightness ? 127 : 255)) return RM_OK;
  } else {
    if (slider.part.thumbStep == 0) return RM_OK;
    next = current - step;
    if (next < (brightness ? -128 : 0)) return RM_OK;
  }
  RMstatus status;
  if (brightness) {
    // The range checks above make the narrowing casts exact. A setting changes only after the
    // decoder has accepted the value, so a refused step leaves setting and slider as they were.
    status = SetBrightness(static_cast<RMint8>(next));
    if (status == RM_OK) m_settings.brightness = static_cast<RMint8>(next);
  } else if (slider.id == kSliderContrast) {
    status = SetContrast(static_cast<RMuint8>(next));
    if (status == RM_OK) m_settings.contrast = static_cast<RMuint8>(next);
  } else {
    status = SetSaturation(static_cast<RMuint8>(next));
    if (status == RM_OK) m_settings.saturation = static_cast<RMuint8>(next);
  }
  if (status != RM_OK) return status;
  return m_pnav->DisplaySlider(slider.id, next);
}

// Moves one entry through VolumeLevels, starting from the slider's thumb and not from the stored
// level. next stays -1 when the thumb is at an end or the id is no step; the slider is then
// redrawn with the present volume.
RMstatus GuiCore::SetVolumeCommand(RMuint32 id) {
  if (!initialised || !m_pnav) return RM_ERROR;
  guiSliderType slider{};
  const RMstatus got = m_pnav->GetSlider(kSliderVolume, &slider);
  printf("\tm_pnav->GetSlider: %d\n", static_cast<int>(got));
  if (got != RM_OK) return got;
  printf("\tcommandId: 0x%08x\n", static_cast<unsigned>(id));
  printf("\tslider.object.stepnumber: %d\n", static_cast<int>(slider.part.thumbStep));
  const int thumb = slider.part.thumbStep;
  int next = -1;
  if (IsCommand(id, CommandId::kSliderStepUp) && thumb + 1 < slider.part.steps) next = thumb + 1;
  if (IsCommand(id, CommandId::kSliderStepDown) && thumb > 0) next = thumb - 1;
  if (next >= 32) next = 31;  // the level table's last entry
  if (next >= 0 && SetVolume(VolumeLevels[next]) == RM_OK) m_settings.volume = VolumeLevels[next];
  const RMstatus drawn = m_pnav->DisplaySlider(kSliderVolume, static_cast<RMint32>(m_settings.volume));
  // Comes after the volume is stored, because unmuting sets the decoder from m_settings.volume. It
  // runs even when the step changed nothing.
  ResetMute();
  return drawn;
}

// Toggles between level 0 and the stored volume; the stored volume itself is kept, so unmuting
// finds it again.
RMstatus GuiCore::HandleMute() {
  const RMuint8 mute = muted ? 0 : 1;
  const RMstatus status = SetVolume(mute ? 0 : m_settings.volume);
  // With the player closed a failed volume call is accepted, so mute can still be switched then.
  // Otherwise a failure leaves the flag unchanged.
  if (status != RM_OK && playerState != MEDIA_PLAYER_CLOSE) return RM_ERROR;
  muted = mute;
  if (!m_pnav) return RM_OK;
  if (mute) {
    m_pnav->p_GenericEvent_Keep(kMessageMuted, 1);
  } else {
    RemoveEventBitmap();
    RestoreNonTimedEvent();
  }
  return RM_OK;
}

// HandleMute is a toggle, so calling it while not muted would mute. RM_ERROR here just means that
// there was nothing to lift.
RMstatus GuiCore::ResetMute() { return muted ? HandleMute() : RM_ERROR; }

// The picture and volume settings to the store: the picture values one by
// one, then the volume with the save script.
void GuiCore::p_HandleSaveSetting() {
  printf("p_HandleSaveSetting() br=%d con=%d sat=%d aud=%u\n", static_cast<int>(m_settings.brightness),
         static_cast<int>(m_settings.contrast), static_cast<int>(m_settings.saturation),
         static_cast<unsigned>(m_settings.volume));
  SetupSetNumber("BRIGHTNESS", static_cast<RMint32>(m_settings.brightness), "exec3");
  SetupSetNumber("CONTRAST", static_cast<RMint32>(m_settings.contrast), "exec3");
  SetupSetNumber("SATUTATION", static_cast<RMint32>(m_settings.saturation), "exec3");
  SetupSetNumber("VOLUME", static_cast<RMuint32>(m_settings.volume), "exec1");
  SetupSave();
}
