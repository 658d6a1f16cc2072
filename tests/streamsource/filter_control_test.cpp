// CFilterControl against the IP filter driver stand-in: the requests, their
// records, and the exact texts of every path. Cases that join a group run in
// a private network namespace, in a child whose output is compared whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_capture.h"
#include "private_net.h"
#include "sim/sim_core.h"
#include "sim/sim_ipfilter.h"
#include "streamsource/filter_control.h"

namespace streamsource_test {
namespace {

char kNode[] = "/dev/ipfilter";

// "13 239.1.2.3 5000 r0" per request with a record, else the number.
std::string Requests(std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < sim_ipfilter_request_count(); ++i) {
    SimIpfilterRequest r{};
    sim_ipfilter_request(i, &r);
    if (!out.empty()) out += ";";
    out += std::to_string(r.request);
    if (r.hasRecord) {
      RMuint32 reserved = 0, port = 0;
      // The record is 40 bytes: a reserved word at 0, the address at 4 to 35 and the port at 36.
      // Copying with memcpy avoids reading the words through a misaligned pointer.
      std::memcpy(&reserved, r.record, 4);
      std::memcpy(&port, r.record + 36, 4);
      // One byte more than the field, so the text stays terminated even when all 32 address bytes
      // are in use.
      char address[33] = {};
      std::memcpy(address, r.record + 4, 32);
      out += " " + std::string(address) + " " + std::to_string(port) + " r" + std::to_string(reserved);
    }
    if (r.error) out += " e" + std::to_string(r.error);
  }
  return out;
}

// Whether an unknown request on a plain file reaches the kernel (qemu-user
// keeps such requests to itself).
bool KernelSeesUnknownRequests(const std::string& dir) {
  std::string path = dir + "/probe";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  errno = 0;
  // ENOTTY is the kernel's answer to a request that the file does not support, so any other error
  // means the request was not passed on. A failed open counts as not reached.
  bool reached = fd >= 0 && ioctl(fd, SIM_IPFILTER_STOP, nullptr) == -1 && errno == ENOTTY;
  if (fd >= 0) close(fd);
  std::remove(path.c_str());
  return reached;
}

// Gives each test its own device root with an empty dev directory. The variable and the failure
// settings are set in the parent, and a child inherits both through fork.
class FilterControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/streamsource-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    ASSERT_EQ(system(("mkdir -p " + root_ + "/dev").c_str()), 0);
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    // Drops failures set by an earlier test in this process, which would otherwise carry over into
    // the next child.
    sim_fail_set("");
  }
  void TearDown() override {
    // rmdir removes only empty directories, so the node goes first, then dev, then the root. A
    // test that puts another file in the root has to delete it itself.
    std::remove((root_ + "/dev/ipfilter").c_str());
    rmdir((root_ + "/dev").c_str());
    rmdir(root_.c_str());
    unsetenv("DEVICE_ROOT");
  }
  std::string root_;
};

TEST_F(FilterControlTest, PlainRequestsInOrderWithArgumentZero) {
  ChildResult r = InChild([](const Capture& c) {
    sim_ipfilter_install(kNode);
    // Recording starts before the constructor here, so its success line is part of the expected
    // output. The next test constructs first and therefore expects empty standard output.
    c.Begin();
    REDEV_DTV::CFilterControl f(kNode);
    f.Init();
    f.Start();
    f.Clean();
    f.Stop();
    return Requests() + "|" + std::to_string(sim_ipfilter_initialised()) +
           std::to_string(sim_ipfilter_started());
  });
  EXPECT_EQ(r.out, "CFilterControl::CFilterControl(/dev/ipfilter) Success !\n");
  EXPECT_EQ(r.err, "");
  // The digits after the bar are the driver's state at the end: still initialised (1), no longer
  // started (0).
  EXPECT_EQ(r.notes, "1;2;3;4|10");
}

