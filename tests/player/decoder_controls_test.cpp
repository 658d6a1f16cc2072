// Picture, volume, TV type and scaling controls, outputs, and the borrowed
// handles they act on.
#include <atomic>
#include <thread>

#include "decoder_fixture.h"

namespace {

using sdktest::JsonObject;

// Reduces a trace to the property writes, volume and route aspect calls, in their order, so that a
// whole sequence can be compared at once. A write becomes "prop module/property". Each object must
// have a "call" entry, since at() throws without one.
std::vector<std::string> Interesting(const std::vector<JsonObject>& t) {
  std::vector<std::string> out;
  for (const JsonObject& o : t) {
    const std::string& call = o.at("call");
    if (call == "RUASetProperty") {
      out.push_back("prop " + o.at("module") + "/" + o.at("property"));
    } else if (call == "DCCSetAudioSourceVolume" || call == "DCCSetRouteDisplayAspectRatio") {
      out.push_back(call);
    }
  }
  return out;
}

// The controls are set while no playback is lent. A null SetDCCInfo must not send them, and
// lending a playback must then send all of them in a fixed order.
TEST_F(DecoderTest, SetDCCInfoReappliesTheControlsInOrder) {
  MakeDecoder();
  decoder_->SetBrightness(-3);
  decoder_->SetContrast(140);
  decoder_->SetSaturation(90);
  decoder_->SetTVType(RM_TV_16_9, EMhwlibScalingMode_PanScan);
  {
    // The inner scope ends this capture before the next one starts.
    sdktest::TraceCapture trace;
    decoder_->SetDCCInfo(nullptr);
    // Only the HDMI update thread may trace meanwhile.
    // One reading of the trace: the thread may add lines between two.
    for (const sdktest::JsonObject& o : trace.Objects()) {
      auto call = o.find("call");
      EXPECT_TRUE(call != o.end() && call->second == "rmdisplay_update") << (call == o.end() ? "" : call->second);
    }
  }
  // Capturing has to start before Lend, whose calls are the ones compared.
  sdktest::TraceCapture trace;
  Lend();
  // Volume comes first, then brightness (4044), contrast (4045) and saturation (4046 with 4047),
  // each for modules 19, 18 and 20, then scaling (6047) for 6, 10 and 8, and last the route
  // aspect. A 6018 write follows the values of each module; the two saturation values share one.
  // The comparison is exact, so an added, dropped or reordered write fails here.
  const std::vector<std::string> expected = {
      "DCCSetAudioSourceVolume",
      "prop 19/4044", "prop 19/6018", "prop 18/4044", "prop 18/6018", "prop 20/4044", "prop 20/6018",
      "prop 19/4045", "prop 19/6018", "prop 18/4045", "prop 18/6018", "prop 20/4045", "prop 20/6018",
      "prop 19/4046", "prop 19/4047", "prop 19/6018", "prop 18/4046", "prop 18/4047", "prop 18/6018",
      "prop 20/4046", "prop 20/4047", "prop 20/6018",
      "prop 6/6047", "prop 6/6018", "prop 10/6047", "prop 10/6018", "prop 8/6047", "prop 8/6018",
      "DCCSetRouteDisplayAspectRatio"};
  EXPECT_EQ(Interesting(trace.Objects()), expected);
  // Brightness is signed and is read back as such; as RMuint8 the -3 would be 253.
  EXPECT_EQ(Prop<RMint8>(18, 4044), -3);
  EXPECT_EQ(Prop<RMuint8>(20, 4045), 140);
  EXPECT_EQ(Prop<RMuint8>(19, 4047), 90);
  EXPECT_EQ(Prop<RMuint32>(10, 6047), 2u);  // 16:9 sets always get scaling mode 2
  // No volume is set in this test, yet a volume call leads the list above; the engine must then
  // hold 2 to the power of 29.
  RMuint32 volume = 0;
  EXPECT_EQ(sim_dcc_engine_volume(0, 27, &volume), RM_OK);
  EXPECT_EQ(volume, 536870912u);
}

// Runs the three picture controls through the same checks: the value reaches modules 19, 18 and
// 20, and a refusal by one module does not keep it from the next.
TEST_F(DecoderTest, PictureControlsTable) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this pointer type. The setters share RMuint8, and
    // brightness casts it to its signed type, so test values up to 127 mean the same for all.
    RMstatus (*set)(RMem86xxDecoder&, RMuint8);
    RMuint32 property;
    // A second property that gets the same value; 0 when the control has just one.
    RMuint32 second;
  };
  const Case cases[] = {
      {"Brightness", [](RMem86xxDecoder& d, RMuint8 v) { return d.SetBrightness(static_cast<RMint8>(v)); }, 4044, 0},
      {"Contrast", [](RMem86xxDecoder& d, RMuint8 v) { return d.SetContrast(v); }, 4045, 0},
      {"Saturation", [](RMem86xxDecoder& d, RMuint8 v) { return d.SetSaturation(v); }, 4046, 4047},
  };
  MakeDecoder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(*decoder_, 77), RM_OK);
    for (RMuint32 module : {19u, 18u, 20u}) {
      EXPECT_EQ(Prop<RMuint8>(module, c.property), 77);
      if (c.second) { EXPECT_EQ(Prop<RMuint8>(module, c.second), 77); }
    }
    // A property the chip keeps refusing: the next module still gets its value,
    // and without validation the refused one does not change.
    sim_rua_property_pending(18, c.property, -1);
    // Module 18 is written between 19 and 20, so 33 in module 20 shows that the loop went on after
    // the refusal. Module 18 must still hold the 77 from the first call. The message goes to
    // standard output, hence the capture.
    std::string out = playertest::Stdout([&] { c.set(*decoder_, 33); });
    EXPECT_NE(out.find("of module 18 still pending"), std::string::npos) << out;
    sim_rua_property_pending(18, c.property, 0);
    EXPECT_EQ(Prop<RMuint8>(18, c.property), 77);
    EXPECT_EQ(Prop<RMuint8>(20, c.property), 33);
  }
}

