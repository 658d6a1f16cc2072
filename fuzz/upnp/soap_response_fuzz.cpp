// SOAP answers through the Browse and Get sinks and MSCP_GetErrorCode. The
// first byte picks the status and the sink; the rest is the body.
#include "mscp_fuzz_support.h"

namespace {

// Reading the text to its end lets the sanitizers notice one that is unterminated or already
// freed; a null text is accepted.
void OnBrowse(UPnPService*, int, void*, char* result, unsigned, unsigned, unsigned) {
  if (result) (void)std::strlen(result);
}
void OnId(UPnPService*, int, void*, unsigned) {}
void OnText(UPnPService*, int, void*, char* text) {
  if (text) (void)std::strlen(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // 200 fills three of the six places, so half of the remainders lead to a success status.
  static const int kStatus[] = {200, 200, 200, 403, 500, 404};
  int status = kStatus[data[0] % 6];
  // Dividing by 6 first makes this choice independent of the status: a byte of 27 gives 27 % 6 =
  // 3, status 403, and 27 / 6 = 4, 4 % 4 = 0, the Browse sink.
  int sink = (data[0] / 6) % 4;
  fuzz_mscp::Tree tree;
  PacketHeader* header = ILibCreateEmptyPacket();
  if (!header) return 0;
  header->StatusCode = status;
  {
    fuzz_mscp::Copy body(data + 1, size - 1);
    int begin = 0;
    // Nothing here frees this record: the sink it is passed to takes it over.
    auto* invoke = static_cast<InvokeData*>(std::calloc(1, sizeof(InvokeData)));
    if (sink == 0) {
      invoke->Callback = reinterpret_cast<void*>(OnBrowse);
      // The Browse sink gets the address of a slot holding the record and must set that slot to
      // null; the other sinks get the record itself.
      void* slot = invoke;
      MSCP_Invoke_ContentDirectory_Browse_Sink(nullptr, 0, header, body.bytes, &begin, body.length,
                                               -1, tree.service, &slot, nullptr);
      if (slot) std::abort();
    } else if (sink == 1) {
      invoke->Callback = reinterpret_cast<void*>(OnId);
      MSCP_Invoke_ContentDirectory_GetSystemUpdateID_Sink(nullptr, 0, header, body.bytes, &begin,
                                                          body.length, -1, tree.service, invoke,
                                                          nullptr);
    } else {
      invoke->Callback = reinterpret_cast<void*>(OnText);
      (sink == 2 ? MSCP_Invoke_ContentDirectory_GetSortCapabilities_Sink
                 : MSCP_Invoke_ContentDirectory_GetSearchCapabilities_Sink)(
          nullptr, 0, header, body.bytes, &begin, body.length, -1, tree.service, invoke, nullptr);
    }
  }
  ILibDestructPacket(header);
  // A fresh copy, because the sink was given writable bytes and the first copy ended with its
  // block. The error code is looked for whatever the status was.
  fuzz_mscp::Copy again(data + 1, size - 1);
  MSCP_GetErrorCode(again.bytes, again.length);
  return 0;
}
