// The simulation trace: one JSON object per line for the calls of interest,
// nominal values under a time scale, safe from many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rmcore.h"
#include "rmremote.h"
#include "rua.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"

namespace {

using sdktest::JsonObject;

void* Idle(void*) { return nullptr; }
RMint32 NothingRead(void*, RMuint8*, RMuint32, RMint64) { return 0; }
// Delivers one four-byte code with 35 in its first byte, which the wait below is expected to
// return as the key. It ignores the size argument, so the buffer must hold at least four bytes.
RMint32 PlayRead(void*, RMuint8* b, RMuint32, RMint64) {
  b[0] = 35;
  b[1] = b[2] = b[3] = 0;
  return 4;
}
void NoSleep(RMuint64) {}

// Makes all the calls first and then reads the trace back family by family. The counts checked
// below are exact, so an extra traced call added above changes them.
TEST(Trace, EachFamilyWritesItsCallsWithTheirFields) {
  sdktest::SimReset reset;
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");
  sdktest::TraceCapture trace;

  std::vector<unsigned char> buf(8192);
  RMzone zone = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buf.data(), buf.size());
  ASSERT_NE(zone, nullptr);
  // The block is freed again, so the deletion is traced with 0 blocks but still a peak of 100
  // bytes.
  RMFreeInZone(nullptr, zone, RMMallocInZone(nullptr, zone, 100));
  EXPECT_EQ(RMDeleteZone(nullptr, zone), RM_OK);

  RMWaitForThreadToFinish(RMCreateThread("upnpThread", Idle, nullptr));
  // Makes only the second creation fail, which gives the "ok" and "failed" pair checked below. The
  // list is cleared right after, before the remote and chip calls.
  sim_fail_set("RMCreateThread:upnpThread");
  EXPECT_EQ(RMCreateThread("upnpThread", Idle, nullptr), nullptr);
  sim_fail_set(nullptr);

  RMremote* idle = RMFremoteOpenEx(nullptr, NothingRead, nullptr, NoSleep, nullptr);
  RMremote* play = RMFremoteOpenEx(nullptr, PlayRead, nullptr, NoSleep, nullptr);
  EXPECT_EQ(RMFremoteWaitSymbol(idle, 200000), 0);
  EXPECT_EQ(RMFremoteWaitSymbol(play, 400000), 35);
  RMFremoteRelease(idle);
  RMFremoteRelease(play);

  struct RUA* chip = nullptr;
  EXPECT_EQ(RUACreateInstance(&chip, 0), RM_OK);
  EXPECT_EQ(RUADestroyInstance(chip), RM_OK);
  // Board 3 is refused only while the board count is not overridden; SimReset cleared any override
  // at the top.
  EXPECT_EQ(RUACreateInstance(&chip, 3), RM_ERROR);

  for (const JsonObject& o : trace.Objects()) {
    EXPECT_EQ(o.count("call"), 1u);
    EXPECT_EQ(o.count("t"), 1u);
  }
  auto zoneCreate = trace.Calls("RMCreateZone");
  ASSERT_EQ(zoneCreate.size(), 1u);
  // Numbers are compared as strings because the JSON reader keeps them as their text.
  EXPECT_EQ(zoneCreate[0]["size"], "8192");
  EXPECT_EQ(zoneCreate[0]["result"], "ok");
  auto zoneDelete = trace.Calls("RMDeleteZone");
  ASSERT_EQ(zoneDelete.size(), 1u);
  EXPECT_EQ(zoneDelete[0]["blocks"], "0");
  EXPECT_EQ(zoneDelete[0]["peak"], "100");
  EXPECT_EQ(zoneDelete[0]["status"], "RM_OK");

  auto threads = trace.Calls("RMCreateThread");
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0]["name"], "upnpThread");
  EXPECT_EQ(threads[0]["result"], "ok");
  EXPECT_EQ(threads[1]["result"], "failed");
  auto joins = trace.Calls("RMWaitForThreadToFinish");
  // Two creations but one join: the failed creation gave no thread to wait for.
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0]["name"], "upnpThread");

  auto waits = trace.Calls("RMFremoteWaitSymbol");
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0]["timeout"], "200000");  // nominal, though scaled to 2000
  EXPECT_EQ(waits[0]["key"], "0");
  EXPECT_EQ(waits[1]["timeout"], "400000");
  EXPECT_EQ(waits[1]["key"], "35");

  auto rua = trace.Calls("RUACreateInstance");
  ASSERT_EQ(rua.size(), 2u);
  EXPECT_EQ(rua[0]["board"], "0");
  EXPECT_EQ(rua[0]["status"], "RM_OK");
  EXPECT_EQ(rua[1]["board"], "3");
  EXPECT_EQ(rua[1]["status"], "RM_ERROR");
  auto destroy = trace.Calls("RUADestroyInstance");
  ASSERT_EQ(destroy.size(), 1u);
  EXPECT_EQ(destroy[0]["status"], "RM_OK");
}

