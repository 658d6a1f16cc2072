// RMem86xxDecoder: chip set-up and teardown, the borrowed playback handles
// and the property helpers shared by the decoder's files.
#include <cstdio>
#include <cstdlib>

#include "base/video_output.h"
#include "player/em86xx_decoder.h"
#include "rmcore.h"

namespace {

constexpr RMuint32 kDisplayBlock = 12;
constexpr RMuint32 kValidate = 6018;
constexpr RMuint32 kDisplayRouting = 6066;
// Retries of a pending property: short sleeps for about a second (scaled).
constexpr int kPendingTries = 100;
// A hundred tries of 10000 microseconds make the one second named in SetRetried's message, so the
// three must change together.
constexpr RMuint64 kPendingSleepUs = 10000;

}  // namespace

// The order is fixed: the chip instance comes first, DCC is opened on top of it, and only then can
// properties be written. A failure before the end exits the process.
RMem86xxDecoder::RMem86xxDecoder(typeKelvaroContext* ctx, RMuint8 hdProfile)
    : RMdecoderIface(ctx), m_hdProfile(hdProfile) {
  if (RUACreateInstance(&m_pRUA, ctx->boardNumber) != RM_OK) {
    m_pRUA = nullptr;
    exit(1);
  }
  // m_constructed is still false here, so CleanallAndExit releases what was opened and exits
  // without deleting the half-made object.
  if (DCCOpen(m_pRUA, &m_pDCC) != RM_OK || DCCInitMicroCodeEx(m_pDCC, 0) != RM_OK) CleanallAndExit(0);
  DCCSetRouteDisplayAspectRatio(m_pDCC, 0, 4, 3);
  init_video_command();
  const RMuint32 routing[7] = {17, 4, 10, 7, 6, 8, 9};
  SetRetried(kDisplayBlock, kDisplayRouting, routing, sizeof routing);
  SetRetried(kDisplayBlock, kValidate, nullptr, 0);
  // From here on CleanallAndExit may delete the object, as the whole set-up is done.
  m_constructed = true;
}

RMem86xxDecoder::~RMem86xxDecoder() {
  uninit_video_command();
  Close();
  ReleaseChip();
}

// DCC was opened on the chip instance, so it is closed before that instance is destroyed. Nulling
// each handle lets a second call pass over it.
void RMem86xxDecoder::ReleaseChip() {
  if (m_pDCC) {
    DCCClose(m_pDCC);
    m_pDCC = nullptr;
  }
  if (m_pRUA) {
    RUADestroyInstance(m_pRUA);
    m_pRUA = nullptr;
  }
  ReleaseVolumeInstance();
}

// Any non-zero argument makes this a no-op; with 0 it does not return. The object must come from
// new, because a finished one is deleted here.
void RMem86xxDecoder::CleanallAndExit(RMuint8 keepRunning) {
  if (keepRunning) return;
  if (!m_constructed) {
    // Still being made: release what was opened; the object is not ours to delete.
    ReleaseChip();
    exit(1);
  }
  // The context must not keep a pointer to the object deleted on the next line; another decoder
  // registered there is left alone.
  if (m_decoderContext && m_decoderContext->decoder == this) m_decoderContext->decoder = nullptr;
  delete this;
  exit(1);
}

void RMem86xxDecoder::Fatal(RMstatus status, const char* what) {
  fprintf(stderr, "RMem86xxDecoder: %s failed (%s), exiting\n", what, RMstatusToString(status));
  CleanallAndExit(0);
}

namespace {

// Clean-ups run every step; the first failure is their answer.
void KeepFirstFailure(RMstatus* first, RMstatus step) {
  if (*first == RM_OK && step != RM_OK) *first = step;
}

}  // namespace

// Sources are stopped before CloseDecoder closes them, and the pools go last, once no source is
// left to read their buffers. A failing step does not prevent the later ones, and a second call
// finds null handles and does little.
RMstatus RMem86xxDecoder::Close() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = RM_OK;
  if (m_pAudioSource) KeepFirstFailure(&status, DCCStopAudioSource(m_pAudioSource));
  if (m_pVideoSource) KeepFirstFailure(&status, DCCStopVideoSource(m_pVideoSource, 0));
  m_setStcOnNextSample = 1;
  KeepFirstFailure(&status, CloseDecoder());
  if (m_mainPool) {
    KeepFirstFailure(&status, RUAClosePool(m_mainPool));
    m_mainPool = nullptr;
  }
  if (m_videoPool2) {
    KeepFirstFailure(&status, RUAClosePool(m_videoPool2));
    m_videoPool2 = nullptr;
  }
  m_sendEnabled = 0;
  m_audioCodec = kAudioCodecNone;
  return status;
}

