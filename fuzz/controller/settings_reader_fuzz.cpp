// The settings reader over any file: a text member it wrote holds its
// terminator within its capacity, whatever the record held before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controller/settings.h"

namespace {

constexpr char kFiller = 'x';

// Untouched (all filler) or terminated inside the member.
template <std::size_t N>
void Check(const char (&text)[N]) {
  bool untouched = true;
  for (char c : text) untouched = untouched && c == kFiller;
  if (!untouched && std::memchr(text, '\0', N) == nullptr) std::abort();
}

void NoteSort(void*, RMuint32) {}
void NoteYoutube(void*, const char* value) {
  if (!value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  typeKelvaroSettings s;
  std::memset(&s, kFiller, sizeof s);
  const typeSettingsHooks hooks{NoteSort, NoteYoutube, nullptr};
  ParseSettings(reinterpret_cast<const char*>(data), size, &s, &hooks);
  Check(s.netIP);
  Check(s.wlanIP);
  Check(s.netDNS);
  Check(s.netGateway);
  Check(s.netNetmask);
  Check(s.preferNet);
  Check(s.language);
  Check(s.hostName);
  Check(s.parentalPassword);
  Check(s.hdmiMode);
  Check(s.sdMode);
  Check(s.componentMode);
  Check(s.resolution);
  return 0;
}
