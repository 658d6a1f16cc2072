// One SSDP datagram through the per-datagram step of ILibReadSSDP, from an
// exactly sized copy with the one spare byte the reader may use.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/ssdp_client.h"
#include "upnp/upnp_mutex.h"

pthread_mutex_t upnp_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
void upnp_mutex_init() {}

namespace {

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";

void OnReport(ILibSSDPClientModule*, const char* udn, int, const char* location, int maxAge, int,
              void*) {
  volatile std::size_t n = std::strlen(udn) + (location ? std::strlen(location) : 0);
  (void)n;
  if (maxAge < 0 || maxAge > kSSDPMaxAge) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(kSSDPMaxDatagram)) size = kSSDPMaxDatagram;
  ILibSSDPClientModule m{};
  m.DeviceURN = const_cast<char*>(kType);
  m.DeviceURNLength = static_cast<int>(sizeof(kType) - 1);
  m.TypePrefix = m.DeviceURN;
  m.TypePrefixLength = 40;
  m.BaseVersion = 1;
  m.Callback = OnReport;
  m.ListenSocket = m.SearchSocket = -1;
  sockaddr_in sender{};
  sender.sin_family = AF_INET;
  // The seeds' servers: minidlna and gerbera in the capture namespace.
  inet_pton(AF_INET, "198.18.0.1", &sender.sin_addr);
  char* buffer = static_cast<char*>(std::malloc(size + 1));
  if (size) std::memcpy(buffer, data, size);
  ILibSSDP_ReadDatagram(&m, buffer, static_cast<int>(size), &sender);
  std::free(buffer);
  return 0;
}
