// Counting allocator: like malloc/free, with the number of live blocks kept
// in malloc_counter.
#pragma once

#include <atomic>
#include <cstddef>

extern std::atomic<int> malloc_counter;

void* dbg_malloc(std::size_t size);
void dbg_free(void* block);
int dbg_GetCount();
