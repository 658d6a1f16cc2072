// The abstract decoder the controller, the players and the main loop reach
// the chip through.
#pragma once

#include "base/context.h"
#include "dcc.h"

// The interface passes these two only as pointers, so declaring the names is enough here.
struct RUA;
struct DCC;

// Audio parameters of a stream (codec and layout) for SetAudioParameter.
struct typeKelvaroAudioParameters {
  RMuint32 codec;
  RMuint32 sampleRate;
  RMuint8 channels;
  RMuint8 bitsPerSample;
};

// Operations marked "= 0" must be supplied by every concrete decoder. Those with a body are
// optional: their defaults answer RM_ERROR or null, or do nothing, so a caller has to be ready for
// a decoder that lacks them.
class RMdecoderIface {
 public:
  // Only the pointer is kept and the destructor does not free it, so the context has to outlive
  // the decoder.
  explicit RMdecoderIface(typeKelvaroContext* ctx) : m_decoderContext(ctx) {}
  // Virtual, so that deleting a decoder through this interface also runs the destructor of the
  // concrete class.
  virtual ~RMdecoderIface() = default;

  virtual RMstatus Open(typeMediaPlayer type, char* path, void* a, void* b) = 0;
  virtual RMstatus Close() = 0;
  virtual RMstatus SetDecodingVideoStream(RMuint16 streamId, RMuint8 flag) = 0;
  virtual RMstatus SetDecodingAudioStream(RMuint8 stream, RMuint8 flag) = 0;
  virtual RMstatus SetDecodingSubpictureStream(RMuint8 stream, RMuint8 flag) = 0;
  virtual RMstatus SetAudioParameter(typeKelvaroAudioParameters parameters, RMint8 value) = 0;
  virtual RMstatus SetSubpicturePalette(RMuint32 a, RMuint8* palette) = 0;
  virtual RMstatus SubPictureHilight(RMuint32 a, RMuint16 b, RMuint16 c, RMuint16 d, RMuint16 e, RMuint32 f,
                                     RMuint32 g) = 0;
  virtual RMstatus SubPictureOn(RMuint8 on) = 0;
  virtual RMstatus HilightOn(RMuint8 on) = 0;
  virtual RMstatus VideoMode(RMuint32 a, RMdvdVideoMode mode, RMuint8 force) = 0;
  virtual RMstatus Flush() = 0;
  virtual RMstatus WaitForEOS(RMuint8 video, RMuint8 audio, RMuint32 timeout) = 0;
  virtual RMstatus SetBrightness(RMint8 value) = 0;
  virtual RMstatus SetContrast(RMuint8 value) = 0;
  virtual RMstatus SetSaturation(RMuint8 value) = 0;
  // Answers RM_PENDING or RM_OUTPUTS_CHANGED when the outputs changed.
  virtual RMstatus UpdateOutputs(RMuint8 autoSwitch) = 0;
  virtual RMstatus SetTVOut(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace,
                            RMuint8 flag) = 0;
  // The results come back through the three pointers; the return value carries just the status.
  virtual RMstatus GetTVOut(RMuint32* standard, DCCVideoConnector* connector, EMhwlibColorSpace* colorSpace) = 0;
  virtual RMstatus SetDVIHDMIAutoEDID(RMuint8 on) = 0;
  virtual RMbool GetHDMIConnected() = 0;
  virtual RMstatus Pause() = 0;
  // Speeds: 256 is normal.
  virtual RMstatus Forward(RMuint32 speed, RMuint8 stepAudio) = 0;
  // The speed is unsigned and the direction lies in the choice of method, unlike the numbers in
  // the remote queue, where a negative value means backwards.
  virtual RMstatus Backward(RMuint32 speed, RMuint8 stepAudio) = 0;
  virtual RMstatus Stop() = 0;
  virtual RMstatus Play() = 0;
  virtual RMstatus SendData(RMuint8* data, RMuint64 timeStamp, RMuint8 timeStampValid, RMuint64 a, long b,
                            RMuint32 size, RMuint32 offset, RMSampleType type, RMuint8 noTimeStamp, RMuint8 c,
                            RMuint8 d, RMuint64 e, RMuint8 copy) = 0;
  // The default drops the data and returns nothing, so a caller cannot tell from this call whether
  // the decoder took it. The casts to void only keep unused parameters from raising warnings.
  virtual void SendData(RMuint8* data, RMuint64 a, RMuint8 b, RMuint64 c, long d, RMuint16 e, RMuint16 f, RMuint32 g,
                        RMuint32 h, RMSampleType type, RMuint8 i, RMuint8 j, RMuint8 k, RMuint64 l) {
    (void)data, (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)type, (void)i, (void)j,
        (void)k, (void)l;
  }
  virtual RMuint8* GetBuffer(RMSampleType type) = 0;
  virtual void ReleaseBuffer(RMSampleType type, RMuint8* buffer) = 0;
  virtual void GetPoolInfo(RMSampleType type, RMuint32* size, RMuint32* count) = 0;
  // The default leaves *time unwritten, as GetDisplayPTS and GetTVType leave their results, so the
  // outputs may be read only after checking the status.
  virtual RMstatus GetSTC(RMuint64* time) {
    (void)time;
    return RM_ERROR;
  }
  virtual RMstatus GetDisplayPTS(RMuint64* time) {
    (void)time;
    return RM_ERROR;
  }
  virtual RMstatus SetSTCOffset(RMuint64 offset) {
    (void)offset;
    return RM_ERROR;
  }
  // Null means that the decoder has no such instance to offer; test the result before use, and
  // likewise for GetDCCInstance.
  virtual RUA* GetRUAInstance() { return nullptr; }
  virtual DCC* GetDCCInstance() { return nullptr; }
  // `record` is the sample player's chip context (DCCContextInfo).
  virtual void SetDCCInfo(void* record) { (void)record; }
  // RMDCCInfo calls this when the sample player hands over a null record, as the counterpart of
  // SetDCCInfo.
  virtual void ResetDCCInfo() {}
  virtual RMstatus SetVolume(RMuint32 volume) = 0;
  // UpdateMediaInfo treats the time as whole seconds, cuts it to 32 bits and takes 0 as nothing to
  // report, so implementations must use that unit.
  virtual RMstatus GetTimeDisplayedFrame(RMSampleType type, RMuint64* time) = 0;
  virtual RMstatus Step() = 0;
  virtual RMstatus ResumeFromStep() = 0;
  virtual RMstatus SetDualMode(OutputDualMode_type mode) = 0;
  virtual RMstatus GetDualMode(OutputDualMode_type* mode) = 0;
  virtual RMstatus SetSpdifMode(OutputSpdif_type mode) = 0;
  virtual RMstatus GetSpdifMode(OutputSpdif_type* mode) = 0;
  virtual RMstatus SetTVType(RMTvTypes type, EMhwlibScalingMode mode) = 0;
  // The TV type and scaling mode SetTVType stored last.
  virtual RMstatus GetTVType(RMTvTypes* type, EMhwlibScalingMode* mode) {
    (void)type, (void)mode;
    return RM_ERROR;
  }
  // The scaler pictures are shown on becomes the decoder's current one.
  virtual void SetCurrentScaler(RMuint32 scaler) { (void)scaler; }
  virtual RMstatus ScaleDisplay(RMuint32 scalerModule, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) = 0;
  virtual RMstatus EnableSPUSurface(RMuint8 on) = 0;
  virtual RMstatus GetAudioOutputChannels(RMuint8* channels) = 0;
  virtual RMstatus SetAudioOutputChannels(RMuint8 channels) = 0;
  virtual RMstatus ResetDCCLeaveDisplay() = 0;
  virtual RMstatus SendEOS() = 0;
  virtual RMstatus Start(RMuint8 flag) = 0;
  virtual RMstatus SetInitialTime(RMuint64 time) = 0;
  // The untyped pointer means the compiler cannot check the record; caller and decoder have to
  // agree on its layout.
  virtual RMstatus SetVideoParameters(void* parameters) = 0;
  // Null: the connector GetTVOut reports.
  virtual RMstatus EnableVideoConnector(DCCVideoConnector* connector, RMuint8 on) = 0;
  virtual RMstatus SetHDMIChip(RMuint8 chip) = 0;
  virtual RMstatus InitPlay() = 0;

 protected:
  // Protected, so concrete decoders can reach the context directly, while users of the interface
  // cannot.
  typeKelvaroContext* m_decoderContext;
};
