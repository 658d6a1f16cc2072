// A decoder made over the simulated chip in a fresh device tree, with a
// recording controller and, on request, a playback context lent to it.
#pragma once

#include <memory>

#include "player_test_support.h"
#include "player/em86xx_decoder.h"
#include "player/media_player_iface.h"
#include "player_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_hdmi.h"
#include "sim/sim_rua.h"

// The narrow seam into the decoder's state for the tests.
struct DecoderTestAccess {
  static void EnableSend(RMem86xxDecoder& d) { d.m_sendEnabled = 1; }
  static RMint32 PlaySpeed(RMem86xxDecoder& d) { return d.m_playSpeed; }
  static RMuint8 Winding(RMem86xxDecoder& d) { return d.m_winding; }
  static RMuint8 AudioPaused(RMem86xxDecoder& d) { return d.m_audioPaused; }
  static RMuint32 Volume(RMem86xxDecoder& d) { return d.m_volume; }
  static RUABufferPool* Pool2(RMem86xxDecoder& d) { return d.m_videoPool2; }
  static RUABufferPool* MainPool(RMem86xxDecoder& d) { return d.m_mainPool; }
  static DCCVideoSource* Video(RMem86xxDecoder& d) { return d.m_pVideoSource; }
  static DCCSTCSource* Stc(RMem86xxDecoder& d) { return d.m_pStcSource; }
  static void SetAudioCodec(RMem86xxDecoder& d, RMuint32 codec) { d.m_audioCodec = codec; }
};

// A player whose state a test sets.
class StatePlayer : public RMmediaPlayerIface {
 public:
  explicit StatePlayer(typeKelvaroContext* ctx) : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE) {}
  RMstatus InterpretCommand(RMremoteKey, void*) override { return RM_OK; }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override { return RM_OK; }
  RMstatus Open(char*) override { return RM_OK; }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
  typeMediaPlayerSate GetState() override { return state; }
  typeMediaPlayerSate state = MEDIA_PLAYER_PLAY;
};

class DecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    sim_fail_set(nullptr);
    sim_rua_reset();
    sim_dcc_reset();
    sim_hdmi_reset();
    InitContext(&ctx_);
    ctx_.playerHost = &gui_;
    playertest::ClearNotices();
    tree_.reset(new playertest::DeviceTree("0.2"));
  }
  void TearDown() override {
    CloseDecoder();
    tree_.reset();
    sim_fail_set(nullptr);
  }
  void MakeDecoder() {
    playertest::Stdout([&] { decoder_ = new RMem86xxDecoder(&ctx_, 1); });
    ctx_.decoder = decoder_;
  }
  // Opens a playback context on the decoder's DCC and lends it.
  void Lend(const sim_playback_options* options = nullptr) {
    ASSERT_EQ(sim_dcc_open_playback(decoder_->GetDCCInstance(), options, &info_), RM_OK);
    decoder_->SetDCCInfo(&info_);
  }
  void Withdraw() {
    if (!decoder_) return;
    decoder_->ResetDCCInfo();
    if (info_.pDCC) sim_dcc_close_playback(&info_);
  }
  void CloseDecoder() {
    Withdraw();
    if (decoder_) playertest::Stdout([&] { delete decoder_; });
    decoder_ = nullptr;
    ctx_.decoder = nullptr;
  }
  RUA* Rua() { return decoder_->GetRUAInstance(); }
  // A property as it reads back (after validation for the staged ones).
  template <typename T>
  T Prop(RMuint32 module, RMuint32 property) {
    T v{};
    EXPECT_EQ(RUAGetProperty(Rua(), module, property, &v, sizeof v), RM_OK) << module << "/" << property;
    return v;
  }
  void Aspect(RMuint8* x, RMuint8* y) {
    ASSERT_EQ(sim_dcc_route_aspect(decoder_->GetDCCInstance(), 0, x, y), RM_OK);
  }

  typeKelvaroContext ctx_{};
  playertest::HostDouble gui_;
  std::unique_ptr<playertest::DeviceTree> tree_;
  RMem86xxDecoder* decoder_ = nullptr;
  DCCContextInfo info_{};
};