// With a playback lent the volume goes out on the "dcc" record, for a single audio source as well
// as a multiple one; without a playback it goes out on the "caller" record.
TEST_F(DecoderTest, VolumeReachesTheRightAudioSource) {
  MakeDecoder();
  struct Case {
    const char* name;
    bool lend;
    sim_playback_options options;
    const char* record;
  };
  sim_playback_options single{}, multiple{};
  single.video = single.audio = TRUE;
  multiple.video = multiple.multipleAudio = TRUE;
  // NoPlayback stays last because the instance check after the loop relies on it having run.
  const Case cases[] = {{"AudioSource", true, single, "dcc"},
                        {"MultipleAudioSource", true, multiple, "dcc"},
                        {"NoPlayback", false, {}, "caller"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.lend) Lend(&c.options);
    sdktest::TraceCapture trace;
    // The record's first letter varies the volume: 'd' gives 1100 and 'c' 1099, so the last case
    // cannot pass on the value left by the one before.
    EXPECT_EQ(decoder_->SetVolume(1000 + static_cast<RMuint32>(c.record[0])), RM_OK);
    auto calls = trace.Calls("DCCSetAudioSourceVolume");
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at("record"), c.record);
    EXPECT_EQ(calls[0].at("engine"), "27");
    RMuint32 v = 0;
    EXPECT_EQ(sim_dcc_engine_volume(0, 27, &v), RM_OK);
    EXPECT_EQ(v, 1000u + static_cast<RMuint32>(c.record[0]));
    Withdraw();
  }
  // The instance for volume changes without playback is made once.
  const RMuint32 live = sim_rua_instance_count();
  // The NoPlayback case has already needed that instance, so it is part of `live`, and another
  // volume change must leave the count alone.
  EXPECT_EQ(decoder_->SetVolume(5), RM_OK);
  EXPECT_EQ(sim_rua_instance_count(), live);
}

