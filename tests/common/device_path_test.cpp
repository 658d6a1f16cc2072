/*
 * Checks how DevicePath puts absolute paths under the folder named by DEVICE_ROOT, in both its
 * string form and its buffer form. Each case sets or unsets the variable first, then expects the
 * same text from both forms.
 */
#include "common/device_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace {

// Dots are resolved before the root goes in front, and ".." stops at the top: "/../../etc/passwd"
// becomes /etc/passwd and stays below /tmp/tree. This also happens with no root set. Relative
// paths come back unchanged.
TEST(DevicePathTest, MapsAbsolutePathsOntoTheRoot) {
  struct Case {
    std::optional<std::string> root;
    std::string path;
    std::string mapped;
  } cases[] = {
      {"/tmp/tree", "/etc/SETUP", "/tmp/tree/etc/SETUP"},
      {"/tmp/tree/", "/etc/SETUP", "/tmp/tree/etc/SETUP"},
      {"/tmp/tree", "relative/file", "relative/file"},
      {"/tmp/tree", "../up", "../up"},
      {"/tmp/tree", "", ""},
      {"/tmp/tree", "/", "/tmp/tree/"},
      {"/tmp/tree", "/mnt/", "/tmp/tree/mnt/"},
      {"/tmp/tree", "/a/./b//c", "/tmp/tree/a/b/c"},
      {"/tmp/tree", "/a/../b", "/tmp/tree/b"},
      {"/tmp/tree", "/../../etc/passwd", "/tmp/tree/etc/passwd"},
      {"/tmp/tree", "/YouTube/../../..", "/tmp/tree/"},
      {"", "/etc/SETUP", "/etc/SETUP"},
      {std::nullopt, "/etc/SETUP", "/etc/SETUP"},
      {std::nullopt, "/a/../../b", "/b"},
      {"/", "/etc/SETUP", "/etc/SETUP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.root ? *c.root : std::string("(unset)")) + " " + c.path);
    kvtest::ScopedEnv env("DEVICE_ROOT", c.root);
    EXPECT_EQ(kv::DevicePath(c.path), c.mapped);
    char buf[64];
    ASSERT_TRUE(kv::DevicePath(c.path.c_str(), buf, sizeof buf));
    EXPECT_EQ(std::string(buf), c.mapped);
  }
}

TEST(DevicePathTest, BufferThatIsTooSmallGivesAnEmptyText) {
  kvtest::ScopedEnv env("DEVICE_ROOT", std::string("/tmp/tree"));
  // Filled beforehand, so that an empty text afterwards proves the failed call wrote the
  // terminator.
  char buf[8] = "garbage";
  EXPECT_FALSE(kv::DevicePath("/etc/SETUP", buf, sizeof buf));
  EXPECT_EQ(buf[0], '\0');
  EXPECT_FALSE(kv::DevicePath(nullptr, buf, sizeof buf));
  EXPECT_FALSE(kv::DevicePath("/x", nullptr, 0));
  // The root's 9 characters, the path's 2 and the terminator fill all 12 bytes, so an exact fit
  // must succeed.
  char exact[12];  // "/tmp/tree/x" and its terminator
  EXPECT_TRUE(kv::DevicePath("/x", exact, sizeof exact));
}

}  // namespace
