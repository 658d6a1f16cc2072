// Fault injection: the list of calls to fail, from SIM_FAIL or sim_fail_set.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim_internal.h"

namespace {

// Answers whether a named call should fail, by matching it against a comma-separated list of call
// or call:detail items. The list comes from sim_fail_set, or from SIM_FAIL at the first query if
// none was set before. A mutex guards the entries, and the atomic state lets queries skip it once
// the list is known to be empty.
struct FailEntry {
  std::string call;
  std::string detail;  // empty: every detail
  bool anyDetail = true;
};

struct FailList {
  std::mutex mutex;
  std::vector<FailEntry> entries;
  bool configured = false;
  // 0: not configured yet, 1: empty, 2: entries; read without the mutex.
  std::atomic<int> state{0};
};

FailList& List() {
  static FailList list;
  return list;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Replaces the whole list; the caller holds the mutex. "a, b:c:d" gives call a with every detail
// and call b with detail "c:d", since only the first colon splits.
void ParseLocked(FailList& l, const char* text) {
  l.entries.clear();
  l.configured = true;
  std::string all = text ? text : "";
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    std::string item = Trim(all.substr(start, comma - start));
    if (!item.empty()) {
      FailEntry e;
      std::size_t colon = item.find(':');
      e.call = Trim(item.substr(0, colon));
      if (colon != std::string::npos) {
        e.detail = Trim(item.substr(colon + 1));
        // This flag, not an empty detail, decides whether the detail is compared.
        e.anyDetail = false;
      }
      if (!e.call.empty()) l.entries.push_back(e);
    }
    start = comma + 1;
  }
  l.state.store(l.entries.empty() ? 1 : 2);
}

void ConfigureLocked(FailList& l) {
  // After any sim_fail_set, even with null, the environment is no longer read.
  if (!l.configured) ParseLocked(l, std::getenv("SIM_FAIL"));
}

}  // namespace

namespace sdk {

bool FailListEmpty() {
  FailList& l = List();
  int state = l.state.load();
  if (state == 0) {
    std::lock_guard<std::mutex> lock(l.mutex);
    ConfigureLocked(l);
    state = l.state.load();
  }
  return state == 1;
}

}  // namespace sdk

extern "C" {

void sim_fail_set(const char* list) {
  FailList& l = List();
  std::lock_guard<std::mutex> lock(l.mutex);
  ParseLocked(l, list);
}

RMbool sim_should_fail(const char* call, const char* detail) {
  if (!call || sdk::FailListEmpty()) return FALSE;
  FailList& l = List();
  std::lock_guard<std::mutex> lock(l.mutex);
  ConfigureLocked(l);
  for (const FailEntry& e : l.entries) {
    if (e.call != call) continue;
    // A null detail matches only entries written without a colon.
    if (e.anyDetail || (detail && e.detail == detail)) return TRUE;
  }
  return FALSE;
}

}  // extern "C"
