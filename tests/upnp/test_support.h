// Helpers shared by the UPnP stack's tests.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace upnp_test {

// An exactly sized heap copy: one byte past the end is outside the block,
// so AddressSanitizer sees any overrun.
struct ExactCopy {
  explicit ExactCopy(const std::string& s)
      : size(s.size()), data(static_cast<char*>(std::malloc(s.size() ? s.size() : 1))) {
    if (!s.empty()) std::memcpy(data, s.data(), s.size());
  }
  ~ExactCopy() { std::free(data); }
  ExactCopy(const ExactCopy&) = delete;
  ExactCopy& operator=(const ExactCopy&) = delete;
  int length() const { return static_cast<int>(size); }
  std::size_t size;
  char* data;
};

// A fresh folder under TMPDIR, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// Files of a fixture folder (tests/fixtures/upnp/<sub>), sorted by name.
std::vector<std::string> FixtureFiles(const std::string& sub);
std::string FixturePath(const std::string& relative);

}  // namespace upnp_test
