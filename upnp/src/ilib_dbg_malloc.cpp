/*
 * Wraps malloc and free with an atomic count of live blocks; null results and null frees leave it
 * unchanged.
 */
#include "upnp/ilib_dbg_malloc.h"

#include <cstdlib>

std::atomic<int> malloc_counter{0};

void* dbg_malloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block) ++malloc_counter;
  return block;
}

void dbg_free(void* block) {
  if (!block) return;
  --malloc_counter;
  std::free(block);
}

int dbg_GetCount() { return malloc_counter.load(); }
