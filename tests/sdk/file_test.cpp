// Files and directories through the device path mapping.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "rmcore.h"
#include "sdk_test_support.h"

namespace {

// Points the device root at a temporary directory, so a test can act through the RM calls and
// check the result on the host, or the other way round. Host joins the two by plain concatenation,
// so a device path must start with a slash.
class DeviceFiles : public testing::Test {
 protected:
  DeviceFiles() : root_("DEVICE_ROOT", dir_.Path().c_str()) {}
  std::string Host(const std::string& devicePath) const { return dir_.Path() + devicePath; }

  // Must stay declared before root_, whose initialiser reads its path; members are built in the
  // order of declaration.
  sdktest::TempDir dir_;
  sdktest::ScopedEnv root_;
};

TEST_F(DeviceFiles, WriteReadSeekAndSizeUnderTheDeviceRoot) {
  // Opening for writing creates the file but not its directory, so /tmp has to be made first.
  ASSERT_EQ(mkdir(Host("/tmp").c_str(), 0755), 0);
  RMfile f = RMOpenFile("/tmp/state.bin", RM_FILE_OPEN_WRITE);
  ASSERT_NE(f, nullptr);
  RMuint32 n = 0;
  EXPECT_EQ(RMWriteFile(f, "hello world", 11, &n), RM_OK);
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(RMCloseFile(f), RM_OK);

  // Reading through the host path shows that the file really landed under the device root.
  std::ifstream host(Host("/tmp/state.bin"));
  std::string text;
  std::getline(host, text);
  EXPECT_EQ(text, "hello world");

  RMint64 size = 0;
  EXPECT_EQ(RMSizeOfFile("/tmp/state.bin", &size), RM_OK);
  EXPECT_EQ(size, 11);

  f = RMOpenFile("/tmp/state.bin", RM_FILE_OPEN_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(RMSeekFile(f, 6, RM_FILE_SEEK_START), RM_OK);
  char buf[16] = {0};
  // From offset 6 only "world" is left, so asking for 16 bytes gives 5 and still RM_OK. The end is
  // reported by the next read, which gets nothing.
  EXPECT_EQ(RMReadFile(f, buf, sizeof buf, &n), RM_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_EQ(RMReadFile(f, buf, sizeof buf, &n), RM_ERRORENDOFFILE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(RMReadFile(f, buf, 0, &n), RM_OK);  // nothing asked is not the end
  RMint64 at = -1;
  // Five back from the end of 11 bytes is offset 6.
  EXPECT_EQ(RMSeekFile(f, -5, RM_FILE_SEEK_END), RM_OK);
  EXPECT_EQ(RMGetCurrentPositionOfFile(f, &at), RM_OK);
  EXPECT_EQ(at, 6);
  // 6 - 100 would lie before the start of the file, so the seek is refused.
  EXPECT_EQ(RMSeekFile(f, -100, RM_FILE_SEEK_CURRENT), RM_ERROR);
  EXPECT_EQ(RMWriteFile(f, "x", 1, &n), RM_ERROR);  // opened for reading
  EXPECT_EQ(RMCloseFile(f), RM_OK);
}

TEST_F(DeviceFiles, OffsetsBeyondFourGigabytesAreKept) {
  RMfile f = RMOpenFile("/big.bin", RM_FILE_OPEN_READ_WRITE);
  ASSERT_NE(f, nullptr);
  // 5 * 2^30 + 3 is 5368709123, which does not fit in 32 bits; cut to them it would be 1073741827.
  // The 5 is widened before the shift, since an int would overflow.
  const RMint64 far = (RMint64(5) << 30) + 3;  // sparse
  ASSERT_EQ(RMSeekFile(f, far, RM_FILE_SEEK_START), RM_OK);
  RMuint32 n = 0;
  ASSERT_EQ(RMWriteFile(f, "z", 1, &n), RM_OK);
  RMint64 at = 0;
  EXPECT_EQ(RMGetCurrentPositionOfFile(f, &at), RM_OK);
  EXPECT_EQ(at, far + 1);
  EXPECT_EQ(RMCloseFile(f), RM_OK);
  RMint64 size = 0;
  EXPECT_EQ(RMSizeOfFile("/big.bin", &size), RM_OK);
  // One byte written at offset far makes the size far + 1, although the gap before it was never
  // written.
  EXPECT_EQ(size, far + 1);
}

TEST_F(DeviceFiles, MissingFilesAndClimbingAboveTheRootFail) {
  EXPECT_EQ(RMOpenFile("/no/such/file", RM_FILE_OPEN_READ), nullptr);
  EXPECT_EQ(RMOpenFile("/no/such/file", RM_FILE_OPEN_WRITE), nullptr);
  // ".." stays inside the device root: this names <root>/etc/hostname.
  EXPECT_EQ(RMOpenFile("/../../../etc/hostname", RM_FILE_OPEN_READ), nullptr);
  EXPECT_EQ(RMOpenFile(nullptr, RM_FILE_OPEN_READ), nullptr);
  RMint64 size = 0;
  EXPECT_EQ(RMSizeOfFile("/no/such/file", &size), RM_ERROR);
  RMdirectory d = nullptr;
  EXPECT_EQ(RMOpenDirectory("/no/such/dir", &d), RM_ERROR);
  // A failed open must leave no handle behind for the caller to close.
  EXPECT_EQ(d, nullptr);
}

TEST_F(DeviceFiles, DirectoryListsEntriesWithoutDotsAndTellsFoldersApart) {
  ASSERT_EQ(mkdir(Host("/mnt").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Host("/mnt/Music").c_str(), 0755), 0);
  std::ofstream(Host("/mnt/a.mp3")) << "a";
  std::ofstream(Host("/mnt/b.avi")) << "b";
  // The target is relative to the link's own directory, so it resolves to /mnt/Music wherever the
  // root lies. The link is expected to count as a directory because its target is one.
  ASSERT_EQ(symlink("Music", Host("/mnt/link").c_str()), 0);

  RMdirectory d = nullptr;
  ASSERT_EQ(RMOpenDirectory("/mnt/", &d), RM_OK);
  // Entries come in no fixed order, so they are collected by name. Comparing whole maps also
  // catches an unwanted "." or "..".
  std::map<std::string, bool> seen;
  RMdirectoryEntry e{};
  while (RMReadDirectory(d, &e) == RM_OK) seen[e.name] = e.isDirectory != 0;
  // Reading again after the end must keep failing rather than start over.
  EXPECT_EQ(RMReadDirectory(d, &e), RM_ERROR);
  EXPECT_EQ(RMCloseDirectory(d), RM_OK);
  std::map<std::string, bool> expected{{"Music", true}, {"a.mp3", false}, {"b.avi", false}, {"link", true}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
