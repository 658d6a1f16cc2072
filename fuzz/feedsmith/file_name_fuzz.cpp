// Titles cleaned into file names: one component, never ".", ".." or a
// hidden name, at most 128 bytes, nothing written past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "feedsmith/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const std::size_t before = std::strlen(text.data());
  make_good_filename(text.data());
  const char* name = text.data();
  const std::size_t len = std::strlen(name);
  if (len > 128 || len > before) std::abort();
  if (name[0] == '.') std::abort();
  for (std::size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c < 0x20 || c == 0x7f || std::strchr("`%*?$&\\~\"", c)) std::abort();
  }
  return 0;
}
