// Notifications and time-out timers towards the controller, the log with
// its 10-minute window, the text helpers and the dumps.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "controller_double.h"
#include "upnp/mmscp.h"
#include "upnp/upnp_text.h"

namespace upnp_test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Checks what the controller is told and what is printed, then the log and the text helpers,
// mostly by capturing standard output and comparing it character by character. ControllerDouble
// stands in for the controller and records messages, codes and timers; with present set to false
// it receives nothing. The code under test keeps its state in globals such as p_UPNP_lock,
// p_upnp_returncode and the kq_upnp_log variables, so the tests set them before a call and read
// them after it. The helper tests are tables of inputs and exact results.
TEST(Notify, WithoutAControllerOnlyTheCodeIsStoredAndPrinted) {
  ControllerDouble controller;
  controller.present = false;
  CaptureStdout();
  RMupnpServerChangeCallback(1, const_cast<char*>("S"));
  p_RMupnp_add_return_code(500);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(out.find("server:"), std::string::npos);
  EXPECT_NE(out.find("p_RMupnp_add_return_code(500)\n"), std::string::npos);
  EXPECT_EQ(p_upnp_returncode, 500);
  EXPECT_TRUE(controller.Messages().empty());
}

TEST(Notify, ServerChangesCarryTheirRecord) {
  ControllerDouble controller;
  // Any value but 0 counts as added and is sent as 1, as the row with 7 shows. A null name is
  // printed and sent as an empty string, so the receiver gets a text it can read in each case.
  const struct {
    int added;
    char* name;
    const char* line;
    const char* sent;
  } cases[] = {
      {0, const_cast<char*>("Den"), "server: Den was REMOVED\n", "Den"},
      {1, const_cast<char*>("Den"), "server: Den was ADDED\n", "Den"},
      {7, nullptr, "server:  was ADDED\n", ""},
  };
  for (const auto& c : cases) {
    controller.Clear();
    CaptureStdout();
    RMupnpServerChangeCallback(c.added, c.name);
    EXPECT_EQ(GetCapturedStdout(), c.line);
    auto m = controller.Of(RMUPNP_MSG_SERVER_CHANGED);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].added, c.added ? 1 : 0);
    EXPECT_FALSE(m[0].nameNull);
    EXPECT_EQ(m[0].name, c.sent);
  }
  controller.Clear();
  RMupnpStartedCallback();
  ASSERT_EQ(controller.Messages().size(), 1u);
  EXPECT_EQ(controller.Messages()[0].message, 634u);
}

TEST(Notify, TheTimeOutGoesOnlyWhenNothingIsOutstanding) {
  ControllerDouble controller;
  // Armed once for all four rows, so the order of the rows matters: the two that must keep the
  // timer come before the two that remove it.
  p_RMupnp_add_timer(150);
  p_RMupnp_add_timer_for_upnp_clean(30);
  // A lock count above 0 means that a request is still outstanding and the timer stays. 0 and also
  // a negative count let it go.
  const struct {
    int lock;
    const char* line;
    bool armed;
  } cases[] = {{2, "p_RMupnp_remove_timer() ignore!\n", true},
               {1, "p_RMupnp_remove_timer() ignore!\n", true},
               {0, "p_RMupnp_remove_timer() do it!\n", false},
               {-1, "p_RMupnp_remove_timer() do it!\n", false}};
  for (const auto& c : cases) {
    p_UPNP_lock = c.lock;
    CaptureStdout();
    p_RMupnp_remove_timer();
    EXPECT_EQ(GetCapturedStdout(), c.line);
    EXPECT_EQ(controller.Armed().count(RMUPNP_TIMER_UPNP), c.armed ? 1u : 0u) << c.lock;
    EXPECT_EQ(controller.Armed().at(RMUPNP_TIMER_UPNP_CLEAN_JOB), 30u);  // never touched
  }
  // The last timer call must be a removal of this one timer: all is 0, so the clean-up timer armed
  // with 30 is left running.
  auto timers = controller.Timers();
  EXPECT_FALSE(timers.back().set);
  EXPECT_EQ(timers.back().id, RMUPNP_TIMER_UPNP);
  EXPECT_EQ(timers.back().all, 0);
  p_UPNP_lock = 0;
  // The wake-up lets the timer go first, then stores and sends the code.
  controller.Clear();
  p_RMupnp_add_timer(150);
  // Works because the lock was set back to 0 just before; with a positive count the timer would
  // stay armed.
  p_waitForResponse_wakeup(0);
  ASSERT_EQ(controller.Codes(), std::vector<int>{0});
  EXPECT_EQ(p_upnp_returncode, RMUPNP_CODE_NONE);  // taken by the controller
  EXPECT_EQ(controller.Armed().count(RMUPNP_TIMER_UPNP), 0u);
  p_upnp_returncode = 42;
  // Reading the code also clears it, so a second read gives RMUPNP_CODE_NONE and one result is not
  // handled twice.
  EXPECT_EQ(p_get_UPNP_return_code(), 42);
  EXPECT_EQ(p_upnp_returncode, RMUPNP_CODE_NONE);
}