// Closes only the sources and the clock; the pools stay open for the next stream.
RMstatus RMem86xxDecoder::CloseDecoder() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RMstatus status = RM_OK;
  if (m_pVideoSource) {
    KeepFirstFailure(&status, DCCCloseVideoSource(m_pVideoSource));
    m_pVideoSource = nullptr;
  }
  if (m_pAudioSource) {
    KeepFirstFailure(&status, DCCCloseAudioSource(m_pAudioSource));
    m_pAudioSource = nullptr;
  }
  if (m_pStcSource) {
    KeepFirstFailure(&status, DCCSTCClose(m_pStcSource));
    m_pStcSource = nullptr;
  }
  return status;
}

RMstatus RMem86xxDecoder::ResetDCCLeaveDisplay() { return DCCInitMicroCodeEx(m_pDCC, 1); }

// Takes over handles and module numbers that the caller opened. From then on CloseDecoder will
// close the three sources, unless ResetDCCInfo drops them first.
void RMem86xxDecoder::SetDCCInfo(void* record) {
  if (!record) return;
  const DCCContextInfo* info = static_cast<const DCCContextInfo*>(record);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_pVideoSource = info->pVideoSource;
  m_pAudioSource = info->pAudioSource;
  m_pMultipleAudioSource = info->pMultipleAudioSource;
  m_pStcSource = info->pStcSource;
  m_displayModule = info->displayModuleID;
  m_videoDecoderModule = info->videoDecoderModuleID;
  m_audioDecoderModule = info->audioDecoderModuleID;
  m_audioEngineModule = info->audioEngineModuleID;
  m_spuDecoderModule = info->spuDecoderModuleID;
  m_demuxHandle = info->demuxHandle;
  m_demuxModule = info->demuxModuleID;
  // Volume, picture and TV settings are kept in members, so they are applied again to the modules
  // just taken over.
  SetVolume(m_volume);
  SetBrightness(m_brightness);
  SetContrast(m_contrast);
  SetSaturation(m_saturation);
  SetTVType(m_tvType, m_scalingMode);
}

// Forgets the handles without closing them. Module numbers become 0, which ModuleOf and
// DecoderStatePlaying treat as no module.
void RMem86xxDecoder::ResetDCCInfo() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_pVideoSource = nullptr;
  m_pAudioSource = nullptr;
  m_demuxHandle = nullptr;
  m_pMultipleAudioSource = nullptr;
  m_pStcSource = nullptr;
  m_displayModule = 0;
  m_videoDecoderModule = 0;
  m_audioDecoderModule = 0;
  m_audioEngineModule = 0;
  m_demuxModule = 0;
  m_spuDecoderModule = 0;
}

// One first write plus up to 100 retries, made only while the answer is RM_PENDING; any other
// status returns at once. Callers never see RM_PENDING, since a write that stays pending becomes
// RM_ERROR. The call can therefore block for about a second.
RMstatus RMem86xxDecoder::SetRetried(RMuint32 module, RMuint32 property, const void* value, RMuint32 size) {
  RMstatus status = RUASetProperty(m_pRUA, module, property, value, size);
  for (int tries = 0; status == RM_PENDING && tries < kPendingTries; ++tries) {
    RMMicroSecondSleep(kPendingSleepUs);
    status = RUASetProperty(m_pRUA, module, property, value, size);
  }
  if (status == RM_PENDING) {
    printf("RUASetProperty: property %lu of module %lu still pending after 1 s, giving up\n",
           static_cast<unsigned long>(property), static_cast<unsigned long>(module));
    return RM_ERROR;
  }
  return status;
}

RMstatus RMem86xxDecoder::SetByte(RMuint32 module, RMuint32 property, RMuint8 value) {
  return SetRetried(module, property, &value, 1);
}

RMstatus RMem86xxDecoder::SetU32(RMuint32 module, RMuint32 property, RMuint32 value) {
  return SetRetried(module, property, &value, sizeof value);
}

RMstatus RMem86xxDecoder::Validate(RMuint32 module) { return SetRetried(module, kValidate, nullptr, 0); }
