// The decoder over the Em86xx chip: chip set-up and the controls
// (em86xx_decoder_setup.cpp, em86xx_decoder_controls.cpp), streaming and
// events (em86xx_decoder_stream.cpp), trick play, clocks and video mode
// (em86xx_decoder_trick.cpp).
#pragma once

#include <mutex>

#include "dcc.h"
#include "player/decoder_iface.h"
#include "rua.h"

// Highlight record sent with property 6206 (24 bytes).
// Audio codec codes of m_audioCodec: none (nothing in this system sets
// another), and the one whose audio is played again on every step.
constexpr RMuint32 kAudioCodecNone = 610;
constexpr RMuint32 kAudioCodecPlayedPerStep = 601;

// The layout is fixed: six 16-bit values take 12 bytes, the on byte and three reserved bytes bring
// it to 16, and two 32-bit fields make 24. The reserved bytes spell out the padding that keeps
// minusOne aligned at offset 16.
struct typeDecoderHighlight {
  RMuint16 value[6];
  RMuint8 on;
  RMuint8 reserved[3];
  RMint32 minusOne;
  RMuint32 one;
};
// Stops the build if a change of fields or alignment alters the size. The two checks after it do
// the same for SDK records, whose definitions can change with the headers.
static_assert(sizeof(typeDecoderHighlight) == 24, "highlight record");
static_assert(sizeof(RUATimeStampInfo) == 24, "time stamp record");
static_assert(sizeof(RUAXferFIFOInfo) == 20, "FIFO info record");

// Implements the decoder interface on one chip and keeps in its members both the chip handles and
// the current settings. The public part mirrors the interface and adds operations that need the
// concrete type; the private helpers gather property writes, event waits and the sending of data.
// Handles may be borrowed from another playback and withdrawn by its thread, so code that uses
// them must hold m_lock.
class RMem86xxDecoder : public RMdecoderIface {
 public:
  // Ends the program with exit status 1 when the chip cannot be opened.
  RMem86xxDecoder(typeKelvaroContext* ctx, RMuint8 hdProfile);
  ~RMem86xxDecoder() override;

  using RMdecoderIface::SendData;

