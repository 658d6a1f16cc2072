// A Browse Result text through the media-object sink and the folder
// listing's copy, with the controller double: at most 512 entries, every
// text terminated, the tree's references back where they were.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller_double.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

// Recursive, so a thread that holds the lock can take it again. The static initializer leaves the
// init function nothing to do.
pthread_mutex_t upnp_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
void upnp_mutex_init() {}

namespace {

UPnPService* g_service = nullptr;
UPnPDevice* g_root = nullptr;
MMSCP_BrowseResult* g_result = nullptr;
int g_code = 0;

// Only stores what arrives; the checks follow in the fuzz entry once the sink has returned.
void OnBrowse(UPnPService*, MMSCP_BrowseRequest*, int code, MMSCP_BrowseResult* result) {
  g_code = code;
  g_result = result;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The search stops at the array's size, so a text without a terminator is reported rather than
// read past.
bool Terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static upnp_test::ControllerDouble* controller = new upnp_test::ControllerDouble();
  // The device, its service and the stack are built once and shared by all inputs. The count of 1
  // is the baseline for the reference checks below.
  if (!g_root) {
    g_root = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
    g_root->RefCount = 1;
    g_service = static_cast<UPnPService*>(std::calloc(1, sizeof(UPnPService)));
    g_service->Parent = g_root;
    g_root->Services = g_service;
    RMupnpCreateDirectoryStack();
    MMSCP_Init(nullptr, OnBrowse, nullptr);
  }
  controller->Clear();
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  // Cleared first, so that a result from the previous input cannot pass for this one's.
  g_result = nullptr;
  MSCPResponseSink_ContentDirectory_Browse(g_service, 0, nullptr, text.data(), 1, 1, 1);
  Check(g_code == 0 || g_code == kMMSCP_ErrorBadXml);
  Check(g_code != 0 || g_result);
  int objects = g_result ? static_cast<int>(g_result->NumberParsed) : 0;
  // Each parsed object holds one reference on the root: three objects make the count 4.
  Check(g_root->RefCount == 1 + objects);
  MMSCP_BrowseRequest request{};
  // The first byte's low bit chooses between a request of 256, which can limit the page by itself,
  // and one of 9999, where the item maximum is the tighter bound.
  request.RequestedCount = size > 0 && (data[0] & 1) ? 256 : 9999;
  // The listing takes its result from this global and must leave it null, which the check after
  // the call confirms.
  mostRecentBrowseResults = g_result;
  kq_handleCmd_ls(&request);
  Check(mostRecentBrowseResults == nullptr);
  // A page goes to the controller exactly when there was a result.
  auto pages = controller->Of(RMUPNP_MSG_ITEMS_PAGE);
  Check(pages.size() == (g_result ? 1u : 0u));
  if (!pages.empty()) Check(pages[0].count <= RMUPNP_MAX_ITEMS && pages[0].count <= request.RequestedCount);
  // Goes over the whole array, not just the filled part, so slots beyond the count must hold
  // terminated texts too. The URL prefix is required only of listed entries with type 0 and a
  // nonempty idOrUri.
  for (RMuint32 i = 0; i < RMUPNP_MAX_ITEMS; ++i) {
    const typeRMupnpContainerItem& e = g_containerdata.items[i];
    Check(Terminated(e.title, sizeof e.title) && Terminated(e.idOrUri, sizeof e.idOrUri) &&
          Terminated(e.albumArtUri, sizeof e.albumArtUri));
    if (i < g_containerdata.count && e.type == 0 && e.idOrUri[0]) {
      Check(strncasecmp(e.idOrUri, "http://", 7) == 0);
    }
  }
  // The listing has to give back all references of the parsed objects; the next input relies on
  // the same baseline.
  Check(g_root->RefCount == 1);
  return 0;
}