TEST_F(FilterControlTest, FailingRequestsPrintTheirTextsCleanLikeStop) {
  ChildResult r = InChild([](const Capture& c) {
    sim_ipfilter_install(kNode);
    // An entry with a name fails with that error; the bare "ipfilter:2" fails with EIO, seen below
    // as "Input/output error" and e5.
    sim_fail_set("ipfilter:1=EBUSY,ipfilter:2,ipfilter:3=EPERM,ipfilter:4=ENODEV");
    REDEV_DTV::CFilterControl f(kNode);
    c.Begin();
    f.Init();
    f.Start();
    f.Clean();
    f.Stop();
    return Requests();
  });
  EXPECT_EQ(r.out, "");
  // The third line comes from Clean(), which reports its failure with the same words as Stop().
  // Only the error text, EPERM against ENODEV, tells the two apart.
  EXPECT_EQ(r.err,
            "Can't init ipfilter: Device or resource busy\n"
            "Can't start ipfilter: Input/output error\n"
            "Can't stop ipfilter: Operation not permitted\n"
            "Can't stop ipfilter: No such device\n");
  EXPECT_EQ(r.notes, "1 e16;2 e5;3 e1;4 e19");
}

// Without the stand-in the node is a plain file: the kernel's own answer
// (requests 1 and 2 are FIBMAP and FIGETBSZ on a regular file, so only 3,
// 4, 13 and 14 show ENOTTY).
TEST_F(FilterControlTest, PlainFileNodeGivesTheKernelsEnotty) {
  if (!PrivateNetworkAvailable()) GTEST_SKIP() << kNoPrivateNetwork;
  if (!KernelSeesUnknownRequests(root_)) {
    GTEST_SKIP() << "qemu-user answers ENOSYS to ioctl requests it does not know instead of passing them on";
  }
  ChildResult r = InChild([](const Capture& c) {
    sim_ipfilter_install(kNode);
    // Uninstalling leaves the node file in place, so the constructor can still open it while its
    // requests go to the kernel.
    sim_ipfilter_uninstall();
    if (!EnterPrivateNetwork(true)) return std::string("no net");
    REDEV_DTV::CFilterControl f(kNode);
    c.Begin();
    f.Clean();
    f.Stop();
    // Both calls get this same buffer, so AddStream has to leave the text intact for RemoveStream.
    char s[] = "239.1.2.3:5000";
    int added = f.AddStream(s);
    int removed = f.RemoveStream(s);
    return std::to_string(added) + " " + std::to_string(removed) + " " + Requests();
  });
  EXPECT_EQ(r.notes, "-1 -1 ");
  // The last "mcast setsockopt - OK" belongs to the removal: the group is left before the refused
  // request is reported, so a driver error does not keep the membership.
  EXPECT_EQ(r.err,
            "Can't stop ipfilter: Inappropriate ioctl for device\n"
            "Can't stop ipfilter: Inappropriate ioctl for device\n"
            "mcast socket     - OK\nmcast reuseaddr  - OK\nmcast bind       - OK\nmcast setsockopt - OK\n"
            "ERROR :Can't add stream 239.1.2.3:5000 to filter: Inappropriate ioctl for device\n"
            "mcast setsockopt - OK\n"
            "ERROR :Can't remove stream from ipfilter: Inappropriate ioctl for device\n");
}

TEST_F(FilterControlTest, FailedOpenSendsNothingAndStillKeepsTheMembership) {
  if (!PrivateNetworkAvailable()) GTEST_SKIP() << kNoPrivateNetwork;
  ChildResult r = InChild([](const Capture& c) {
    if (!EnterPrivateNetwork(true)) return std::string("no net");
    c.Begin();
    REDEV_DTV::CFilterControl f(kNode);
    f.Init();
    f.Start();
    f.Clean();
    f.Stop();
    char s[] = "239.1.2.3:5000";
    int added = f.AddStream(s);
    // Another port makes a second stream. Its "slot 0 busy" line proves that the first add kept
    // its slot although it returned -1.
    char again[] = "239.1.2.3:5001";
    std::string second = std::to_string(f.AddStream(again));
    return std::to_string(f.GetFDptr()) + " " + std::to_string(added) + " " + second + " " +
           std::to_string(sim_ipfilter_request_count());
  });
  EXPECT_EQ(r.notes, "-1 -1 -1 0");
  EXPECT_EQ(r.out,
            "url:239.1.2.3:5000\nip:239.1.2.3,port:5000\nabout to add 239.1.2.3:5000 at 0\n"
            "url:239.1.2.3:5001\nip:239.1.2.3,port:5001\nslot 0 busy: 239.1.2.3:5000\n"
            "about to add 239.1.2.3:5001 at 1\n");
  // rfind with position 0 is a test for a prefix: only the constructor's message is compared, not
  // the socket lines after it.
  EXPECT_EQ(r.err.rfind("ERROR:Can't open filter file (/dev/ipfilter): No such file or directory\n", 0), 0u)
      << r.err;
}