// Milliseconds, moved by hand. As an unsigned 32-bit value it wraps to 0 without undefined
// behaviour.
std::uint32_t g_now = 0;
std::uint32_t FakeClock() { return g_now; }

// A file that can't be opened gives an empty string, so a missing file shows up in the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Walks the log through its life: open and inside the window, closed by the first write after ten
// minutes, silent from then on, and at last switched on without a file.
TEST(Log, TenMinutesFromTheSwitchOn) {
  char dir[] = "/tmp/kv_upnp_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // A script named sync is put first in PATH and notes each call with its arguments. That shows
  // whether the log runs the command, without syncing the real disks.
  std::string bin = std::string(dir) + "/bin";
  mkdir(bin.c_str(), 0755);
  std::string calls = std::string(dir) + "/sync.calls";
  {
    std::ofstream s(bin + "/sync");
    s << "#!/bin/sh\necho sync \"$@\" >> '" << calls << "'\n";
  }
  chmod((bin + "/sync").c_str(), 0755);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

  kq_upnp_log_clock = FakeClock;
  std::string logPath = std::string(dir) + "/upnp.log";
  // This start is 4096 ms before the wrap. Nine minutes (540000 ms) later the clock reads 535904,
  // and the unsigned difference to the stamp is still 540000, below the limit of 600000. A signed
  // or plain "greater than" comparison of the two stamps would go wrong here.
  g_now = 0xFFFFF000u;  // the 32-bit stamp wraps inside the window
  kq_upnp_log_enable = 1;
  kq_upnp_log_timestamp = static_cast<int>(g_now);
  kq_upnp_log_file = std::fopen(logPath.c_str(), "w");
  ASSERT_NE(kq_upnp_log_file, nullptr);

  g_now += 9 * 60 * 1000;
  CaptureStdout();
  // The result is the number of characters written: "at 9 minutes" has 12, and the line end makes
  // 13.
  EXPECT_EQ(kq_upnp_log_printf("at %d minutes\n", 9), 13);
  EXPECT_EQ(GetCapturedStdout(), "at 9 minutes\n");
  EXPECT_EQ(kq_upnp_log_fwrite("raw", 3), 3);
  std::string big(2000, 'x');
  CaptureStdout();
  // One call writes 1031 characters at most. The rest of the 2000 is dropped, and the result tells
  // the length after the cut.
  EXPECT_EQ(kq_upnp_log_printf("%s", big.c_str()), 1031);
  EXPECT_EQ(GetCapturedStdout(), std::string(1031, 'x'));

  g_now += 2 * 60 * 1000;
  CaptureStdout();
  // Eleven minutes are 660000 ms, past the window. This very call closes the log: its own text is
  // lost, the result is 0, and switch, stamp and file pointer are all reset.
  EXPECT_EQ(kq_upnp_log_printf("at %d minutes\n", 11), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(kq_upnp_log_enable, 0);
  EXPECT_EQ(kq_upnp_log_timestamp, 0);
  EXPECT_EQ(kq_upnp_log_file, nullptr);
  // Read after the log has closed its file, so buffered output has reached the disk.
  EXPECT_EQ(ReadFile(logPath), "at 9 minutes\nraw" + std::string(1031, 'x'));
  EXPECT_EQ(ReadFile(calls), "sync\n");
  EXPECT_EQ(kq_upnp_log_printf("off\n"), 0);
  EXPECT_EQ(kq_upnp_log_fwrite("raw", 3), 0);
  // Still a single line: writes to a log that is off don't run sync again.
  EXPECT_EQ(ReadFile(calls), "sync\n");

  // On without a file: standard output only.
  kq_upnp_log_enable = 1;
  kq_upnp_log_timestamp = static_cast<int>(g_now);
  CaptureStdout();
  EXPECT_EQ(kq_upnp_log_printf("x"), 1);
  EXPECT_EQ(GetCapturedStdout(), "x");
  kq_upnp_log_enable = 0;
  setenv("PATH", oldPath.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(Text, Utf8ToAnsi) {
  // The size counts the terminator, so 4 leaves room for "abc" and 1 for nothing. C3 A9 gives (3
  // << 6) | 0x29 = 0xE9, while C4 80 gives 256, which doesn't fit one byte. Characters that can't
  // be shown are left out and their neighbours stay. The literals are split before "b" because it
  // is a hex digit and would be read as part of the escape.
  const struct {
    std::string in;
    int size;
    std::string out;
  } cases[] = {
      {"\xC3\xA9", 8, "\xE9"},
      {"\xE2\x82\xAC", 8, ""},
      {"abcdef", 4, "abc"},
      {"a\xF0\x9F\x98\x80" "b", 8, "ab"},
      {"a\xF8" "b", 8, "ab"},
      {"a\xC3", 8, "a"},          // cut at the terminator: nothing read past it
      {"a\xE2\x82", 8, "a"},
      {"\xC4\x80" "z", 8, "z"},   // code point 256 and above: nothing
      {"abc", 1, ""},
  };
  for (const auto& c : cases) {
    char out[16];
    // Filled with a visible character, so a missing terminator shows up as extra "#" in the
    // result.
    std::memset(out, '#', sizeof out);
    int n = Utf8ToAnsi(out, c.in.c_str(), c.size);
    EXPECT_EQ(std::string(out), c.out) << c.in;
    EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.in;
  }
  char untouched = '#';
  // With a size of 0 or less not even a terminator is written, since there is no room for one.
  EXPECT_EQ(Utf8ToAnsi(&untouched, "abc", 0), 0);
  EXPECT_EQ(Utf8ToAnsi(&untouched, "abc", -5), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(Text, Utf8ToWide) {
  std::uint16_t out[8];
  // (2 << 12) | (2 << 6) | 0x2C = 0x20AC. The result counts units without the terminator, which is
  // why out[1] is 0.
  EXPECT_EQ(Utf8ToWide(out, "\xE2\x82\xAC", 8), 1);
  EXPECT_EQ(out[0], 0x20AC);
  EXPECT_EQ(out[1], 0);
  // Three units remain: the four-byte character doesn't fit 16 bits and the sequence cut off at
  // the end is incomplete, so both are left out.
  EXPECT_EQ(Utf8ToWide(out, "\xC3\xA9" "a\xF0\x9F\x98\x80" "b\xE2\x82", 8), 3);
  EXPECT_EQ(out[0], 0xE9);
  EXPECT_EQ(out[1], 'a');
  EXPECT_EQ(out[2], 'b');
  std::uint16_t one = 7;
  EXPECT_EQ(Utf8ToWide(&one, "abc", 0), 0);
  EXPECT_EQ(one, 7);
}

TEST(Text, SearchCopyAndAffixes) {
  char a[] = "line\r\n";
  StrChomp(a);
  EXPECT_STREQ(a, "line");
  char b[] = "two words";
  // The cut is at the first blank or line end, not just at the end of the text.
  StrChomp(b);
  EXPECT_STREQ(b, "two");
  EXPECT_EQ(IndexOf("abc", "abcd"), -1);
  EXPECT_EQ(IndexOf("abcabc", "ca"), 2);
  EXPECT_EQ(IndexOf("", "a"), -1);
  // An empty search text is found at once: at 0 from the front, and at the length, here 3, from
  // the back.
  EXPECT_EQ(IndexOf("abc", ""), 0);
  EXPECT_EQ(LastIndexOf("a:b:c", ":"), 3);
  EXPECT_EQ(LastIndexOf("abc", "x"), -1);
  EXPECT_EQ(LastIndexOf("abc", ""), 3);
  EXPECT_EQ(EndsWith("Movie.MKV", ".mkv", 1), 1);
  EXPECT_EQ(EndsWith("Movie.MKV", ".mkv", 0), 0);
  // An affix longer than the text is no match. The last argument, 1, makes the comparison ignore
  // case.
  EXPECT_EQ(EndsWith("kv", ".mkv", 1), 0);
  EXPECT_EQ(StartsWith("HTTP://x", "http://", 1), 1);
  EXPECT_EQ(StartsWith("HTTP://x", "http://", 0), 0);
  EXPECT_EQ(StartsWith("ht", "http://", 1), 0);
  // Null gives an allocated empty string and not null, so the caller frees the result in both
  // cases.
  char* copy = MakeStrcpy(nullptr);
  EXPECT_STREQ(copy, "");
  std::free(copy);
  copy = MakeStrcpy("abc");
  EXPECT_STREQ(copy, "abc");
  std::free(copy);
}

TEST(Text, HostOfAUrl) {
  // The host is what stands between the "//" and the colon of the port, so a URL without a port
  // gives an empty string. Longer hosts are cut after 23 characters.
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://192.168.1.2:8200/desc.xml", "192.168.1.2"},
      {"http://192.168.1.2/desc.xml", ""},
      {"", ""},
      {nullptr, ""},
      {"a:b:c/d/e", ""},  // the second ":" before the second "/"
      {"http://a-very-long-host-name-indeed.example:80/", "a-very-long-host-name-i"},
  };
  for (const auto& c : cases) EXPECT_STREQ(p_parse_ip(c.url), c.host) << (c.url ? c.url : "null");
}

TEST(Text, Dumps) {
  // Zeroed, so the fields not set below are null; the dump prints those as empty text.
  UPnPService service{};
  service.ServiceType = const_cast<char*>("urn:cd");
  service.ControlURL = const_cast<char*>("http://h/ctl");
  CaptureStdout();
  p_DumpUPnPService(&service);
  EXPECT_EQ(GetCapturedStdout(),
            "\t\t ServiceType=urn:cd\n\t ServiceId=\n\t ControlURL=http://h/ctl\n"
            "\t SubscriptionURL=\n\t SCPDURL=\n\t SubscriptionID=\n");
  UPnPDevice device{};
  device.FriendlyName = const_cast<char*>("Den");
  CaptureStdout();
  p_DumpUPnPDevice(&device);
  EXPECT_EQ(GetCapturedStdout(),
            "\t\t DeviceType=\n\t UDN=\n\t LocationURL=\n\t PresentationURL=\n"
            "\t FriendlyName=Den\n\t ManufacturerName=\n\t ManufacturerURL=\n\t ModelName=\n"
            "\t ModelDescription=\n\t ModelNumber=\n\t ModelURL=\n\t InterfaceToHost=\n");
  MMSCP_MediaObject o{};
  o.Title = const_cast<char*>("T");
  o.MediaClass = 2;
  o.kq_childCount = 5;
  CaptureStdout();
  p_DumpMMSCP_MediaObject(&o);
  EXPECT_EQ(GetCapturedStdout(),
            "\t\t ID=\n\t ParentID=\n\t RefID=\n\t Title=T\n\t Creator=\n\t Genre=\n\t Album=\n"
            "\t MediaClass=2\n\t MallocSize=0\n\t kq_childCount=5\n\t Res==NULL");
  MMSCP_Resource r{};
  r.Uri = const_cast<char*>("http://h/a");
  r.Duration = 3;
  r.Bitrate = -1;
  r.ColorDepth = -1;
  // The size is printed by its low 32 bits: 0x100000005 comes out as 5.
  r.Size = 0x100000005LL;
  o.Res = &r;
  CaptureStdout();
  p_DumpMMSCP_MediaObject(&o);
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("\t Res->Uri=http://h/a\n\t Res->ProtocolInfo=\n\t Res->Resolution=\n"
                     "\t Res->Duration=3\n\t Res->Bitrate=-1\n\t Res->ColorDepth=-1\n"
                     "\t Res->Size=5\n"),
            std::string::npos);
}

}  // namespace
}  // namespace upnp_test
