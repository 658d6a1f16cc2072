/*
 * Implements the temporary folders, scoped environment variables and file helpers of the tests.
 * Both classes do their work in the constructor and undo it in the destructor, so cleanup also
 * happens when a test returns early.
 */
#include "test_support.h"
#include "common/time_scale.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace upnp_test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kvupnp-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // FTW_DEPTH visits the contents before their folder, as remove fails on a folder that is not
  // empty. FTW_PHYS keeps the walk from following symbolic links out of the tree.
  nftw(path_.c_str(),
       [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
  kv::ReloadTimeScale();
}

ScopedEnv::~ScopedEnv() {
  // had_ tells a variable that was unset from one that was empty, so the former is removed again.
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
  kv::ReloadTimeScale();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

std::string FixturePath(const std::string& relative) {
  return std::string(KV_UPNP_FIXTURES) + "/" + relative;
}

std::vector<std::string> FixtureFiles(const std::string& sub) {
  std::vector<std::string> out;
  std::string dir = FixturePath(sub);
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      out.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  // readdir gives no fixed order. A folder that cannot be opened yields an empty list, not an
  // error.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace upnp_test
