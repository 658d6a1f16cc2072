// Trick play, clocks, video mode, sub-pictures and the fixed answers.
#include "decoder_fixture.h"

namespace {

// Drives the real decoder over the simulated chip through winding, pausing, stepping, video modes
// and sub-pictures, then checks the result from the chip's side. Each test starts with a decoder
// that has a playback context lent to it, calls the decoder, and reads clock, video command and
// properties back from the simulator; DecoderTestAccess shows the private fields that leave no
// other mark. Time moves by sim_clock_advance, which allows exact tick counts. Several tests run
// their rows on one decoder, so state carries over from row to row.
struct StcView {
  RMint32 num = 0;
  RMuint32 den = 0;
  RMbool running = 0;
};

class TrickTest : public DecoderTest {
 protected:
  // The order matters: the base resets the simulator and builds the device tree, the decoder is
  // then made over them, and Lend needs the decoder's DCC instance. The inherited TearDown undoes
  // it all.
  void SetUp() override {
    DecoderTest::SetUp();
    MakeDecoder();
    Lend();
  }
  // Asks the simulator and not the decoder, so a test sees the rate that really reached the clock:
  // num/den times normal speed, negative when running backward.
  StcView Stc() {
    StcView v;
    EXPECT_EQ(sim_dcc_stc_state(info_.pStcSource, &v.num, &v.den, &v.running), RM_OK);
    return v;
  }
  // The last command the video source was given; the state that comes with it is dropped.
  RMuint32 VideoCommand() {
    RMuint32 command = 0, state = 0;
    EXPECT_EQ(sim_dcc_video_state(info_.pVideoSource, &command, &state), RM_OK);
    return command;
  }
  // Clock time in ticks of 1/90000 s.
  RMuint64 Time90k() {
    RMuint64 t = 0;
    EXPECT_EQ(DCCSTCGetTime(info_.pStcSource, &t, 90000), RM_OK);
    return t;
  }
};

// One winding call and what it must leave behind. Speed counts in 256ths of normal, so 1024 is
// four times; playSpeed is the same number, negated for Backward.
struct TrickCase {
  const char* name;
  bool forward;
  RMuint32 speed;
  RMuint8 stepAudio;
  RMint32 num;
  RMuint32 den;
  RMuint32 command;
  RMint32 playSpeed;
  RMuint32 volumeMode;  // 4168 after, 99: not written
  RMuint8 winding;
  RMuint8 audioPaused;
};

// Normal speed gives the clock 1/1 and any other speed gives speed/256, so 512 becomes 512/256, or
// -512/256 backward. The video command is 3 up to 1024 forward, and 5 at 4096 forward and at
// double speed backward. Only fast forward sets winding, and audio is paused where stepAudio is 1.
TEST_F(TrickTest, WindingTable) {
  const TrickCase cases[] = {
      {"ForwardNormal", true, 256, 0, 1, 1, 3, 256, 3, 0, 0},
      {"ForwardDouble", true, 512, 0, 512, 256, 3, 512, 0, 1, 0},
      {"ForwardFastStepsAudio", true, 1024, 1, 1024, 256, 3, 1024, 0, 1, 1},
      {"ForwardSixteenTimesIFrames", true, 4096, 0, 4096, 256, 5, 4096, 0, 1, 0},
      {"BackwardNormal", false, 256, 0, 1, 1, 3, -256, 99, 0, 0},
      {"BackwardDouble", false, 512, 1, -512, 256, 5, -512, 99, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(decoder_->Forward(256, 0), RM_OK);  // from normal play
    // Plants 99 (0x63) after the return to normal play, which may itself write this property. If
    // 99 is still there after the call under test, that call did not write it.
    sim_rua_property_put(Rua(), 27, 4168, "\x63\0\0\0", 4);
    EXPECT_EQ(c.forward ? decoder_->Forward(c.speed, c.stepAudio) : decoder_->Backward(c.speed, c.stepAudio), RM_OK);
    const StcView v = Stc();
    EXPECT_EQ(v.num, c.num);
    EXPECT_EQ(v.den, c.den);
    EXPECT_TRUE(v.running);
    EXPECT_EQ(VideoCommand(), c.command);
    EXPECT_EQ(DecoderTestAccess::PlaySpeed(*decoder_), c.playSpeed);
    // Rows marked 99 expect the planted value untouched; the Forward rows expect 3 at normal speed
    // and 0 when faster.
    EXPECT_EQ(Prop<RMuint32>(27, 4168), c.volumeMode == 99 ? 0x63u : c.volumeMode);
    EXPECT_EQ(DecoderTestAccess::Winding(*decoder_), c.winding);
    EXPECT_EQ(DecoderTestAccess::AudioPaused(*decoder_), c.audioPaused);
    // Flush plays on at the same speed.
    EXPECT_EQ(decoder_->Flush(), RM_OK);
    EXPECT_EQ(DecoderTestAccess::PlaySpeed(*decoder_), c.playSpeed);
    EXPECT_EQ(Stc().num, c.num);
    EXPECT_EQ(VideoCommand(), c.command);
  }
}

// Follows one clock through double speed, pause, stop and play; each step builds on the one
// before.
TEST_F(TrickTest, VirtualClockFollowsPlayPauseAndStop) {
  ASSERT_EQ(DCCSTCSetTime(info_.pStcSource, 1000, 90000), RM_OK);
  ASSERT_EQ(decoder_->Forward(512, 0), RM_OK);
  const RMuint64 start = Time90k();
  sim_clock_advance(1000000);
  // One second (1000000 us) at double speed is 2 * 90000 = 180000 ticks. The difference is taken,
  // so the starting time does not matter.
  EXPECT_EQ(Time90k() - start, 180000u);
  EXPECT_EQ(decoder_->Pause(), RM_OK);
  const RMuint64 paused = Time90k();
  sim_clock_advance(1000000);
  EXPECT_EQ(Time90k(), paused);
  RMuint32 command = 0, state = 0;
  EXPECT_EQ(sim_dcc_video_state(info_.pVideoSource, &command, &state), RM_OK);
  EXPECT_EQ(state, 3u);
  EXPECT_EQ(decoder_->Stop(), RM_OK);
  // Stop rewinds the clock to 0 and drops the double speed, so the half second after Play counts
  // 0.5 * 90000 = 45000 ticks from zero.
  EXPECT_EQ(Time90k(), 0u);
  EXPECT_EQ(DecoderTestAccess::PlaySpeed(*decoder_), 256);
  EXPECT_EQ(decoder_->Play(), RM_OK);
  sim_clock_advance(500000);
  EXPECT_EQ(Time90k(), 45000u);
}

TEST_F(TrickTest, DisplayedFrameTime) {
  // 450100 ticks are just over 5 s; the answer is whole seconds, so the extra 100 ticks must
  // vanish.
  ASSERT_EQ(DCCSTCSetTime(info_.pStcSource, 5 * 90000 + 100, 90000), RM_OK);
  struct Case {
    RMSampleType type;
    RMuint32 resolution;  // 0: keep
    RMstatus status;
    RMuint64 seconds;
  };
  const Case cases[] = {{RM_SAMPLE_VIDEO, 0, RM_OK, 5},
                        {RM_SAMPLE_AUDIO, 0, RM_OK, 5},
                        {RM_SAMPLE_SUBPICTURE, 0, RM_ERROR, 0},
                        {RM_SAMPLE_VIDEO, 1000, RM_OK, 5},
                        {RM_SAMPLE_AUDIO, 1, RM_OK, 5}};
  for (const auto& c : cases) {
    // A changed resolution stays for later rows. The seconds must come out as 5 whether the timer
    // counts 1000 units or a single unit per second.
    if (c.resolution) sim_dcc_stc_set_resolution(info_.pStcSource, c.type == RM_SAMPLE_VIDEO ? 1 : 2, c.resolution);
    // Starts at 99 so that a call which reports RM_OK without writing is caught.
    RMuint64 s = 99;
    EXPECT_EQ(decoder_->GetTimeDisplayedFrame(c.type, &s), c.status);
    if (c.status == RM_OK) { EXPECT_EQ(s, c.seconds); }
  }
  // With resolution 0 there is no unit to turn into seconds, so the call must refuse instead of
  // dividing by it.
  sim_dcc_stc_set_resolution(info_.pStcSource, 1, 0);
  RMuint64 s = 0;
  EXPECT_EQ(decoder_->GetTimeDisplayedFrame(RM_SAMPLE_VIDEO, &s), RM_ERROR);
}

TEST_F(TrickTest, StepAndTheClockInStep) {
  StatePlayer player(&ctx_);
  ctx_.player = &player;
  ASSERT_EQ(decoder_->Play(), RM_OK);
  sim_clock_advance(2000000);  // 2 s shown: 90000 at 45 kHz
  ASSERT_EQ(decoder_->Pause(), RM_OK);
  EXPECT_EQ(decoder_->Step(), RM_OK);
  EXPECT_EQ(DecoderTestAccess::AudioPaused(*decoder_), 1);
  EXPECT_EQ(VideoCommand(), 6u);
  const RMuint64 shown = Prop<RMuint64>(6, 6060);
  // One step moves on by 1800 ticks at 45 kHz, which is 1/25 s: 90000 becomes 91800.
  EXPECT_EQ(shown, 90000u + 1800u);
  // The step also moves the clock to the shown frame. It is doubled because the frame time counts
  // at 45 kHz and the clock at 90 kHz: 91800 gives 183600.
  EXPECT_EQ(Time90k(), shown * 2);
  // In STEP the clock is the shown frame's time, whatever the STC says.
  ASSERT_EQ(DCCSTCSetTime(info_.pStcSource, 7, 90000), RM_OK);
  RMuint64 stc = 0;
  player.state = MEDIA_PLAYER_STEP;
  EXPECT_EQ(decoder_->GetSTC(&stc), RM_OK);
  EXPECT_EQ(stc, shown * 2);
  player.state = MEDIA_PLAYER_PAUSE;
  EXPECT_EQ(decoder_->GetSTC(&stc), RM_OK);
  EXPECT_EQ(stc, 7u);
  EXPECT_EQ(decoder_->get_stb(0, &stc), RM_OK);
  EXPECT_EQ(stc, 7u);
  EXPECT_EQ(decoder_->ResumeFromStep(), RM_OK);
  EXPECT_EQ(DecoderTestAccess::AudioPaused(*decoder_), 0);
  // Resuming puts the clock back on the shown frame, overwriting the 7 set above, so play goes on
  // from the picture on screen.
  EXPECT_EQ(Time90k(), shown * 2);
  EXPECT_EQ(VideoCommand(), 3u);
  // The player lives on this test's stack, so the context must let go of it before it is
  // destroyed.
  ctx_.player = nullptr;
}

TEST_F(TrickTest, WithoutAClockTheClockCallsAreRefused) {
  sim_playback_options noClock{};
  Withdraw();
  // Only the RUA instance is filled in; the clock and the sources stay null.
  DCCContextInfo partial{};
  partial.pRUA = Rua();
  decoder_->SetDCCInfo(&partial);
  RMuint64 t = 0;
  EXPECT_EQ(decoder_->GetSTC(&t), RM_ERROR);
  EXPECT_EQ(decoder_->get_stb(0, &t), RM_ERROR);
  EXPECT_EQ(decoder_->GetTimeDisplayedFrame(RM_SAMPLE_VIDEO, &t), RM_ERROR);
  // Transport calls still succeed without a clock, while the calls above, which have a time to
  // report, fail.
  EXPECT_EQ(decoder_->Forward(512, 0), RM_OK);
  EXPECT_EQ(decoder_->Pause(), RM_OK);
  EXPECT_EQ(decoder_->Stop(), RM_OK);
  EXPECT_EQ(decoder_->Step(), RM_OK);
  (void)noClock;
  // Withdraw closed the first context, so this shows that none of the calls reached for its
  // sources.
  EXPECT_EQ(sim_dcc_stale_uses(), 0u);
}

// In the names the first ratio is the picture's and the second the display's: 16_9__4_3 expects
// 16, 9 at the end of aspect and 4, 3 in x and y.
struct ModeCase {
  RMuint32 mode;
  const char* name;
  RMuint32 scaling;
  RMuint32 zoom;
  RMuint8 x, y;
  RMuint32 spu;
  RMuint32 aspect[3];
};

// The row order is part of the test. Mode 5 sets scaling 1 and zoom 0, mode 2 changes neither and
// so shows the same pair, and mode 6 sets 2 and 4096 again. The unknown mode 77 is handled as mode
// 1, down to the printed name.
TEST_F(TrickTest, VideoModeTable) {
  // The scaling mode and zoom before: 2 and 4096 (the start values).
  const ModeCase cases[] = {
      {5, "RM_DVD_VIDEO_16_9__4_3_PANSCAN", 1, 0, 4, 3, 3, {3, 16, 9}},
      {2, "RM_DVD_VIDEO_4_3__16_9_ZOOM_ON", 1, 0, 16, 9, 0, {3, 4, 3}},  // kept from the row before
      {6, "RM_DVD_VIDEO_16_9__4_3_LETTERBOX", 2, 4096, 4, 3, 2, {3, 16, 9}},
      {3, "RM_DVD_VIDEO_4_3__16_9_ZOOM_OFF", 2, 4096, 16, 9, 0, {3, 4, 3}},
      {4, "RM_DVD_VIDEO_16_9__16_9_RECT", 2, 4096, 16, 9, 1, {3, 16, 9}},
      {1, "RM_DVD_VIDEO_4_3__4_3_RECT", 2, 0, 4, 3, 0, {3, 4, 3}},
      {77, "RM_DVD_VIDEO_4_3__4_3_RECT", 2, 0, 4, 3, 0, {3, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out =
        playertest::Stdout([&] { EXPECT_EQ(decoder_->VideoMode(0, static_cast<RMdvdVideoMode>(c.mode), 0), RM_OK); });
    EXPECT_EQ(out, std::string("Video Mode: ") + c.name + "\n");
    EXPECT_EQ(Prop<RMuint32>(6, 6047), c.scaling);
    RMuint32 zoom[2] = {};
    ASSERT_EQ(RUAGetProperty(Rua(), 6, 6050, zoom, sizeof zoom), RM_OK);
    EXPECT_EQ(zoom[0], c.zoom);
    EXPECT_EQ(zoom[1], c.zoom);
    RMuint8 x = 0, y = 0;
    Aspect(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(Prop<RMuint32>(42, 6204), c.spu);
    RMuint32 aspect[3] = {};
    ASSERT_EQ(RUAGetProperty(Rua(), 40, 4122, aspect, sizeof aspect), RM_OK);
    for (int i = 0; i < 3; ++i) { EXPECT_EQ(aspect[i], c.aspect[i]); }
    // The scaling mode goes to two modules, 6 and 40, and both must agree.
    EXPECT_EQ(Prop<RMuint32>(40, 4123), c.scaling);
  }
  // The same mode again without force does nothing.
  sdktest::TraceCapture trace;
  // 77 was also the last row of the table, so the mode is unchanged and neither a print nor a chip
  // call may follow.
  std::string out = playertest::Stdout([&] { EXPECT_EQ(decoder_->VideoMode(0, static_cast<RMdvdVideoMode>(77), 0), RM_OK); });
  EXPECT_EQ(out, "");
  // Only the HDMI update thread may trace meanwhile.
  // One reading of the trace: the thread may add lines between two.
  for (const sdktest::JsonObject& o : trace.Objects()) {
    auto call = o.find("call");
    // An entry without a call fails as well; the check against end() comes first so that it is
    // never read through.
    EXPECT_TRUE(call != o.end() && call->second == "rmdisplay_update") << (call == o.end() ? "" : call->second);
  }
}

TEST_F(TrickTest, SubPicturesAndHighlight) {
  RMuint8 palette[64];
  for (int i = 0; i < 64; ++i) palette[i] = static_cast<RMuint8>(i);
  EXPECT_EQ(decoder_->SetSubpicturePalette(0, palette), RM_OK);
  RMuint8 back[64] = {};
  ASSERT_EQ(RUAGetProperty(Rua(), 42, 6203, back, sizeof back), RM_OK);
  // The last byte shows that all 64 arrived.
  EXPECT_EQ(back[63], 63);

  sdktest::TraceCapture trace;
  EXPECT_EQ(decoder_->SubPictureOn(1), RM_OK);
  EXPECT_EQ(decoder_->SubPictureOn(1), RM_OK);  // unchanged: not sent again
  EXPECT_EQ(trace.Calls("RUASetProperty").size(), 1u);
  EXPECT_EQ(Prop<RMuint8>(42, 6205), 1);
  // Nothing is sent while the highlight is off; the rectangle waits in the decoder until HilightOn
  // sends it.
  EXPECT_EQ(decoder_->SubPictureHilight(0, 1, 2, 3, 4, 0x10005, 6), RM_OK);  // highlight off: kept only
  EXPECT_EQ(trace.Calls("RUASetProperty").size(), 1u);
  EXPECT_EQ(decoder_->HilightOn(1), RM_OK);
  const auto sets = trace.Calls("RUASetProperty");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1].at("property"), "6206");
  // The six arguments go out as 16-bit little-endian values, so 0x10005 keeps only its low half
  // and appears as 0500.
  EXPECT_EQ(sets[1].at("value"), "010002000300040005000600" "01000000" "ffffffff" "01000000");
}

// Pins the calls whose answer is a constant, including those that succeed without a visible
// effect, so a change in any of them is noticed.
TEST_F(TrickTest, FixedAnswers) {
  char path[] = "/x";
  std::string out = playertest::Stdout([&] { EXPECT_EQ(decoder_->Open(MEDIA_PLAYER_FILE, path, nullptr, nullptr), RM_ERROR); });
  EXPECT_EQ(out, "*********************************** Em86xx decoder : Open *********************************** \n");
  RMuint64 t = 0;
  EXPECT_EQ(decoder_->SetDecodingVideoStream(1, 0), RM_ERROR);
  EXPECT_EQ(decoder_->SetDecodingAudioStream(1, 0), RM_OK);
  EXPECT_EQ(decoder_->SetDecodingSubpictureStream(1, 0), RM_OK);
  EXPECT_EQ(decoder_->SetAudioParameter(typeKelvaroAudioParameters{}, 0), RM_ERROR);
  EXPECT_EQ(decoder_->GetDisplayPTS(&t), RM_ERROR);
  EXPECT_EQ(decoder_->SetSTCOffset(1), RM_ERROR);
  EXPECT_EQ(decoder_->SendEOS(), RM_ERROR);
  EXPECT_EQ(decoder_->SetInitialTime(1), RM_ERROR);
  EXPECT_EQ(decoder_->SetVideoParameters(nullptr), RM_ERROR);
  EXPECT_EQ(decoder_->Start(1), RM_OK);
  EXPECT_EQ(decoder_->InitPlay(), RM_OK);
  EXPECT_EQ(decoder_->ReenableAudio(), RM_OK);
  EXPECT_EQ(decoder_->OpenDecoder(), RM_ERROR);
  EXPECT_EQ(decoder_->SetDemuxAuxiliaryData(), RM_ERROR);
  EXPECT_EQ(decoder_->DVI_HDMI_OpenChip(), RM_OK);
  EXPECT_EQ(decoder_->UpdateEDIDInformation(), RM_OK);
  EXPECT_EQ(decoder_->UpdateHDMIVideoFormat(), RM_OK);
  EXPECT_EQ(decoder_->UpdateHDMIAudioFormat(), RM_OK);
  EXPECT_EQ(decoder_->SendHDMIInfoFrame(), RM_OK);
  RMuint32 size = 1, count = 1;
  const struct {
    RMSampleType type;
    RMuint32 size, count;
  } pools[] = {{RM_SAMPLE_AUDIO, 32768, 16},       {RM_SAMPLE_VIDEO, 32768, 16},
               {RM_SAMPLE_SUBPICTURE, 32768, 16},  {RM_SAMPLE_TRANSFER, 32768, 16},
               {RM_SAMPLE_VIDEO_POOL2, 32768, 64}, {static_cast<RMSampleType>(857), 0, 0}};
  for (const auto& p : pools) {
    // No buffer has been asked for yet, so the sizes come from the sample type alone and not from
    // an open pool. The last row, a number outside the listed types, must write 0 to both.
    decoder_->GetPoolInfo(p.type, &size, &count);
    EXPECT_EQ(size, p.size);
    EXPECT_EQ(count, p.count);
  }
  // The main pool is never opened: its sample types get no buffer.
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO), nullptr);
  // The refused GetBuffer must not have opened the pool on the way, although GetPoolInfo reports
  // 16 buffers for this type.
  EXPECT_EQ(DecoderTestAccess::MainPool(*decoder_), nullptr);
}

}  // namespace
