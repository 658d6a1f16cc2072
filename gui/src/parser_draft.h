// Helpers of the element readers: a record under construction that is
// released unless taken, and typed attribute reads.
#pragma once

#include <tinyxml.h>

#include <cstring>

#include "gui/gui_alloc.h"
#include "gui_values.h"

namespace gui {

template <class T>
class Draft {
 public:
  explicit Draft(void (*release)(T*)) : p_(static_cast<T*>(Calloc(1, sizeof(T)))), release_(release) {}
  ~Draft() { release_(p_); }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T* Take() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_;
  void (*release_)(T*);
};

inline RMuint8 U8(const char* v) { return RMuint8(LeadingDecimal(v)); }
inline RMuint16 U16(const char* v) { return RMuint16(LeadingDecimal(v)); }
inline RMuint32 U32(const char* v) { return RMuint32(LeadingDecimal(v)); }

// A required text copied; false when absent or not allocated.
inline bool CopyRequired(const TiXmlElement* e, const char* name, char** out) {
  const char* v = Attr(e, name);
  return v && (*out = StrDup(v)) != nullptr;
}

// An optional text copied; false only when present and not allocated.
inline bool CopyOptional(const TiXmlElement* e, const char* name, char** out) {
  const char* v = Attr(e, name);
  if (!v) return true;
  return (*out = StrDup(v)) != nullptr;
}

// A required u16; false when absent.
inline bool RequiredU16(const TiXmlElement* e, const char* name, RMuint16* out) {
  const char* v = Attr(e, name);
  if (!v) return false;
  *out = U16(v);
  return true;
}

// A boolean defaulting to TRUE where another word refuses the element.
inline bool VisibleFlag(const TiXmlElement* e, const char* name, RMuint8* out) {
  switch (ReadBool(Attr(e, name))) {
    case Bool::Absent:
    case Bool::True: *out = 1; return true;
    case Bool::False: *out = 0; return true;
    default: return false;
  }
}

// A boolean defaulting to FALSE where another word refuses the element.
inline bool FalseDefaultFlag(const TiXmlElement* e, const char* name, RMuint8* out) {
  switch (ReadBool(Attr(e, name))) {
    case Bool::Absent:
    case Bool::False: *out = 0; return true;
    case Bool::True: *out = 1; return true;
    default: return false;
  }
}

// "STATE_DISABLED" gives disabled; anything else normal.
inline RMuint32 StateWord(const TiXmlElement* e) {
  const char* v = Attr(e, "state");
  return (v && std::strcmp(v, "STATE_DISABLED") == 0) ? 2u : 0u;
}

inline RMuint32 Colour(const TiXmlElement* e, const char* name, RMuint32 fallback = 0) {
  const char* v = Attr(e, name);
  return v ? NumberOrHex(v) : fallback;
}

constexpr const char* kDefaultFont = "KelvaroOSD118x23";

// Frees every slot of a record table and empties it.
template <class T>
void ReleaseTable(T** table, RMuint16* count, unsigned capacity, void (*freeFn)(T*)) {
  for (unsigned i = 0; i < capacity; ++i) {
    freeFn(table[i]);
    table[i] = nullptr;
  }
  *count = 0;
}

}  // namespace gui
