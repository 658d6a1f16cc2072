// Folder listings of the current server: the folder stack, abort and
// drain, paged Browse requests, and the answers copied into
// g_containerdata for the controller.
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/time_scale.h"
#include "upnp/ilib_uri.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

// Lists the folder on top of a stack by sending Browse requests page by page, and turns each
// answer into g_containerdata for the controller. A navigation call runs AbortAndDrain, changes
// the stack if need be, and sends; SendListing leaves the shared listing in sem_pending_request.
// Answers enter through MSCP_BrowseResponded, which parks the result in mostRecentBrowseResults,
// runs the request's handler and then finishes the request. Each finished request posts the
// listing's semaphore, which the next AbortAndDrain waits on. The stack must hold an entry before
// a listing is sent.
typeRMupnpContainerData g_containerdata;

void* currBrowseDirectoryStack = nullptr;
// Template for the next requests. ObjectID points into the top stack entry, so SetDefaults has to
// run again after the stack changes.
MMSCP_BrowseRequest browseArgs = {};
// Holds one reference to the listing; each request that is out holds another.
RMupnpListing* sem_pending_request = nullptr;
int sem_pending_count = 0;
// Address of the connection to abort. NULL means there is none, or that an abort has already taken
// it.
char* sem_IP = nullptr;
unsigned short sem_Port = 0;
char* sem_Path = nullptr;
// The answer being handled, owned here and freed by ReleaseHeld.
MMSCP_BrowseResult* mostRecentBrowseResults = nullptr;
// Borrowed from the caller of RMupnpChangeFolder, so that text must stay valid until handleCmd_cd
// has compared it.
const char* g_itemName = nullptr;

namespace {

constexpr const char* kRootId = "0";
constexpr const char* kSortByTitle = "+dc:title";
constexpr const char* kSortByDate = "+dc:date,+dc:title";
constexpr int kSortModeTitle = 1;
constexpr int kSortModeDate = 3;
// A return value of kq_RMupnpSort, not a mode, though it has the same number as kSortModeDate.
constexpr int kSortRefused = 3;

// Marks the bottom entry by its address, so an entry pushed later with the same id is not taken
// for the root.
DirectoryStackEntry* g_rootEntry = nullptr;
// The request whose answer is being handled now: it posts its listing
// only once its handling is over, so a drain inside it does not wait for it.
MMSCP_BrowseRequest* g_inHandler = nullptr;
int g_drainTimeouts = 0;

// Locks upnp_mutex, printing `failure` when that fails.
struct SendLock {
  explicit SendLock(const char* failure) {
    locked = pthread_mutex_lock(&upnp_mutex) == 0;
    if (!locked) std::printf("%s\n", failure);
  }
  // Unlocks only what was locked: after a failed lock the caller goes on without the mutex.
  ~SendLock() {
    if (locked) pthread_mutex_unlock(&upnp_mutex);
  }
  bool locked;
};

// Entry and id share one allocation, the text right behind the struct, so a single free releases
// both. The id is copied, and NULL is stored as an empty text.
DirectoryStackEntry* NewEntry(std::int32_t childCount, const char* objectId) {
  if (!objectId) objectId = "";
  std::size_t length = std::strlen(objectId);
  auto* e = static_cast<DirectoryStackEntry*>(std::malloc(sizeof(DirectoryStackEntry) + length + 1));
  if (!e) return nullptr;
  e->childCount = childCount;
  e->objectId = reinterpret_cast<char*>(e + 1);
  std::memcpy(e->objectId, objectId, length + 1);
  return e;
}

RMupnpListing* NewListing() {
  auto* l = static_cast<RMupnpListing*>(std::calloc(1, sizeof(RMupnpListing)));
  if (!l) return nullptr;
  if (sem_init(&l->semaphore, 0, 0) != 0) {
    std::free(l);
    return nullptr;
  }
  // The first reference is the creator's; SendListing passes it on to sem_pending_request once
  // something was sent.
  l->references = 1;
  return l;
}

void ReleaseListing(RMupnpListing* l) {
  if (!l || --l->references > 0) return;
  sem_destroy(&l->semaphore);
  std::free(l);
}

void ForgetAddress() {
  std::free(sem_IP);
  std::free(sem_Path);
  sem_IP = nullptr;
  sem_Path = nullptr;
  sem_Port = 0;
}

// sem_timedwait takes an absolute time, so the deadline is set once and retries after a signal do
// not lengthen the wait.
bool WaitBounded(sem_t* s) {
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  std::uint64_t us = kv::ScaledMicros(static_cast<std::uint64_t>(kRMupnpDrainWaitMs) * 1000);
  deadline.tv_sec += static_cast<time_t>(us / 1000000);
  deadline.tv_nsec += static_cast<long>((us % 1000000) * 1000);
  // tv_nsec must stay below one second: 900000000 plus 300000000 becomes one more second and
  // 200000000.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  for (;;) {
    if (sem_timedwait(s, &deadline) == 0) return true;
    // A signal only restarts the wait; a timeout or other error ends it.
    if (errno != EINTR) return false;
  }
}

