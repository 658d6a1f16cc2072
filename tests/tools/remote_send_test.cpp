// kv-remote-send writes the remote's 4-byte little-endian words.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fd.h"
#include "common/process_runner.h"
#include "remote_key_names.h"

namespace fs = std::filesystem;

namespace {

// Runs the kv-remote-send program as a child process and checks the bytes it leaves in a file or
// FIFO, together with its exit code and error text. Command builds the argument list, putting the
// words of KV_TOOLS_EMULATOR first when there are some, and Send runs it and returns the exit
// status. Words encodes the expected codes independently of the program, so a test compares two
// byte strings. The word parser is also tested in-process through kv::ParseRemoteWord.
std::vector<std::string> Command(const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  std::istringstream emu(KV_TOOLS_EMULATOR);
  for (std::string w; emu >> w;) argv.push_back(w);
  argv.push_back(KV_REMOTE_SEND);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Takes the bytes out by shifting, so the result does not depend on the host's byte order:
// 0x01020304 becomes 04 03 02 01.
std::string Words(const std::vector<std::uint32_t>& words) {
  std::string out;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((w >> (8 * i)) & 0xff);
  }
  return out;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RemoteSend : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DEVICE_ROOT");
    std::string tmpl = testing::TempDir() + "/kv-remote-send-XXXXXX";
    // mkdtemp replaces the X's inside tmpl itself, so dir_ may only be set from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }
  kv::ExitStatus Send(const std::vector<std::string>& args) {
    kv::RunOptions o;
    o.stderrPath = (dir_ / "err.txt").string();
    o.timeoutMs = 30000;
    return kv::Run(Command(args), o).status;
  }
  fs::path dir_;
};

}  // namespace

TEST(RemoteKeyWords, NamesCodesAndRefusals) {
  struct Case {
    const char* word;
    bool ok;
    std::uint32_t code;
  };
  // Key names are tried before numbers: "1" is key code 39, while "10" is no name and gives 10. A
  // leading zero does not mean octal, so "035" is 35. Numbers must fit 32 bits.
  const Case cases[] = {
      {"POWER", true, 10},  {"power", true, 10},     {"UP", true, 18},      {"DOWN", true, 19},
      {"LEFT", true, 20},   {"RIGHT", true, 21},     {"SELECT", true, 22},  {"INFO", true, 23},
      {"RETURN", true, 24}, {"VOL+", true, 25},      {"VOL-", true, 26},    {"MUTE", true, 29},
      {"REW", true, 31},    {"FFW", true, 32},       {"PREV", true, 33},    {"NEXT", true, 34},
      {"PLAY", true, 35},   {"STOP", true, 36},      {"PAUSE", true, 37},   {"1", true, 39},
      {"9", true, 47},      {"0", true, 48},         {"REPEAT", true, 51},  {"CLEAR", true, 54},
      {"release", true, 0}, {"VOL_PLUS", true, 25},  {"FAST_FORWARD", true, 32},
      {"10", true, 10},     {"035", true, 35},       {"0x23", true, 35},    {"0X0", true, 0},
      {"4294967295", true, 0xffffffffu},             {"0xffffffff", true, 0xffffffffu},
      {"4294967296", false, 0}, {"0x100000000", false, 0}, {"0x", false, 0}, {"", false, 0},
      {"PLAYX", false, 0},  {"-1", false, 0},        {"1.5", false, 0},     {"12a", false, 0},
      {"0xg", false, 0},    {"VOL", false, 0},
      {"GO", true, 11},     {"home", true, 11},      {"VIDEOS", true, 12},  {"TV_MODE", true, 13},
      {"MUSIC", true, 14},  {"PICTURES", true, 15},  {"SETUP", true, 17},   {"PAGE_UP", true, 27},
      {"PAGE_DOWN", true, 28},
  };
  for (const Case& c : cases) {
    // 12345 is no code in the table, so a word accepted without storing its code is caught.
    std::uint32_t w = 12345;
    EXPECT_EQ(kv::ParseRemoteWord(c.word, &w), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(w, c.code) << c.word;
    }
  }
}

TEST_F(RemoteSend, WritesLittleEndianWordsToAFile) {
  const fs::path f = dir_ / "words";
  ASSERT_TRUE(Send({f.string(), "POWER", "release", "0x01020304", "vol-"}).Ok());
  EXPECT_EQ(ReadFile(f), Words({10, 0, 0x01020304, 26}));
  // Appends by default, truncates with -t.
  ASSERT_TRUE(Send({f.string(), "PLAY"}).Ok());
  EXPECT_EQ(ReadFile(f), Words({10, 0, 0x01020304, 26, 35}));
  ASSERT_TRUE(Send({"-t", f.string(), "STOP"}).Ok());
  EXPECT_EQ(ReadFile(f), Words({36}));
}

TEST_F(RemoteSend, RefusesBadWordsBeforeWritingAny) {
  const fs::path f = dir_ / "words";
  EXPECT_EQ(Send({f.string(), "PLAY", "NOPE"}).code, 2);
  // PLAY is valid and comes first, yet the file must not even be created: one bad word stops the
  // run before the output is opened.
  EXPECT_FALSE(fs::exists(f));
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("NOPE"), std::string::npos);
  EXPECT_EQ(Send({f.string()}).code, 2);
  EXPECT_EQ(Send({"-d", "x", f.string(), "PLAY"}).code, 2);
  EXPECT_EQ(Send({"-q", f.string(), "PLAY"}).code, 2);
}

TEST_F(RemoteSend, FeedsAFifoReader) {
  const fs::path fifo = dir_ / "remote.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened before the sender runs. O_NONBLOCK lets the open return without a writer, and holding
  // this end open keeps the words in the pipe after the sender has exited.
  kv::UniqueFd reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(Send({"-d", "10", fifo.string(), "UP", "release", "UP"}).Ok())
      << ReadFile(dir_ / "err.txt");
  std::string got;
  char buf[64];
  // Three words make 12 bytes. They may arrive in pieces, so reading goes on for at most 50 rounds
  // of up to 100 ms.
  for (int tries = 0; tries < 50 && got.size() < 12; ++tries) {
    pollfd p{reader.Get(), POLLIN, 0};
    poll(&p, 1, 100);
    ssize_t n = read(reader.Get(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, Words({18, 0, 18}));
}

TEST_F(RemoteSend, GivesUpOnAFifoWithoutReader) {
  const fs::path fifo = dir_ / "remote.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto t0 = std::chrono::steady_clock::now();
  kv::ExitStatus st = Send({"-w", "300", fifo.string(), "POWER"});
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(st.kind, kv::ExitStatus::Kind::Exited);
  EXPECT_EQ(st.code, 1);
  // A lower bound only: the program has to wait out its -w time before it reports failure.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("no reader"), std::string::npos);
}
