// RMem86xxDecoder: picture, volume, TV type and scaling controls, outputs
// and audio output settings.
#include <cstdio>

#include "player/em86xx_decoder.h"

namespace {

// The decoder's fixed SCART set-up: both control signals low, mode 1.
constexpr RMuint32 kScartSignalA = 13;
constexpr RMuint32 kScartSignalB = 14;
constexpr RMuint32 kScartLow = 0;
constexpr RMuint32 kScartMode = 1;

// A chip instance for volume changes while no playback is open.
RUA* pRUA = nullptr;

constexpr RMuint32 kPictureModules[3] = {19, 18, 20};
constexpr RMuint32 kTvTypeModules[3] = {6, 10, 8};
constexpr RMuint32 kMainScaler = 6;
constexpr RMuint32 kWindow = 6038;
constexpr RMuint32 kScalingMode = 6047;
// Full width or height in window units; ScaleDisplay refuses a window that reaches beyond it.
constexpr RMint32 kFull = 4096;
constexpr RMuint32 kAudioEngine = 27;

}  // namespace

// Clearing the pointer lets a later SetVolume create a new instance instead of using the destroyed
// one.
void RMem86xxDecoder::ReleaseVolumeInstance() {
  if (pRUA) {
    RUADestroyInstance(pRUA);
    pRUA = nullptr;
  }
}

// Sends one byte to the three picture modules: the property, then (when
// given) a second property with the same byte, then the validation.
RMstatus RMem86xxDecoder::ApplyPictureByte(RMuint32 property, RMuint8 value, RMuint32 secondProperty) {
  RMstatus status = RM_OK;
  // A failed step skips the rest for that module only, and the loop goes on to the next. The
  // returned status is the one of the last module, 20.
  for (RMuint32 module : kPictureModules) {
    status = SetByte(module, property, value);
    if (status == RM_OK && secondProperty) status = SetByte(module, secondProperty, value);
    if (status == RM_OK) status = Validate(module);
  }
  return status;
}

RMstatus RMem86xxDecoder::SetBrightness(RMint8 value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_brightness = value;
  // The signed value travels as its byte pattern: -1 is sent as 255.
  return ApplyPictureByte(4044, static_cast<RMuint8>(value), 0);
}

RMstatus RMem86xxDecoder::SetContrast(RMuint8 value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_contrast = value;
  return ApplyPictureByte(4045, value, 0);
}

RMstatus RMem86xxDecoder::SetSaturation(RMuint8 value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_saturation = value;
  // Saturation is the one control here with two properties; both get the same byte before the
  // module is validated.
  return ApplyPictureByte(4046, value, 4047);
}

RMstatus RMem86xxDecoder::SetVolume(RMuint32 volume) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Stored before any attempt, so the value is kept even when the call returns an error.
  m_volume = volume;
  if (m_winding) return RM_ERROR;  // applied by the next normal-speed play
  if (m_pAudioSource) return DCCSetAudioSourceVolume(m_pAudioSource, volume);
  if (m_pMultipleAudioSource) {
    DCCAudioSource* single = nullptr;
    // With a multiple audio source the volume goes to instance 0 only.
    RMstatus status = DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(m_pMultipleAudioSource, 0, &single);
    if (status != RM_OK) return status;
    return DCCSetAudioSourceVolume(single, volume);
  }
  // No source is open, so the volume goes straight to the audio engine through an instance of its
  // own. It is created on first need, for board 0, and kept for later calls until
  // ReleaseVolumeInstance.
  if (!pRUA) {
    RMstatus status = RUACreateInstance(&pRUA, 0);
    if (status != RM_OK) {
      printf("\tRUACreateInstance fail\n");
      pRUA = nullptr;
      return status;
    }
  }
  DCCAudioSource substitute{};
  substitute.pRUA = pRUA;
  substitute.audioEngineModuleID = kAudioEngine;
  return DCCSetAudioSourceVolume(&substitute, volume);
}

RMstatus RMem86xxDecoder::SetTVType(RMTvTypes type, EMhwlibScalingMode mode) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_tvType = type;
  m_scalingMode = mode;
  // The caller's scaling mode is used for a 4:3 set only; other types send 2, although
  // m_scalingMode keeps what was asked and GetTVType reports it.
  const RMuint32 sent = type == RM_TV_4_3 ? static_cast<RMuint32>(mode) : 2u;
  for (RMuint32 module : kTvTypeModules) {
    SetU32(module, kScalingMode, sent);
    Validate(module);
  }
  if (type == RM_TV_4_3) return DCCSetRouteDisplayAspectRatio(m_pDCC, 0, 4, 3);
  return DCCSetRouteDisplayAspectRatio(m_pDCC, 0, 16, 9);
}

RMstatus RMem86xxDecoder::GetTVType(RMTvTypes* type, EMhwlibScalingMode* mode) {
  // Both pointers are required, unlike in GetTVOut, where each may be null.
  if (!type || !mode) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  *type = m_tvType;
  *mode = m_scalingMode;
  return RM_OK;
}

void RMem86xxDecoder::SetCurrentScaler(RMuint32 scaler) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_displayModule = scaler;
}

