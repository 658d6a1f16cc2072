// Module set-up and release, the output chain, file streaming and the end
// waits against the simulated chip.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"
#include "testtools/module_setup.h"
#include "testtools/output_chain.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"

namespace {

using namespace testtools;

class Setup : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SIM_TIME_SCALE", "0.001", 1);
    sim_rua_reset();
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
    // Taken after the instance exists, so blocks that come with it are not counted. Tests compare
    // with live_ plus the blocks they expect to be held.
    live_ = sim_rua_memory_live();
  }
  void TearDown() override {
    RUADestroyInstance(rua_);
    sim_rua_reset();
  }
  // Property writes to a module, from the trace.
  static size_t Writes(const sdktest::TraceCapture& t, const std::string& module) {
    size_t n = 0;
    // The comparison adds 1 or 0.
    for (const auto& o : t.Calls("RUASetProperty")) n += o.at("module") == module;
    return n;
  }
  sdktest::SimReset reset_;
  struct RUA* rua_ = nullptr;
  RMuint32 live_ = 0;
};

// A stands for a decoder that also uses memory in module 25, B for one that must do without it.
const VideoOpenInput kVideoA{{5, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, true};
const VideoOpenInput kVideoB{{2, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, false};

TEST_F(Setup, Module25HoldingMemoryFailsBeforeAnyAllocation) {
  const RMuint32 held[2] = {0x20000000, 0x1000};
  // The record is an address and a size, 8 bytes. Finding one under 4102 means that the module
  // already has memory, and attaching must fail rather than replace it.
  ASSERT_EQ(sim_rua_property_put(rua_, 25, 4102, held, 8), RM_OK);
  RMuint32 memory = 0;
  EXPECT_EQ(AttachModule25Memory(rua_, &memory), RM_ERROR);
  EXPECT_EQ(memory, 0u);
  EXPECT_EQ(sim_rua_memory_live(), live_);
}

TEST_F(Setup, NoVideoMemorySizeFailsBeforeAnyAllocation) {
  const RMuint32 answer[3] = {0, 0, 0};
  sim_rua_exchange_answer(26, 4134, RM_OK, answer, sizeof answer);
  VideoDecoderMemory m{};
  EXPECT_EQ(OpenVideoDecoder(rua_, kVideoB, &m), RM_ERROR);
  EXPECT_EQ(m.decoder, 0u);
  EXPECT_EQ(sim_rua_memory_live(), live_);
  // Takes the scripted answer back.
  sim_rua_exchange_answer(26, 4134, 0, nullptr, 0);
}

TEST_F(Setup, ASecondMemoryWordRefusesTheDecoderThatNeedsNone) {
  // The third word, 0x8000, asks for a second memory, which B cannot supply.
  const RMuint32 answer[3] = {0x4000, 0x1000, 0x8000};
  sim_rua_exchange_answer(26, 4133, RM_OK, answer, sizeof answer);
  VideoDecoderMemory m{};
  EXPECT_EQ(OpenVideoDecoder(rua_, kVideoB, &m), RM_ERROR);
  sim_rua_exchange_answer(26, 4133, 0, nullptr, 0);
}

TEST_F(Setup, AllocatedMemoryIsFreedAndTheRecordsHaveTheirSizes) {
  sdktest::TraceCapture trace;
  RMuint32 memory25 = 0;
  VideoDecoderMemory video{};
  ASSERT_EQ(AttachModule25Memory(rua_, &memory25), RM_OK);
  ASSERT_EQ(OpenVideoDecoder(rua_, kVideoA, &video), RM_OK);
  EXPECT_TRUE(video.module25.allocated);
  // The three blocks are the one for module 25 under 4102, the decoder's own and the decoder's
  // second one under 4101.
  EXPECT_EQ(sim_rua_memory_live(), live_ + 3);
  std::map<std::string, std::string> sizes;
  // A later write to the same property overwrites the earlier one, so the map holds the size of
  // the last write.
  for (const auto& o : trace.Calls("RUASetProperty")) sizes[o.at("module") + "/" + o.at("property")] = o.at("size");
  EXPECT_EQ(sizes["26/4135"], "72");
  EXPECT_EQ(sizes["25/4101"], "8");
  CloseVideoDecoder(rua_, &video.decoder);
  ReleaseModule25Memory(rua_, &memory25, &video.module25);
  EXPECT_EQ(sim_rua_memory_live(), live_);
  // The OR is zero only if all three addresses were cleared, so a second release would find
  // nothing to free.
  EXPECT_EQ(memory25 | video.decoder | video.module25.address, 0u);
}

TEST_F(Setup, MemoryFoundInModule25IsKeptButNeverFreed) {
  const RMuint32 own = RUAMalloc(rua_, 0, 57, 0x100000);
  const RMuint32 held[2] = {own, 0x100000};
  ASSERT_EQ(sim_rua_property_put(rua_, 25, 4101, held, 8), RM_OK);
  RMuint32 memory25 = 0;
  VideoDecoderMemory video{};
  ASSERT_EQ(AttachModule25Memory(rua_, &memory25), RM_OK);
  ASSERT_EQ(OpenVideoDecoder(rua_, kVideoA, &video), RM_OK);
  EXPECT_EQ(video.module25.address, own);
  EXPECT_FALSE(video.module25.allocated);
  // Counted before the clean-up: a refused free would leave the live count unchanged and show only
  // here.
  const RMuint32 bad = sim_rua_memory_bad_frees();
  CloseVideoDecoder(rua_, &video.decoder);
  ReleaseModule25Memory(rua_, &memory25, &video.module25);
  EXPECT_EQ(sim_rua_memory_live(), live_ + 1);  // the module's own block
  EXPECT_EQ(sim_rua_memory_bad_frees(), bad);
  RUAFree(rua_, own);
}

// 16 bytes are too few for the decoder. The opening still returns RM_OK, so a caller has to look
// at the decoder address, not at the status, to learn whether it is open.
TEST_F(Setup, TooSmallMemoryInModule25SkipsTheDecoderOpening) {
  const RMuint32 held[2] = {0x20000000, 0x10};
  ASSERT_EQ(sim_rua_property_put(rua_, 25, 4101, held, 8), RM_OK);
  sdktest::TraceCapture trace;
  VideoDecoderMemory video{};
  EXPECT_EQ(OpenVideoDecoder(rua_, kVideoA, &video), RM_OK);
  EXPECT_EQ(video.decoder, 0u);
  EXPECT_EQ(trace.Calls("RUAExchangeProperty").size(), 1u);  // 4133 only
}

TEST_F(Setup, AFailedClosingWriteKeepsTheMemory) {
  RMuint32 audio = 0;
  const RMuint32 open[4] = {10, 2048, 0x40000, 8};
  ASSERT_EQ(OpenAudioDecoder(rua_, open, &audio), RM_OK);
  sim_fail_set("RUASetProperty:28.4191");
  CloseAudioDecoder(rua_, &audio);
  // The address has to survive the failed write: it is what lets the second CloseAudioDecoder try
  // again and free the block.
  EXPECT_NE(audio, 0u);
  EXPECT_EQ(sim_rua_memory_live(), live_ + 1);
  sim_fail_set(nullptr);
  CloseAudioDecoder(rua_, &audio);
  EXPECT_EQ(audio, 0u);
  EXPECT_EQ(sim_rua_memory_live(), live_);
}

// With 0 as the display source, SetUpScaler has to fail before it writes to module 6 or resets an
// event.
TEST_F(Setup, NoDisplaySourceStopsTheChainBeforeTheScaler) {
  const RMuint32 none = 0;
  ASSERT_EQ(sim_rua_property_put(rua_, 26, 6019, &none, 4), RM_OK);
  sdktest::TraceCapture trace;
  EXPECT_EQ(SetUpScaler(rua_), RM_ERROR);
  EXPECT_EQ(Writes(trace, "6"), 0u);
  EXPECT_TRUE(trace.Calls("RUAResetEvent").empty());
}

TEST_F(Setup, TheMixerInputComesFromTheMixersAnswer) {
  const RMuint32 input = 5;
  sim_rua_exchange_answer(12, 6067, RM_OK, &input, sizeof input);
  sdktest::TraceCapture trace;
  ASSERT_EQ(SetUpScaler(rua_), RM_OK);
  ASSERT_EQ(SetUpMixer(rua_), RM_OK);
  ASSERT_EQ(SetUpOutputs(rua_), RM_OK);
  // The mixer's answer forms the module number: (5 << 16) + 12 = 327692. A fixed input 1 would
  // write to 65548 instead.
  EXPECT_EQ(Writes(trace, std::to_string((5u << 16) + 12)), 4u);
  EXPECT_EQ(Writes(trace, "65548"), 0u);  // not input 1
  sim_rua_exchange_answer(12, 6067, 0, nullptr, 0);
  size_t mixerResets = 0;
  for (const auto& o : trace.Calls("RUAResetEvent")) mixerResets += o.at("module") == "3" && o.at("mask") == "64";
  EXPECT_EQ(mixerResets, 5u);  // the layers and the input's four writes, with the mixer's mask
}

TEST_F(Setup, EventListEndsAfterBothInEitherOrderAndReadsTheEndOfStream) {
  sim_rua_event_raise(rua_, 3, kRoomMask);  // the second one first
  sim_rua_event_raise(rua_, 26, kEndOfStreamMask);
  RUAEvent events[3] = {{26, kEndOfStreamMask}, {3, kRoomMask}, {3, 0x100}};
  sim_rua_event_raise(rua_, 3, 0x100);
  sdktest::TraceCapture trace;
  // The events were raised before the wait and in another order than the list. The wait must still
  // find them all, and it returns only when the last entry is ticked off.
  EXPECT_EQ(WaitForEventList(rua_, events, 3), RM_OK);
  const auto reads = trace.Calls("RUAGetProperty");
  ASSERT_EQ(reads.size(), 1u);  // mask & 8: only the decoder's end of stream
  EXPECT_EQ(reads[0].at("module"), "26");
  EXPECT_EQ(reads[0].at("property"), "4114");
}

// The event is never raised. With the fixture's scale of 0.001 the 60 s pass in about 0.06 s.
TEST_F(Setup, EventListGivesUpAfterSixtySecondsWithoutProgress) {
  RUAEvent events[1] = {{26, kEndOfStreamMask}};
  testing::internal::CaptureStdout();
  EXPECT_EQ(WaitForEventList(rua_, events, 1), RM_TIMEOUT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time-out: no progress for 60 s, terminating program...\n");
}

// A wait that dropped an event raised during the request would end in a time-out instead of RM_OK.
TEST_F(Setup, AnEarlyAudioEndIsNotLost) {
  // The decoder has nothing left: its end comes at the request itself.
  EXPECT_EQ(WaitForAudioEnd(rua_), RM_OK);
}

TEST_F(Setup, AStalledModuleGetsTheSameBytes) {
  // Unscaled: the pool waits must outlast the thread that un-stalls, however loaded.
  setenv("SIM_TIME_SCALE", "1", 1);
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/data";
  std::string data;
  // 300000 bytes need ten buffers of 32768, more than the pool's four, so the sending has to run
  // dry and wait. The changing bytes make a lost or repeated buffer alter the hash.
  for (int i = 0; i < 300000; ++i) data += static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << data;
  RMfile file = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  ASSERT_NE(file, nullptr);
  RUABufferPool* pool = nullptr;
  ASSERT_EQ(RUAOpenPool(rua_, 26, 4, 15, 54, &pool), RM_OK);
  // Stalled before the sending starts, so that no buffer comes back until the thread sees the pool
  // empty.
  sim_rua_module_stall(rua_, 26, TRUE);
  // Un-stalls once every buffer is held by the module.
  std::thread release([&] {
    while (sim_rua_pool_free(pool) != 0) std::this_thread::yield();
    sim_rua_module_stall(rua_, 26, FALSE);
  });
  RMuint8* held = nullptr;
  const StreamTarget target{rua_, pool, 26, 32768, false, kNoLimit};
  EXPECT_EQ(StreamFile(target, file, &held), StreamEnd::kEndOfFile);
  // The thread uses pool and rua_, so it must be over before the pool is closed; destroying an
  // unjoined thread would end the program.
  release.join();
  EXPECT_EQ(held, nullptr);
  sim_rua_module_info info{};
  ASSERT_EQ(sim_rua_module_info_get(rua_, 26, &info), RM_OK);
  char expected[65];
  sim_sha256_hex(data.data(), data.size(), expected);
  EXPECT_STREQ(info.sha256, expected);
  RUAClosePool(pool);
  RMCloseFile(file);
}

TEST_F(Setup, TheByteLimitStopsTheSending) {
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/data";
  std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
  RMfile file = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  RUABufferPool* pool = nullptr;
  ASSERT_EQ(RUAOpenPool(rua_, 28, 8, 15, 54, &pool), RM_OK);
  RMuint8* held = nullptr;
  // 40000 is one full buffer of 32768 and a part of 7232. Reaching the limit is reported as the
  // end of the file although 60000 bytes remain.
  EXPECT_EQ(StreamFile({rua_, pool, 28, 32768, false, 40000}, file, &held), StreamEnd::kEndOfFile);
  // A limit of 0 sends nothing, so the total stays at 40000; no limit at all is kNoLimit.
  EXPECT_EQ(StreamFile({rua_, pool, 28, 32768, false, 0}, file, &held), StreamEnd::kEndOfFile);
  sim_rua_module_info info{};
  ASSERT_EQ(sim_rua_module_info_get(rua_, 28, &info), RM_OK);
  EXPECT_EQ(info.bytes, 40000u);
  RUAClosePool(pool);
  RMCloseFile(file);
}

}  // namespace
