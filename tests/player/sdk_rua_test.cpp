// The RUA family of the simulated chip: properties, events, pools and data
// sending.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "rua.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"

namespace {

// Drives the chip's register and data side from the caller's end, then checks what the simulated
// modules saw. Properties, event bits and module queues belong to the board, not to one instance,
// so the fixture resets the simulator before it creates its own instance. Much of the behaviour
// shows by stalling a module: data then stays queued, buffers stay referenced and end of stream
// waits, until the stall is lifted and all of it moves on. RM_PENDING stands for "not now"
// throughout and is kept apart from refusals and failures.
class Rua : public testing::Test {
 protected:
  void SetUp() override {
    sim_rua_reset();
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
  }
  void TearDown() override {
    if (rua_) RUADestroyInstance(rua_);
  }
  sdktest::SimReset reset_;
  // Shortens the simulator's real waits to a tenth. Members are built before SetUp runs, so the
  // scale is in place before the first instance exists.
  sdktest::ScopedEnv scale_{"SIM_TIME_SCALE", "0.1"};
  RUA* rua_ = nullptr;
};

TEST_F(Rua, InstancesAreCountedWithALimit) {
  const RMuint32 live = sim_rua_instance_count();
  std::vector<RUA*> more;
  RUA* r = nullptr;
  while (RUACreateInstance(&r, 0) == RM_OK) more.push_back(r);
  // The limit covers the instances that were already live, among them the fixture's own.
  EXPECT_EQ(live + more.size(), RUA_MAX_INSTANCES);
  EXPECT_EQ(RUACreateInstance(&r, 0), RM_INSUFFICIENT_MEMORY);
  // The loop had left good handles in r, so null here shows that a failing create clears it.
  EXPECT_EQ(r, nullptr);
  for (RUA* m : more) { EXPECT_EQ(RUADestroyInstance(m), RM_OK); }
  EXPECT_EQ(sim_rua_instance_count(), live);
  // A destroyed handle is refused, not read.
  EXPECT_EQ(RUADestroyInstance(more.front()), RM_INVALID_PARAMETER);
}

TEST_F(Rua, PropertiesReadBackAndStageUntilValidated) {
  const RMuint32 v = 0x01020304;
  EXPECT_EQ(RUASetProperty(rua_, 40, 4122, &v, 4), RM_OK);
  RMuint32 back = 0;
  EXPECT_EQ(RUAGetProperty(rua_, 40, 4122, &back, 4), RM_OK);
  EXPECT_EQ(back, v);
  RMuint8 small = 0;
  // A buffer smaller than the stored value is refused rather than filled with part of it.
  EXPECT_EQ(RUAGetProperty(rua_, 40, 4122, &small, 1), RM_INVALID_PARAMETER);
  // A property nobody has set and that has no start value is an error, not 0.
  EXPECT_EQ(RUAGetProperty(rua_, 40, 9999, &back, 4), RM_ERROR);
  // Another instance on the same board sees the same chip.
  RUA* other = nullptr;
  ASSERT_EQ(RUACreateInstance(&other, 0), RM_OK);
  EXPECT_EQ(RUAGetProperty(other, 40, 4122, &back, 4), RM_OK);
  RUADestroyInstance(other);

  // A display property waits for 6018 on its module.
  const RMuint32 mode = 1;
  EXPECT_EQ(RUASetProperty(rua_, 6, 6047, &mode, 4), RM_OK);
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6047, &back, 4), RM_ERROR);
  // The write was accepted and is held back, not lost: the staged value can be seen through the
  // simulator's own query.
  EXPECT_EQ(sim_rua_property_staged(rua_, 6, 6047, &back, 4), RM_OK);
  EXPECT_EQ(RUASetProperty(rua_, 10, 6018, nullptr, 0), RM_OK);  // another module
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6047, &back, 4), RM_ERROR);
  EXPECT_EQ(RUASetProperty(rua_, 6, 6018, nullptr, 0), RM_OK);
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6047, &back, 4), RM_OK);
  EXPECT_EQ(back, 1u);
  // The display window has a start value.
  RMuint32 window[10] = {};
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6038, window, sizeof window), RM_OK);
  EXPECT_EQ(window[2], 4096u);
}

TEST_F(Rua, PendingAndFailingProperties) {
  const RMuint8 b = 7;
  // A positive count is used up by the calls themselves: two answers of RM_PENDING, then the write
  // goes through. -1 has no end and lasts until it is set to 0.
  sim_rua_property_pending(19, 4044, 2);
  EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_PENDING);
  EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_PENDING);
  EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_OK);
  sim_rua_property_pending(19, 4044, -1);
  for (int i = 0; i < 20; ++i) { EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_PENDING); }
  sim_rua_property_pending(19, 4044, 0);
  EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_OK);
  // The failure is tied to module and property, so the same property on module 18 still works.
  sim_fail_set("RUASetProperty:19.4044");
  EXPECT_EQ(RUASetProperty(rua_, 19, 4044, &b, 1), RM_ERROR);
  EXPECT_EQ(RUASetProperty(rua_, 18, 4044, &b, 1), RM_OK);
}