// Ends the previous listing: its connection is aborted (every request
// answered before the call returns), then its answers are counted in.
void AbortAndDrain() {
  // Comes before the pending fields are read, because answers delivered during the abort can start
  // a drain of their own that clears them.
  kq_RMupnp_close_socket();
  if (sem_pending_request) {
    RMupnpListing* listing = sem_pending_request;
    int waits = sem_pending_count;
    // With three requests sent and this call made from the handler of one, two posts can come; the
    // third follows in FinishRequest after the handler returns. Waiting for it would run into the
    // timeout.
    if (g_inHandler && g_inHandler->Listing == listing) --waits;
    for (int i = 0; i < waits; ++i) {
      if (!WaitBounded(&listing->semaphore)) {
        ++g_drainTimeouts;
        std::printf("RMupnp: %d of %d requests of the previous listing not answered, going on\n",
                    waits - i, sem_pending_count);
        break;
      }
    }
    // Gives up only the reference held here. Requests that timed out keep theirs, and the last one
    // to finish frees the listing.
    ReleaseListing(listing);
    sem_pending_request = nullptr;
    sem_pending_count = 0;
  }
  ForgetAddress();
}

UPnPService* CurrentContentDirectory() {
  UPnPDevice* device = getCurrentMServer();
  return device ? MSCP_GetService_ContentDirectory(device) : nullptr;
}

void SetDefaults(MMSCP_ResultHandler handler) {
  DirectoryStackEntry* top = RMupnpTopFolder();
  browseArgs = MMSCP_BrowseRequest{};
  browseArgs.ObjectID = top ? top->objectId : kRootId;
  browseArgs.BrowseFlag = 1;
  browseArgs.Filter = "*";
  browseArgs.StartingIndex = 0;
  browseArgs.RequestedCount = kRMupnpByTitleCount;
  browseArgs.SortCriteria = "";
  browseArgs.ResultHandler = handler;
  browseArgs.PagedRequest = 0;
}

void CountOperation() {
  p_UPNP_lock += 1;
  p_RMupnp_add_timer(kRMupnpTimerTicks);
}

// Nothing went out after all: the operation is not counted.
void UncountOperation() {
  // Lowered first, because p_RMupnp_remove_timer does nothing while the count is above zero.
  p_UPNP_lock -= 1;
  p_RMupnp_remove_timer();
}

// Keeps the address that kq_RMupnp_close_socket will abort; a URL that does not parse leaves none.
void RecordAddress(UPnPService* service) {
  ForgetAddress();
  if (ILibParseUri(service->ControlURL, &sem_IP, &sem_Port, &sem_Path) != 0) ForgetAddress();
}

