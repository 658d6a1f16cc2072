// The SDK's memory hooks over the C library.
#include <cstdlib>
#include <cstring>
#include <cstdint>

extern "C" {

// Size 0 becomes 1, because malloc(0) may return null, which looks like a failed allocation.
void* RMMalloc(size_t size) { return std::malloc(size ? size : 1); }
void* RMCalloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
// Here too 0 becomes 1: realloc to 0 may free the block and return null.
void* RMRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void RMFree(void* p) { std::free(p); }
void* RMMemset(void* p, uint8_t value, size_t size) { return std::memset(p, value, size); }
void* RMMemcpy(void* dst, const void* src, size_t size) { return std::memcpy(dst, src, size); }
int32_t RMMemcmp(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size); }

}
