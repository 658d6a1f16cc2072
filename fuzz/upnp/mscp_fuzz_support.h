// Shared by the control point's fuzz targets: the stack's lock, an exactly
// sized copy of the input, and a hand-made tree to run sinks against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "upnp/mscp.h"
#include "upnp/upnp_mutex.h"

pthread_mutex_t upnp_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
void upnp_mutex_init() {}

namespace fuzz_mscp {

// No spare byte after the input: an overrun is seen at once.
struct Copy {
  Copy(const std::uint8_t* data, std::size_t size)
      : length(static_cast<int>(size)), bytes(static_cast<char*>(std::malloc(size ? size : 1))) {
    if (size) std::memcpy(bytes, data, size);
  }
  ~Copy() { std::free(bytes); }
  int length;
  char* bytes;
};

// A root with one ContentDirectory service; the references of the sinks
// under test never bring it to 0.
struct Tree {
  Tree() {
    root = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
    root->RefCount = 1000000;
    service = static_cast<UPnPService*>(std::calloc(1, sizeof(UPnPService)));
    service->ServiceType = strdup("urn:schemas-upnp-org:service:ContentDirectory:1");
    service->Parent = root;
    root->Services = service;
  }
  ~Tree() { MSCP_DestructUPnPDevice(root); }
  UPnPDevice* root;
  UPnPService* service;
};

}  // namespace fuzz_mscp