RMstatus RMem86xxDecoder::ScaleDisplay(RMuint32 scalerModule, RMuint16 x16, RMuint16 y16, RMuint16 width16,
                                       RMuint16 height16) {
  // The window is set on the main scaler alone; other modules are refused before the chip is
  // touched.
  if (scalerModule != kMainScaler) return RM_ERROR;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMuint32 window[10];
  // The values read are not used further; a scaler that cannot be read ends the call before the
  // route or window is changed.
  RMstatus status = RUAGetProperty(m_pRUA, kMainScaler, kWindow, window, sizeof window);
  if (status != RM_OK) return status;
  // Signed 32-bit arithmetic: the letterbox re-centring may go above the top.
  RMint32 x = x16, y = y16, width = width16, height = height16;
  if (m_videoMode == RM_DVD_VIDEO_16_9__4_3_LETTERBOX) {
    if (height < kFull) {
      // Letterbox enlarges the height by 4/3 around the same centre. With y 1024 and height 2048
      // the height becomes 2730 and y becomes 1024 + 1024 - 1365 = 683.
      const RMint32 enlarged = height * 4 / 3;
      // Holds up to a height of 3072, which gives exactly 4096; 3073 gives 4097 and takes the full
      // height instead.
      if (enlarged <= kFull) {
        y = y + height / 2 - enlarged / 2;
        if (y < 0) y = 0;
        height = enlarged;
      } else {
        y = 0;
        height = kFull;
      }
      // The 8-bit aspect terms cannot hold a ratio here: the route is left free.
      DCCSetRouteDisplayAspectRatio(m_pDCC, 0, 0, 0);
    } else {
      DCCSetRouteDisplayAspectRatio(m_pDCC, 0, 4, 3);
    }
  }
  // Checked after the letterbox change, since moving y to 0 or enlarging the height alters the
  // lower edge.
  if (x + width > kFull || y + height > kFull) return RM_ERROR;
  const RMuint32 value[10] = {static_cast<RMuint32>(x), static_cast<RMuint32>(y), static_cast<RMuint32>(width),
                              static_cast<RMuint32>(height), 1, 1, 2, 2, 2, 2};
  status = SetRetried(kMainScaler, kWindow, value, sizeof value);
  if (status != RM_OK) return status;
  return Validate(kMainScaler);
}

RMstatus RMem86xxDecoder::UpdateOutputs(RMuint8 autoSwitch) {
  (void)autoSwitch;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetTVOut(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace,
                                   RMuint8 flag) {
  (void)standard, (void)connector, (void)colorSpace, (void)flag;
  return RM_OK;
}

// Each pointer may be null, which EnableVideoConnector uses to fetch the connector alone.
RMstatus RMem86xxDecoder::GetTVOut(RMuint32* standard, DCCVideoConnector* connector, EMhwlibColorSpace* colorSpace) {
  if (standard) *standard = m_tvStandard;
  if (connector) *connector = m_connector;
  if (colorSpace) *colorSpace = m_colorSpace;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetDVIHDMIAutoEDID(RMuint8 on) {
  (void)on;
  return RM_OK;
}

// Reports a connection at all times, without asking the chip.
RMbool RMem86xxDecoder::GetHDMIConnected() { return 1; }

RMstatus RMem86xxDecoder::SetHDMIChip(RMuint8 chip) {
  (void)chip;
  return RM_OK;
}

RMstatus RMem86xxDecoder::EnableVideoConnector(DCCVideoConnector* connector, RMuint8 on) {
  DCCVideoConnector c = m_connector;
  // A null connector means the decoder's current one.
  if (connector) {
    c = *connector;
  } else {
    GetTVOut(nullptr, &c, nullptr);
  }
  // SCART has its own call because its two control signals and mode must be given along with the
  // switch.
  if (c == DCCVideoConnector_SCART) {
    return DCCSetSCART(m_pDCC, 0, DCCVideoConnector_SCART, on, kScartSignalA, kScartLow, kScartSignalB, kScartLow,
                       kScartMode);
  }
  return DCCEnableVideoConnector(m_pDCC, 0, c, on);
}

// Only remembered for GetSpdifMode; nothing is sent to the chip from here.
RMstatus RMem86xxDecoder::SetSpdifMode(OutputSpdif_type mode) {
  m_spdifMode = mode;
  return RM_OK;
}

RMstatus RMem86xxDecoder::GetSpdifMode(OutputSpdif_type* mode) {
  if (mode) *mode = m_spdifMode;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetAudioOutputChannels(RMuint8 channels) {
  m_audioChannels = channels;
  return RM_OK;
}

RMstatus RMem86xxDecoder::GetAudioOutputChannels(RMuint8* channels) {
  if (channels) *channels = m_audioChannels;
  return RM_OK;
}

RMstatus RMem86xxDecoder::GetDualMode(OutputDualMode_type* mode) {
  if (mode) *mode = m_dualMode;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetDualMode(OutputDualMode_type mode) {
  m_dualMode = mode;
  // The mode is stored in either case, and GetDualMode returns it. RM_OK is answered only while no
  // audio codec is set, the state SetDecodingAudioStream leaves behind.
  return m_audioCodec == kAudioCodecNone ? RM_OK : RM_ERROR;
}

RMstatus RMem86xxDecoder::EnableSPUSurface(RMuint8 on) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Both flags are cleared before the source check, so highlight and subpicture count as off even
  // when the call fails.
  m_highlightOn = 0;
  m_subpictureOn = 0;
  // Switching on needs an open video source; switching off works without one and passes a null
  // source.
  if (on && !m_pVideoSource) return RM_ERROR;
  return DCCEnableSPUSurface(m_pDCC, 0, 0, on ? m_pVideoSource : nullptr, on);
}
