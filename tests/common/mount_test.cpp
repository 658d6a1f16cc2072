/*
 * Checks that kv::Mount and kv::Unmount put DEVICE_ROOT before their paths, pass them to an
 * installed hook and return its answer and errno, and that without a hook they end in the failing
 * system call.
 */
#include "common/mount.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "test_support.h"

namespace {

TEST(MountTest, HookSeesMappedPathsAndAnswers) {
  kvtest::ScopedEnv env("DEVICE_ROOT", std::string("/tmp/tree"));
  std::vector<kv::MountRequest> seen;
  kv::SetMountHook([&](const kv::MountRequest& r) {
    seen.push_back(r);
    if (r.type == "udf") {
      errno = EINVAL;
      return -1;
    }
    return 0;
  });
  errno = 0;
  EXPECT_EQ(kv::Mount("/dev/sr0", "/mnt/", "udf", MS_RDONLY | MS_NOSUID), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(kv::Mount("/dev/sr0", "/mnt/", "iso9660", MS_RDONLY | MS_NOSUID), 0);
  EXPECT_EQ(kv::Unmount("/mnt/"), 0);
  // The hook holds references to locals of this test, so it goes before the ASSERT below, which
  // can leave the function early, and before the next test, which expects no hook.
  kv::SetMountHook(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].source, "/tmp/tree/dev/sr0");
  EXPECT_EQ(seen[0].target, "/tmp/tree/mnt/");
  EXPECT_EQ(seen[1].type, "iso9660");
  EXPECT_EQ(seen[1].flags, static_cast<unsigned long>(MS_RDONLY | MS_NOSUID));
  // An unmount reaches the hook as a request with an empty type.
  EXPECT_EQ(seen[2].type, "");
  EXPECT_EQ(seen[2].target, "/tmp/tree/mnt/");
}

TEST(MountTest, RefusesMissingArgumentsAndReachesTheSystem) {
  errno = 0;
  EXPECT_EQ(kv::Mount(nullptr, "/mnt/", "udf", 0), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(kv::Mount("/dev/sr0", "/mnt/", "", 0), -1);
  EXPECT_EQ(kv::Unmount(nullptr), -1);
  // Without a hook the system call answers: nothing to mount here.
  kvtest::ScopedEnv env("DEVICE_ROOT", std::string("/nonexistent-kv-root"));
  EXPECT_EQ(kv::Mount("/dev/none", "/mnt/", "udf", MS_RDONLY), -1);
  EXPECT_EQ(kv::Unmount("/mnt/"), -1);
}

}  // namespace
