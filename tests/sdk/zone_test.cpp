// Memory zones: filling, reuse, refusals, statistics, the leak report,
// threads, alignment, and overruns under AddressSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "rmcore.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"

namespace {

// A zone over a heap buffer of its own.
class Zone {
 public:
  // `shift` moves the zone's start within the buffer to misalign it; the buffer is longer than the
  // zone by that shift and 64 bytes. If creation is refused zone_ stays null, which tests check
  // through Get().
  explicit Zone(std::size_t size, std::size_t shift = 0, const RMzoneLockHooks* hooks = nullptr)
      : buffer_(size + shift + 64) {
    zone_ = RMCreateZone(hooks, RM_ZONE_CALLER_BUFFER, buffer_.data() + shift, size);
  }
  ~Zone() {
    // Runs before buffer_ is destroyed, so the zone never outlives its memory. Delete() leaves
    // zone_ null, which prevents a second deletion here.
    if (zone_) RMDeleteZone(nullptr, zone_);
  }
  // A copy would delete the same zone twice.
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

  RMzone Get() const { return zone_; }
  // Hands back the status that the destructor drops. The handle is cleared even when leaks make
  // the status RM_ERROR.
  RMstatus Delete() {
    RMstatus s = RMDeleteZone(nullptr, zone_);
    zone_ = nullptr;
    return s;
  }
  RMzoneStats Stats() const {
    RMzoneStats s{};
    EXPECT_EQ(RMGetZoneStats(zone_, &s), RM_OK);
    return s;
  }
  void* Malloc(std::size_t n) { return RMMallocInZone(nullptr, zone_, n); }
  void Free(void* p) { RMFreeInZone(nullptr, zone_, p); }
  // Start of the whole buffer, which is the zone's start only when the shift is 0.
  const unsigned char* Buffer() const { return buffer_.data(); }

 private:
  std::vector<unsigned char> buffer_;
  RMzone zone_ = nullptr;
};

bool Filled(const void* p, unsigned char value, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

// Refused in turn: a null buffer, flags without RM_ZONE_CALLER_BUFFER, a buffer of 64 bytes, and a
// creation named in the fail list. The same 4096 bytes must then work, so a refusal leaves the
// buffer usable.
TEST(Zone, CreationIsRefusedWithoutAUsableBuffer) {
  sdktest::SimReset reset;
  std::vector<unsigned char> buf(4096);
  EXPECT_EQ(RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, nullptr, 4096), nullptr);
  EXPECT_EQ(RMCreateZone(nullptr, 0, buf.data(), buf.size()), nullptr);
  EXPECT_EQ(RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buf.data(), 64), nullptr);
  sim_fail_set("RMCreateZone");
  EXPECT_EQ(RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buf.data(), buf.size()), nullptr);
  sim_fail_set(nullptr);
  RMzone z = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, buf.data(), buf.size());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(RMDeleteZone(nullptr, z), RM_OK);
  EXPECT_EQ(RMMallocInZone(nullptr, nullptr, 8), nullptr);
  RMzoneStats s{};
  EXPECT_NE(RMGetZoneStats(nullptr, &s), RM_OK);
  EXPECT_EQ(RMDeleteZone(nullptr, nullptr), RM_ERROR);
}

