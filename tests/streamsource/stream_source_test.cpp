// CStreamSource against the scripted VOD functions, called through
// IDataSource* (so through the virtual-base thunks). Each case runs in a
// child; its log is compared whole (line numbers as N) with the VOD call log.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "child_capture.h"
#include "sim/sim_core.h"
#include "streamsource/ip_filter_stream.h"
#include "streamsource/stream_source.h"
#include "vod_script.h"

namespace streamsource_test {
namespace {

using EDSResult = REDEV::IDataSource::EDSResult;
// Within the enumeration's range (0-7), never written by the library.
constexpr EDSResult kUnset = static_cast<EDSResult>(7);
// A writable array because Open takes a non-const char*.
char kUrl[] = "vod://clip";

// Builds the call-log line of one successful open. Ports and session numbers advance together
// within a search: the first attempt after a reset is port 53500 with #1, the second is 53501 with
// #2.
std::string OpenCall(int port, int id) {
  return "RMVODOpen(vod://clip,0," + std::to_string(port) + ",3,1000000)=#" + std::to_string(id) + "\n";
}

// Expected once per Open, however many ports are tried. The second part is plain output without
// the CSTREAM_LOG prefix, so it is not built with L; its trailing space counts in the comparison.
const std::string kOpening = L("Open", "\t\t\tVODOPEN") + "CSTREAM open \n";
// Expected once per port whose RMVODOpen gave a session; a null session ends the log before this
// text.
const std::string kTry = "Mero 0 OpenSession\n" + L("Open", "Mero  1 OpenSession") + L("OpenSession", "\t\t\tVODSETUP");
// A successful start logs VODPLAY twice. When play fails, the text appears once and "error in
// play" follows, as FailedPlayMovesToTheNextPort spells out.
const std::string kStarted = L("OpenSession", "\t\t\tVODPLAY") + L("OpenSession", "\t\t\tVODPLAY");

// The tries include the successful one, so port 53501 goes with 2 tries. The message ends in its
// own newline, ahead of the two that L adds.
std::string Found(int port, int tries) {
  return L("Open", "Found a free data port:" + std::to_string(port) + " after " + std::to_string(tries) +
                       " tries\n");
}

// What the parent process gets back from one scenario, already split for comparison. The notes
// keep the scenario's own text and the counts together, as in "1 0|live 1 bad 0", while the call
// log is held apart.
struct SessionRun {
  std::string out;
  std::string err;
  std::string calls;
  std::string notes;
};

// Runs `scenario` on a fresh object over a fresh scripted sim; the log and
// calls from `Begin` on are kept, and the live and bad-handle counts noted.
template <typename F>
SessionRun InSession(F scenario) {
  // The scripts, the call log and the session count are changed only in the child, so one case
  // cannot leak into the next.
  ChildResult r = InChild([&scenario](const Capture& c) {
    sim_vod_reset();
    sim_vod_set_scripted(1);
    REDEV::CStreamSource object;
    REDEV::IDataSource* source = &object;
    // Stays 0 when a scenario never calls begin, which keeps the whole call log.
    std::size_t mark = 0;
    // Cuts the captured output and the call log at the same moment, so that setup such as an
    // earlier Open drops out of both.
    auto begin = [&] {
      mark = CallLog().size();
      c.Begin();
    };
    std::string notes = scenario(object, *source, begin);
    // The counts are taken while the object is still alive, so a session left open shows as live
    // 1. The call log goes last because only the first two bars are used for splitting; the
    // scenario's own text must therefore contain no bar.
    return notes + "|live " + std::to_string(sim_vod_live_sessions()) + " bad " +
           std::to_string(sim_vod_bad_handle_calls()) + "|" + CallLog().substr(mark);
  });
  SessionRun run;
  run.out = Normalised(r.out);
  run.err = r.err;
  std::size_t bar = r.notes.find('|');
  std::size_t bar2 = r.notes.find('|', bar + 1);
  run.notes = r.notes.substr(0, bar2);
  // If the child returned text without the bars, run.notes holds all of it and the calls stay
  // empty, so the failure message shows what came back.
  run.calls = bar2 == std::string::npos ? "" : r.notes.substr(bar2 + 1);
  return run;
}

// Results are compared as numbers, so an untouched kUnset shows up as 7.
std::string Res(EDSResult r) { return std::to_string(static_cast<int>(r)); }

// The loader constructs the object from the header: one pointer-sized
// handle beside the interface's table pointer, 0 until a session opens.
TEST(StreamSourceLayout, OneHandleBesideTheTablePointer) {
  // The size check below counts the handle as one pointer, which holds only while this is true.
  static_assert(sizeof(RMVODHandle) == sizeof(void*), "the handle is pointer-sized");
  EXPECT_EQ(sizeof(REDEV::CStreamSource), 2 * sizeof(void*));
  // Unlike the check above, this is a fixed byte count and does not scale with the pointer size.
  EXPECT_EQ(sizeof(SIpFilterStream), 40u);
}

// The plain path: one open, one setup and one play on the first port. In the call log RM_OK shows
// as 6 and RM_ERROR as 9, which the scripted cases below rely on.
TEST(StreamSourceOpen, FirstPortOpensSetsUpAndPlays) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    begin();
    EDSResult r = kUnset;
    void* h = s.Open(kUrl, &r);
    return std::to_string(h != nullptr) + " " + Res(r);
  });
  EXPECT_EQ(run.notes, "1 0|live 1 bad 0");
  EXPECT_EQ(run.out, kOpening + kTry + kStarted + Found(53500, 1));
  EXPECT_EQ(run.calls, OpenCall(53500, 1) + "RMVODSetup(#1)=6\nRMVODPlay(#1,1)=6\n");
}

