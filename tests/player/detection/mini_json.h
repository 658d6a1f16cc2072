// A small JSON reader for ffprobe's output in the peer tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dettest {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  std::string text;  // string value, or the number's digits, or "true"/"false"
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const;
  const Json& at(size_t i) const;
  std::string str() const { return text; }
  double number() const;
};

// Parses a whole document; false on a syntax error.
bool ParseJson(const std::string& text, Json* out);

}  // namespace dettest