// The record borrows its texts and copies none. OwnedRecord makes FinishRequest free it; if
// sending fails, the sender does.
MMSCP_BrowseRequest* NewRequest(std::uint32_t start, std::uint32_t count, const char* sort,
                                MMSCP_ResultHandler handler) {
  auto* r = static_cast<MMSCP_BrowseRequest*>(std::calloc(1, sizeof(MMSCP_BrowseRequest)));
  if (!r) return nullptr;
  r->ObjectID = browseArgs.ObjectID;
  r->BrowseFlag = 1;
  r->Filter = "*";
  r->StartingIndex = start;
  r->RequestedCount = count;
  r->SortCriteria = sort;
  r->ResultHandler = handler;
  r->OwnedRecord = 1;
  return r;
}

const char* SortText(int mode) {
  if (mode == kSortModeTitle) return kSortByTitle;
  if (mode == kSortModeDate) return kSortByDate;
  return "";
}

// Returns 0 as soon as one page went out, even if others failed, and -1 without a server or with
// nothing sent. The handler passed in goes only into browseArgs; the requests carry
// kq_handleCmd_ls.
int SendListing(MMSCP_ResultHandler handler, const char* sort, const char* lockFailure) {
  // Looked up before the top folder is read, since getCurrentMServer pops the stack to its root
  // when the server has gone.
  UPnPService* service = CurrentContentDirectory();
  if (!service) return -1;
  SetDefaults(handler);
  CountOperation();
  if (sem_pending_request) ReleaseListing(sem_pending_request);
  sem_pending_request = nullptr;
  sem_pending_count = 0;
  RMupnpListing* listing = NewListing();
  RecordAddress(service);
  std::int32_t c = RMupnpTopFolder()->childCount;
  std::uint32_t pages = 1;
  std::uint32_t n = kRMupnpMaxRequested;
  // A known child count is split into pages, rounding up: with pages of 10, 25 children would need
  // (25 + 9) / 10 = 3 requests for 10, 10 and 5. An unknown count, zero or less, makes one request
  // for kRMupnpMaxRequested.
  if (c > 0) {
    n = std::min(static_cast<std::uint32_t>(c), kRMupnpMaxRequested);
    pages = (n + kRMupnpPageSize - 1) / kRMupnpPageSize;
  }
  int sent = 0;
  {
    // Held over all pages, so another thread's kq_RMupnp_close_socket, which takes the same mutex,
    // cannot fall between two of them.
    SendLock lock(lockFailure);
    for (std::uint32_t i = 0; i < pages && listing; ++i) {
      std::uint32_t start = c > 0 ? i * kRMupnpPageSize : 0;
      std::uint32_t count = c > 0 ? std::min(kRMupnpPageSize, n - start) : kRMupnpMaxRequested;
      MMSCP_BrowseRequest* r = NewRequest(start, count, sort, kq_handleCmd_ls);
      if (!r) break;
      r->PagedRequest = 1;
      r->Listing = listing;
      // Counted before the send, so both numbers are in place when an answer reaches
      // FinishRequest; a failed send takes them back.
      ++listing->references;
      ++listing->outstanding;
      if (MMSCP_Invoke_Browse(service, r) == 0) {
        ++sent;
      } else {
        --listing->references;
        --listing->outstanding;
        std::free(r);
      }
    }
  }
  // A listing that could not be allocated ends here too, as the loop then sends nothing and
  // ReleaseListing accepts NULL.
  if (sent == 0) {
    std::printf("RMupnp: no Browse request could be sent\n");
    ReleaseListing(listing);
    ForgetAddress();
    UncountOperation();
    return -1;
  }
  sem_pending_request = listing;
  // One post is expected for each request that went out, so failed sends are not counted.
  sem_pending_count = sent;
  return 0;
}

