// Files that a later run reads, replaced in one step: whoever opens the
// name (or the next run after a kill or a power cut) finds the whole old or
// the whole new contents, never a cut or empty file.
#pragma once

#include <sys/types.h>

#include <string>

namespace kv {

// Writes `data` to a temporary name in the folder `dirfd`, syncs it and
// renames it over `name` (a plain name in that folder). A link or a folder
// of that name is refused (ELOOP, EISDIR). The new file has `mode` less
// the umask. On failure the temporary file is removed, `name`
// is left as it was and errno tells why.
bool ReplaceFileAt(int dirfd, const char* name, const std::string& data, mode_t mode = 0666);

// The same for a path (its folder is the part before the last "/").
bool ReplaceFile(const std::string& path, const std::string& data, mode_t mode = 0666);

// Whether `name` is a temporary name of ReplaceFileAt (they begin with a
// dot, so listings that skip hidden names skip them).
bool IsReplaceTemp(const char* name);

// Removes the temporary files in the folder that a killed writer left:
// those whose writing process no longer exists.
void RemoveStaleReplaceTemps(int dirfd);

// The same at a program's start-up, before it replaces any file in the
// folder (a host path): the temporary files named after this process's own
// pid go too, since they can only be an earlier run's that had the same pid
// (a device starts its programs in the same order on every boot). Temporary
// files of other live processes stay: they may be in the middle of a save.
void RemoveStaleReplaceTempsAtStart(const std::string& folder);

}  // namespace kv
