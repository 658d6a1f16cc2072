/*
 * Provides zero-filled allocation, text copies built on it and the matching free, with unlocked
 * global settings that make allocations fail on purpose, either by countdown or by exact byte
 * size.
 */
#include "gui/gui_alloc.h"

#include <cstdlib>
#include <cstring>

#include "gui_values.h"

namespace gui {

namespace {

long g_failAfter = -1;  // allocations left before failures start; -1 off
std::size_t g_failSize = 0;

bool ShouldFail(std::size_t size) {
  if (g_failSize != 0 && size == g_failSize) return true;
  if (g_failAfter < 0) return false;
  // The value counts down to the first failure: after AllocFailAfter(3) two allocations pass and
  // the third fails.
  if (g_failAfter > 1) {
    --g_failAfter;
    return false;
  }
  g_failAfter = 1;  // this and every later allocation fail
  return true;
}

}  // namespace

void* Calloc(std::size_t count, std::size_t size) {
  // Refuses a product that would wrap round to a small block.
  if (count && size > std::size_t(-1) / count) return nullptr;
  if (ShouldFail(count * size)) return nullptr;
  return std::calloc(count ? count : 1, size ? size : 1);
}

char* StrDupCut(const char* text, std::size_t max) {
  if (!text) return nullptr;
  const std::size_t n = Utf8CutLength(text, max);
  // The extra zeroed byte is the terminator, so only n bytes are copied.
  char* copy = static_cast<char*>(Calloc(n + 1, 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, n);
  return copy;
}

char* StrDup(const char* text) { return text ? StrDupCut(text, std::strlen(text)) : nullptr; }

void Free(void* p) { std::free(p); }

void AllocFailAfter(long n) { g_failAfter = n < 0 ? -1 : (n == 0 ? 1 : n); }
void AllocFailSize(std::size_t size) { g_failSize = size; }

}  // namespace gui