// A loader that closed its standard input gets descriptor 0 for the node;
// the object keeps a higher one so the device is used.
TEST_F(FilterControlTest, NodeOpenedAsDescriptorZeroIsStillUsed) {
  ChildResult r = InChild([](const Capture& c) {
    sim_ipfilter_install(kNode);
    // Makes 0 the lowest free descriptor, which open() must return. Begin() also gets 0 for its
    // files but closes it after each dup2, so it is free again when the constructor opens the
    // node.
    close(STDIN_FILENO);
    c.Begin();
    REDEV_DTV::CFilterControl f(kNode);
    f.Init();
    // Checks that the object did not leave the original descriptor 0 open after moving to a higher
    // one.
    bool zeroFree = fcntl(STDIN_FILENO, F_GETFD) < 0;
    return std::to_string(f.GetFDptr() >= 3) + std::to_string(zeroFree) + " " + Requests();
  });
  EXPECT_EQ(r.notes, "11 1");
  EXPECT_EQ(r.err, "");
}

TEST_F(FilterControlTest, RecordsOfAddAndRemoveAreZeroedWithHostOrderPort) {
  if (!PrivateNetworkAvailable()) GTEST_SKIP() << kNoPrivateNetwork;
  // The path lies in the parent's root because the parent reads the trace after the child has
  // ended.
  const std::string trace = root_ + "/trace";
  ChildResult r = InChild([&trace](const Capture&) {
    if (!EnterPrivateNetwork(true)) return std::string("no net");
    sim_trace_open(trace.c_str());
    sim_ipfilter_install(kNode);
    REDEV_DTV::CFilterControl f(kNode);
    char s[] = "239.1.2.3:50000";
    int added = f.AddStream(s);
    bool held = sim_ipfilter_has_stream("239.1.2.3", 50000);
    int removed = f.RemoveStream(s);
    std::string bytes;
    for (std::size_t i = 0; i < sim_ipfilter_request_count(); ++i) {
      SimIpfilterRequest q{};
      sim_ipfilter_request(i, &q);
      SIpFilterStream want;
      // Zeroing the whole struct makes memcmp cover the bytes behind the address text too, so
      // leftover stack bytes in a sent record show up as "differs". A port in network order would
      // fail as well: 50000 is 0xC350, and swapped it would read 20675.
      std::memset(&want, 0, sizeof want);
      std::strcpy(want.address, "239.1.2.3");
      want.port = 50000;
      bytes += std::memcmp(q.record, &want, sizeof want) == 0 ? "same" : "differs";
      bytes += " ";
    }
    return std::to_string(added) + std::to_string(held) + std::to_string(removed) + " " + Requests() +
           " " + bytes + std::to_string(sim_ipfilter_stream_count());
  });
  // "111" stands for added, held by the driver, and removed; the final 0 is the number of streams
  // left.
  EXPECT_EQ(r.notes, "111 13 239.1.2.3 50000 r0;14 239.1.2.3 50000 r0 same same 0");
  std::string lines = ReadWhole(trace);
  std::remove(trace.c_str());
  EXPECT_NE(lines.find("\"call\":\"ipfilter\""), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"request\":13,\"reserved\":0,\"address\":\"239.1.2.3\",\"port\":50000,\"error\":0"),
            std::string::npos)
      << lines;
}

