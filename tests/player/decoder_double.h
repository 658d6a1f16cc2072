// A decoder for tests: every abstract operation answers 9 (or nothing), so
// a test overrides only what it watches.
#pragma once

#include "player/decoder_iface.h"

class DecoderDouble : public RMdecoderIface {
 public:
  using RMdecoderIface::RMdecoderIface;
  using RMdecoderIface::SendData;

  RMstatus Open(typeMediaPlayer, char*, void*, void*) override { return RM_ERROR; }
  RMstatus Close() override { return RM_OK; }
  RMstatus SetDecodingVideoStream(RMuint16, RMuint8) override { return RM_ERROR; }
  RMstatus SetDecodingAudioStream(RMuint8, RMuint8) override { return RM_ERROR; }
  RMstatus SetDecodingSubpictureStream(RMuint8, RMuint8) override { return RM_ERROR; }
  RMstatus SetAudioParameter(typeKelvaroAudioParameters, RMint8) override { return RM_ERROR; }
  RMstatus SetSubpicturePalette(RMuint32, RMuint8*) override { return RM_ERROR; }
  RMstatus SubPictureHilight(RMuint32, RMuint16, RMuint16, RMuint16, RMuint16, RMuint32, RMuint32) override {
    return RM_ERROR;
  }
  RMstatus SubPictureOn(RMuint8) override { return RM_ERROR; }
  RMstatus HilightOn(RMuint8) override { return RM_ERROR; }
  RMstatus VideoMode(RMuint32, RMdvdVideoMode, RMuint8) override { return RM_ERROR; }
  RMstatus Flush() override { return RM_ERROR; }
  RMstatus WaitForEOS(RMuint8, RMuint8, RMuint32) override { return RM_ERROR; }
  RMstatus SetBrightness(RMint8) override { return RM_ERROR; }
  RMstatus SetContrast(RMuint8) override { return RM_ERROR; }
  RMstatus SetSaturation(RMuint8) override { return RM_ERROR; }
  RMstatus UpdateOutputs(RMuint8) override { return RM_OK; }
  RMstatus SetTVOut(RMuint32, DCCVideoConnector, EMhwlibColorSpace, RMuint8) override { return RM_ERROR; }
  RMstatus GetTVOut(RMuint32*, DCCVideoConnector*, EMhwlibColorSpace*) override { return RM_ERROR; }
  RMstatus SetDVIHDMIAutoEDID(RMuint8) override { return RM_ERROR; }
  RMbool GetHDMIConnected() override { return 0; }
  RMstatus Pause() override { return RM_ERROR; }
  RMstatus Forward(RMuint32, RMuint8) override { return RM_ERROR; }
  RMstatus Backward(RMuint32, RMuint8) override { return RM_ERROR; }
  RMstatus Stop() override { return RM_ERROR; }
  RMstatus Play() override { return RM_ERROR; }
  RMstatus SendData(RMuint8*, RMuint64, RMuint8, RMuint64, long, RMuint32, RMuint32, RMSampleType, RMuint8, RMuint8,
                    RMuint8, RMuint64, RMuint8) override {
    return RM_ERROR;
  }
  RMuint8* GetBuffer(RMSampleType) override { return nullptr; }
  void ReleaseBuffer(RMSampleType, RMuint8*) override {}
  void GetPoolInfo(RMSampleType, RMuint32* size, RMuint32* count) override {
    if (size) *size = 0;
    if (count) *count = 0;
  }
  RMstatus SetVolume(RMuint32) override { return RM_ERROR; }
  RMstatus GetTimeDisplayedFrame(RMSampleType, RMuint64*) override { return RM_ERROR; }
  RMstatus Step() override { return RM_ERROR; }
  RMstatus ResumeFromStep() override { return RM_ERROR; }
  RMstatus SetDualMode(OutputDualMode_type) override { return RM_ERROR; }
  RMstatus GetDualMode(OutputDualMode_type*) override { return RM_ERROR; }
  RMstatus SetSpdifMode(OutputSpdif_type) override { return RM_ERROR; }
  RMstatus GetSpdifMode(OutputSpdif_type*) override { return RM_ERROR; }
  RMstatus SetTVType(RMTvTypes, EMhwlibScalingMode) override { return RM_ERROR; }
  RMstatus ScaleDisplay(RMuint32, RMuint16, RMuint16, RMuint16, RMuint16) override { return RM_ERROR; }
  RMstatus EnableSPUSurface(RMuint8) override { return RM_ERROR; }
  RMstatus GetAudioOutputChannels(RMuint8*) override { return RM_ERROR; }
  RMstatus SetAudioOutputChannels(RMuint8) override { return RM_ERROR; }
  RMstatus ResetDCCLeaveDisplay() override { return RM_ERROR; }
  RMstatus SendEOS() override { return RM_ERROR; }
  RMstatus Start(RMuint8) override { return RM_ERROR; }
  RMstatus SetInitialTime(RMuint64) override { return RM_ERROR; }
  RMstatus SetVideoParameters(void*) override { return RM_ERROR; }
  RMstatus EnableVideoConnector(DCCVideoConnector*, RMuint8) override { return RM_ERROR; }
  RMstatus SetHDMIChip(RMuint8) override { return RM_OK; }
  RMstatus InitPlay() override { return RM_ERROR; }
};
