// Allocation of GUI records and their texts (C library heap), with a test
// hook that makes chosen allocations fail.
#pragma once

#include <cstddef>

namespace gui {

void* Calloc(std::size_t count, std::size_t size);
char* StrDup(const char* text);
// At most `max` bytes of text, cut back to the start of a UTF-8 sequence.
char* StrDupCut(const char* text, std::size_t max);
void Free(void* p);

// Test hooks. FailAfter(n): the n-th allocation from now (1 = the next) and
// every later one fail; a negative n ends that. FailSize(s): every
// allocation of exactly s bytes fails; 0 ends that.
void AllocFailAfter(long n);
void AllocFailSize(std::size_t size);

}  // namespace gui
