// A service description into a service record, then its destruction.
#include "mscp_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_mscp::Copy body(data, size);
  // Declared after the body, so the tree is destroyed while the body still exists.
  fuzz_mscp::Tree tree;
  MSCP_ParseSCPD(tree.service, body.bytes, 0, body.length);
  MSCP_HasAction(tree.service, "Browse");
  for (UPnPStateVariable* v = tree.service->StateVariables; v; v = v->Next) {
    for (int i = 0; i < v->AllowedValueCount; ++i) {
      // An entry may be null; strlen reads the others to their end, so a missing terminator shows
      // up.
      if (v->AllowedValues[i]) (void)std::strlen(v->AllowedValues[i]);
    }
  }
  return 0;
}
