// For targets that change their working directory at start: libFuzzer's
// path arguments (corpus folders, input files, artifact and dictionary
// paths) made absolute first, from LLVMFuzzerInitialize, which libFuzzer
// calls before it reads its arguments. Without an -artifact_prefix, crash
// files still land in the folder the run was started from.
#pragma once

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace fuzzpaths {

inline std::string Absolute(const std::string& cwd, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : cwd + "/" + path;
}

// The flags whose value is one path.
inline bool PathFlag(const std::string& arg, std::size_t* valueAt) {
  static const char* const kFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                       "-merge_control_file=", "-features_dir=", "-stop_file="};
  for (const char* flag : kFlags) {
    if (arg.rfind(flag, 0) == 0) {
      *valueAt = std::strlen(flag);
      return true;
    }
  }
  return false;
}

inline void MakePathsAbsolute(int* argc, char*** argv) {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return;
  const std::string cwd = buf;
  static std::vector<std::string> args;  // the new argv points into these
  static std::vector<char*> pointers;
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    std::size_t at = 0;
    if (i > 0 && arg[0] != '-') {
      arg = Absolute(cwd, arg);
    } else if (PathFlag(arg, &at)) {
      prefixGiven = prefixGiven || arg.rfind("-artifact_prefix=", 0) == 0;
      arg = arg.substr(0, at) + Absolute(cwd, arg.substr(at));
    }
    args.push_back(arg);
  }
  if (!prefixGiven) args.push_back("-artifact_prefix=" + cwd + "/");
  for (std::string& a : args) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

}  // namespace fuzzpaths