// A null session is final, unlike a failed setup or play: no second port is tried, nothing is
// stopped or closed, and the result is 2.
TEST(StreamSourceOpen, NullSessionEndsAtOnceWithResultTwo) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    Script("RMVODOpen", {RM_ERROR});
    begin();
    EDSResult r = kUnset;
    void* h = s.Open(kUrl, &r);
    return std::to_string(h != nullptr) + " " + Res(r);
  });
  EXPECT_EQ(run.notes, "0 2|live 0 bad 0");
  EXPECT_EQ(run.out, kOpening + L("Open", "error in RMVODOpen"));
  EXPECT_EQ(run.calls, "RMVODOpen(vod://clip,0,53500,3,1000000)=null\n");
}

// Each failed setup must stop and close its own session before the next port is opened, otherwise
// the live count would not return to 0. The search covers ports 53500 to 53514. The expected notes
// pair a null handle with result 0, so here only the returned pointer tells that Open failed.
TEST(StreamSourceOpen, AllFifteenPortsFailingOpenAndCloseFifteenSessions) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    Script("RMVODSetup", std::vector<RMstatus>(15, RM_ERROR));
    begin();
    EDSResult r = kUnset;
    void* h = s.Open(kUrl, &r);
    return std::to_string(h != nullptr) + " " + Res(r);
  });
  EXPECT_EQ(run.notes, "0 0|live 0 bad 0");
  std::string out = kOpening, calls;
  // The log and the calls grow in step: i = 0 gives port 53500 with #1, and i = 14 gives port
  // 53514 with #15.
  for (int i = 0; i < 15; ++i) {
    out += kTry + L("OpenSession", "error in setup") + L("Stop", "success in stop");
    std::string h = "#" + std::to_string(i + 1);
    calls += OpenCall(53500 + i, i + 1) + "RMVODSetup(" + h + ")=9\nRMVODStop(" + h + ")=6\nRMVODClose(" + h +
             ")=6\n";
  }
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.calls, calls);
}

TEST(StreamSourceOpen, FailedPlayMovesToTheNextPort) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    Script("RMVODPlay", {RM_ERROR, RM_OK});
    // The close of the abandoned session fails too, and the search must still go on. The live
    // count of 1 shows that only session #2 remains.
    Script("RMVODClose", {RM_ERROR});
    begin();
    EDSResult r = kUnset;
    void* h = s.Open(kUrl, &r);
    return std::to_string(h != nullptr) + " " + Res(r);
  });
  EXPECT_EQ(run.notes, "1 0|live 1 bad 0");
  EXPECT_EQ(run.out, kOpening + kTry + L("OpenSession", "\t\t\tVODPLAY") + L("OpenSession", "error in play") +
                         L("Stop", "success in stop") + L("CloseSession", "error in closeSession") + kTry +
                         kStarted + Found(53501, 2));
  EXPECT_EQ(run.calls, OpenCall(53500, 1) + "RMVODSetup(#1)=6\nRMVODPlay(#1,1)=9\nRMVODStop(#1)=6\n"
                       "RMVODClose(#1)=9\n" + OpenCall(53501, 2) + "RMVODSetup(#2)=6\nRMVODPlay(#2,1)=6\n");
}

