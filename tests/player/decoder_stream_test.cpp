// Buffers, data sending and the end-of-stream wait.
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "common/process_runner.h"
#include "decoder_fixture.h"

namespace {

class StreamTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    MakeDecoder();
    Lend();
    ctx_.remote = remote_.Handle();
    ctx_.waitTimeout = 1000;
  }
  void TearDown() override {
    ctx_.remote = nullptr;
    DecoderTest::TearDown();
  }
  RMstatus Send(RMuint8* data, RMuint32 size, RMSampleType type = RM_SAMPLE_VIDEO_POOL2, RMuint8 copy = 1) {
    return decoder_->SendData(data, 90000, 1, 0, 0, size, 0, type, 0, 0, 0, 0, copy);
  }
  sim_rua_module_info Info(RMuint32 module) {
    sim_rua_module_info i{};
    EXPECT_EQ(sim_rua_module_info_get(Rua(), module, &i), RM_OK);
    return i;
  }
  // Opens the 64-buffer pool and takes every buffer.
  std::vector<RMuint8*> Exhaust() {
    std::vector<RMuint8*> taken;
    for (int i = 0; i < 64; ++i) {
      RMuint8* b = decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2);
      EXPECT_NE(b, nullptr);
      taken.push_back(b);
    }
    EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 0u);
    return taken;
  }
  playertest::ScriptedRemote remote_;
};

TEST_F(StreamTest, AnExhaustedPoolWaitsUntilAKeyComes) {
  std::vector<RMuint8*> taken = Exhaust();
  // Another key: kept for the main loop, the wait ends.
  remote_.Push({playertest::kNothing, RM_HW_UP});
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
  EXPECT_EQ(ctx_.pendingKey, RM_HW_UP);
  // A key already waiting: no wait at all.
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
  ctx_.pendingKey = -1;
  // POWER asks for standby and ends the wait; STOP asks to stop.
  remote_.Push({RM_HW_POWER});
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
  EXPECT_EQ(ctx_.standbyRequest, 1);
  remote_.Push({RM_HW_STOP});
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
  EXPECT_EQ(ctx_.stopRequest, 1);
  EXPECT_EQ(ctx_.pendingKey, -1);
  // Paused: no wait, no key read.
  StatePlayer player(&ctx_);
  player.state = MEDIA_PLAYER_PAUSE;
  ctx_.player = &player;
  const size_t read = remote_.Taken();
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
  EXPECT_EQ(remote_.Taken(), read);
  ctx_.player = nullptr;
  for (RMuint8* b : taken) decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, b);
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 64u);
  // A buffer that comes free is the answer of the wait itself.
  RMuint8* again = decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 63u);
  decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, again);
}

TEST_F(StreamTest, SentBytesAreCountedAndHashed) {
  DecoderTestAccess::EnableSend(*decoder_);
  decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2));  // opens the pool
  std::vector<RMuint8> data(3 * 1000 * 1000 / 7);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<RMuint8>(rng());
  const std::string file = tree_->Path("/tmp/stream.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  int sends = 0;
  for (size_t at = 0; at < data.size(); at += 32768, ++sends) {
    const RMuint32 n = static_cast<RMuint32>(std::min<size_t>(32768, data.size() - at));
    ASSERT_EQ(decoder_->SendData(data.data(), 90000, 1, 0, 0, n, static_cast<RMuint32>(at), RM_SAMPLE_VIDEO_POOL2,
                                 0, 0, 0, 0, 1),
              RM_OK);
  }
  EXPECT_GE(sends, 13);
  kv::RunOptions o;
  o.captureFirstLine = true;
  kv::RunResult r = kv::Run({"sha256sum", file}, o);
  ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  const sim_rua_module_info info = Info(40);
  EXPECT_EQ(info.bytes, data.size());
  EXPECT_EQ(r.firstLine.substr(0, 64), std::string(info.sha256));
  // Every copy buffer went back to the pool.
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 64u);
}

TEST_F(StreamTest, SendRefusals) {
  std::vector<RMuint8> data(40000, 0x5a);
  EXPECT_EQ(Send(data.data(), 100), RM_ERROR);  // sending is off
  DecoderTestAccess::EnableSend(*decoder_);
  decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2));
  EXPECT_EQ(Send(data.data(), 32769), RM_ERROR);  // does not fit a buffer
  EXPECT_EQ(Send(data.data(), 100, RM_SAMPLE_AUDIO), RM_ERROR);  // no audio codec
  EXPECT_EQ(Send(data.data(), 100, RM_SAMPLE_VIDEO), RM_ERROR);  // the main pool is never opened
  EXPECT_EQ(Info(40).bytes, 0u);
  EXPECT_EQ(Send(data.data(), 100, RM_SAMPLE_VIDEO, 0), RM_OK);  // in place, no pool buffer needed
  EXPECT_EQ(Info(40).bytes, 100u);
  // No buffer to copy into: refused, nothing sent.
  std::vector<RMuint8*> taken;
  for (int i = 0; i < 64; ++i) taken.push_back(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2));
  EXPECT_EQ(Send(data.data(), 100), RM_ERROR);
  EXPECT_EQ(Info(40).bytes, 100u);
  for (RMuint8* b : taken) decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, b);
  // A hundred copies through the pool: it never runs dry.
  for (int i = 0; i < 100; ++i) { ASSERT_EQ(Send(data.data(), 32768), RM_OK) << i; }
  EXPECT_EQ(Info(40).sends, 101u);
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 64u);
}