TEST(Zone, FillsToNullThenReusesFreedSpaceAndCoalesces) {
  Zone zone(64 * 1024);
  ASSERT_NE(zone.Get(), nullptr);
  const RMuint64 capacity = zone.Stats().size;
  // Of the 65536 bytes given, the zone may keep fewer than 4096 for itself.
  EXPECT_GT(capacity, 60u * 1024u);
  EXPECT_LE(capacity, 64u * 1024u);

  std::vector<void*> blocks;
  for (;;) {
    void* p = zone.Malloc(100);
    if (!p) break;
    // Each block carries its index modulo 256, so block 300 is filled with 44. The check further
    // down recomputes the same value.
    std::memset(p, static_cast<int>(blocks.size() & 0xff), 100);
    blocks.push_back(p);
    // Stops the loop if Malloc never returns null; at 100 bytes a block, 64 KiB cannot hold even
    // 656.
    ASSERT_LT(blocks.size(), 10000u);
  }
  ASSERT_GT(blocks.size(), 100u);
  RMzoneStats full = zone.Stats();
  EXPECT_EQ(full.blocks, blocks.size());
  // `used` counts the bytes asked for, without headers or rounding.
  EXPECT_EQ(full.used, 100u * blocks.size());
  // The single failure is the null that ended the loop.
  EXPECT_EQ(full.failures, 1u);
  EXPECT_EQ(zone.Malloc(100), nullptr);
  EXPECT_EQ(zone.Stats().failures, 2u);

  // A freed block is handed out again; the others kept their contents.
  void* middle = blocks[blocks.size() / 2];
  zone.Free(middle);
  // The zone was full, so the hole just made is the only place this request can go, and the
  // address must be the same.
  EXPECT_EQ(zone.Malloc(100), middle);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The reissued block is skipped because nothing refilled it.
    if (blocks[i] != middle) {
      ASSERT_TRUE(Filled(blocks[i], static_cast<unsigned char>(i & 0xff), 100)) << i;
    }
  }

  // Freed in an order that needs merging on both sides.
  for (std::size_t i = 0; i < blocks.size(); i += 2) zone.Free(blocks[i]);
  // The even blocks are already free, so each of these closes the gap between two free neighbours.
  // The reissued block sits at its old index and is therefore freed once.
  for (std::size_t i = 1; i < blocks.size(); i += 2) zone.Free(blocks[i]);
  RMzoneStats empty = zone.Stats();
  EXPECT_EQ(empty.blocks, 0u);
  EXPECT_EQ(empty.used, 0u);
  // Freeing does not lower the peak.
  EXPECT_EQ(empty.peak, full.used);

  // All space is one block again.
  void* big = zone.Malloc(static_cast<std::size_t>(capacity - 256));
  // The 256 bytes held back leave room for the zone's own overhead. Had the freed blocks stayed
  // separate, no single one could hold this request.
  ASSERT_NE(big, nullptr);
  zone.Free(big);
  EXPECT_EQ(zone.Delete(), RM_OK);
}

// Each case does something the zone must refuse, with a live block next to
// it that must come through untouched.
struct RefusalCase {
  // `action` gets the zone and the live block, must return null and must cause exactly one net
  // failure. It may allocate, but has to free what it took, since the block and byte counts are
  // compared afterwards.
  const char* name;
  std::function<void*(Zone&, unsigned char* live)> action;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ZoneRefusal : public testing::TestWithParam<RefusalCase> {};

// Snapshots the statistics around the action, so only its own effect is measured. Freeing the live
// block and getting RM_OK from the deletion then shows that the zone's records still hold
// together.
TEST_P(ZoneRefusal, IsCountedAndHarmless) {
  Zone zone(16 * 1024);
  ASSERT_NE(zone.Get(), nullptr);
  unsigned char* live = static_cast<unsigned char*>(zone.Malloc(64));
  ASSERT_NE(live, nullptr);
  std::memset(live, 0x5a, 64);
  RMzoneStats before = zone.Stats();

  EXPECT_EQ(GetParam().action(zone, live), nullptr);

  RMzoneStats after = zone.Stats();
  EXPECT_EQ(after.failures, before.failures + 1);
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.used, before.used);
  EXPECT_TRUE(Filled(live, 0x5a, 64));
  zone.Free(live);
  EXPECT_EQ(zone.Delete(), RM_OK);
}

