/*
 * Gives the SDK's tests scratch folders, a reader for one-line JSON objects and scoped control
 * over the simulation's process-wide settings. A TraceCapture points the trace at a file inside
 * its own TempDir; its queries reread that file on each call and pass every line through
 * ParseJsonObject, which runs a one-use JsonReader over the text. SimReset and ScopedEnv work by
 * scope, so they must be declared before the calls they are meant to affect.
 */
#include "sdk_test_support.h"
#include "common/time_scale.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim/sim_core.h"

namespace sdktest {

TempDir::TempDir() {
  std::string base = testing::TempDir();
  if (base.empty() || base.back() != '/') base += '/';
  std::string pattern = base + "kvsdk-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
  EXPECT_FALSE(path_.empty()) << "mkdtemp failed under " << base;
}

TempDir::~TempDir() {
  // An empty path means mkdtemp failed, and there is nothing to remove.
  if (path_.empty()) return;
  // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be opened gives an empty list, not an error.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

namespace {

// Recursive descent over one cursor, i_. Each parsing method moves it past what it accepted; on
// failure it stays where parsing stopped, so a reader is good for one attempt.
class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}

  // `out` is null for nested objects, whose members are checked and dropped. A repeated name keeps
  // its last value. After a comma the loop demands another name, so {"a":1,} is refused.
  bool Object(JsonObject* out) {
    Space();
    if (!Eat('{')) return false;
    Space();
    if (Eat('}')) return End();
    for (;;) {
      std::string name, value;
      Space();
      if (!String(&name)) return false;
      Space();
      if (!Eat(':')) return false;
      Space();
      if (!Value(&value)) return false;
      if (out) (*out)[name] = value;
      Space();
      if (Eat(',')) continue;
      if (Eat('}')) return End();
      return false;
    }
  }

 private:
  bool End() {
    Space();
    // Only the outermost object must reach the end of the text; a nested one is followed by more
    // of its parent.
    return depth_ > 0 || i_ == t_.size();
  }
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool Eat(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Takes exactly four hex digits: 00e9 gives 14 * 16 + 9 = 233.
  bool Hex(unsigned* v) {
    *v = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ >= t_.size()) return false;
      char c = t_[i_++];
      unsigned d;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      *v = *v * 16 + d;
    }
    return true;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (i_ < t_.size()) {
      // Unsigned, so that bytes from 0x80 up do not turn negative and fail the control character
      // test below.
      unsigned char c = static_cast<unsigned char>(t_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (i_ >= t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned v;
          if (!Hex(&v)) return false;
          if (v < 0x100) out->push_back(static_cast<char>(v));
          else out->push_back('?');
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Checks the shape and copies the text unconverted, so -1.5e3 stays "-1.5e3". Digits are
  // required before the point, after it and in the exponent.
  bool Number(std::string* out) {
    std::size_t start = i_;
    Eat('-');
    std::size_t digits = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    if (i_ == digits) return false;
    if (Eat('.')) {
      std::size_t f = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == f) return false;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (!Eat('+')) Eat('-');
      std::size_t x = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      if (i_ == x) return false;
    }
    *out = t_.substr(start, i_ - start);
    return true;
  }
  bool Word(const char* w, std::string* out) {
    std::string s(w);
    if (t_.compare(i_, s.size(), s) != 0) return false;
    i_ += s.size();
    *out = s;
    return true;
  }
  bool Value(std::string* out) {
    if (i_ >= t_.size()) return false;
    char c = t_[i_];
    if (c == '"') return String(out);
    if (c == '{' || c == '[') {
      std::size_t start = i_;
      // The raised depth lets End() accept a nested object that stops before the end of the text.
      ++depth_;
      bool ok = c == '{' ? Object(nullptr) : Array();
      --depth_;
      *out = t_.substr(start, i_ - start);
      return ok;
    }
    if (c == 't') return Word("true", out);
    if (c == 'f') return Word("false", out);
    if (c == 'n') return Word("null", out);
    return Number(out);
  }
  bool Array() {
    if (!Eat('[')) return false;
    Space();
    if (Eat(']')) return true;
    for (;;) {
      std::string v;
      Space();
      if (!Value(&v)) return false;
      Space();
      if (Eat(',')) continue;
      return Eat(']');
    }
  }

  // Held by reference: the text must outlive the reader.
  const std::string& t_;
  std::size_t i_ = 0;
  int depth_ = 0;
};

}  // namespace

bool ParseJsonObject(const std::string& text, JsonObject* out) {
  // Parsing into a temporary leaves `out` untouched on failure and replaces its old contents on
  // success.
  JsonObject tmp;
  JsonReader r(text);
  if (!r.Object(&tmp)) return false;
  if (out) *out = tmp;
  return true;
}

// dir_ is declared before path_, so the folder exists when the path is built from it.
TraceCapture::TraceCapture() : path_(dir_.Path() + "/trace.jsonl") { sim_trace_open(path_.c_str()); }

// Runs before the members are destroyed, so the trace is closed before its folder is removed.
TraceCapture::~TraceCapture() { sim_trace_open(nullptr); }

std::vector<JsonObject> TraceCapture::Objects() const {
  std::vector<JsonObject> all;
  for (const std::string& line : ReadLines(path_)) {
    JsonObject o;
    EXPECT_TRUE(ParseJsonObject(line, &o)) << "not a JSON object: " << line;
    // A bad line still adds an entry, so the count matches the lines in the file.
    all.push_back(o);
  }
  return all;
}

std::vector<JsonObject> TraceCapture::Calls(const std::string& call) const {
  std::vector<JsonObject> some;
  for (const JsonObject& o : Objects()) {
    auto it = o.find("call");
    if (it != o.end() && it->second == call) some.push_back(o);
  }
  return some;
}

SimReset::SimReset() {
  sim_fail_set(nullptr);
  sim_board_count_set(-1);
}

SimReset::~SimReset() {
  sim_fail_set(nullptr);
  sim_board_count_set(-1);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  // Kept apart from the value, because a variable set to "" must come back as set, not as absent.
  had_ = old != nullptr;
  if (old) old_ = old;
  if (value) setenv(name, value, 1);
  else unsetenv(name);
  // Reread after the change, so a new SIM_TIME_SCALE takes effect within the scope; the destructor
  // does the same after restoring.
  kv::ReloadTimeScale();
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
  kv::ReloadTimeScale();
}

}  // namespace sdktest