TEST_F(Rua, EventsStayUntilResetAndWaitsTimeOut) {
  sdktest::TraceCapture trace;
  RUAEvent list[2] = {{40, 8}, {3, 0x400}};
  RMuint32 index = 9;
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 2, 100000, &index), RM_PENDING);
  // Raises one bit more than the list asks for, to show that a wait answers with the wanted bits
  // alone.
  sim_rua_event_raise(rua_, 3, 0x401);
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 2, 100000, &index), RM_OK);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(list[1].Mask, 0x400u);  // the bits that fired
  // The wait writes the fired bits into Mask, so a list used again needs its masks put back first.
  list[1].Mask = 0x400;
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 2, 100000, &index), RM_OK);  // still set
  const RUAEvent reset{3, 0x400};
  EXPECT_EQ(RUAResetEvent(rua_, &reset), RM_OK);
  // 0x401 without 0x400 leaves 1: a reset takes away the named bits and keeps the others. The wait
  // below does not ask for that bit and times out.
  EXPECT_EQ(sim_rua_event_bits(rua_, 3), 1u);
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 2, 50000, &index), RM_PENDING);
  // A raise from another thread ends a wait early.
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sim_rua_event_raise(rua_, 40, 8);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 2, 100000000, &index), RM_OK);
  // The time-out is a thousand times the first one, so an early answer can only come from the
  // raise.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  raiser.join();
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(RUAWaitForMultipleEvents(rua_, list, 0, 1000, &index), RM_INVALID_PARAMETER);
  // Traces keep the nominal time-out.
  const auto waits = trace.Calls("RUAWaitForMultipleEvents");
  ASSERT_FALSE(waits.empty());
  // The scaled wait was shorter, but the trace shows the number the caller passed.
  EXPECT_EQ(waits.front().at("timeout"), "100000");
}

TEST_F(Rua, PoolsRunOutAndBuffersAreReferenceCounted) {
  RUABufferPool* pool = nullptr;
  // Sixteen buffers of 2 to the 15th, that is 32768 bytes each.
  ASSERT_EQ(RUAOpenPool(rua_, 0, 16, 15, 54, &pool), RM_OK);
  std::vector<RMuint8*> got;
  RMuint8* b = nullptr;
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(RUAGetBuffer(pool, &b, 0), RM_OK);
    got.push_back(b);
  }
  EXPECT_EQ(RUAGetBuffer(pool, &b, 50000), RM_PENDING);
  EXPECT_EQ(b, nullptr);
  // A stalled module keeps the buffer it got after the caller released it.
  sim_rua_module_stall(rua_, 40, 1);
  std::memset(got[0], 0x11, 100);
  // Sending gives the module a reference of its own. The caller's release then drops just the
  // caller's, a second release is refused, and the buffer returns to the pool when the module has
  // consumed it.
  EXPECT_EQ(RUASendData(rua_, 40, pool, got[0], 100, nullptr, 0), RM_OK);
  EXPECT_EQ(RUAReleaseBuffer(pool, got[0]), RM_OK);
  EXPECT_EQ(RUAReleaseBuffer(pool, got[0]), RM_INVALID_PARAMETER);
  EXPECT_EQ(sim_rua_pool_free(pool), 0u);
  sim_rua_module_stall(rua_, 40, 0);  // consumed
  EXPECT_EQ(sim_rua_pool_free(pool), 1u);
  for (size_t i = 1; i < got.size(); ++i) { EXPECT_EQ(RUAReleaseBuffer(pool, got[i]), RM_OK); }
  EXPECT_EQ(sim_rua_pool_free(pool), 16u);
  // A hundred sends through the sixteen buffers never run dry.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(RUAGetBuffer(pool, &b, 0), RM_OK) << i;
    ASSERT_EQ(RUASendData(rua_, 41, pool, b, 32768, nullptr, 0), RM_OK);
    ASSERT_EQ(RUAReleaseBuffer(pool, b), RM_OK);
  }
  sim_rua_module_info info{};
  ASSERT_EQ(sim_rua_module_info_get(rua_, 41, &info), RM_OK);
  EXPECT_EQ(info.sends, 100u);
  EXPECT_EQ(info.bytes, 100u * 32768u);
  // Data must stay within its buffer.
  ASSERT_EQ(RUAGetBuffer(pool, &b, 0), RM_OK);
  // Starting 100 bytes in, the full length would run 100 bytes past the end of the buffer.
  EXPECT_EQ(RUASendData(rua_, 41, pool, b + 100, 32768, nullptr, 0), RM_INVALID_PARAMETER);
  // Closing works although one buffer is still out. After that the pool handle is refused.
  EXPECT_EQ(RUAClosePool(pool), RM_OK);
  EXPECT_EQ(RUAGetBuffer(pool, &b, 0), RM_INVALID_PARAMETER);
  EXPECT_EQ(sim_rua_pool_count(rua_), 0u);
}

