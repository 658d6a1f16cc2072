/*
 * Checks the file helpers, the expansion of packed strings and the count of live debug
 * allocations. The file tests work mostly in temporary directories and free each buffer they are
 * handed. The expansion test builds its input with Ref and Block, then runs a table of valid,
 * cut-off and invalid data through one loop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"
#include "upnp/ilib_dbg_malloc.h"
#include "upnp/ilib_decompress.h"
#include "upnp/ilib_files.h"

namespace {

using upnp_test::ScopedEnv;
using upnp_test::TempDir;

TEST(Files, WriteThenReadBackThroughTheDeviceRoot) {
  TempDir root;
  ScopedEnv env("DEVICE_ROOT", root.path());
  // The absolute path used below is resolved under DEVICE_ROOT, and writing doesn't create
  // directories, so tmp has to exist first.
  ASSERT_EQ(::mkdir(root.File("tmp").c_str(), 0755), 0);
  ASSERT_EQ(ILibWriteStringToDisk("/tmp/kv_desc.xml", "<root/>"), 0);
  EXPECT_EQ(upnp_test::ReadFile(root.File("tmp/kv_desc.xml")), "<root/>");

  char* buf = nullptr;
  EXPECT_EQ(ILibReadFileFromDiskEx(&buf, "/tmp/kv_desc.xml"), 7);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(std::string(buf, 7), "<root/>");
  std::free(buf);

  ASSERT_EQ(ILibWriteStringToDisk("/tmp/kv_desc.xml", "x"), 0);  // replaced, not appended
  char* again = ILibReadFileFromDisk("/tmp/kv_desc.xml");
  ASSERT_NE(again, nullptr);
  // Had the old seven bytes only been overwritten in place, this would read "xroot/>".
  EXPECT_STREQ(again, "x");
  std::free(again);
}

TEST(Files, MissingEmptyAndLargeFiles) {
  TempDir dir;
  // A marker that is never dereferenced: a failed read returns 0 and must leave the caller's
  // pointer alone.
  char* untouched = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(ILibReadFileFromDiskEx(&untouched, dir.File("missing").c_str()), 0);
  EXPECT_EQ(untouched, reinterpret_cast<char*>(0x1));
  EXPECT_EQ(ILibReadFileFromDisk(dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(ILibWriteStringToDisk(dir.File("no/such/dir/f").c_str(), "x"), -1);

  upnp_test::WriteFile(dir.File("empty"), "");
  char* empty = ILibReadFileFromDisk(dir.File("empty").c_str());
  ASSERT_NE(empty, nullptr);  // readable, zero bytes
  std::free(empty);

  std::string big(300000, '\0');
  // As 7 is odd, each run of 256 bytes holds every byte value once, zero included, so a reader
  // that stops at a zero byte fails.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  upnp_test::WriteFile(dir.File("big"), big);
  char* buf = nullptr;
  ASSERT_EQ(ILibReadFileFromDiskEx(&buf, dir.File("big").c_str()), 300000);
  EXPECT_EQ(std::string(buf, big.size()), big);  // zero bytes are data
  std::free(buf);
}

TEST(Files, ReadsToTheEndWhereTheSizeIsUnknown) {
  // /proc files report a size of 0.
  char* buf = nullptr;
  int n = ILibReadFileFromDiskEx(&buf, "/proc/self/status");
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(buf, static_cast<std::size_t>(n)).find("Name:"), std::string::npos);
  std::free(buf);
}

// A back reference: `count` bytes from `distance` back.
std::vector<unsigned char> Ref(int count, int distance) {
  // The low six bits of the first byte hold the count, its top two bits distance % 4, and the
  // second byte distance / 4. Ref(3, 251) gives 195 and 62, read back as 62 * 4 + 3 = 251. Counts
  // must stay below 64 and distances below 1024.
  return {static_cast<unsigned char>(count + 64 * (distance % 4)),
          static_cast<unsigned char>(distance / 4)};
}

// A length byte, the literals (at most 255), then the reference: Block("abc", 3, 3) is 3, 'a',
// 'b', 'c', 195, 0. A count of 0 makes a reference that copies nothing.
std::vector<unsigned char> Block(const std::string& literals, int count, int distance) {
  std::vector<unsigned char> b;
  b.reserve(literals.size() + 3);
  b.push_back(static_cast<unsigned char>(literals.size()));
  for (char c : literals) b.push_back(static_cast<unsigned char>(c));
  for (unsigned char r : Ref(count, distance)) b.push_back(r);
  return b;
}

struct ExpandCase {
  const char* name;
  std::vector<unsigned char> packed;
  int expanded;
  const char* result;  // NULL: refused
};

TEST(DecompressString, WellFormedAndHostileData) {
  std::vector<unsigned char> two = Block("abc", 3, 3);
  std::vector<unsigned char> second = Block("xy", 2, 5);
  // The second reference reaches into the first block's output: after "abcabcxy", 5 back is index
  // 3, which adds "ab".
  two.insert(two.end(), second.begin(), second.end());
  // Running out of data or room ends the text early, while a copy from distance 0 or from before
  // the output is refused. In {0, 65, 0} the 65 means count 1, distance 1, with nothing written
  // yet.
  const ExpandCase cases[] = {
      {"literal only", Block("hello", 0, 0), 5, "hello"},
      {"back reference", Block("abc", 6, 3), 9, "abcabcabc"},
      {"two blocks", two, 10, "abcabcxyab"},
      {"overlap repeats byte by byte", Block("ab", 4, 1), 6, "abbbbb"},
      {"long distance", Block(std::string(250, 'q') + "Z", 3, 251), 254,
       nullptr},  // checked separately below
      {"distance 0", Block("ab", 3, 0), 5, nullptr},
      {"distance beyond the output", Block("ab", 3, 3), 5, nullptr},
      {"reference before anything", {0, 65, 0}, 4, nullptr},
      {"output shorter than the data", Block("abcdef", 0, 0), 3, "abc"},
      {"reference cut at the end", Block("ab", 30, 2), 5, "ababa"},
      {"data ends inside literals", {9, 'a', 'b'}, 9, "ab"},
      {"data ends inside a reference", {2, 'a', 'b', 0x41}, 4, "ab"},
      {"empty data", {}, 4, ""},
      {"nothing to expand", Block("ab", 0, 0), 0, ""},
  };
  for (const ExpandCase& c : cases) {
    upnp_test::ExactCopy packed(std::string(c.packed.begin(), c.packed.end()));
    char* out = ILibDecompressString(reinterpret_cast<unsigned char*>(packed.data),
                                     packed.length(), c.expanded);
    // Must come before the NULL test, since this row's NULL doesn't mean refused. With 251 bytes
    // written, distance 251 reaches index 0 and copies "qqq".
    if (std::string(c.name) == "long distance") {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(std::string(out), std::string(250, 'q') + "Zqqq");
    } else if (!c.result) {
      EXPECT_EQ(out, nullptr) << c.name;
    } else {
      ASSERT_NE(out, nullptr) << c.name;
      EXPECT_STREQ(out, c.result) << c.name;
      // The terminator is also expected at the full requested size, even when the text ended
      // sooner, as with "ab" for 9.
      EXPECT_EQ(out[c.expanded], '\0') << c.name;
    }
    std::free(out);
  }
  EXPECT_EQ(ILibDecompressString(nullptr, 3, 3), nullptr);
  EXPECT_EQ(ILibDecompressString(reinterpret_cast<const unsigned char*>("a"), -1, 3), nullptr);
  EXPECT_EQ(ILibDecompressString(reinterpret_cast<const unsigned char*>("a"), 1, -3), nullptr);
}

TEST(DbgMalloc, CountsLiveBlocks) {
  // Counts are compared with this starting value, as other code may hold blocks already.
  int before = dbg_GetCount();
  void* a = dbg_malloc(10);
  void* b = dbg_malloc(20);
  EXPECT_EQ(dbg_GetCount(), before + 2);
  dbg_free(a);
  // Freeing NULL must not lower the count: b is still live.
  dbg_free(nullptr);
  EXPECT_EQ(dbg_GetCount(), before + 1);
  dbg_free(b);
  EXPECT_EQ(dbg_GetCount(), before);
}

}  // namespace
