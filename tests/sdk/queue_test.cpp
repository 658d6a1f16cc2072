// Core queues: bounded, first in first out, shared between threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "rmcore.h"

namespace {

// Checks the core queue first from one thread and then with four producers against one consumer.
// Items are plain numbers cast to pointers and never dereferenced, so a value taken out tells by
// itself which insert it came from.
void* Item(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(CoreQueue, IsBoundedAndFirstInFirstOutAcrossWrapAround) {
  EXPECT_EQ(RMCreateCoreQueue(0), nullptr);
  RMcoreQueue q = RMCreateCoreQueue(3);
  ASSERT_NE(q, nullptr);
  void* out = nullptr;
  EXPECT_EQ(RMRemoveFirstCoreQueue(q, &out), RM_ERROR);
  std::uintptr_t next = 1, expect = 1;
  // Each round fills the queue to 3 and takes 2, so one item stays behind and the positions in use
  // keep moving. Five rounds insert 3 + 4 x 2 = 11 items and remove 10, and the final drain takes
  // the last one.
  for (int round = 0; round < 5; ++round) {
    while (RMGetCountCoreQueue(q) < 3) ASSERT_EQ(RMInsertLastCoreQueue(q, Item(next++)), RM_OK);
    EXPECT_EQ(RMInsertLastCoreQueue(q, Item(999)), RM_ERROR);
    EXPECT_EQ(RMGetCountCoreQueue(q), 3u);
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(RMRemoveFirstCoreQueue(q, &out), RM_OK);
      EXPECT_EQ(out, Item(expect++));
    }
  }
  while (RMRemoveFirstCoreQueue(q, &out) == RM_OK) EXPECT_EQ(out, Item(expect++));
  EXPECT_EQ(expect, next);
  EXPECT_EQ(RMGetCountCoreQueue(q), 0u);
  EXPECT_EQ(RMInsertLastCoreQueue(nullptr, Item(1)), RM_INVALID_PARAMETER);
  EXPECT_EQ(RMRemoveFirstCoreQueue(q, nullptr), RM_INVALID_PARAMETER);
  RMDeleteCoreQueue(q);
}

TEST(CoreQueue, ProducersAndAConsumerLoseNothing) {
  // Room for 32 against 8000 items makes full and empty queues likely, so both sides retry after a
  // yield.
  RMcoreQueue q = RMCreateCoreQueue(32);
  ASSERT_NE(q, nullptr);
  const std::uintptr_t perProducer = 2000;
  std::vector<std::thread> producers;
  // A value holds its producer and its sequence number: 200005 is the fifth item of producer 2.
  // Sequences start at 1, above the initial 0 in lastOf.
  for (std::uintptr_t p = 0; p < 4; ++p) {
    producers.emplace_back([q, p, perProducer] {
      for (std::uintptr_t i = 1; i <= perProducer; ++i) {
        while (RMInsertLastCoreQueue(q, Item(p * 100000 + i)) != RM_OK) std::this_thread::yield();
      }
    });
  }
  std::set<std::uintptr_t> seen;
  std::vector<std::uintptr_t> lastOf(4, 0);
  bool ordered = true;
  while (seen.size() < 4 * perProducer) {
    void* out = nullptr;
    if (RMRemoveFirstCoreQueue(q, &out) != RM_OK) {
      std::this_thread::yield();
      continue;
    }
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(out);
    std::uintptr_t producer = v / 100000;
    // Order is promised only within one producer. Items of different producers may interleave
    // freely, so each is compared with the last of its own.
    if (v % 100000 <= lastOf[producer]) ordered = false;
    lastOf[producer] = v % 100000;
    seen.insert(v);
  }
  for (std::thread& t : producers) t.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(RMGetCountCoreQueue(q), 0u);
  RMDeleteCoreQueue(q);
}

}  // namespace