// A second Open on the same object stops and closes #1 before it opens #2. The new search starts
// again at 53500 rather than after the last port used.
TEST(StreamSourceOpen, HeldSessionIsClosedBeforeANewOne) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    begin();
    void* h = s.Open(kUrl, nullptr);
    return std::to_string(h != nullptr);
  });
  EXPECT_EQ(run.notes, "1|live 1 bad 0");
  EXPECT_EQ(run.calls, "RMVODStop(#1)=6\nRMVODClose(#1)=6\n" + OpenCall(53500, 2) +
                           "RMVODSetup(#2)=6\nRMVODPlay(#2,1)=6\n");
}

// The handle is dropped even when RMVODClose reports an error. The second Close therefore logs
// nothing and calls nothing, and Read, Play and CloseSession answer 4 without reaching the sim. A
// bad-handle count of 0 confirms that #1 was not passed on again.
TEST(StreamSourceClose, ClosedHandleIsNeverUsedAgain) {
  SessionRun run = InSession([](REDEV::CStreamSource& o, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    Script("RMVODClose", {RM_ERROR});
    begin();
    s.Close(nullptr);
    s.Close(nullptr);
    EDSResult r = kUnset, p = kUnset;
    unsigned char buf[16];
    RMint32 n = s.Read(nullptr, sizeof buf, buf, &r);
    o.Play(1, &p);
    EDSResult c = kUnset;
    o.CloseSession(&c);
    return std::to_string(n) + " " + Res(r) + " " + Res(p) + " " + Res(c);
  });
  EXPECT_EQ(run.notes, "-1 4 4 4|live 0 bad 0");
  EXPECT_EQ(run.out, L("Stop", "success in stop") + L("CloseSession", "error in closeSession") +
                         L("Close", "Error in CloseSession") +
                         L("Read", "reading from RTSP DATA SOCKET ... size:16\n") + L("Read", "DSRES_SOURCE_ERROR"));
  EXPECT_EQ(run.calls, "RMVODStop(#1)=6\nRMVODClose(#1)=9\n");
}

// With no session held, each result becomes 4, the position keeps its 99 and Seek answers -1. Both
// logs stay empty, so the check for a session comes before any logging.
TEST(StreamSourceSession, WithoutSessionEveryOperationWritesFourAndCallsNothing) {
  SessionRun run = InSession([](REDEV::CStreamSource& o, REDEV::IDataSource& s, auto begin) {
    begin();
    EDSResult r[6] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
    long long pos = 99;
    o.Play(1, &r[0]);
    o.Pause(&r[1]);
    o.Resume(2, &r[2]);
    o.Stop(&r[3]);
    o.GetPosition(&pos, &r[4]);
    s.Close(nullptr);
    o.Play(1, nullptr);  // a null result pointer is never written
    RMint64 seek = s.Seek(nullptr, 10, true, &r[5]);
    std::string out;
    for (EDSResult x : r) out += Res(x);
    return out + " " + std::to_string(pos) + " " + std::to_string(seek);
  });
  EXPECT_EQ(run.notes, "444444 99 -1|live 0 bad 0");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.calls, "");
}