  RMstatus Open(typeMediaPlayer type, char* path, void* a, void* b) override;
  RMstatus Close() override;
  RMstatus SetDecodingVideoStream(RMuint16 streamId, RMuint8 flag) override;
  RMstatus SetDecodingAudioStream(RMuint8 stream, RMuint8 flag) override;
  RMstatus SetDecodingSubpictureStream(RMuint8 stream, RMuint8 flag) override;
  RMstatus SetAudioParameter(typeKelvaroAudioParameters parameters, RMint8 value) override;
  RMstatus SetSubpicturePalette(RMuint32 a, RMuint8* palette) override;
  RMstatus SubPictureHilight(RMuint32 a, RMuint16 b, RMuint16 c, RMuint16 d, RMuint16 e, RMuint32 f,
                             RMuint32 g) override;
  RMstatus SubPictureOn(RMuint8 on) override;
  RMstatus HilightOn(RMuint8 on) override;
  RMstatus VideoMode(RMuint32 a, RMdvdVideoMode mode, RMuint8 force) override;
  RMstatus Flush() override;
  RMstatus WaitForEOS(RMuint8 video, RMuint8 audio, RMuint32 timeout) override;
  RMstatus SetBrightness(RMint8 value) override;
  RMstatus SetContrast(RMuint8 value) override;
  RMstatus SetSaturation(RMuint8 value) override;
  RMstatus UpdateOutputs(RMuint8 autoSwitch) override;
  RMstatus SetTVOut(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace,
                    RMuint8 flag) override;
  RMstatus GetTVOut(RMuint32* standard, DCCVideoConnector* connector, EMhwlibColorSpace* colorSpace) override;
  RMstatus SetDVIHDMIAutoEDID(RMuint8 on) override;
  RMbool GetHDMIConnected() override;
  RMstatus Pause() override;
  RMstatus Forward(RMuint32 speed, RMuint8 stepAudio) override;
  RMstatus Backward(RMuint32 speed, RMuint8 stepAudio) override;
  RMstatus Stop() override;
  RMstatus Play() override;
  // Overrides only the overload that returns a status. The void overload stays callable through
  // the using-declaration above, which this override would otherwise hide, and still ends in the
  // empty body of the base class.
  RMstatus SendData(RMuint8* data, RMuint64 timeStamp, RMuint8 timeStampValid, RMuint64 a, long b, RMuint32 size,
                    RMuint32 offset, RMSampleType type, RMuint8 noTimeStamp, RMuint8 c, RMuint8 d, RMuint64 e,
                    RMuint8 copy) override;
  RMuint8* GetBuffer(RMSampleType type) override;
  void ReleaseBuffer(RMSampleType type, RMuint8* buffer) override;
  void GetPoolInfo(RMSampleType type, RMuint32* size, RMuint32* count) override;
  // Replaces a base default that only answers RM_ERROR, as the next two methods do.
  RMstatus GetSTC(RMuint64* time) override;
  RMstatus GetDisplayPTS(RMuint64* time) override;
  RMstatus SetSTCOffset(RMuint64 offset) override;
  // Gives out a plain copy of the pointer, null while no instance is held. The copy does not
  // follow later changes of the member, so fetch it again rather than storing it.
  RUA* GetRUAInstance() override { return m_pRUA; }
  DCC* GetDCCInstance() override { return m_pDCC; }
  void SetDCCInfo(void* record) override;
  void ResetDCCInfo() override;
  RMstatus SetVolume(RMuint32 volume) override;
  RMstatus GetTimeDisplayedFrame(RMSampleType type, RMuint64* time) override;
  RMstatus Step() override;
  RMstatus ResumeFromStep() override;
  RMstatus SetDualMode(OutputDualMode_type mode) override;
  RMstatus GetDualMode(OutputDualMode_type* mode) override;
  RMstatus SetSpdifMode(OutputSpdif_type mode) override;
  RMstatus GetSpdifMode(OutputSpdif_type* mode) override;
  RMstatus SetTVType(RMTvTypes type, EMhwlibScalingMode mode) override;
  RMstatus GetTVType(RMTvTypes* type, EMhwlibScalingMode* mode) override;
  void SetCurrentScaler(RMuint32 scaler) override;
  RMstatus ScaleDisplay(RMuint32 scalerModule, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) override;
  RMstatus EnableSPUSurface(RMuint8 on) override;
  RMstatus GetAudioOutputChannels(RMuint8* channels) override;
  RMstatus SetAudioOutputChannels(RMuint8 channels) override;
  RMstatus ResetDCCLeaveDisplay() override;
  RMstatus SendEOS() override;
  RMstatus Start(RMuint8 flag) override;
  RMstatus SetInitialTime(RMuint64 time) override;
  RMstatus SetVideoParameters(void* parameters) override;
  RMstatus EnableVideoConnector(DCCVideoConnector* connector, RMuint8 on) override;
  RMstatus SetHDMIChip(RMuint8 chip) override;
  RMstatus InitPlay() override;
  // New in this class, not part of the interface, so it can be called only through the concrete
  // type; a derived decoder may still replace it.
  virtual RMstatus ReenableAudio();

  // Non-virtual operations.
  RMstatus CloseDecoder();
  void CleanallAndExit(RMuint8 keepRunning);
  RMstatus PlayEx(DCCVideoPlayCommand command);
  // Overloads the Stop() of the interface. Code holding an RMdecoderIface pointer can reach only
  // the form without an argument.
  RMstatus Stop(RMuint8 clearPicture);
  RMstatus get_stb(RMuint32 a, RMuint64* time);
  RMbool DecoderStatePlaying(RMuint32 module);
  RMstatus GetXferFifoInfo(RUAXferFIFOInfo* info);
  RMstatus OpenDecoder();
  RMstatus SetDemuxAuxiliaryData();
  void DVI_HDMI_Init();
  RMstatus DVI_HDMI_OpenChip();
  RMstatus UpdateEDIDInformation();
  RMstatus UpdateHDMIVideoFormat();
  RMstatus UpdateHDMIAudioFormat();
  RMstatus SendHDMIInfoFrame();

  // Event list entry for the waits.
  struct typeEventEntry {
    // Each entry pairs one module with its own mask, so a single list can cover events from
    // several modules.
    RMuint32 module;
    RMuint32 mask;
  };
  static constexpr RMuint32 kMaxEvents = 6;
  RMstatus WaitForRuaEvents(RUA* rua, typeEventEntry* list, RMuint32* count, RMuint32 timeout);

 private:
  // Gives the struct of this name access to the private members without widening the public
  // interface.
  friend struct DecoderTestAccess;

