// The logger with a va_list, for the class's own message helper.
#pragma once

#include <cstdarg>

namespace tuner {

void RedevVLog(unsigned int module, unsigned int type, const char* file, long line, const char* format,
               va_list args);

// Milliseconds of the time of day as the logger forms them: the 32-bit
// wrapped count, sign-extended to 64 bits (how gStartTime is formed).
unsigned long long RedevNowMillis();

}  // namespace tuner