TEST(StreamSourceSession, OperationsLogTheirSuccessAndErrorTexts) {
  SessionRun run = InSession([](REDEV::CStreamSource& o, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    // Each function gets two answers, used up one per round: success in the first round, error in
    // the second.
    Script("RMVODPlay", {RM_OK, RM_ERROR});
    Script("RMVODPause", {RM_OK, RM_ERROR});
    Script("RMVODResume", {RM_OK, RM_ERROR});
    Script("RMVODStop", {RM_OK, RM_ERROR});
    Script("RMVODGetPosition", {RM_OK, RM_ERROR});
    sim_vod_set_position(1234567890123LL);
    begin();
    std::string out;
    for (int round = 0; round < 2; ++round) {
      EDSResult r[5] = {kUnset, kUnset, kUnset, kUnset, kUnset};
      // A value the sim does not report, so the -5 expected in the second round shows that a
      // failed GetPosition leaves the caller's variable alone.
      long long pos = -5;
      o.Play(3, &r[0]);
      o.Pause(&r[1]);
      o.Resume(2, &r[2]);
      // Stop does not give up the handle: GetPosition and the whole second round still reach
      // session #1.
      o.Stop(&r[3]);
      o.GetPosition(&pos, &r[4]);
      for (EDSResult x : r) out += Res(x);
      out += " " + std::to_string(pos) + " ";
    }
    EDSResult f = kUnset;
    s.Flush(nullptr, true);
    out += std::to_string(s.GetFormatSpecificCPInterface() == nullptr) +
           std::to_string(s.GetChannelParams(nullptr)) + Res(f);
    return out;
  });
  EXPECT_EQ(run.notes, "00000 1234567890123 44444 -5 107|live 1 bad 0");
  EXPECT_EQ(run.out, L("Play", "success in play") + L("Pause", "success in pause") +
                         L("Resume", "success in resume") + L("Stop", "success in stop") +
                         L("GetPosition", "success in GetPosition") + L("Play", "error in play") +
                         L("Pause", "error in pause") + L("Resume", "error in resume") + L("Stop", "error in stop") +
                         L("GetPosition", "error in GetPosition"));
  std::string once = "RMVODPlay(#1,3)=6\nRMVODPause(#1)=6\nRMVODResume(#1,2)=6\nRMVODStop(#1)=6\n"
                     "RMVODGetPosition(#1)=6\n";
  std::string twice = "RMVODPlay(#1,3)=9\nRMVODPause(#1)=9\nRMVODResume(#1,2)=9\nRMVODStop(#1)=9\n"
                      "RMVODGetPosition(#1)=9\n";
  EXPECT_EQ(run.calls, once + twice);
}

// One Read: the scripted answers, the size, and what must come of it.
struct ReadCase {
  // Also becomes the suffix of the generated test's name, so it must be unique and made of letters
  // and digits.
  const char* name;
  // The answers are used in order, one per RMVODReadData call. The first number is the status and
  // the last is the count reported: in CountAboveRoom only the 150 exceeds the room of 100.
  std::vector<SimVodRead> reads;
  unsigned long size;
  // Bytes delivered, 0 at the end of the data, or -1 on failure.
  RMint32 returned;
  int result;        // 7: not written
  std::string log;   // between the first line and the end; "" when not compared
  int calls;         // RMVODReadData calls made
};

// Logged on each Read before any data is fetched, even when the size is 0 or no session is held.
std::string Start(unsigned long size) {
  return L("Read", "reading from RTSP DATA SOCKET ... size:" + std::to_string(size) + "\n");
}
std::string Count(unsigned long n) { return L("Read", "readCount " + std::to_string(n) + " bytes \n"); }
// Expected only where Read stops because the room left is smaller than the last chunk; other
// endings go straight to the Count line or to an error.
std::string Got(unsigned long n) { return L("Read", "********* , CSTREAMSource  got " + std::to_string(n) + " bytes\n"); }
const std::string kOk = L("Read", "RMSUCCEEDED");
const std::string kEof = L("Read", "RM_ERRORENDOFFILE");
const std::string kSourceError = L("Read", "DSRES_SOURCE_ERROR");
// Stands alone: an end of stream logs neither a count nor a result text.
const std::string kEos = L("Read", "reading from RTSP DATA SOCKET  EOS detected");