// Bytes of `text` that fit `size` - 1 without cutting a UTF-8 sequence.
std::size_t CutLength(const char* text, std::size_t size) {
  std::size_t length = std::strlen(text);
  if (length < size) return length;
  // text[n] is the first byte left out; while it continues a sequence the cut moves back. With
  // size 4, "ab" and a two-byte letter, n goes from 3 to 2 and "ab" remains.
  std::size_t n = size - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// size must be at least 1, for the terminator.
void CopyCut(char* dst, std::size_t size, const char* src) {
  std::size_t n = CutLength(src, size);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

bool IsHttpUrl(const char* text) {
  return text && strncasecmp(text, "http://", 7) == 0 && text[7] != '\0';
}

// Used for ids and URIs, which are skipped or left out when too long: a cut title is still
// readable, but a cut id would name something else.
bool Fits(const char* text) { return std::strlen(text) < RMUPNP_TEXT_SIZE; }

const char* AfterLastSeparator(const char* id) {
  const char* slash = std::strrchr(id, '/');
  const char* back = std::strrchr(id, '\\');
  const char* last = slash > back ? slash : back;
  return last ? last + 1 : id;
}

// One object into the next entry; false when it takes none.
bool CopyObject(const MMSCP_MediaObject* o, typeRMupnpContainerItem* e) {
  // Every false return comes before the first write to the entry, so the caller can use the same
  // zeroed slot for the next object.
  switch (o->MediaClass & 3) {
    case MMSCP_CLASS_CONTAINER:
      if (!Fits(o->ID)) {
        std::printf("kq_handleCmd_ls: container id of %zu bytes skipped\n", std::strlen(o->ID));
        return false;
      }
      CopyCut(e->title, sizeof e->title, o->Title);
      std::memcpy(e->idOrUri, o->ID, std::strlen(o->ID) + 1);
      e->type = 1;
      e->size = o->kq_childCount;
      return true;
    case MMSCP_CLASS_ITEM: {
      const MMSCP_Resource* res = o->Res;
      while (res && !IsHttpUrl(res->Uri)) res = res->Next;
      // Only the first http resource counts; if its URI is too long the item is skipped without
      // trying the next.
      if (res && !Fits(res->Uri)) {
        std::printf("kq_handleCmd_ls: resource URI of %zu bytes skipped\n", std::strlen(res->Uri));
        return false;
      }
      CopyCut(e->title, sizeof e->title, o->Title);
      if (res) {
        std::memcpy(e->idOrUri, res->Uri, std::strlen(res->Uri) + 1);
        e->duration = static_cast<RMuint32>(res->Duration);
        e->size = res->Size;
      } else {
        // An item without an http resource is still listed, with its URI left empty and these
        // values for an unknown duration and size.
        e->duration = 0xFFFFFFFFu;
        e->size = -1;
      }
      // Album art that is too long costs only the picture; the item stays.
      if (o->Album && *o->Album && Fits(o->Album)) {
        if (IsHttpUrl(o->Album)) std::memcpy(e->albumArtUri, o->Album, std::strlen(o->Album) + 1);
      } else if (o->Album && *o->Album) {
        std::printf(
            "%s() if(currObject->Album!= NULL)&&( strlen(currObject->Album)(%d)< "
            "MAX_URL_LENGTH(%d)) error\n",
            "kq_handleCmd_ls", static_cast<int>(std::strlen(o->Album)),
            static_cast<int>(RMUPNP_TEXT_SIZE));
      }
      e->type = 0;
      return true;
    }
    default:
      std::printf("Bad Class: %s (%s)\n", o->Title, AfterLastSeparator(o->ID));
      return false;
  }
}

// A Browse that got no answer at all shows the server unusable, unless
// another request of its listing is still out (the client sends it on a new
// connection) or was answered: a server that answers those is kept, and the
// last of them to fail so decides.
bool ServerGaveNoAnswer(const MMSCP_BrowseRequest* request) {
  const RMupnpListing* listing = request ? request->Listing : nullptr;
  // The request itself is still in outstanding, as FinishRequest runs later. If three pages all
  // fail, the counts seen are 3, 2 and 1, and only the last gives true.
  return !listing || (listing->outstanding <= 1 && !listing->answered);
}

void ReleaseHeld() {
  MMSCP_DestroyResultsList(mostRecentBrowseResults);
  mostRecentBrowseResults = nullptr;
}

// The request's end: its listing is told, an allocated record freed.
void FinishRequest(MMSCP_BrowseRequest* request) {
  if (!request) return;
  if (request->Listing) {
    --request->Listing->outstanding;
    // Posted before the release, which may destroy the semaphore with the last reference.
    sem_post(&request->Listing->semaphore);
    ReleaseListing(request->Listing);
    request->Listing = nullptr;
  }
  if (request->OwnedRecord) std::free(request);
}

}  // namespace

int RMupnpDrainTimeouts() { return g_drainTimeouts; }

void RMupnpCreateDirectoryStack() {
  RMupnpDestroyDirectoryStack();
  ILibCreateStack(&currBrowseDirectoryStack);
  g_rootEntry = NewEntry(0, kRootId);
  if (g_rootEntry) ILibPushStack(&currBrowseDirectoryStack, g_rootEntry);
}

void RMupnpDestroyDirectoryStack() {
  while (void* e = ILibPopStack(&currBrowseDirectoryStack)) std::free(e);
  ILibClearStack(&currBrowseDirectoryStack);
  // The entry was freed above, and a later one could get the same address and pass for the root.
  g_rootEntry = nullptr;
}

DirectoryStackEntry* RMupnpTopFolder() {
  return static_cast<DirectoryStackEntry*>(ILibPeekStack(&currBrowseDirectoryStack));
}

void popDirectoryStackToRoot() {
  while (RMupnpTopFolder() && RMupnpTopFolder() != g_rootEntry) {
    std::free(ILibPopStack(&currBrowseDirectoryStack));
  }
}

void RMupnpReleaseBrowseState() {
  ReleaseHeld();
  if (sem_pending_request) ReleaseListing(sem_pending_request);
  sem_pending_request = nullptr;
  sem_pending_count = 0;
  ForgetAddress();
  g_itemName = nullptr;
}

void kq_RMupnp_close_socket() {
  SendLock lock("\t4 pthread_mutex_lock(&upnp_mutex);");
  if (!sem_IP) return;
  // Taken first: the answers delivered by the abort may abort again.
  char* ip = sem_IP;
  sem_IP = nullptr;
  kq_MSCP_close_socket_with_info(MS_ControlPoint, ip, sem_Port);
  std::free(ip);
}

void kq_RMupnp_close_socket_with_info(MSCP_ControlPoint* cp, char* ip, unsigned short port) {
  kq_MSCP_close_socket_with_info(cp, ip, port);
}

// Does nothing itself: it is passed to DoBrowse and kq_DoBrowse, which ignore their handler
// argument and send with kq_handleCmd_ls.
void handleCmd_ls(MMSCP_BrowseRequest*) {}

int DoBrowse(MMSCP_ResultHandler) {
  return SendListing(kq_handleCmd_ls, "", "\t3 pthread_mutex_lock(&upnp_mutex);");
}

int kq_DoBrowse(MMSCP_ResultHandler, int mode) {
  return SendListing(kq_handleCmd_ls, SortText(mode), "\t5 pthread_mutex_lock(&upnp_mutex);");
}

int RMupnpGetCurrentContainerContents() {
  AbortAndDrain();
  return DoBrowse(handleCmd_ls);
}

int kq_RMupnpChangeFolder(char* objectId, RMuint32 childCount) {
  AbortAndDrain();
  // Larger counts are capped, as a plain cast would make them negative and SendListing would read
  // that as unknown.
  std::int32_t count = childCount > static_cast<RMuint32>(INT32_MAX)
                           ? INT32_MAX
                           : static_cast<std::int32_t>(childCount);
  DirectoryStackEntry* e = NewEntry(count, objectId);
  // If this fails the stack is unchanged, but the previous listing has already been ended.
  if (!e || ILibPushStack(&currBrowseDirectoryStack, e) != 0) {
    std::free(e);
    return -1;
  }
  return DoBrowse(handleCmd_ls);
}

// Returns 0 in every case. At the root the running listing is ended and no new one is sent.
int RMupnpChangeToParentFolder() {
  AbortAndDrain();
  DirectoryStackEntry* top = RMupnpTopFolder();
  if (!top || top == g_rootEntry) return 0;
  std::free(ILibPopStack(&currBrowseDirectoryStack));
  RMupnpGetCurrentContainerContents();
  return 0;
}

int kq_RMupnpSort(int mode) {
  // Tested before the abort, so a refused mode leaves the running listing alone.
  if (mode != kSortModeTitle && mode != kSortModeDate) return kSortRefused;
  AbortAndDrain();
  return kq_DoBrowse(handleCmd_ls, mode);
}

// Browses the current folder for a container with this title; handleCmd_cd then enters it. A
// return of 0 says that the request went out, not that the folder exists.
int RMupnpChangeFolder(char* title) {
  AbortAndDrain();
  // Set after the drain, during which a late answer to an earlier call may run handleCmd_cd and
  // clear the name.
  g_itemName = title;
  UPnPService* service = CurrentContentDirectory();
  if (!service) return -1;
  SetDefaults(handleCmd_cd_handler);
  CountOperation();
  RecordAddress(service);
  // A record of its own: an abort that drops it frees only it.
  MMSCP_BrowseRequest* r = NewRequest(0, kRMupnpByTitleCount, "", handleCmd_cd_handler);
  int sent = -1;
  if (r) {
    SendLock lock("\t3 pthread_mutex_lock(&upnp_mutex);");
    sent = MMSCP_Invoke_Browse(service, r);
  }
  if (sent != 0) {
    std::free(r);
    ForgetAddress();
    UncountOperation();
    return -1;
  }
  return 0;
}

// Returns 1 for an answer to be dropped. Both the UDN and the SubscriptionURL must match the
// current server, so an answer for another description of the same device does not count.
int p_filter_response_now(UPnPService* service) {
  UPnPDevice* device = getCurrentMServer();
  UPnPService* current = device ? MSCP_GetService_ContentDirectory(device) : nullptr;
  if (!current || !service || !service->Parent || !service->Parent->UDN) return 1;
  if (std::strcmp(service->Parent->UDN, currMServerUDN) != 0) return 1;
  const char* a = service->SubscriptionURL ? service->SubscriptionURL : "";
  const char* b = current->SubscriptionURL ? current->SubscriptionURL : "";
  return std::strcmp(a, b) != 0 ? 1 : 0;
}

// Takes over the result: each branch either destroys it or keeps it in mostRecentBrowseResults.
void MSCP_BrowseResponded(UPnPService* service, MMSCP_BrowseRequest* request, int errorCode,
                          MMSCP_BrowseResult* result) {
  // Saved and restored because an abort inside a handler can deliver further answers through this
  // function.
  MMSCP_BrowseRequest* outer = g_inHandler;
  g_inHandler = request;
  if (p_filter_response_now(service)) {
    p_waitForResponse_wakeup(RMUPNP_CODE_STOPPED);
    MMSCP_DestroyResultsList(result);
  } else if (errorCode == 0) {
    // Set before the handler runs, so pages that fail during an abort started there do not remove
    // a server that has answered.
    if (request && request->Listing) request->Listing->answered = 1;
    ReleaseHeld();
    mostRecentBrowseResults = result;
    if (request && request->ResultHandler) request->ResultHandler(request);
    p_waitForResponse_wakeup(RMUPNP_CODE_OK);
  } else {
    MMSCP_DestroyResultsList(result);
    if (errorCode == -1 && ServerGaveNoAnswer(request)) kq_RMupnp_remove_server();
    p_waitForResponse_wakeup(errorCode);
  }
  // Restored before the request is finished, since g_inHandler must not point at a freed record.
  g_inHandler = outer;
  FinishRequest(request);
}

void kq_handleCmd_ls(MMSCP_BrowseRequest* request) {
  MMSCP_BrowseResult* result = mostRecentBrowseResults;
  if (!result) return;
  // CopyObject leaves unused fields alone, so without this an entry could show the previous page's
  // album art.
  std::memset(&g_containerdata, 0, sizeof g_containerdata);
  std::uint32_t limit = std::min<std::uint32_t>(request ? request->RequestedCount : 0,
                                                RMUPNP_MAX_ITEMS);
  std::uint32_t count = 0;
  for (LinkedListNode* n = ILibLinkedList_GetNode_Head(result->ObjectList); n && count < limit;
       n = ILibLinkedList_GetNextNode(n)) {
    auto* o = static_cast<MMSCP_MediaObject*>(ILibLinkedList_GetDataFromNode(n));
    if (CopyObject(o, &g_containerdata.items[count])) ++count;
  }
  DirectoryStackEntry* top = RMupnpTopFolder();
  std::int32_t childCount = top ? top->childCount : 0;
  g_containerdata.count = count;
  g_containerdata.atRoot = top && std::strcmp(top->objectId, kRootId) == 0 ? 1 : 0;
  std::uint32_t total = result->TotalMatches;
  const std::uint32_t start = request ? request->StartingIndex : 0;
  // A total short of the answer's own entries contradicts it (minidlna under
  // load answers 0): the folder's child count stands, else what came.
  if (count > 0 && total < start + count) {
    // With start 20, 10 entries and a total of 0, a child count of 45 gives 45; without one the
    // total becomes 30.
    total = childCount > 0 ? static_cast<std::uint32_t>(childCount) : start + count;
  }
  if (childCount > 0 && static_cast<std::uint32_t>(childCount) < total) {
    total = static_cast<std::uint32_t>(childCount);
  } else if (childCount <= 0 && total > kRMupnpMaxRequested) {
    total = kRMupnpMaxRequested;
  }
  g_containerdata.kq_total = total;
  g_containerdata.kq_StartingIndex = start;
  // Everything needed has been copied. Released before the callback, in which the controller may
  // navigate again.
  ReleaseHeld();
  kq_RMupnpContainerBrowsedCallback(&g_containerdata);
}

void handleCmd_cd_handler(MMSCP_BrowseRequest*) { handleCmd_cd(); }

int handleCmd_cd() {
  if (!g_itemName || !mostRecentBrowseResults) return 0;
  for (LinkedListNode* n = ILibLinkedList_GetNode_Head(mostRecentBrowseResults->ObjectList); n;
       n = ILibLinkedList_GetNextNode(n)) {
    auto* o = static_cast<MMSCP_MediaObject*>(ILibLinkedList_GetDataFromNode(n));
    // The title must match exactly, the first match wins, and a container without an id cannot be
    // entered.
    if ((o->MediaClass & MMSCP_CLASS_CONTAINER) && std::strcmp(o->Title, g_itemName) == 0 &&
        *o->ID) {
      DirectoryStackEntry* e = NewEntry(o->kq_childCount, o->ID);
      if (e && ILibPushStack(&currBrowseDirectoryStack, e) != 0) std::free(e);
      break;
    }
  }
  // Reached without a match as well, in which case the current folder is simply listed again.
  g_itemName = nullptr;
  ReleaseHeld();
  // The drain in here does not wait for the request being handled, because RMupnpChangeFolder
  // gives it no listing.
  return RMupnpGetCurrentContainerContents();
}
