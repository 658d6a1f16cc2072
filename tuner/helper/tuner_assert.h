// The library's check of internal conditions: prints the failed line with
// the module's path and carries on (or the caller returns its failure).
#pragma once

#include <cstdio>

namespace tuner {

inline void AssertFailed(int line, const char* module) {
  std::printf("**** ASSERT failed: line %d in %s\r\n", line, module);
  std::fflush(stdout);
}

}  // namespace tuner

// True when the condition failed (after the message).
#define TUNER_ASSERT_FAILS(cond, module) (!(cond) && (tuner::AssertFailed(__LINE__, module), true))
#define TUNER_ASSERT(cond, module)                         \
  do {                                                     \
    if (!(cond)) tuner::AssertFailed(__LINE__, module);    \
  } while (0)
