// Helpers for the SDK's tests: temporary folders, trace capture, a small
// JSON reader for trace lines, and resetting the simulation controls.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sdktest {

// A fresh folder, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The lines of a file, without their line ends.
std::vector<std::string> ReadLines(const std::string& path);

// One parsed JSON object: member name -> value. Strings are unescaped
// (\u00XX gives that byte); other values are kept as their JSON text.
using JsonObject = std::map<std::string, std::string>;

// Parses one JSON object covering the whole text (nested values are
// validated and kept as text). False on any syntax error.
bool ParseJsonObject(const std::string& text, JsonObject* out);

// Sends the simulation trace to a temporary file while alive.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  // Every line parsed; a line that is not a JSON object fails the test.
  std::vector<JsonObject> Objects() const;
  // The objects whose "call" is `call`.
  std::vector<JsonObject> Calls(const std::string& call) const;
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Clears SIM_FAIL's list and the board override when it goes out of scope.
struct SimReset {
  SimReset();
  ~SimReset();
};

// Sets an environment variable for the scope, restoring the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace sdktest
