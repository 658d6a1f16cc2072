// A NOTIFY body through the walk that calls the ContentDirectory hooks.
#include "mscp_fuzz_support.h"

namespace {

void OnText(UPnPService*, char* text) { (void)std::strlen(text); }
void OnValue(UPnPService*, unsigned) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs = OnText;
  MSCP_EventCallback_ContentDirectory_SystemUpdateID = OnValue;
  MSCP_EventCallback_ContentDirectory_TransferIDs = OnText;
  fuzz_mscp::Copy body(data, size);
  fuzz_mscp::Tree tree;
  MSCP_ProcessEventBody(tree.service, body.bytes, body.length);
  return 0;
}
