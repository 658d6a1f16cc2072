/*
 * Opens the subtitle library at run time and hands out a table of its entry points, so that
 * callers need no link against it. The outcome is kept in statics: after a success later calls
 * return the same table, and after a failure they repeat the first error without trying again. The
 * library is never closed, so the pointers stay valid until the process ends.
 */
#include "host_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace dvbsub_host {

namespace {

template <typename F>
bool Bind(void* so, const char* name, F* out, std::string* error) {
  void* sym = dlsym(so, name);
  if (!sym) {
    *error = std::string("missing symbol ") + name;
    return false;
  }
  *out = reinterpret_cast<F>(sym);
  return true;
}

}  // namespace

const Library* LoadLibrary(std::string* error) {
  static Library lib;
  static bool loaded = false;
  static std::string failure;
  if (loaded) return &lib;
  if (!failure.empty()) {
    *error = failure;
    return nullptr;
  }
  const char* path = std::getenv("DVBSUB_LIBRARY");
  // An empty variable counts as unset.
  if (!path || !*path) path = DVBSUB_LIBRARY_PATH;
  void* so = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!so) {
    const char* why = dlerror();
    failure = std::string("dlopen ") + path + ": " + (why ? why : "?");
    *error = failure;
    return nullptr;
  }
  // The chain stops at the first missing symbol, so the error names that one.
  bool ok = Bind(so, "RMDVBSubsOpen", &lib.Open, &failure) &&
            Bind(so, "RMDVBSubsRegisterCallback", &lib.RegisterCallback, &failure) &&
            Bind(so, "RMDVBSubsSendData", &lib.SendData, &failure) &&
            Bind(so, "RMDVBSubsFlushAll", &lib.FlushAll, &failure) &&
            Bind(so, "RMDVBSubsClose", &lib.Close, &failure) &&
            Bind(so, "parser_spu_rmvdemux_callback", &lib.PayloadCallback, &failure);
  if (!ok) {
    *error = failure;
    return nullptr;
  }
  loaded = true;
  return &lib;
}

}  // namespace dvbsub_host
