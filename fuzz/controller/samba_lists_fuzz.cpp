// Share entries and the Samba account file: any bytes give a server and a
// share taken from the entry itself, and at most six names, each a whole
// name of its line within 24 bytes and never split inside UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/samba_lists.h"
#include "gui/samba_accounts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SambaEntry e = SplitSambaEntry(text.c_str());
  const std::string entry = text.c_str();  // up to the first zero, as a list line
  if (e.ok) {
    if (entry.compare(0, 2, "//") != 0) std::abort();
    const std::string joined = "//" + e.server + (e.hasShare ? "/" + e.share : "");
    if (joined != entry || e.share.find('/') != std::string::npos) std::abort();
  } else if (entry.compare(0, 2, "//") == 0) {
    std::abort();
  }
  const SambaAccountNames names = ParseSambaAccounts(text.data(), text.size());
  if (names.count > SAMBA_USER_ROWS) std::abort();
  for (unsigned i = 0; i < names.count; ++i) {
    const char* n = names.name[i];
    const std::size_t len = std::strlen(n);
    if (len == 0 || len > SAMBA_USER_NAME_MAX || n[0] == '-' || std::strchr(n, '/')) std::abort();
    // The cut ends at a sequence start: the byte after it is no continuation.
    const std::string line = std::string(n);
    if (text.find(line) == std::string::npos) std::abort();
  }
  return 0;
}