std::vector<SimVodRead> Repeat(SimVodRead r, int n) { return std::vector<SimVodRead>(n, r); }
std::vector<SimVodRead> Join(std::vector<SimVodRead> a, const std::vector<SimVodRead>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Read keeps fetching while the remaining room can take another chunk as large as the last. With
// 376 bytes of room and chunks of 188, the first leaves 188 and a second call follows; with 300,
// only 112 remain and one call is made. Status 49 ends the data but keeps what came, so 100 + 50
// gives 150, whereas status 165 answers 0 despite the 100 bytes before it.
std::vector<ReadCase> ReadCases() {
  // Ten empty answers in a row end a Read, and any data restarts that count: 9 empty, 1 with data
  // and 10 empty make 20 calls. The scripts hold 12 empty answers so that Read has to stop by
  // itself rather than run out of script. Bytes already received turn this ending into a success,
  // but an error status after bytes still gives -1.
  return {
      {"SizeZeroCallsNothing", {}, 0, -1, 4, Count(0) + kSourceError, 0},
      {"FullBuffer", {{6, 188, 188}, {6, 188, 188}}, 376, 376, 0, Got(376) + Count(376) + kOk, 2},
      {"RoomSmallerThanLastChunk", {{6, 188, 188}}, 300, 188, 0, Got(188) + Count(188) + kOk, 1},
      {"EndOfStreamDiscardsEarlierChunks", {{6, 100, 100}, {165, 0, 0}}, 1000, 0, 7, kEos, 2},
      {"CountAboveRoom", {{6, 50, 150}}, 100, -1, 7, L("Read", "ERROR reading from RTSP DATA SOCKET"), 1},
      {"TimeoutWithNothing", {{13, 0, 0}}, 1000, -1, 4, Count(0) + kSourceError, 1},
      {"FailureAfterBytes", {{6, 100, 100}, {9, 0, 0}}, 1000, -1, 4, Count(100) + kSourceError, 2},
      {"EndOfFileWithBytesKeepsThem", {{6, 100, 100}, {49, 50, 50}}, 1000, 150, 0, Count(150) + kEof, 2},
      {"EndOfFileAlone", {{49, 0, 0}}, 1000, 0, 0, Count(0) + kEof, 1},
      {"TenEmptyCallsGiveUp", Repeat({6, 0, 0}, 12), 1000, -1, 4, Count(0) + kSourceError, 10},
      {"TenEmptyCallsAfterBytesReturnThem", Join({{6, 10, 10}}, Repeat({6, 0, 0}, 12)), 1000, 10, 0,
       Count(10) + kOk, 11},
      {"DataResetsTheEmptyCount", Join(Join(Repeat({6, 0, 0}, 9), {{6, 20, 20}}), Repeat({6, 0, 0}, 12)), 1000,
       20, 0, Count(20) + kOk, 20},
  };
}

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class StreamSourceRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StreamSourceRead, ResultLogAndCalls) {
  const ReadCase& rc = GetParam();
  SessionRun run = InSession([&rc](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    ScriptReads(rc.reads);
    // The 64 extra bytes of 0xEE lie past the size given to Read, so a write beyond it shows up.
    // They also keep the buffer non-empty when the size is 0.
    std::vector<unsigned char> buffer(rc.size + 64, 0xEE);
    begin();
    EDSResult r = kUnset;
    RMint32 n = s.Read(nullptr, rc.size, buffer.data(), &r);
    // What the sim wrote is its pattern, and nothing lies past the size.
    bool pattern = true;
    // The index runs across chunk borders, so a second chunk stored at the wrong offset breaks the
    // pattern. With n at 0 or -1 the loop is skipped and the check holds.
    for (RMint32 i = 0; i < n; ++i) pattern = pattern && buffer[i] == sim_vod_pattern_byte(i);
    bool guard = true;
    for (std::size_t i = rc.size; i < buffer.size(); ++i) guard = guard && buffer[i] == 0xEE;
    int calls = 0;
    // Moving one past each match keeps the search from finding the same entry again. The whole
    // call log is searched, but Open makes no RMVODReadData call.
    for (std::size_t at = 0; (at = CallLog().find("RMVODReadData", at)) != std::string::npos; ++at) ++calls;
    return std::to_string(n) + " " + Res(r) + " " + std::to_string(pattern) + std::to_string(guard) + " " +
           std::to_string(calls);
  });
  EXPECT_EQ(run.notes, std::to_string(rc.returned) + " " + std::to_string(rc.result) + " 11 " +
                           std::to_string(rc.calls) + "|live 1 bad 0")
      << run.err;
  EXPECT_EQ(run.out, Start(rc.size) + rc.log);
}

