/*
 * Reads JSON text into a tree of Json values by recursive descent. ParseJson starts a Reader,
 * whose single index moves forward through the text while Value calls itself for nested arrays and
 * objects. Scalars keep their text and become numbers only when number() is called. Lookups that
 * miss return one shared empty value, so a test can chain them without checks.
 */
#include "mini_json.h"

#include <cstdlib>

namespace dettest {

namespace {

const Json& Empty() {
  // Static, because callers receive a reference that must outlive the call.
  static const Json empty;
  return empty;
}

class Reader {
 public:
  explicit Reader(const std::string& t) : t_(t) {}
  bool Document(Json* out) {
    if (!Value(out, 0)) return false;
    Space();
    // Only trailing blanks may follow the value: "{} x" is refused.
    return i_ == t_.size();
  }

 private:
  void Space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) i_++;
  }
  // Skips blanks even when the character does not match, so a failed try loses nothing that
  // matters.
  bool Eat(char c) {
    Space();
    if (i_ < t_.size() && t_[i_] == c) {
      i_++;
      return true;
    }
    return false;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c == '\\' && i_ < t_.size()) {
        char e = t_[i_++];
        if (e == 'n') c = '\n';
        else if (e == 't') c = '\t';
        else if (e == 'u') {
          i_ += 4;  // non-ASCII escapes are not needed here
          c = '?';
        } else c = e;
      }
      out->push_back(c);
    }
    return i_ < t_.size() && t_[i_++] == '"';
  }
  bool Value(Json* out, int depth) {
    // Bounds the recursion, so deeply nested input fails instead of using up the stack. The
    // outermost value has depth 0.
    if (depth > 64) return false;
    Space();
    if (i_ >= t_.size()) return false;
    char c = t_[i_];
    if (c == '{') {
      i_++;
      out->kind = Json::Kind::Object;
      if (Eat('}')) return true;
      do {
        std::string key;
        Json v;
        if (!String(&key) || !Eat(':') || !Value(&v, depth + 1)) return false;
        // A repeated key keeps its last value.
        out->members[key] = v;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      i_++;
      out->kind = Json::Kind::Array;
      if (Eat(']')) return true;
      do {
        Json v;
        if (!Value(&v, depth + 1)) return false;
        out->items.push_back(v);
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      out->kind = Json::Kind::String;
      return String(&out->text);
    }
    size_t start = i_;
    while (i_ < t_.size() && t_[i_] != ',' && t_[i_] != '}' && t_[i_] != ']' && t_[i_] != ' ' && t_[i_] != '\n') i_++;
    out->text = t_.substr(start, i_ - start);
    if (out->text == "true" || out->text == "false") out->kind = Json::Kind::Bool;
    else if (out->text == "null") out->kind = Json::Kind::Null;
    else out->kind = Json::Kind::Number;
    // An empty token means a value was missing, as after the comma in "[1,]".
    return !out->text.empty();
  }

  const std::string& t_;
  size_t i_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  auto it = members.find(key);
  return it == members.end() ? Empty() : it->second;
}

const Json& Json::at(size_t i) const { return i < items.size() ? items[i] : Empty(); }

// Works from the text whatever the kind, so a quoted "48000" gives 48000 too; text that does not
// start as a number gives 0.
double Json::number() const { return std::strtod(text.c_str(), nullptr); }

bool ParseJson(const std::string& text, Json* out) { return Reader(text).Document(out); }

}  // namespace dettest
