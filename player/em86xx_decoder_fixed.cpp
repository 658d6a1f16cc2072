// RMem86xxDecoder: the operations this decoder answers without the chip.
#include <cstdio>

#include "player/em86xx_decoder.h"

// Ignores its arguments and refuses every media type, so a caller gets no open playback from this
// method.
RMstatus RMem86xxDecoder::Open(typeMediaPlayer type, char* path, void* a, void* b) {
  (void)type, (void)path, (void)a, (void)b;
  printf("*********************************** Em86xx decoder : Open *********************************** \n");
  return RM_ERROR;
}

RMstatus RMem86xxDecoder::SetDecodingVideoStream(RMuint16 streamId, RMuint8 flag) {
  (void)streamId, (void)flag;
  return RM_ERROR;
}

RMstatus RMem86xxDecoder::SetDecodingAudioStream(RMuint8 stream, RMuint8 flag) {
  (void)stream, (void)flag;
  // The stream number is ignored. Clearing the codec has an effect elsewhere: SetDualMode answers
  // RM_OK only in this state.
  m_audioCodec = kAudioCodecNone;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetDecodingSubpictureStream(RMuint8 stream, RMuint8 flag) {
  (void)stream, (void)flag;
  return RM_OK;
}

RMstatus RMem86xxDecoder::SetAudioParameter(typeKelvaroAudioParameters parameters, RMint8 value) {
  (void)parameters, (void)value;
  return RM_ERROR;
}

// The time is never written, so the caller's variable keeps its old content and the status has to
// be checked first.
RMstatus RMem86xxDecoder::GetDisplayPTS(RMuint64* time) {
  (void)time;
  return RM_ERROR;
}

RMstatus RMem86xxDecoder::SetSTCOffset(RMuint64 offset) {
  (void)offset;
  return RM_ERROR;
}

RMstatus RMem86xxDecoder::SendEOS() { return RM_ERROR; }

RMstatus RMem86xxDecoder::SetInitialTime(RMuint64 time) {
  (void)time;
  return RM_ERROR;
}

RMstatus RMem86xxDecoder::SetVideoParameters(void* parameters) {
  (void)parameters;
  return RM_ERROR;
}

// Answers success without starting anything, in contrast to Open and OpenDecoder, which answer
// RM_ERROR.
RMstatus RMem86xxDecoder::Start(RMuint8 flag) {
  (void)flag;
  return RM_OK;
}

RMstatus RMem86xxDecoder::InitPlay() { return RM_OK; }
RMstatus RMem86xxDecoder::ReenableAudio() { return RM_OK; }
RMstatus RMem86xxDecoder::OpenDecoder() { return RM_ERROR; }
RMstatus RMem86xxDecoder::SetDemuxAuxiliaryData() { return RM_ERROR; }
// The HDMI steps from here on do nothing, and those with a status answer RM_OK, so a caller
// running them in sequence is not stopped.
void RMem86xxDecoder::DVI_HDMI_Init() {}
RMstatus RMem86xxDecoder::DVI_HDMI_OpenChip() { return RM_OK; }
RMstatus RMem86xxDecoder::UpdateEDIDInformation() { return RM_OK; }
RMstatus RMem86xxDecoder::UpdateHDMIVideoFormat() { return RM_OK; }
RMstatus RMem86xxDecoder::UpdateHDMIAudioFormat() { return RM_OK; }
RMstatus RMem86xxDecoder::SendHDMIInfoFrame() { return RM_OK; }