TEST_F(StreamTest, AStalledModuleEndsOnStopOrWhenItStops) {
  DecoderTestAccess::EnableSend(*decoder_);
  decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2));
  ASSERT_EQ(decoder_->Play(), RM_OK);
  sim_rua_module_stall(Rua(), 40, 1);
  sim_rua_module_capacity(Rua(), 40, 65536);
  std::vector<RMuint8> data(32768, 1);
  EXPECT_EQ(Send(data.data(), 32768), RM_OK);
  EXPECT_EQ(Send(data.data(), 32768), RM_OK);
  remote_.Push({playertest::kNothing, RM_HW_LEFT, playertest::kNothing, RM_HW_STOP});
  EXPECT_EQ(Send(data.data(), 32768), RM_ERROR);
  EXPECT_EQ(ctx_.stopRequest, 1);
  EXPECT_EQ(ctx_.pendingKey, RM_HW_LEFT);
  EXPECT_GE(Info(40).refused, 1u);
  // The module holds two buffers until it runs again.
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 62u);
  // A module that no longer plays ends the send at once.
  ctx_.pendingKey = -1;
  ASSERT_EQ(decoder_->Stop(), RM_OK);
  EXPECT_EQ(Send(data.data(), 32768), RM_ERROR);
  sim_rua_module_stall(Rua(), 40, 0);
  EXPECT_EQ(sim_rua_pool_free(DecoderTestAccess::Pool2(*decoder_)), 64u);
  EXPECT_EQ(Info(40).bytes, 65536u);
}

TEST_F(StreamTest, RoomReturningLetsTheSendThrough) {
  DecoderTestAccess::EnableSend(*decoder_);
  decoder_->ReleaseBuffer(RM_SAMPLE_VIDEO_POOL2, decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2));
  ASSERT_EQ(decoder_->Play(), RM_OK);
  sim_rua_module_stall(Rua(), 40, 1);
  sim_rua_module_capacity(Rua(), 40, 32768);
  std::vector<RMuint8> data(32768, 2);
  EXPECT_EQ(Send(data.data(), 32768), RM_OK);
  std::thread unstall([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim_rua_module_stall(Rua(), 40, 0);
  });
  remote_.Push(std::vector<RMint32>(1000, playertest::kNothing));
  EXPECT_EQ(Send(data.data(), 32768), RM_OK);
  unstall.join();
  EXPECT_EQ(Info(40).bytes, 65536u);
  EXPECT_EQ(sim_rua_event_bits(Rua(), 40) & RUA_EVENT_XFER_ROOM, 0u);  // reset after the send
}

TEST_F(StreamTest, EndOfStreamWait) {
  // Nothing held: the end comes at once, for video, display and audio.
  EXPECT_EQ(decoder_->WaitForEOS(1, 1, 100000), RM_OK);
  // A module that still holds data does not end: the wait times out.
  DecoderTestAccess::EnableSend(*decoder_);
  ASSERT_EQ(decoder_->Play(), RM_OK);
  sim_rua_module_stall(Rua(), 40, 1);
  std::vector<RMuint8> data(100, 3);
  ASSERT_EQ(Send(data.data(), 100, RM_SAMPLE_VIDEO, 0), RM_OK);
  EXPECT_EQ(decoder_->WaitForEOS(1, 0, 100000), RM_PENDING);
  sim_rua_module_stall(Rua(), 40, 0);
  EXPECT_EQ(decoder_->WaitForEOS(1, 0, 100000), RM_OK);

  RMem86xxDecoder::typeEventEntry list[7] = {};
  RMuint32 count = 7;
  sdktest::TraceCapture trace;
  EXPECT_EQ(decoder_->WaitForRuaEvents(Rua(), list, &count, 10000000), RM_ERROR);
  count = 0;
  EXPECT_EQ(decoder_->WaitForRuaEvents(Rua(), list, &count, 10000000), RM_OK);
  EXPECT_TRUE(trace.Calls("RUAWaitForMultipleEvents").empty());
}

TEST_F(StreamTest, EndOfStreamThroughTheDemux) {
  Withdraw();
  sim_playback_options o{};
  o.video = o.audio = o.demux = TRUE;
  Lend(&o);
  sdktest::TraceCapture trace;
  // The demux reports its own end; the decoders' ends come from the chip.
  std::thread decoders([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim_rua_event_raise(Rua(), 40, RUA_EVENT_EOS);
    sim_rua_event_raise(Rua(), 41, RUA_EVENT_EOS);
    sim_rua_event_raise(Rua(), 3, 0x400);
  });
  EXPECT_EQ(decoder_->WaitForEOS(1, 1, 5000000), RM_OK);
  decoders.join();
  auto sets = trace.Calls("RUASetProperty");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].at("module"), "43");
  EXPECT_EQ(sets[0].at("value"), "1607000000000000");
  RUAXferFIFOInfo fifo{};
  EXPECT_EQ(decoder_->GetXferFifoInfo(&fifo), RM_OK);
  EXPECT_EQ(fifo.Size, 1u << 20);
}

}  // namespace