TEST(Trace, NamesAreEscapedSoLinesStayJson) {
  sdktest::TraceCapture trace;
  // Holds a quote, a backslash, control byte 1, a newline and two bytes above 0x7f. A newline
  // written raw would split the record in two, and neither half would parse.
  const std::string name = "q\"b\\s\x01\n\xc3\xa9";
  RMWaitForThreadToFinish(RMCreateThread(name.c_str(), Idle, nullptr));
  auto threads = trace.Calls("RMCreateThread");
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0]["name"], name);
  for (const std::string& line : sdktest::ReadLines(trace.Path())) {
    // The double bound refuses high bytes whether char is signed or not: they are either negative
    // or at least 0x80.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
  }
  char small[8];
  // The escaped text is six characters plus the terminating zero, seven of the eight bytes.
  EXPECT_STREQ(sim_json_escape("ab\"cd", small, sizeof small), "ab\\\"cd");
  EXPECT_STREQ(sim_json_escape("abc\x01", small, sizeof small), "abc");  // no half escape
}

// Eight threads write 200 lines each, 1600 in all. A mixed line would fail to parse, lose its
// padding or break the count.
TEST(Trace, LinesFromManyThreadsNeverMix) {
  sdktest::TraceCapture trace;
  const std::string filler(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &filler] {
      for (int i = 0; i < 200; ++i) sim_trace("probe", "\"thread\":%d,\"seq\":%d,\"pad\":\"%s\"", t, i, filler.c_str());
    });
  }
  for (std::thread& th : threads) th.join();
  // The next sequence number expected from each thread, starting at 0. Lines of different threads
  // may interleave freely, but those of one thread must keep their order.
  std::map<std::string, int> next;
  auto lines = trace.Calls("probe");
  EXPECT_EQ(lines.size(), 1600u);
  for (JsonObject& o : lines) {
    EXPECT_EQ(o["pad"], filler);
    EXPECT_EQ(std::atoi(o["seq"].c_str()), next[o["thread"]]++);
  }
}

// Opens and closes the trace by hand, because the file must still exist after closing for its
// single line to be read.
TEST(Trace, NothingIsWrittenOnceClosed) {
  sdktest::TempDir dir;
  std::string path = dir.Path() + "/t.jsonl";
  sim_trace_open(path.c_str());
  EXPECT_TRUE(sim_trace_active());
  // Null fields are allowed and must still give a complete JSON object.
  sim_trace("one", nullptr);
  sim_trace_open(nullptr);
  EXPECT_FALSE(sim_trace_active());
  sim_trace("two", "\"x\":1");
  auto lines = sdktest::ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  JsonObject o;
  ASSERT_TRUE(sdktest::ParseJsonObject(lines[0], &o));
  EXPECT_EQ(o["call"], "one");
}

TEST(FailList, EntriesMatchByCallAndDetail) {
  sdktest::SimReset reset;
  // Blanks around entries and the empty entry between two commas must do no harm. An entry without
  // a detail matches any detail; one with a detail needs an equal one, so 7 does not match 70 and
  // a null detail does not match at all.
  sim_fail_set(" RUACreateInstance , RMCreateThread:upnpThread,,RMMallocInZone:7 ");
  EXPECT_TRUE(sim_should_fail("RUACreateInstance", nullptr));
  EXPECT_TRUE(sim_should_fail("RUACreateInstance", "2"));
  EXPECT_TRUE(sim_should_fail("RMCreateThread", "upnpThread"));
  EXPECT_FALSE(sim_should_fail("RMCreateThread", "hdmiThread"));
  EXPECT_FALSE(sim_should_fail("RMCreateThread", nullptr));
  EXPECT_TRUE(sim_should_fail("RMMallocInZone", "7"));
  EXPECT_FALSE(sim_should_fail("RMMallocInZone", "70"));
  EXPECT_FALSE(sim_should_fail("RMCreateZone", nullptr));
  EXPECT_FALSE(sim_should_fail(nullptr, nullptr));
  // An empty list clears the earlier entries.
  sim_fail_set("");
  EXPECT_FALSE(sim_should_fail("RUACreateInstance", nullptr));
}

}  // namespace
