// A wait made in steps (so that it can end early) tells its nominal length
// here first; the watcher, when one is set, hears of it. Tests see the
// waits a thread makes without timing them.
#pragma once

#include <cstdint>

namespace kv {

using NominalWaitWatcher = void (*)(std::uint64_t nominal);
void SetNominalWaitWatcher(NominalWaitWatcher watcher);
void NoteNominalWait(std::uint64_t nominal);

}  // namespace kv