  // What a key poll did.
  enum class KeyPoll { None, Stored, Ends };
  KeyPoll PollKey();
  RMbool PlayerIn(typeMediaPlayerSate a, typeMediaPlayerSate b, typeMediaPlayerSate c);
  // Property writes, repeated while pending (bounded); RM_ERROR with a message
  // once the chip stays pending.
  RMstatus SetRetried(RMuint32 module, RMuint32 property, const void* value, RMuint32 size);
  // Takes the value itself rather than a pointer and a size, so a one-byte property cannot be
  // given the wrong length; SetU32 does the same for 32-bit ones.
  RMstatus SetByte(RMuint32 module, RMuint32 property, RMuint8 value);
  RMstatus SetU32(RMuint32 module, RMuint32 property, RMuint32 value);
  RMstatus Validate(RMuint32 module);
  RMstatus ApplyPictureByte(RMuint32 property, RMuint8 value, RMuint32 secondProperty);
  RUABufferPool* PoolOf(RMSampleType type);
  RMuint32 ModuleOf(RMSampleType type);
  RMstatus SendLoop(RMuint32 module, RUABufferPool* pool, RMuint8* data, RMuint32 size, RUATimeStampInfo* stamp);
  RMstatus WaitForRoom(RMuint32 module);
  void Fatal(RMstatus status, const char* what);
  void ReleaseChip();
  // The instance SetVolume makes when no playback is open.
  static void ReleaseVolumeInstance();

  // Borrowed handles and the users of borrowed handles are serialised:
  // the playback thread may withdraw them while the main thread uses them.
  std::recursive_mutex m_lock;
  bool m_constructed = false;

  // The handles start null and are raw pointers, so nothing is released merely by destroying the
  // object; an owned handle needs an explicit release, and a borrowed one must not get one.
  RUA* m_pRUA = nullptr;
  DCC* m_pDCC = nullptr;
  DCCVideoSource* m_pVideoSource = nullptr;
  DCCAudioSource* m_pAudioSource = nullptr;
  void* m_demuxHandle = nullptr;
  DCCMultipleAudioSource* m_pMultipleAudioSource = nullptr;
  DCCSTCSource* m_pStcSource = nullptr;
  // The module numbers start at 0 and have to be filled in before they can address anything on the
  // chip.
  RMuint32 m_displayModule = 0;
  RMuint32 m_videoDecoderModule = 0;
  RMuint32 m_audioDecoderModule = 0;
  RMuint32 m_audioEngineModule = 0;
  RMuint32 m_demuxModule = 0;
  RMuint32 m_spuDecoderModule = 0;
  RUABufferPool* m_mainPool = nullptr;
  RUABufferPool* m_videoPool2 = nullptr;
  RMuint32 m_audioCodec = kAudioCodecNone;
  // Starts at 1, unlike the flags around it, so the request is already pending on a new decoder.
  RMuint8 m_setStcOnNextSample = 1;
  RMuint8 m_sendEnabled = 0;
  // The last two initial values match the names of their fields, minusOne and one; the rest starts
  // at zero with the highlight off.
  typeDecoderHighlight m_highlight{{0, 0, 0, 0, 0, 0}, 0, {0, 0, 0}, -1, 1};
  RMuint8 m_highlightOn = 0;
  RMuint8 m_subpictureOn = 0;
  RMuint8 m_audioPaused = 0;
  // Same scale as Forward and Backward, where 256 is normal and 512 is twice that, but signed, so
  // it can also hold a negative speed.
  RMint32 m_playSpeed = 256;
  RMuint8 m_audioChannels = 6;
  RMdvdVideoMode m_videoMode = static_cast<RMdvdVideoMode>(0);
  RMuint8 m_winding = 0;
  RMuint32 m_volume = 536870912;
  // Brightness is signed and starts at 0, while contrast and saturation are unsigned and start at
  // 128, the middle of their byte range. The types match those of the three setters.
  RMint8 m_brightness = 0;
  RMuint8 m_contrast = 128;
  RMuint8 m_saturation = 128;
  // The one plain member without a default here, so each constructor has to set it.
  RMuint8 m_hdProfile;
  // These two start as 4:3 with letterbox, which is what the stored pair holds until another type
  // and mode are set.
  RMTvTypes m_tvType = RM_TV_4_3;
  EMhwlibScalingMode m_scalingMode = EMhwlibScalingMode_LetterBox;
  RMuint32 m_zoom[2] = {4096, 4096};
  OutputDualMode_type m_dualMode = OutputDualMode_Stereo;
  OutputSpdif_type m_spdifMode = OutputSpdif_Auto;
  // Standard, connector and color space belong together: SetTVOut receives the three in one call
  // and GetTVOut reports them in one, so keep them consistent when changing one.
  RMuint32 m_tvStandard = 123;
  DCCVideoConnector m_connector = DCCVideoConnector_SVIDEO;
  EMhwlibColorSpace m_colorSpace = EMhwlibColorSpace_YUV_601;
};