// A volume set while winding is kept and not sent; the return to normal play then writes it to the
// channels.
TEST_F(DecoderTest, VolumeWaitsWhileWindingAndReturnsWithNormalPlay) {
  MakeDecoder();
  Lend();
  // 1024 is four times the 256 that brings normal play back below. While it lasts, property 4168
  // of module 27 reads 0.
  EXPECT_EQ(decoder_->Forward(1024, 0), RM_OK);
  EXPECT_EQ(Prop<RMuint32>(27, 4168), 0u);
  // Started after the first Forward, so that the writes made by it stay out of the count at the
  // end.
  sdktest::TraceCapture trace;
  // RM_ERROR here means not applied yet: the 4242 is remembered and turns up in the channel
  // property below.
  EXPECT_EQ(decoder_->SetVolume(4242), RM_ERROR);
  EXPECT_TRUE(trace.Calls("DCCSetAudioSourceVolume").empty());
  EXPECT_EQ(decoder_->Forward(256, 0), RM_OK);
  EXPECT_EQ(Prop<RMuint32>(27, 4168), 3u);
  RMuint32 channel[2] = {};
  // The property holds a channel number and its volume. Eight channels are written one after the
  // other, so what remains to be read is the last, number 7.
  EXPECT_EQ(RUAGetProperty(Rua(), 27, 4162, channel, sizeof channel), RM_OK);
  EXPECT_EQ(channel[0], 7u);
  EXPECT_EQ(channel[1], 4242u);
  EXPECT_EQ(trace.Calls("RUASetProperty").size(), 9u);  // 4168 and eight channels
}

TEST_F(DecoderTest, VolumeInstanceFailureIsAnswered) {
  MakeDecoder();
  // Set after MakeDecoder and with no playback lent, so that it hits the instance SetVolume asks
  // for on its own.
  sim_fail_set("RUACreateInstance");
  RMstatus status = RM_OK;
  std::string out = playertest::Stdout([&] { status = decoder_->SetVolume(1); });
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_NE(out.find("\tRUACreateInstance fail"), std::string::npos);
}