// (SIZE_MAX / 2 + 1) * 2 wraps to 0, so an unchecked product would look like a tiny request.
// Asking for exactly Stats().size must fail too: that figure includes space a caller cannot have.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneRefusal,
    testing::Values(
        RefusalCase{"CallocCountTimesSizeOverflows",
                    [](Zone& z, unsigned char*) { return RMCallocInZone(nullptr, z.Get(), SIZE_MAX / 2 + 1, 2); }},
        RefusalCase{"CallocHugeSize",
                    [](Zone& z, unsigned char*) { return RMCallocInZone(nullptr, z.Get(), 3, SIZE_MAX / 2); }},
        RefusalCase{"MallocLargerThanTheZone", [](Zone& z, unsigned char*) { return z.Malloc(SIZE_MAX); }},
        RefusalCase{"MallocJustOverCapacity",
                    [](Zone& z, unsigned char*) { return z.Malloc(static_cast<std::size_t>(z.Stats().size)); }},
        RefusalCase{"FreeTwice",
                    [](Zone& z, unsigned char*) -> void* {
                      void* p = z.Malloc(32);
                      z.Free(p);
                      // Taken after the first free, so that the check below isolates the second.
                      RMzoneStats s = z.Stats();
                      z.Free(p);
                      // Only the second free is a failure.
                      EXPECT_EQ(z.Stats().failures, s.failures + 1);
                      return nullptr;
                    }},
        RefusalCase{"FreeForeignHeapPointer",
                    [](Zone& z, unsigned char*) -> void* {
                      // Real, live memory, but outside the zone's buffer.
                      std::vector<unsigned char> other(64);
                      z.Free(other.data());
                      return nullptr;
                    }},
        RefusalCase{"FreeStackPointer",
                    [](Zone& z, unsigned char*) -> void* {
                      int local = 0;
                      z.Free(&local);
                      return nullptr;
                    }},
        RefusalCase{"FreeInsideABlock",
                    [](Zone& z, unsigned char* live) -> void* {
                      // This address is aligned and within the 64-byte block, so neither an
                      // alignment nor a range check alone can refuse it.
                      z.Free(live + alignof(std::max_align_t));
                      return nullptr;
                    }},
        RefusalCase{"FreeUnalignedInsideABlock",
                    [](Zone& z, unsigned char* live) -> void* {
                      z.Free(live + 1);
                      return nullptr;
                    }},
        RefusalCase{"FreeZoneRecords",
                    [](Zone& z, unsigned char*) -> void* {
                      // With shift 0 this is 64 bytes into the zone's own memory: in range, yet it
                      // must not pass for a block.
                      z.Free(const_cast<unsigned char*>(z.Buffer()) + 64);
                      return nullptr;
                    }},
        RefusalCase{"ReallocForeignPointer",
                    [](Zone& z, unsigned char*) {
                      std::vector<unsigned char> other(64);
                      return RMReallocInZone(nullptr, z.Get(), other.data(), 128);
                    }},
        RefusalCase{"ReallocTooLargeKeepsTheBlock",
                    [](Zone& z, unsigned char* live) {
                      // The refused resize must leave the old block with its owner; the test body
                      // checks its 64 bytes and frees it afterwards.
                      return RMReallocInZone(nullptr, z.Get(), live, static_cast<std::size_t>(z.Stats().size));
                    }},
        RefusalCase{"InjectedMallocFailure",
                    [](Zone& z, unsigned char*) -> void* {
                      // The live block was allocation 1; fail allocation 2 only.
                      sim_fail_set("RMMallocInZone:2");
                      void* p = z.Malloc(8);
                      // ZoneRefusal has no SimReset, so the case clears the list itself, or later
                      // allocations in other tests could be hit.
                      sim_fail_set(nullptr);
                      return p;
                    }}),
    [](const testing::TestParamInfo<RefusalCase>& tp) { return std::string(tp.param.name); });

// Follows one zone through each way of changing its figures. The exact sums depend on the order of
// the calls, so a step added in the middle shifts the ones after it.
TEST(Zone, StatisticsFollowMallocReallocAndFree) {
  Zone zone(16 * 1024);
  unsigned char* a = static_cast<unsigned char*>(zone.Malloc(100));
  unsigned char* b = static_cast<unsigned char*>(zone.Malloc(200));
  ASSERT_TRUE(a && b);
  RMzoneStats s = zone.Stats();
  EXPECT_EQ(s.used, 300u);
  EXPECT_EQ(s.peak, 300u);
  EXPECT_EQ(s.blocks, 2u);
  zone.Free(a);
  s = zone.Stats();
  // 300 - 100: the freed bytes leave `used` but not `peak`.
  EXPECT_EQ(s.used, 200u);
  EXPECT_EQ(s.peak, 300u);

  for (int i = 0; i < 200; ++i) b[i] = static_cast<unsigned char>(i);
  unsigned char* shrunk = static_cast<unsigned char*>(RMReallocInZone(nullptr, zone.Get(), b, 50));
  EXPECT_EQ(shrunk, b);  // shrinking stays in place
  EXPECT_EQ(zone.Stats().used, 50u);
  unsigned char* grown = static_cast<unsigned char*>(RMReallocInZone(nullptr, zone.Get(), shrunk, 4000));
  ASSERT_NE(grown, nullptr);
  // Only the 50 bytes kept by the shrink are defined; the rest of the grown block is not checked.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(grown[i], i);
  s = zone.Stats();
  EXPECT_EQ(s.used, 4000u);
  EXPECT_EQ(s.peak, 4050u);  // both blocks were live while the bytes moved
  EXPECT_EQ(s.blocks, 1u);

  void* fresh = RMReallocInZone(nullptr, zone.Get(), nullptr, 10);  // as malloc
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(RMReallocInZone(nullptr, zone.Get(), fresh, 0), nullptr);  // as free
  unsigned char* zeroed = static_cast<unsigned char*>(RMCallocInZone(nullptr, zone.Get(), 10, 30));
  ASSERT_NE(zeroed, nullptr);
  // Checks all 10 * 30 bytes, as the block may land on space that earlier blocks wrote to.
  EXPECT_TRUE(Filled(zeroed, 0, 300));
  zone.Free(zeroed);
  zone.Free(grown);
  s = zone.Stats();
  EXPECT_EQ(s.blocks, 0u);
  EXPECT_EQ(s.used, 0u);
  // The null returned by the resize to 0 is a success and must not be counted.
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(zone.Delete(), RM_OK);
}

