// Test controls shared by the tuner kit stand-ins.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit_internal.h"
#include "sim/sim_tunerkits.h"

namespace tunerkits {

namespace {

constexpr size_t kListSize = 512;
constexpr size_t kNameSize = 24;
constexpr size_t kScripts = 16;
constexpr size_t kLogSize = 16384;
const char* const kKitNames[kKits] = {"nxt2004", "fm2050", "au8524"};

// isDouble says which of the two values is current; a lookup of the other type finds nothing.
struct Script {
  char name[kNameSize];
  bool isDouble;
  RMuint32 u32;
  double d;
};

char g_failList[kListSize];
Script g_scripts[kScripts];
size_t g_scriptCount = 0;
RMuint32 g_instances[kKits];
RMuint32 g_criticalSections = 0;
char g_log[kKits][kLogSize];
// Text length without the terminator, so it is also the place where the next line starts.
size_t g_logLength[kKits];

int KitIndex(const char* kit) {
  for (int i = 0; i < kKits; ++i) {
    if (kit && std::strcmp(kit, kKitNames[i]) == 0) return i;
  }
  return -1;
}

Script* Find(const char* name) {
  for (size_t i = 0; i < g_scriptCount; ++i) {
    if (std::strcmp(g_scripts[i].name, name) == 0) return &g_scripts[i];
  }
  return nullptr;
}

Script* Slot(const char* name) {
  // A name too long for a slot is refused, not cut, because a cut name would no longer match what
  // a kit asks for.
  if (!name || std::strlen(name) >= kNameSize) return nullptr;
  Script* s = Find(name);
  // A known name reuses its slot. With all 16 taken, a new name gets null and the setter does
  // nothing.
  if (s || g_scriptCount == kScripts) return s;
  s = &g_scripts[g_scriptCount++];
  std::snprintf(s->name, sizeof s->name, "%s", name);
  return s;
}

}  // namespace

bool ShouldFail(const char* call) {
  size_t n = std::strlen(call);
  for (const char* p = g_failList; *p;) {
    const char* end = std::strchr(p, ',');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Both length and text must match, or "AU_SetPara" in the list would also fail a call whose
    // name is only its beginning. Spaces around commas count as part of a name.
    if (len == n && std::strncmp(p, call, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

bool ScriptU32(const char* name, RMuint32* value) {
  const Script* s = Find(name);
  if (!s || s->isDouble) return false;
  *value = s->u32;
  return true;
}

bool ScriptDouble(const char* name, double* value) {
  const Script* s = Find(name);
  if (!s || !s->isDouble) return false;
  *value = s->d;
  return true;
}

void Log(Kit kit, const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the full text would have, so a line of 200 characters is stored
  // as 159.
  size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  size_t& used = g_logLength[kit];
  // The 2 covers the newline and the terminator.
  if (used + len + 2 > kLogSize) return;  // full: later calls are not logged
  std::memcpy(g_log[kit] + used, line, len);
  used += len;
  g_log[kit][used++] = '\n';
  g_log[kit][used] = '\0';
}

// Adding -1 as an unsigned value wraps round to a subtraction: 1 + 0xffffffff gives 0.
void CountInstance(Kit kit, int delta) { g_instances[kit] += static_cast<RMuint32>(delta); }
void CountCriticalSection(int delta) { g_criticalSections += static_cast<RMuint32>(delta); }

}  // namespace tunerkits

extern "C" {

using namespace tunerkits;

void sim_kit_fail_set(const char* list) { std::snprintf(g_failList, sizeof g_failList, "%s", list ? list : ""); }

void sim_kit_script_u32(const char* name, RMuint32 value) {
  if (Script* s = Slot(name)) {
    s->isDouble = false;
    s->u32 = value;
  }
}

void sim_kit_script_double(const char* name, double value) {
  if (Script* s = Slot(name)) {
    s->isDouble = true;
    s->d = value;
  }
}

// Empties the fail list as well as the scripts; logs and counts stay.
void sim_kit_script_clear(void) {
  g_scriptCount = 0;
  g_failList[0] = '\0';
}

RMuint32 sim_kit_instances(const char* kit) {
  int i = KitIndex(kit);
  return i < 0 ? 0 : g_instances[i];
}

RMuint32 sim_kit_critical_sections(void) { return g_criticalSections; }

// Returns the full log length even if the copy was cut, so a null buffer asks for the size needed.
// An unknown kit gives 0 and an empty string.
size_t sim_kit_log(const char* kit, char* out, size_t size) {
  int i = KitIndex(kit);
  size_t len = i < 0 ? 0 : g_logLength[i];
  if (out && size > 0) {
    size_t n = len < size - 1 ? len : size - 1;
    if (n) std::memcpy(out, g_log[i], n);
    out[n] = '\0';
  }
  return len;
}

void sim_kit_log_clear(void) {
  for (int i = 0; i < kKits; ++i) {
    g_logLength[i] = 0;
    g_log[i][0] = '\0';
  }
}

}  // extern "C"
