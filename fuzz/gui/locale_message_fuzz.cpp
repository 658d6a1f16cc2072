// Bytes as "message.def": numbered messages looked up by code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gui/locale_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes as a code too, so found lines are exercised.
  RMuint32 own = 0;
  for (std::size_t i = 0; i < 4 && i < size; ++i) own = own * 10 + RMuint32(data[i] % 10);
  for (RMuint32 code : {RMuint32(0), RMuint32(1), RMuint32(9999), own}) {
    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size ? size : 1, "rb");
    if (!f) return 0;
    char out[GUI_MESSAGE_LINE];
    if (LocaleMessageFind(f, code, out, sizeof out) && std::strlen(out) >= sizeof out) __builtin_trap();
    char small[8];
    if (LocaleMessageFind(f, code, small, sizeof small) && std::strlen(small) >= sizeof small) __builtin_trap();
    std::fclose(f);
  }
  return 0;
}
