// Video output chain set-up, in the order the display modules need it.
#include "testtools/output_chain.h"

#include "testtools/protocol.h"

using namespace testtools;

namespace {

constexpr RMuint32 kScaler = 6;
constexpr RMuint32 kMixer = 12;
constexpr RMuint32 kOutput15 = 15;
constexpr RMuint32 kOutput19 = 19;

constexpr RMuint32 kSource = 6019;
constexpr RMuint32 kScalerFlag = 6021;
constexpr RMuint32 kInputWindow = 6038;
constexpr RMuint32 kAlpha = 6023;
constexpr RMuint32 kValidate = 6018;
constexpr RMuint32 kEnable = 6016;
constexpr RMuint32 kLayers = 6066;
constexpr RMuint32 kMixerInput = 6067;
constexpr RMuint32 kMixerWindow = 6068;
constexpr RMuint32 kMixerState = 6069;
constexpr RMuint32 kConnection = 4051;
constexpr RMuint32 kOutputSetting6101 = 6101;
constexpr RMuint32 kOutputSetting6090 = 6090;

constexpr RMuint32 kWindow[10] = {0, 0, 4096, 4096, 1, 1, 2, 2, 2, 2};
constexpr RMuint32 kLayerRecord[7] = {17, 7, 4, 10, 6, 8, 9};
constexpr RMuint32 kConnectionRecord[3] = {12, 19, 1};
constexpr RMuint32 kScalerAlpha = 128;
constexpr RMuint32 kMixerStateOn = 2;

// The module of mixer input `n`.
RMuint32 MixerInputModule(RMuint32 n) { return (n << 16) + kMixer; }

// The size sent follows the parameter type, four bytes here and one in Byte, so the helper chosen
// has to match the width of the property.
RMstatus Word(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint32 value) {
  return SetPropertyRetry(rua, module, property, &value, sizeof value);
}

RMstatus Byte(struct RUA* rua, RMuint32 module, RMuint32 property, RMuint8 value) {
  return SetPropertyRetry(rua, module, property, &value, sizeof value);
}

// Validate, then enable: the last two steps of each display module.
RMstatus ValidateAndEnable(struct RUA* rua, RMuint32 module) {
  const RMstatus status = SetPropertyRetry(rua, module, kValidate, nullptr, 0);
  // A module that fails validation is never enabled; the validation status is returned instead.
  return status != RM_OK ? status : Byte(rua, module, kEnable, 1);
}

}  // namespace

// The source number is read from the video decoder, which is why SetUpVideoTool opens the decoder
// before calling this. A source of 0 counts as failure.
RMstatus SetUpScaler(struct RUA* rua) {
  RMuint32 source = 0;
  RMstatus status = RUAGetProperty(rua, kVideoDecoder, kSource, &source, sizeof source);
  if (status != RM_OK) return status;
  if (source == 0) return RM_ERROR;
  if ((status = Word(rua, kScaler, kSource, source)) != RM_OK) return status;
  if ((status = Byte(rua, kScaler, kScalerFlag, 0)) != RM_OK) return status;
  if ((status = SetPropertyRetry(rua, kScaler, kInputWindow, kWindow, sizeof kWindow)) != RM_OK) return status;
  if ((status = Word(rua, kScaler, kAlpha, kScalerAlpha)) != RM_OK) return status;
  // Source, flag, window and alpha are all written by now, so validation covers the complete
  // scaler settings.
  return ValidateAndEnable(rua, kScaler);
}

// The layer record goes to the mixer itself. The mixer is then asked which input belongs to the
// scaler, and every later write addresses that input.
RMstatus SetUpMixer(struct RUA* rua) {
  RMstatus status = SetPropertyRetry(rua, kMixer, kLayers, kLayerRecord, sizeof kLayerRecord);
  if (status != RM_OK) return status;
  const RMuint32 scaler = kScaler;
  RMuint32 n = 0;
  status = RUAExchangeProperty(rua, kMixer, kMixerInput, &scaler, sizeof scaler, &n, sizeof n);
  if (status != RM_OK) return status;
  // The reply goes into the upper 16 bits: n = 2 gives (2 << 16) + 12 = 131084, used from here on
  // as a module number.
  const RMuint32 input = MixerInputModule(n);
  if ((status = SetPropertyRetry(rua, input, kMixerWindow, kWindow, sizeof kWindow)) != RM_OK) return status;
  if ((status = Word(rua, input, kMixerState, kMixerStateOn)) != RM_OK) return status;
  return ValidateAndEnable(rua, input);
}

// Output 15 is connected, validated and enabled before output 19 receives its first setting. An
// error stops the sequence and leaves the earlier steps in effect.
RMstatus SetUpOutputs(struct RUA* rua) {
  RMstatus status = SetPropertyRetry(rua, kOutput15, kConnection, kConnectionRecord, sizeof kConnectionRecord);
  if (status != RM_OK) return status;
  if ((status = ValidateAndEnable(rua, kOutput15)) != RM_OK) return status;
  if ((status = Word(rua, kOutput19, kOutputSetting6101, 19)) != RM_OK) return status;
  if ((status = Word(rua, kOutput19, kOutputSetting6090, 123)) != RM_OK) return status;
  return ValidateAndEnable(rua, kOutput19);
}

// The status is dropped so that clean-up carries on. CleanUpVideoTool calls this before closing
// the decoder, which takes the source away from the scaler first.
void ClearScalerSource(struct RUA* rua) { Word(rua, kScaler, kSource, 0); }
