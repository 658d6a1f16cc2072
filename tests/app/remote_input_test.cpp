/*
 * Checks the read and poll callbacks of the remote by writing key words into a pipe or FIFO, then
 * looking at the count returned, the time taken and the remembered key. The callbacks take the
 * address of a descriptor, and a read answers 4 when it delivers a key. The previous key lives
 * outside the fixture, so the tests start from a reset.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/remote_input.h"
#include "common/time_scale.h"
#include "test_support.h"

namespace {

// Lowest byte first: 0x11223344 becomes 44 33 22 11.
std::string Word(RMuint32 w) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((w >> (8 * i)) & 0xff);
  return s;
}

class RemoteCallbacks : public testing::Test {
 protected:
  void SetUp() override {
    RemoteResetPreviousKey();
    ASSERT_EQ(pipe(p_), 0);
    holder_ = p_[0];
  }
  void TearDown() override {
    close(p_[0]);
    // A test that closes the write end itself sets p_[1] to -1, so that it is not closed twice.
    if (p_[1] >= 0) close(p_[1]);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(p_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // One read of a whole word, as the library makes it.
  RMint32 ReadWord(RMint64 timeoutUs = 50000) {
    RMuint8 buf[4];
    return PseudoFileReadWithTimeout(&holder_, buf, 4, timeoutUs);
  }
  int p_[2] = {-1, -1};
  RMint32 holder_ = -1;
};

TEST_F(RemoteCallbacks, RepeatsAreDropped) {
  struct Case {
    std::vector<RMuint32> words;
    int keys;
  };
  const Case cases[] = {
      {{0x12, 0x12}, 1},
      {{0x12, 0x13, 0x12}, 3},
      {{0x12, 0, 0x12}, 3},  // a release lets the key come again
      {{0x12, 0x12, 0x12, 0x13, 0x13}, 2},
  };
  for (const auto& c : cases) {
    // Without this the second case would count 2 keys instead of 3: the first case ends on 0x12,
    // so the next opening 0x12 would be dropped as a repeat.
    RemoteResetPreviousKey();
    int keys = 0;
    for (RMuint32 w : c.words) {
      Send(Word(w));
      if (ReadWord() == 4) ++keys;
    }
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(RemoteCallbacks, ShortReadIsNoKeyAndLeavesTheLastKey) {
  Send(Word(0x23));
  ASSERT_EQ(ReadWord(), 4);
  // The length is given because the second byte is zero, where a plain C string would end.
  Send(std::string("\x24\x00", 2));
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(RemotePreviousKey(), 0x23u);
}

TEST_F(RemoteCallbacks, UnalignedBuffer) {
  alignas(8) RMuint8 storage[16] = {};
  Send(Word(0x11223344));
  EXPECT_EQ(PseudoFileReadWithTimeout(&holder_, storage + 1, 4, 50000), 4);
  EXPECT_EQ(RemotePreviousKey(), 0x11223344u);
}

TEST_F(RemoteCallbacks, ZeroTimeOutPolls) {
  const std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(ReadWord(0), 0);
  EXPECT_LT(kv::MonotonicMicros() - start, 50000u);
  EXPECT_EQ(PseudoFileAvailable(&holder_), 0);
  Send(Word(7));
  EXPECT_EQ(PseudoFileAvailable(&holder_), 1);
}

TEST_F(RemoteCallbacks, EndOfFileWaitsOutTheTimeOut) {
  // With no writer left the pipe reports end of file at once, so the callback itself has to use up
  // the 120 ms; the check below allows 10 ms less.
  close(p_[1]);
  p_[1] = -1;
  const std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(ReadWord(120000), 0);
  EXPECT_GE(kv::MonotonicMicros() - start, 110000u);
}

TEST(RemoteFifo, NoLimitWaitsForALateWriterAfterTheFirstLeft) {
  RemoteResetPreviousKey();
  std::string dir = testing::TempDir() + "/remote-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string fifo = dir + "/ir";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  setenv("DEVICE_ROOT", "", 1);
  RMint32 holder = OpenRemoteDevice(fifo.c_str());  // no writer yet: must not block
  ASSERT_GE(holder, 0);

  auto writeWord = [&](RMuint32 w) {
    int fd = open(fifo.c_str(), O_WRONLY);
    std::string b = Word(w);
    ASSERT_EQ(write(fd, b.data(), 4), 4);
    close(fd);  // the writer leaves
  };
  RMuint8 buf[4];
  std::thread first([&] { writeWord(0x16); });
  EXPECT_EQ(PseudoFileReadWithTimeout(&holder, buf, 4, -1), 4);
  // Joining makes sure that the first writer has closed its end before the next wait begins.
  first.join();
  // The first writer is gone; the wait must block for the next one rather
  // than answer end of file at once.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    writeWord(0x17);
  });
  const std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(PseudoFileReadWithTimeout(&holder, buf, 4, -1), 4);
  // The writer sleeps 150 ms, but the clock starts after its thread does; a bound of 100 ms leaves
  // room for that head start.
  EXPECT_GE(kv::MonotonicMicros() - start, 100000u);
  late.join();
  EXPECT_EQ(RemotePreviousKey(), 0x17u);
  close(holder);
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

}  // namespace
