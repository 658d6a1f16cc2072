// SDK objects (threads, locks, queues, files, remotes) are allocated through
// the program's memory hooks, as the chip SDK's libraries do: in kelvaro they
// live in its zone and show in its leak report.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "rmhooks.h"

namespace sdk {

template <class T, class... Args>
T* NewObject(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t), "hook blocks are max_align_t aligned");
  void* p = RMMalloc(sizeof(T));
  if (!p) return nullptr;
  return new (p) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteObject(T* object) {
  if (!object) return;
  object->~T();
  RMFree(object);
}

}  // namespace sdk