// Each row asks for a window and gives the answer, the window then in force and the route aspect.
// A refused request must leave the full 4096 by 4096 window in place.
TEST_F(DecoderTest, ScaleDisplayTable) {
  struct Case {
    const char* name;
    bool letterbox;
    RMuint32 module;
    RMuint16 x, y, w, h;
    RMstatus status;
    RMuint32 window[4];  // as applied
    RMuint8 aspect[2];   // route aspect after, {9, 9}: untouched
  };
  // A window may not reach past 4096: 2048 + 2049 = 4097 and 3000 + 2000 = 5000 are refused.
  // Letterbox makes the height 4/3 as large around the same middle: 3000 becomes 4000 and y 596
  // moves up by 500 to 96. From y 100 the same move would pass the top, so y is 0. A height of
  // 3500 would become 4666, so the full height is used. A request for the full height keeps it and
  // sets the aspect to 4:3.
  const Case cases[] = {
      {"OtherModule", false, 5, 0, 0, 100, 100, RM_ERROR, {0, 0, 4096, 4096}, {9, 9}},
      {"TooWide", false, 6, 2048, 0, 2049, 100, RM_ERROR, {0, 0, 4096, 4096}, {9, 9}},
      {"Plain", false, 6, 100, 200, 3000, 2000, RM_OK, {100, 200, 3000, 2000}, {9, 9}},
      {"LetterboxGrows", true, 6, 0, 596, 4096, 3000, RM_OK, {0, 96, 4096, 4000}, {0, 0}},
      {"LetterboxTooTall", true, 6, 0, 300, 4096, 3500, RM_OK, {0, 0, 4096, 4096}, {0, 0}},
      {"LetterboxClampsAtTop", true, 6, 0, 100, 4096, 3000, RM_OK, {0, 0, 4096, 4000}, {0, 0}},
      {"LetterboxFullHeight", true, 6, 0, 0, 4096, 4096, RM_OK, {0, 0, 4096, 4096}, {4, 3}},
      {"TooLow", false, 6, 0, 3000, 100, 2000, RM_ERROR, {0, 0, 4096, 4096}, {9, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a reset simulator and a new decoder, so no window or mode carries over;
    // the decoder is closed at the end of the row, before the next reset.
    sim_rua_reset();
    MakeDecoder();
    Lend();
    if (c.letterbox) playertest::Stdout([&] { decoder_->VideoMode(0, RM_DVD_VIDEO_16_9__4_3_LETTERBOX, 1); });
    // Marks the aspect with 9:9, which no row expects to be set, so an untouched aspect can be
    // told from a written one. It has to follow VideoMode so that nothing that call writes can
    // replace the mark.
    DCCSetRouteDisplayAspectRatio(decoder_->GetDCCInstance(), 0, 9, 9);
    sdktest::TraceCapture trace;
    EXPECT_EQ(decoder_->ScaleDisplay(c.module, c.x, c.y, c.w, c.h), c.status);
    // A wrong module must be refused before any property is read.
    if (c.module != 6) { EXPECT_TRUE(trace.Calls("RUAGetProperty").empty()); }
    // The property is read as ten words, of which the first four are x, y, width and height.
    RMuint32 window[10] = {};
    ASSERT_EQ(RUAGetProperty(Rua(), 6, 6038, window, sizeof window), RM_OK);
    for (int i = 0; i < 4; ++i) { EXPECT_EQ(window[i], c.window[i]) << i; }
    RMuint8 x = 0, y = 0;
    Aspect(&x, &y);
    EXPECT_EQ(x, c.aspect[0]);
    EXPECT_EQ(y, c.aspect[1]);
    CloseDecoder();
  }
}

TEST_F(DecoderTest, TvTypeSetsScalingAndRouteAspect) {
  struct Case {
    RMTvTypes type;
    EMhwlibScalingMode mode;
    RMuint32 sent;
    RMuint8 x, y;
  };
  // A 4:3 set gets the mode asked for, 1 for pan scan and 2 for letterbox. The 16:9 row asks for
  // pan scan and still expects 2. One decoder serves all rows, so a later type must replace the
  // earlier one.
  const Case cases[] = {{RM_TV_4_3, EMhwlibScalingMode_PanScan, 1, 4, 3},
                        {RM_TV_4_3, EMhwlibScalingMode_LetterBox, 2, 4, 3},
                        {RM_TV_16_9, EMhwlibScalingMode_PanScan, 2, 16, 9}};
  MakeDecoder();
  for (const auto& c : cases) {
    EXPECT_EQ(decoder_->SetTVType(c.type, c.mode), RM_OK);
    for (RMuint32 module : {6u, 10u, 8u}) { EXPECT_EQ(Prop<RMuint32>(module, 6047), c.sent); }
    RMuint8 x = 0, y = 0;
    Aspect(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(DecoderTest, OutputsAndAudioSettings) {
  MakeDecoder();
  RMuint32 standard = 0;
  // These start values differ from the expected ones, so a getter that writes nothing fails.
  DCCVideoConnector connector = DCCVideoConnector_VGA;
  EMhwlibColorSpace space = EMhwlibColorSpace_None;
  EXPECT_EQ(decoder_->SetTVOut(126, DCCVideoConnector_COMPONENT, EMhwlibColorSpace_YUV_709, 1), RM_OK);
  // The answer is not an echo of the call before: 126, component and YUV 709 were set, while 123,
  // S-Video and YUV 601 are expected.
  EXPECT_EQ(decoder_->GetTVOut(&standard, &connector, &space), RM_OK);
  EXPECT_EQ(standard, 123u);
  EXPECT_EQ(connector, DCCVideoConnector_SVIDEO);
  EXPECT_EQ(space, EMhwlibColorSpace_YUV_601);
  EXPECT_EQ(decoder_->GetHDMIConnected(), 1);
  EXPECT_EQ(decoder_->UpdateOutputs(1), RM_OK);
  EXPECT_EQ(decoder_->SetDVIHDMIAutoEDID(1), RM_OK);
  EXPECT_EQ(decoder_->SetHDMIChip(2), RM_OK);

  sdktest::TraceCapture trace;
  DCCVideoConnector scart = DCCVideoConnector_SCART;
  // Between them the two calls must leave one DCCSetSCART and one DCCEnableVideoConnector in the
  // trace. A null connector with count 0 is accepted.
  EXPECT_EQ(decoder_->EnableVideoConnector(&scart, 1), RM_OK);
  EXPECT_EQ(decoder_->EnableVideoConnector(nullptr, 0), RM_OK);
  ASSERT_EQ(trace.Calls("DCCSetSCART").size(), 1u);
  EXPECT_EQ(trace.Calls("DCCSetSCART")[0].at("args"), "[13,0,14,0,1]");
  ASSERT_EQ(trace.Calls("DCCEnableVideoConnector").size(), 1u);
  EXPECT_EQ(trace.Calls("DCCEnableVideoConnector")[0].at("connector"), "0");

  RMuint8 channels = 0;
  EXPECT_EQ(decoder_->SetAudioOutputChannels(2), RM_OK);
  EXPECT_EQ(decoder_->GetAudioOutputChannels(&channels), RM_OK);
  EXPECT_EQ(channels, 2);
  // No S/PDIF mode is set in this test, so Auto is the mode expected without a setter call.
  OutputSpdif_type spdif = OutputSpdif_Disabled;
  EXPECT_EQ(decoder_->GetSpdifMode(&spdif), RM_OK);
  EXPECT_EQ(spdif, OutputSpdif_Auto);
  OutputDualMode_type dual = OutputDualMode_Mix;
  EXPECT_EQ(decoder_->SetDualMode(OutputDualMode_Left), RM_OK);
  EXPECT_EQ(decoder_->GetDualMode(&dual), RM_OK);
  EXPECT_EQ(dual, OutputDualMode_Left);

  EXPECT_EQ(decoder_->EnableSPUSurface(1), RM_ERROR);  // no video source yet
  Lend();
  EXPECT_EQ(decoder_->EnableSPUSurface(1), RM_OK);
  EXPECT_EQ(sim_dcc_spu_surface(decoder_->GetDCCInstance()), 1);
  EXPECT_EQ(decoder_->EnableSPUSurface(0), RM_OK);
  EXPECT_EQ(sim_dcc_spu_surface(decoder_->GetDCCInstance()), 0);
}

// The playback thread lends and withdraws handles while the main thread
// uses them: no call may reach a source after it was closed.
TEST_F(DecoderTest, BorrowedHandlesSurviveARacingWithdrawal) {
  MakeDecoder();
  std::atomic<bool> done{false};
  // Holds the playback thread back until the main thread has entered its loop; otherwise all 150
  // rounds could be over before the first call.
  std::atomic<bool> using_{false};
  std::thread playback([&] {
    // The race starts once the main thread is using the handles.
    while (!using_) std::this_thread::yield();
    for (int i = 0; i < 150; ++i) {
      DCCContextInfo info{};
      ASSERT_EQ(sim_dcc_open_playback(decoder_->GetDCCInstance(), nullptr, &info), RM_OK);
      decoder_->SetDCCInfo(&info);
      // The handles must be taken back before the playback is closed; in the other order the main
      // thread could still reach a closed source through the decoder.
      decoder_->ResetDCCInfo();
      sim_dcc_close_playback(&info);
    }
    done = true;
  });
  int rounds = 0;
  // A call may fall between two playbacks and be refused, so the answers are ignored and the
  // printed messages captured. Only the count of stale uses decides.
  std::string out = playertest::Stdout([&] {
    while (!done) {
      using_ = true;
      RMuint64 t = 0;
      decoder_->SetVolume(1234);
      decoder_->SetBrightness(1);
      decoder_->Forward(512, 0);
      decoder_->Pause();
      decoder_->GetTimeDisplayedFrame(RM_SAMPLE_VIDEO, &t);
      decoder_->GetSTC(&t);
      decoder_->EnableSPUSurface(1);
      decoder_->Stop();
      ++rounds;
    }
  });
  // Joined before the counts are read, and before the flags the thread refers to go out of scope.
  playback.join();
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(sim_dcc_stale_uses(), 0u);
}

}  // namespace