// Blocks are reported by allocation number, so freeing the second leaves 1 and 3, and 24 + 7 gives
// the 31 bytes. The text is compared exactly, and any change to its wording or order must be made
// here as well.
TEST(Zone, DeleteReportsEachLeakedBlock) {
  Zone zone(16 * 1024);
  void* a = zone.Malloc(24);
  void* b = zone.Malloc(100);
  void* c = zone.Malloc(7);
  ASSERT_TRUE(a && b && c);
  zone.Free(b);
  // Capturing spans just the deletion, so the compared text holds nothing else.
  testing::internal::CaptureStdout();
  RMstatus status = zone.Delete();
  std::string report = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_EQ(report,
            "RMDeleteZone: 2 block(s) not freed, 31 byte(s)\n"
            "  block 1: 24 bytes\n"
            "  block 3: 7 bytes\n");

  Zone clean(16 * 1024);
  clean.Free(clean.Malloc(10));
  testing::internal::CaptureStdout();
  EXPECT_EQ(clean.Delete(), RM_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The shifts start the zone at odd addresses, and sizes 1 to 80 end blocks at many different
// offsets. All blocks stay live until the end, so each one is placed after the others and not on
// the same spot.
TEST(Zone, BlocksAreAlignedForAnyTypeWhateverTheBuffer) {
  for (std::size_t shift : {0u, 1u, 3u, 7u}) {
    Zone zone(32 * 1024, shift);
    ASSERT_NE(zone.Get(), nullptr) << shift;
    std::vector<void*> blocks;
    for (std::size_t n = 1; n <= 80; ++n) {
      void* p = zone.Malloc(n);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << n << " shift " << shift;
      blocks.push_back(p);
    }
    long double* ld = static_cast<long double*>(RMCallocInZone(nullptr, zone.Get(), 4, sizeof(long double)));
    ASSERT_NE(ld, nullptr);
    // Writes the last of the four elements, at the far end of the block.
    ld[3] = 1.5L;
    EXPECT_EQ(ld[3], 1.5L);
    blocks.push_back(ld);
    for (void* p : blocks) zone.Free(p);
    EXPECT_EQ(zone.Delete(), RM_OK);
  }
}

// Global because the hook lambdas capture nothing. They are not reset between runs, and need no
// atomics while a single thread uses the zone.
int g_locks = 0;
int g_unlocks = 0;

TEST(Zone, LockHooksAreUsedWhenGiven) {
  RMzoneLockHooks hooks{};
  hooks.lock = [](RMzone, RMcriticalsection cs) {
    ++g_locks;
    RMEnterCriticalSection(cs);
  };
  hooks.unlock = [](RMzone, RMcriticalsection cs) {
    ++g_unlocks;
    RMLeaveCriticalSection(cs);
  };
  // The zone passes this section to both hooks, so it must exist before the zone and be deleted
  // after it; the inner scope sees to that.
  hooks.cs = RMCreateCriticalSection();
  ASSERT_NE(hooks.cs, nullptr);
  {
    Zone zone(8 * 1024, 0, &hooks);
    // The wrapper passes null hooks on these calls, so the ones counted here must be those given
    // at creation.
    zone.Free(zone.Malloc(10));
    EXPECT_EQ(zone.Delete(), RM_OK);
  }
  // Malloc, Free and Delete account for at least one lock each. The equality below shows that each
  // was released.
  EXPECT_GE(g_locks, 3);
  EXPECT_EQ(g_locks, g_unlocks);
  RMDeleteCriticalSection(hooks.cs);
}

// The set and copy helpers return their destination, like memset and memcpy. Changing only the
// last of the 16 bytes makes the comparison depend on its full length, and swapping the arguments
// must flip the sign.
TEST(Zone, MemoryHelpersWorkOnZoneBlocks) {
  Zone zone(8 * 1024);
  unsigned char* a = static_cast<unsigned char*>(zone.Malloc(16));
  unsigned char* b = static_cast<unsigned char*>(zone.Malloc(16));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(RMMemsetInZone(nullptr, zone.Get(), a, 0x11, 16), a);
  EXPECT_EQ(RMMemcpyInZone(nullptr, zone.Get(), b, a, 16), b);
  EXPECT_EQ(RMMemcmpInZone(nullptr, zone.Get(), a, b, 16), 0);
  b[15] = 0x12;
  EXPECT_LT(RMMemcmpInZone(nullptr, zone.Get(), a, b, 16), 0);
  EXPECT_GT(RMMemcmpInZone(nullptr, zone.Get(), b, a, 16), 0);
  zone.Free(a);
  zone.Free(b);
}

// Each thread fills its blocks with its own mark and checks them before resizing or freeing, so a
// block shared by two threads or overrun by a neighbour shows up as a wrong byte.
TEST(Zone, EightThreadsChurnWithoutLosingOrMixingBlocks) {
  Zone zone(1024 * 1024);
  ASSERT_NE(zone.Get(), nullptr);
  std::atomic<int> corrupted{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&zone, &corrupted, &refused, t] {
      // A fixed seed per thread repeats the same draws on every run, though the interleaving of
      // threads still varies.
      std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1u);
      struct Live {
        unsigned char* p;
        std::size_t n;
      };
      std::vector<Live> live;
      // Marks run from 1 to 8 and so differ from zeroed memory.
      const unsigned char mark = static_cast<unsigned char>(t + 1);
      for (int i = 0; i < 3000; ++i) {
        // An empty list must allocate, because the other branch takes a remainder by its size.
        // Eight threads with 24 blocks of at most 1200 bytes hold 230400 bytes, far below the 1
        // MiB zone, so no refusal is expected.
        if (live.size() < 24 && (live.empty() || rng() % 3 != 0)) {
          std::size_t n = 1 + rng() % 700;
          unsigned char* p = static_cast<unsigned char*>(zone.Malloc(n));
          if (!p) {
            ++refused;
            continue;
          }
          std::memset(p, mark, n);
          live.push_back({p, n});
        } else {
          std::size_t k = rng() % live.size();
          if (!Filled(live[k].p, mark, live[k].n)) ++corrupted;
          if (rng() % 4 == 0) {
            std::size_t n = 1 + rng() % 1200;
            unsigned char* q = static_cast<unsigned char*>(RMReallocInZone(nullptr, zone.Get(), live[k].p, n));
            if (q) {
              // Refills the whole block: after growth the added bytes do not carry the mark yet.
              std::memset(q, mark, n);
              live[k] = {q, n};
              continue;
            }
            // The old block survives a refused resize and is freed just below.
            ++refused;
          }
          zone.Free(live[k].p);
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
      }
      // Checks and frees what is still live, so the zone must end with no blocks.
      for (Live& l : live) {
        if (!Filled(l.p, mark, l.n)) ++corrupted;
        zone.Free(l.p);
      }
    });
  }
  // The threads hold references to the zone and both counters, so they must finish before anything
  // here is read or destroyed.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(corrupted.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  RMzoneStats s = zone.Stats();
  EXPECT_EQ(s.blocks, 0u);
  EXPECT_EQ(s.used, 0u);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_GT(s.peak, 0u);
  EXPECT_EQ(zone.Delete(), RM_OK);
}