TEST_F(Rua, AFullModuleAnswersPendingAndRaisesRoom) {
  std::vector<RMuint8> data(1000, 0x42);
  sim_rua_module_stall(rua_, 40, 1);
  // 1500 bytes hold one block of 1000 but not two. The second is refused whole, not cut to the 500
  // that are left.
  sim_rua_module_capacity(rua_, 40, 1500);
  EXPECT_EQ(RUASendData(rua_, 40, nullptr, data.data(), 1000, nullptr, 0), RM_OK);
  EXPECT_EQ(RUASendData(rua_, 40, nullptr, data.data(), 1000, nullptr, 0), RM_PENDING);
  RUAXferFIFOInfo fifo{};
  EXPECT_EQ(RUAGetProperty(rua_, 40, 4126, &fifo, sizeof fifo), RM_OK);
  EXPECT_EQ(fifo.Readable, 1000u);
  EXPECT_EQ(fifo.Writable, 500u);
  // The room event belongs to the moment space appears, so it is not set while the module is
  // stalled.
  EXPECT_EQ(sim_rua_event_bits(rua_, 40) & RUA_EVENT_XFER_ROOM, 0u);
  sim_rua_module_stall(rua_, 40, 0);
  EXPECT_NE(sim_rua_event_bits(rua_, 40) & RUA_EVENT_XFER_ROOM, 0u);
  EXPECT_EQ(RUASendData(rua_, 40, nullptr, data.data(), 1000, nullptr, 0), RM_OK);
  sim_rua_module_info info{};
  ASSERT_EQ(sim_rua_module_info_get(rua_, 40, &info), RM_OK);
  EXPECT_EQ(info.bytes, 2000u);
  EXPECT_EQ(info.refused, 1u);
  char expected[65];
  // The digest covers the two accepted blocks in a row; the refused one adds neither bytes nor
  // hash input.
  std::vector<RMuint8> both(2000, 0x42);
  sim_sha256_hex(both.data(), both.size(), expected);
  EXPECT_STREQ(info.sha256, expected);
  sim_fail_set("RUASendData:40");
  EXPECT_EQ(RUASendData(rua_, 40, nullptr, data.data(), 1000, nullptr, 0), RM_ERROR);
}

TEST_F(Rua, EndOfStreamAfterTheModuleTookItsData) {
  std::vector<RMuint8> data(10, 1);
  sim_rua_module_stall(rua_, 41, 1);
  EXPECT_EQ(RUASendData(rua_, 41, nullptr, data.data(), 10, nullptr, 0), RM_OK);
  // The request reads back as 22 at once, but the second word stays 0 and no event is raised while
  // the ten bytes are queued. Both change when the module has taken them.
  const RMuint32 request[2] = {22, 0};
  EXPECT_EQ(RUASetProperty(rua_, 41, 4114, request, sizeof request), RM_OK);
  RMuint32 state[2] = {};
  EXPECT_EQ(RUAGetProperty(rua_, 41, 4114, state, sizeof state), RM_OK);
  EXPECT_EQ(state[0], 22u);
  EXPECT_EQ(state[1], 0u);
  EXPECT_EQ(sim_rua_event_bits(rua_, 41) & RUA_EVENT_EOS, 0u);
  sim_rua_module_stall(rua_, 41, 0);
  EXPECT_NE(sim_rua_event_bits(rua_, 41) & RUA_EVENT_EOS, 0u);
  EXPECT_EQ(RUAGetProperty(rua_, 41, 4114, state, sizeof state), RM_OK);
  EXPECT_EQ(state[1], 1u);
}

TEST(Sha256, KnownDigests) {
  char out[65];
  sim_sha256_hex("abc", 3, out);
  EXPECT_STREQ(out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  sim_sha256_hex("", 0, out);
  EXPECT_STREQ(out, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // 56 bytes, so with the padding byte and the 8-byte length the message needs a second 64-byte
  // block.
  const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  sim_sha256_hex(two, std::strlen(two), out);
  EXPECT_STREQ(out, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
