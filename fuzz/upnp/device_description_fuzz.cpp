// A description reply body through the parse into a device tree (URL
// resolution and checks included), the lookups over it and its destruction.
#include "mscp_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_mscp::Copy body(data, size);
  bool barred = false;
  UPnPDevice* root =
      MSCP_ParseDescription(nullptr, body.bytes, 0, body.length,
                            "http://198.18.0.1:8200/rootDesc.xml", 1800, 0x020012C6u, &barred);
  if (!root) return 0;
  if (barred) std::abort();
  for (int i = 0; MSCP_GetDevice1(root, i); ++i) {
    UPnPDevice* d = MSCP_GetDevice1(root, i);
    UPnPService* cd = MSCP_GetService_ContentDirectory(d);
    if (cd && !MSCP_IsUsableServiceURL(cd->ControlURL)) std::abort();
    MSCP_GetCustomXML_X_DLNADOC(d);
  }
  MSCP_GetDeviceCount(root);
  MSCP_DestructUPnPDevice(root);
  return 0;
}