INSTANTIATE_TEST_SUITE_P(ReadCases, StreamSourceRead, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// The first Read uses up two answers and returns 30 + 5 = 35 although the data has ended; the end
// itself is reported as 0 by the Read after it.
TEST(StreamSourceReadEdges, EndOfFileWithBytesThenZeroOnTheNextRead) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    ScriptReads({{6, 30, 30}, {49, 5, 5}, {49, 0, 0}});
    begin();
    unsigned char buf[100];
    RMint32 a = s.Read(nullptr, sizeof buf, buf, nullptr);
    RMint32 b = s.Read(nullptr, sizeof buf, buf, nullptr);
    return std::to_string(a) + " " + std::to_string(b);
  });
  EXPECT_EQ(run.notes, "35 0|live 1 bad 0");
}

// The size 0x80000000 is one more than a signed 32-bit count can hold, so the first call offers
// 2147483647 bytes. After 10 bytes the second offers 2147483637.
TEST(StreamSourceReadEdges, SizeOfTwoGibibytesIsCappedToTheSignedCount) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    s.Open(kUrl, nullptr);
    ScriptReads({{6, 10, 10}, {49, 0, 0}});
    begin();
    // Far smaller than the size passed to Read; this works only because the script delivers 10
    // bytes, so a longer script needs a larger buffer.
    unsigned char buf[16];
    EDSResult r = kUnset;
    RMint32 n = s.Read(nullptr, 0x80000000UL, buf, &r);
    return std::to_string(n) + " " + Res(r);
  });
  EXPECT_EQ(run.notes, "10 0|live 1 bad 0");
  EXPECT_EQ(run.calls, "RMVODReadData(#1,2147483647,1000000)=6/10\nRMVODReadData(#1,2147483637,1000000)=49/0\n");
}

// The destructor does not close the session, as the live count of 1 shows, so a caller has to call
// Close before deleting the object.
TEST(StreamSourceReadEdges, DestroyingTheObjectLeavesTheSessionOpen) {
  SessionRun run = InSession([](REDEV::CStreamSource&, REDEV::IDataSource&, auto begin) {
    begin();
    REDEV::IDataSource* other = new REDEV::CStreamSource;
    other->Open(kUrl, nullptr);
    delete other;
    return std::string("done");
  });
  EXPECT_EQ(run.notes, "done|live 1 bad 0");
}

// SIM_TRACE: one line per VOD call, with the handle and the status.
TEST(StreamSourceTrace, EveryVodCallIsTraced) {
  // A writable array, because mkstemp replaces the X characters in place. Only the resulting name
  // is needed, so the descriptor is closed at once.
  char path[] = "/tmp/streamsource-trace-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string trace = path;
  SessionRun run = InSession([&trace](REDEV::CStreamSource&, REDEV::IDataSource& s, auto begin) {
    sim_trace_open(trace.c_str());
    ScriptReads({{6, 8, 8}, {49, 0, 0}});
    begin();
    s.Open(kUrl, nullptr);
    unsigned char buf[16];
    s.Read(nullptr, sizeof buf, buf, nullptr);
    s.Close(nullptr);
    sim_trace_open(nullptr);
    return std::string("done");
  });
  // Read in the parent, after the child has finished with the trace and before the file is
  // removed.
  std::string lines = ReadWhole(trace);
  std::remove(path);
  std::vector<std::string> calls;
  // The loop has no step of its own: each pass moves on by 8, the length of the "call":" key with
  // its opening quote, and takes the name up to the next quote.
  for (std::size_t at = 0; (at = lines.find("\"call\":\"", at)) != std::string::npos;) {
    at += 8;
    calls.push_back(lines.substr(at, lines.find('"', at) - at));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"RMVODOpen", "RMVODSetup", "RMVODPlay", "RMVODReadData",
                                             "RMVODReadData", "RMVODStop", "RMVODClose"}))
      << lines;
  EXPECT_NE(lines.find("\"room\":16,\"status\":6,\"count\":8"), std::string::npos) << lines;
}

}  // namespace
}  // namespace streamsource_test
