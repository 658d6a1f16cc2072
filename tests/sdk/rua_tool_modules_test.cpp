// The chip model the decoder test tools drive: exchanges, chip memory,
// command events, memory descriptors, demultiplexer entries and outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rua.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"

namespace {

// Drives the chip model through numbered modules and properties and checks what it answers. Each
// test works on one RUA instance on board 0: it sets or exchanges properties, sends data, and then
// reads event bits, memory counters or decoder byte counts through sim_rua_ calls. The model is
// reset before the instance is created and again after it is destroyed, so scripted answers,
// events and connections do not pass from one test to the next.
class ToolModules : public testing::Test {
 protected:
  void SetUp() override {
    sim_rua_reset();
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
  }
  void TearDown() override {
    RUADestroyInstance(rua_);
    sim_rua_reset();
  }
  // True if at least one bit of the mask is set. Looking does not clear the bits; the tests use
  // RUAResetEvent for that.
  bool Fired(RMuint32 module, RMuint32 mask) { return (sim_rua_event_bits(rua_, module) & mask) != 0; }
  sdktest::SimReset reset_;
  struct RUA* rua_ = nullptr;
};

TEST_F(ToolModules, ExchangesAnswerTheModelTheScriptOrTheInjection) {
  RMuint32 in6[6] = {5, 0, 0, 0, 1920, 1080};
  RMuint32 out3[3] = {};
  ASSERT_EQ(RUAExchangeProperty(rua_, 26, 4133, in6, sizeof in6, out3, sizeof out3), RM_OK);
  EXPECT_NE(out3[2], 0u);  // codec 5 needs module 25's second memory
  // Only the first input word changes between the two calls, so it alone decides whether the third
  // output word is zero.
  in6[0] = 2;
  ASSERT_EQ(RUAExchangeProperty(rua_, 26, 4133, in6, sizeof in6, out3, sizeof out3), RM_OK);
  EXPECT_EQ(out3[2], 0u);
  RMuint32 in = 6, number = 0;
  ASSERT_EQ(RUAExchangeProperty(rua_, 12, 6067, &in, 4, &number, 4), RM_OK);
  EXPECT_NE(number, 0u);
  RMuint32 out2[2] = {};
  EXPECT_EQ(RUAExchangeProperty(rua_, 28, 4187, out2, 16, out2, 4), RM_INVALID_PARAMETER);  // wrong size
  EXPECT_EQ(RUAExchangeProperty(rua_, 77, 1, nullptr, 0, out2, 8), RM_ERROR);              // unknown

  const RMuint32 scripted[2] = {0, 0};
  // A scripted answer takes the place of the model for this module and property: the second word
  // is now 0, where the model gives a non-zero value.
  sim_rua_exchange_answer(28, 4187, RM_OK, scripted, sizeof scripted);
  RMuint32 in4[4] = {10, 2048, 0x40000, 0};
  ASSERT_EQ(RUAExchangeProperty(rua_, 28, 4187, in4, sizeof in4, out2, sizeof out2), RM_OK);
  EXPECT_EQ(out2[1], 0u);
  // A null answer of length 0 removes the script, and the model answers again.
  sim_rua_exchange_answer(28, 4187, 0, nullptr, 0);
  ASSERT_EQ(RUAExchangeProperty(rua_, 28, 4187, in4, sizeof in4, out2, sizeof out2), RM_OK);
  EXPECT_NE(out2[1], 0u);

  // The suffix names module 44 and property 4440, so the exchange with module 28 below still
  // works.
  sim_fail_set("RUAExchangeProperty:44.4440");
  RMuint32 in44[6] = {0, 0x80000, 4, 512, 0, 0};
  EXPECT_EQ(RUAExchangeProperty(rua_, 44, 4440, in44, sizeof in44, out2, sizeof out2), RM_ERROR);
  EXPECT_EQ(RUAExchangeProperty(rua_, 28, 4187, in4, sizeof in4, out2, sizeof out2), RM_OK);
}

TEST_F(ToolModules, ChipMemoryIsAlignedReadableAndCountsBadFrees) {
  // The counters are compared with their values at the start, so the test does not depend on them
  // being zero.
  const RMuint32 live = sim_rua_memory_live();
  const RMuint32 bad = sim_rua_memory_bad_frees();
  RMuint32 a = RUAMalloc(rua_, 0, 57, 1000);
  RMuint32 b = RUAMalloc(rua_, 0, 57, 10);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(a % 256, 0u);
  EXPECT_GE(b, a + 1000);
  EXPECT_EQ(sim_rua_memory_live(), live + 2);
  RMuint8 bytes[4] = {1, 1, 1, 1};
  // The block is 1000 bytes: 996 + 4 ends exactly at its end, while 998 + 4 = 1002 runs past it.
  EXPECT_EQ(sim_rua_memory_read(a + 996, bytes, 4), RM_OK);
  // The buffer held ones before the read, so the 0 shows that fresh chip memory reads as zero.
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(sim_rua_memory_read(a + 998, bytes, 4), RM_ERROR);  // past the block
  EXPECT_EQ(RUAMalloc(rua_, 0, 57, 0x7fffffffu), 0u);           // more than the chip has
  RUAFree(rua_, a);
  // The second free of the same address raises the bad count by one and leaves the live count
  // alone, which ends where it began.
  RUAFree(rua_, a);  // twice
  RUAFree(rua_, b);
  EXPECT_EQ(sim_rua_memory_live(), live);
  EXPECT_EQ(sim_rua_memory_bad_frees(), bad + 1);
  sim_fail_set("RUAMalloc");
  EXPECT_EQ(RUAMalloc(rua_, 0, 57, 16), 0u);
}

TEST_F(ToolModules, CommandsRaiseTheirEventUnlessWithheld) {
  const RMuint32 command = 0;
  for (RMuint32 m : {26u, 28u, 44u}) {
    // Each of the three modules takes its command through a property number of its own.
    const RMuint32 property = m == 26 ? 4108 : m == 28 ? 4193 : 4444;
    ASSERT_EQ(RUASetProperty(rua_, m, property, &command, 4), RM_OK);
    EXPECT_TRUE(Fired(m, 1)) << m;
  }
  const RUAEvent e{26, 1};
  // The bit raised in the loop stays set until it is reset. Without this the withheld command
  // would still appear to have fired.
  RUAResetEvent(rua_, &e);
  sim_rua_command_withhold(26, TRUE);
  ASSERT_EQ(RUASetProperty(rua_, 26, 4108, &command, 4), RM_OK);
  EXPECT_FALSE(Fired(26, 1));
  sim_rua_command_withhold(26, FALSE);
  const RMuint32 room = 0x20000;
  ASSERT_EQ(RUASetProperty(rua_, 3, 4031, &room, 4), RM_OK);
  EXPECT_TRUE(Fired(3, 0x20000));
}

TEST_F(ToolModules, MemoryDescriptorsAndEntriesReadAsTheToolsExpect) {
  // Both words start as 1, so a zero read below was written by the call.
  RMuint32 d[2] = {1, 1};
  ASSERT_EQ(RUAGetProperty(rua_, 25, 4102, d, 8), RM_OK);
  EXPECT_EQ(d[0], 0u);
  EXPECT_NE(d[1], 0u);
  ASSERT_EQ(RUAGetProperty(rua_, 25, 4101, d, 8), RM_OK);
  EXPECT_EQ(d[0] | d[1], 0u);
  const RMuint32 preset[2] = {0x20000000, 0x1000};
  // Puts a value behind the property, and the next get returns it in place of the zeros read
  // before.
  ASSERT_EQ(sim_rua_property_put(rua_, 25, 4101, preset, 8), RM_OK);
  ASSERT_EQ(RUAGetProperty(rua_, 25, 4101, d, 8), RM_OK);
  EXPECT_EQ(d[0], preset[0]);
  ASSERT_EQ(RUAGetProperty(rua_, 27, 4176, d, 8), RM_OK);
  EXPECT_EQ(d[0], 0u);
  RMuint32 source = 0;
  ASSERT_EQ(RUAGetProperty(rua_, 26, 6019, &source, 4), RM_OK);
  EXPECT_NE(source, 0u);
  RMuint32 e1 = 0, e2 = 0;
  // Each read of this property hands out a different entry number, so a caller has to keep the one
  // it got.
  ASSERT_EQ(RUAGetProperty(rua_, 44, 4459, &e1, 4), RM_OK);
  ASSERT_EQ(RUAGetProperty(rua_, 44, 4459, &e2, 4), RM_OK);
  EXPECT_NE(e1, e2);
  sim_fail_set("RUAGetProperty:25.4102");
  EXPECT_EQ(RUAGetProperty(rua_, 25, 4102, d, 8), RM_ERROR);
}

// A transport stream packet of `pid` carrying the start of a PES with `payload`.
std::vector<RMuint8> TsPes(RMuint32 pid, RMuint8 cc, const std::vector<RMuint8>& payload) {
  // A PES header of 9 bytes: start code 0, 0, 1, a video stream id, a length of 0 meaning
  // unbounded, and no optional fields.
  std::vector<RMuint8> pes = {0, 0, 1, 0xE0, 0, 0, 0x80, 0, 0};
  pes.insert(pes.end(), payload.begin(), payload.end());
  std::vector<RMuint8> p(188, 0xFF);
  p[0] = 0x47;
  // 0x40 marks the start of a PES in this packet, and the low bits carry the high part of the PID.
  // PID 256 gives 0x41 here and 0x00 in the next byte.
  p[1] = static_cast<RMuint8>(0x40 | (pid >> 8));
  p[2] = static_cast<RMuint8>(pid);
  // Fills the packet to 188 bytes. With 5 payload bytes the PES is 14 long, stuffing is 170, and 4
  // + 170 + 14 = 188. The payload may have at most 174 bytes, so that at least the length byte of
  // the adaptation field remains.
  const size_t stuffing = 184 - pes.size();
  p[3] = static_cast<RMuint8>(0x30 | (cc & 15));  // adaptation field and payload
  // The length does not count its own byte, so 170 bytes of stuffing are written as 169.
  p[4] = static_cast<RMuint8>(stuffing - 1);
  // The flags byte exists only if the field is longer than its length byte. Zero means no optional
  // fields, and the 0xFF behind it is padding.
  if (stuffing > 1) p[5] = 0;
  std::memcpy(p.data() + 4 + stuffing, pes.data(), pes.size());
  return p;
}

TEST_F(ToolModules, DemultiplexerRoutesEnteredPidsToConnectedDecoders) {
  RMuint32 entry = 0;
  ASSERT_EQ(RUAGetProperty(rua_, 44, 4459, &entry, 4), RM_OK);
  RMuint8 pidRecord[16] = {};
  // The record begins with the entry number read above. The PID follows low byte first, so 0x00,
  // 0x01 is 256.
  std::memcpy(pidRecord, &entry, 4);
  pidRecord[4] = 0x00;
  pidRecord[5] = 0x01;  // PID 256
  ASSERT_EQ(RUASetProperty(rua_, 44, 4462, pidRecord, 16), RM_OK);
  const RMuint32 output[2] = {entry, 1};
  ASSERT_EQ(RUASetProperty(rua_, 44, 4466, output, 8), RM_OK);
  ASSERT_EQ(RUASetProperty(rua_, 44, 4464, &entry, 4), RM_OK);

  const std::vector<RMuint8> payload = {1, 2, 3, 4, 5};
  std::vector<RMuint8> ts = TsPes(256, 0, payload);
  std::vector<RMuint8> other = TsPes(300, 0, payload);
  ts.insert(ts.end(), other.begin(), other.end());
  ASSERT_EQ(RUASendData(rua_, 44, nullptr, ts.data(), static_cast<RMuint32>(ts.size()), nullptr, 0), RM_OK);
  sim_rua_module_info info{};
  ASSERT_EQ(sim_rua_module_info_get(rua_, 26, &info), RM_OK);
  EXPECT_EQ(info.bytes, 0u);  // output not connected yet

  const RMuint32 connect[2] = {44, 26};
  ASSERT_EQ(RUASetProperty(rua_, 45, 4544, connect, 8), RM_OK);
  // The continuity counter goes on from the 0 of the first packet to 1 here and 2 below, as the
  // packets of one PID must.
  ts = TsPes(256, 1, payload);
  other = TsPes(300, 1, payload);
  ts.insert(ts.end(), other.begin(), other.end());
  const std::vector<RMuint8> next = TsPes(256, 2, payload);
  ts.insert(ts.end(), next.begin(), next.end());  // ends the first PES
  ASSERT_EQ(RUASendData(rua_, 44, nullptr, ts.data(), static_cast<RMuint32>(ts.size()), nullptr, 0), RM_OK);
  ASSERT_EQ(sim_rua_module_info_get(rua_, 26, &info), RM_OK);
  // The count is 2 x 5 = 10 bytes. The PES headers are not in it, nor is the payload sent before
  // the connection was made.
  EXPECT_EQ(info.bytes, 2 * payload.size());  // both PES of PID 256, nothing of PID 300

  RMuint8 inBand[64] = {};
  const RMuint32 words[4] = {0x20010, 0, 45, 0};
  std::memcpy(inBand, words, sizeof words);
  EXPECT_FALSE(Fired(26, 8));
  // The buffer is set on module 44, but the event appears on module 26, which was connected to it
  // above.
  ASSERT_EQ(RUASetProperty(rua_, 44, 4115, inBand, 64), RM_OK);
  EXPECT_TRUE(Fired(26, 8));
}

TEST_F(ToolModules, DisplayedTimeReachesTheLastStampOnceTheDecoderConsumedIt) {
  RUATimeStampInfo ts{};
  ts.flags = 1;
  // Needs more than 32 bits, so a time stamp cut to 32 bits anywhere on the way would fail the
  // comparison.
  ts.timeStamp = 0x123456789ull;
  RMuint8 data[8] = {};
  RMuint64 shown = 1;
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_ERROR);  // no decoder open: nothing shown
  const RMuint32 open[18] = {};
  ASSERT_EQ(RUASetProperty(rua_, 26, 4135, open, sizeof open), RM_OK);
  // Stalled before the data is sent, so the stamp is known to the decoder while its data is still
  // unconsumed. The displayed time must then stay below the stamp.
  sim_rua_module_stall(rua_, 26, TRUE);
  ASSERT_EQ(RUASendData(rua_, 26, nullptr, data, 8, &ts, sizeof ts), RM_OK);
  RMuint64 last = 0;
  ASSERT_EQ(RUAGetProperty(rua_, 26, 4128, &last, 8), RM_OK);
  EXPECT_EQ(last, ts.timeStamp);
  ASSERT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_OK);
  EXPECT_LT(shown, last);
  // Once the stall ends, the data is consumed and the displayed time reaches the last stamp
  // without another send.
  sim_rua_module_stall(rua_, 26, FALSE);
  ASSERT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_OK);
  EXPECT_EQ(shown, last);
}

}  // namespace