#ifdef KV_ASAN
TEST(ZoneDeathTest, OverrunAndUseAfterFreeAreCaughtUnderAsan) {
  // This style runs the binary again for each death check instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each block runs in a child process, so its zone is separate from the one at the end. The
  // buffer itself stays allocated, which is why the report says poison and not heap overflow.
  // Writing through volatile keeps the store from being optimised away.
  EXPECT_DEATH(
      {
        Zone zone(8 * 1024);
        volatile unsigned char* p = static_cast<unsigned char*>(zone.Malloc(10));
        p[10] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        Zone zone(8 * 1024);
        volatile unsigned char* p = static_cast<unsigned char*>(zone.Malloc(16));
        p[-1] = 1;  // into the block's header
      },
      "use-after-poison");
  // The freed block still lies inside the live buffer, so this is caught only if the zone poisons
  // freed space.
  EXPECT_DEATH(
      {
        Zone zone(8 * 1024);
        unsigned char* p = static_cast<unsigned char*>(zone.Malloc(32));
        zone.Free(p);
        volatile unsigned char* q = p;
        q[0] = 1;
      },
      "use-after-poison");
  // In bounds is fine, and the buffer is usable again once the zone is gone.
  Zone zone(8 * 1024);
  volatile unsigned char* p = static_cast<unsigned char*>(zone.Malloc(10));
  // Index 9 is the last byte of the ten, one before the index that must die above.
  p[9] = 1;
  zone.Free(const_cast<unsigned char*>(p));
  EXPECT_EQ(zone.Delete(), RM_OK);
}
#endif

}  // namespace
