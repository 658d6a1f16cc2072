/*
 * Keeps one process-wide watcher in an atomic pointer; it runs on the thread that reports the
 * wait, and null disables it.
 */
#include "common/nominal_wait.h"

#include <atomic>

namespace kv {

namespace {

std::atomic<NominalWaitWatcher> g_watcher{nullptr};

}  // namespace

void SetNominalWaitWatcher(NominalWaitWatcher watcher) { g_watcher.store(watcher, std::memory_order_release); }

void NoteNominalWait(std::uint64_t nominal) {
  if (const NominalWaitWatcher watcher = g_watcher.load(std::memory_order_acquire)) watcher(nominal);
}

}  // namespace kv
