// A decoder for tests: every abstract operation answers 9 (or nothing), so
// a test overrides only what it watches.
#pragma once

#include <vector>

#include "player/decoder_iface.h"

// Gives tests an RMdecoderIface that needs no chip. The calls with a fixed status ignore their
// arguments and keep nothing. GetTVOut answers from tvOutReport, which a test fills beforehand,
// while SetTVType and ScaleDisplay append their arguments to vectors the test reads afterwards and
// take their result from outputsAnswer. This state is public, starts out failing or empty, and is
// never cleared here, so a test that reuses one object has to reset it itself.
class DecoderDouble : public RMdecoderIface {
 public:
  using RMdecoderIface::RMdecoderIface;
  using RMdecoderIface::SendData;

  RMstatus Open(typeMediaPlayer, char*, void*, void*) override { return RM_ERROR; }
  // Succeeds, unlike its neighbours, so code that checks the status of a close sees no failure
  // unless a test overrides this.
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
  // The format GetTVOut reports, and its answer (9 unless a test sets it).
  struct TvOut {
    // While this is not RM_OK, the three values below are not handed out, so a test has to set it
    // along with them.
    RMstatus answer = RM_ERROR;
    RMuint32 standard = 0;
    DCCVideoConnector connector = DCCVideoConnector_SVIDEO;
    EMhwlibColorSpace colorSpace = EMhwlibColorSpace_None;
  } tvOutReport;
  RMstatus GetTVOut(RMuint32* standard, DCCVideoConnector* connector, EMhwlibColorSpace* colorSpace) override {
    // On a failing answer the caller's variables stay untouched, so a test can tell whether its
    // caller wrongly uses them. On RM_OK each pointer may be null and is then skipped.
    if (tvOutReport.answer == RM_OK) {
      if (standard) *standard = tvOutReport.standard;
      if (connector) *connector = tvOutReport.connector;
      if (colorSpace) *colorSpace = tvOutReport.colorSpace;
    }
    return tvOutReport.answer;
  }
  RMstatus SetDVIHDMIAutoEDID(RMuint8) override { return RM_ERROR; }
  RMbool GetHDMIConnected() override { return 0; }
  RMstatus Pause() override { return RM_ERROR; }
  RMstatus Forward(RMuint32, RMuint8) override { return RM_ERROR; }
  RMstatus Backward(RMuint32, RMuint8) override { return RM_ERROR; }
  RMstatus Stop() override { return RM_ERROR; }
  RMstatus Play() override { return RM_ERROR; }
  // An override hides base overloads of the same name; the using-declaration for SendData at the
  // top of the class keeps those callable on this type.
  RMstatus SendData(RMuint8*, RMuint64, RMuint8, RMuint64, long, RMuint32, RMuint32, RMSampleType, RMuint8, RMuint8,
                    RMuint8, RMuint64, RMuint8) override {
    return RM_ERROR;
  }
  // No buffer is ever handed out, which agrees with the zero size and count from GetPoolInfo and
  // lets ReleaseBuffer do nothing.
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
  // TV types and zoom windows as they were asked for, and the answer given
  // (9 unless a test sets it).
  struct TvTypeCall {
    RMTvTypes type;
    EMhwlibScalingMode mode;
  };
  // Holds the arguments unchanged and in call order; nothing is clipped or checked.
  struct ScaleCall {
    RMuint32 module;
    RMuint16 x, y, width, height;
  };
  std::vector<TvTypeCall> tvTypeCalls;
  std::vector<ScaleCall> scaleCalls;
  // Shared by SetTVType and ScaleDisplay, so a test cannot make just one of them fail without
  // overriding it.
  RMstatus outputsAnswer = RM_ERROR;
  RMstatus SetTVType(RMTvTypes type, EMhwlibScalingMode mode) override {
    // Recorded before the answer is given, so a refused call shows up too. The two vectors are
    // separate: the order between a TV type call and a scale call is not kept.
    tvTypeCalls.push_back({type, mode});
    return outputsAnswer;
  }
  RMstatus ScaleDisplay(RMuint32 module, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) override {
    scaleCalls.push_back({module, x, y, width, height});
    return outputsAnswer;
  }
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