// The driver stand-in itself: a record without its NUL is refused, and
// descriptors other than the node's reach the C library.
TEST_F(FilterControlTest, DriverRefusesUnterminatedAddressAndForwardsOtherDescriptors) {
  ASSERT_EQ(sim_ipfilter_install(kNode), 0);
  int fd = open((root_ + "/dev/ipfilter").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  unsigned char record[40];
  // No byte of the record is zero, so the 32 address bytes contain no terminator.
  std::memset(record, 'a', sizeof record);
  errno = 0;
  EXPECT_EQ(ioctl(fd, SIM_IPFILTER_ADD_STREAM, record), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(sim_ipfilter_stream_count(), 0u);
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  ASSERT_EQ(write(pipes[1], "xyz", 3), 3);
  int queued = -1;
  // The count of 3 queued bytes can only come from the real pipe, which shows that the call was
  // passed on.
  EXPECT_EQ(ioctl(pipes[0], FIONREAD, &queued), 0);
  EXPECT_EQ(queued, 3);
  close(pipes[0]);
  close(pipes[1]);
  close(fd);
  sim_ipfilter_uninstall();
}

// One row: streams added first (output not compared), then one call.
struct TextCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Added before recording and counting start, so neither their output nor their requests appear
  // in the row.
  std::vector<std::string> before;
  bool add;
  std::string text;
  int result;
  std::string out;
  std::string err;
  std::string requests;  // of the call alone
};

const char kJoinOk[] =
    "mcast socket     - OK\nmcast reuseaddr  - OK\nmcast bind       - OK\nmcast setsockopt - OK\n";
// Expected when the socket was bound but the join failed or was never tried.
const char kBindOk[] = "mcast socket     - OK\nmcast reuseaddr  - OK\nmcast bind       - OK\n";

std::string Invalid(const std::string& text) { return "\"" + text + "\" - invalid stream.\n"; }

// Standard output of an add that takes the given slot with no busy slot before it.
std::string AddedOut(const std::string& text, const std::string& ip, const std::string& port, int slot) {
  return "url:" + text + "\nip:" + ip + ",port:" + port + "\nabout to add " + text + " at " +
         std::to_string(slot) + "\n";
}

std::vector<TextCase> TextCases() {
  // 17 zeros and 14 characters make 31, the longest text accepted; the address part is 17 + 9 = 26
  // characters. One more zero in g32 makes 32, which is refused.
  const std::string g31 = std::string(17, '0') + "357.1.2.3:5000";  // octal 0357 = 239
  const std::string g32 = "0" + g31;
  std::vector<std::string> ten;
  std::string busy;
  // Ports 5001 to 5010 fill slots 0 to 9, so an eleventh add prints ten busy lines and finds no
  // place.
  for (int i = 0; i < 10; ++i) {
    ten.push_back("239.1.2.3:" + std::to_string(5001 + i));
    busy += "slot " + std::to_string(i) + " busy: " + ten.back() + "\n";
  }
  // A removal with no stream added compares against ten empty slots, hence the two spaces where a
  // stream text would stand.
  std::string checking;
  for (int i = 0; i < 10; ++i) checking += "checking  against 239.9.9.9:7000\n";
  // A text that fails the checks on length, colon or port prints only the invalid line and opens
  // no socket. An unusable address is noticed later, after the bind. The eleventh stream joins its
  // group before the lack of a slot is found, and the descriptor check then requires that socket
  // to be closed again. Removing an unknown stream still sends request 14, and the driver answers
  // ENOENT.
  return {
      {"Valid", {}, true, "239.1.2.3:5000", 1, AddedOut("239.1.2.3:5000", "239.1.2.3", "5000", 0), kJoinOk,
       "13 239.1.2.3 5000 r0"},
      {"ThirtyOneCharacters", {}, true, g31, 1, AddedOut(g31, g31.substr(0, 26), "5000", 0), kJoinOk,
       "13 " + g31.substr(0, 26) + " 5000 r0"},
      {"ThirtyTwoCharacters", {}, true, g32, -1, "", Invalid(g32), ""},
      {"NoColon", {}, true, "239.1.2.3", -1, "", Invalid("239.1.2.3"), ""},
      {"TwoColons", {}, true, "239.1.2.3:5000:1", -1, "", Invalid("239.1.2.3:5000:1"), ""},
      {"EmptyPort", {}, true, "239.1.2.3:", -1, "", Invalid("239.1.2.3:"), ""},
      {"PortZero", {}, true, "239.1.2.3:0", -1, "", Invalid("239.1.2.3:0"), ""},
      {"Port65535", {}, true, "239.1.2.3:65535", 1, AddedOut("239.1.2.3:65535", "239.1.2.3", "65535", 0),
       kJoinOk, "13 239.1.2.3 65535 r0"},
      {"Port65536", {}, true, "239.1.2.3:65536", -1, "", Invalid("239.1.2.3:65536"), ""},
      {"PortWithLetter", {}, true, "239.1.2.3:5000x", -1, "", Invalid("239.1.2.3:5000x"), ""},
      {"BadAddressAfterBind", {}, true, "1.2.3.x:5000", -1, "url:1.2.3.x:5000\nip:1.2.3.x,port:5000\n",
       std::string(kBindOk) + "\"1.2.3.x\" - invalid IP address.\n", ""},
      {"UnicastAddress", {}, true, "198.18.0.1:5000", -1, "url:198.18.0.1:5000\nip:198.18.0.1,port:5000\n",
       std::string(kBindOk) + "mcast setsockopt: Invalid argument\n", ""},
      {"EleventhStream", ten, true, "239.1.2.3:5011", -1,
       "url:239.1.2.3:5011\nip:239.1.2.3,port:5011\n" + busy, std::string(kJoinOk) +
       "ERROR:no free slot for 239.1.2.3:5011\n", ""},
      {"RemoveNeverAdded", {}, false, "239.9.9.9:7000", -1, checking,
       "ERROR :Can't remove stream from ipfilter: No such file or directory\n", "14 239.9.9.9 7000 r0 e2"},
      {"RemoveAdded", {"239.1.2.3:5000"}, false, "239.1.2.3:5000", 1,
       "checking 239.1.2.3:5000 against 239.1.2.3:5000\nabout to remove 239.1.2.3:5000\n from 0",
       "mcast setsockopt - OK\n", "14 239.1.2.3 5000 r0"},
      {"RemoveOneOfTwoPorts", {"239.1.2.3:5000", "239.1.2.3:5001"}, false, "239.1.2.3:5001", 1,
       "checking 239.1.2.3:5000 against 239.1.2.3:5001\nchecking 239.1.2.3:5001 against 239.1.2.3:5001\n"
       "about to remove 239.1.2.3:5001\n from 1",
       "mcast setsockopt - OK\n", "14 239.1.2.3 5001 r0"},
      {"RemoveWithoutColon", {"239.1.2.3:5000"}, false, "239.1.2.3", -1, "", Invalid("239.1.2.3"), ""},
      {"RemoveTooLong", {}, false, g32, -1, "", Invalid(g32), ""},
  };
}

// GoogleTest finds this by argument type and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface, since the fixture already derives from Test and TestWithParam
// would bring in a second Test base.
class StreamTextTable : public FilterControlTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StreamTextTable, ExactOutputResultAndRequests) {
  if (!PrivateNetworkAvailable()) GTEST_SKIP() << kNoPrivateNetwork;
  const TextCase& tc = GetParam();
  ChildResult r = InChild([&tc](const Capture& c) {
    if (!EnterPrivateNetwork(true)) return std::string("no net");
    sim_ipfilter_install(kNode);
    REDEV_DTV::CFilterControl f(kNode);
    for (const std::string& s : tc.before) {
      // The call takes a writable, terminated char pointer, so the text is copied into a buffer of
      // its own.
      std::vector<char> text(s.begin(), s.end());
      text.push_back('\0');
      f.AddStream(text.data());
    }
    std::size_t from = sim_ipfilter_request_count();
    // Counted after the constructor and the earlier adds, so the node's descriptor and their
    // sockets cancel out. Begin() does not shift the count, because it replaces 1 and 2 and closes
    // its temporary descriptors.
    int fds = OpenDescriptors();
    std::vector<char> text(tc.text.begin(), tc.text.end());
    text.push_back('\0');
    c.Begin();
    int result = tc.add ? f.AddStream(text.data()) : f.RemoveStream(text.data());
    // A failed call holds no new descriptor; a successful add holds one
    // more, a successful removal one less.
    int held = OpenDescriptors() - fds;
    return std::to_string(result) + "|" + std::to_string(held) + "|" + Requests(from);
  });
  // The socket of a stream stays open as long as its membership: 1 for a successful add, -1 for a
  // successful removal, 0 for any failure.
  int held = tc.result < 0 ? 0 : tc.add ? 1 : -1;
  EXPECT_EQ(r.notes, std::to_string(tc.result) + "|" + std::to_string(held) + "|" + tc.requests);
  EXPECT_EQ(r.out, tc.out);
  EXPECT_EQ(r.err, tc.err);
}

INSTANTIATE_TEST_SUITE_P(StreamTexts, StreamTextTable, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace streamsource_test
