// Description fetch: the GET of an announced location with its paced
// re-sends, the tree entered into the device table, the service
// descriptions fetched, and the announcement of the finished tree.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "upnp/ilib_uri.h"
#include "upnp/mscp.h"

namespace {

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

void FreeRequest(void* data) {
  auto* r = static_cast<DescriptionRequest*>(data);
  std::free(r->LocationURL);
  std::free(r->IP);
  std::free(r->Path);
  std::free(r->UDN);
  std::free(r);
}

// Given up: the placeholders go, so the next announcement fetches again.
void GiveUp(DescriptionRequest* r) {
  MSCP_ControlPoint* cp = r->ControlPoint;
  ILibHashTree_Lock(cp->DeviceTable);
  ILibDeleteEntry(cp->DeviceTable, r->LocationURL, Length(r->LocationURL));
  ILibDeleteEntry(cp->DeviceTable, r->UDN, Length(r->UDN));
  ILibHashTree_UnLock(cp->DeviceTable);
  FreeRequest(r);
}

bool TooLarge(int failureStatus) { return failureStatus == 413 || failureStatus == 431; }

int SendDescriptionGet(DescriptionRequest* r) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(r->Port);
  if (r->Port == 0 || inet_pton(AF_INET, r->IP, &to.sin_addr) != 1) return -1;
  PacketHeader* p = MSCP_BuildPacket(r->IP, r->Port, r->Path, "GET");
  if (!p) return -1;
  // Apart from the server's other traffic and bounded in time: a stalled
  // description holds up no other fetch for long.
  return ILibWebClient_PipelineRequestOnLane(r->ControlPoint->WebClient, &to, p,
                                             kMSCP_DescriptionLanes, kMSCP_DescriptionDeadlineMs,
                                             MSCP_HTTP_Sink_DeviceDescription, r, r->ControlPoint);
}

void ResendDescription(void* data) {
  auto* r = static_cast<DescriptionRequest*>(data);
  if (SendDescriptionGet(r) != 0) GiveUp(r);
}

// No usable reply: within the window from the first GET another one goes
// out after the retry pause; past it the fetch is given up.
void DescriptionFailed(DescriptionRequest* r) {
  auto elapsed = static_cast<std::int32_t>(ILibGetTickMs() - r->RequestTime);
  if (elapsed < 0) elapsed = -elapsed;
  if (elapsed + kMSCP_DescriptionRetryMs <= kMSCP_DescriptionWindowMs && r->ControlPoint->LifeTime &&
      ILibLifeTime_AddEx(r->ControlPoint->LifeTime, r, kMSCP_DescriptionRetryMs, ResendDescription,
                         FreeRequest) == 0) {
    return;
  }
  GiveUp(r);
}

void CollectUDNs(UPnPDevice* d, std::vector<const char*>* out) {
  out->push_back(d->UDN);
  for (UPnPDevice* e = d->EmbeddedDevices; e; e = e->Next) CollectUDNs(e, out);
}

// Every UDN of the tree is new to the table (or the placeholder of this
// fetch) and appears once in the tree.
bool UDNsAreFree(MSCP_ControlPoint* cp, UPnPDevice* root, const char* announced) {
  std::vector<const char*> udns;
  CollectUDNs(root, &udns);
  for (std::size_t i = 0; i < udns.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (std::strcmp(udns[i], udns[j]) == 0) return false;
    }
    int length = Length(udns[i]);
    if (!ILibHasEntry(cp->DeviceTable, udns[i], length)) continue;
    if (std::strcmp(udns[i], announced) != 0 || ILibGetEntry(cp->DeviceTable, udns[i], length)) {
      return false;
    }
  }
  return true;
}

int ServiceCount(UPnPDevice* d) {
  int n = 0;
  for (UPnPService* s = d->Services; s; s = s->Next) ++n;
  return n;
}

bool Stopping(const MSCP_ControlPoint* cp) {
  return cp->Chain && cp->Chain->StopRequested.load() != 0;
}

// One SCPD reply (or a request that could not be queued) is in. A failed
// tree is removed and freed, also when its last request was interrupted, so
// the next announcement fetches it afresh; not from inside its own removal
// (its cancelled requests) nor while the control point stops.
void SCPDCounted(MSCP_ControlPoint* cp, UPnPDevice* root) {
  if (--root->PendingSCPDCount > 0) return;
  if (root->DestroyWhenFetched || !cp) {
    if (root->RefCount <= 0) MSCP_DestructUPnPDevice(root);
    return;
  }
  if (!root->SCPDFailed) {
    MSCP_FinishProcessingDevice(cp, root);
  } else if (!root->Removing && !Stopping(cp)) {
    MSCP_CP_ProcessDeviceRemoval(cp, root);
    MSCP_DestructUPnPDevice(root);
  }
}

void FetchSCPDs(MSCP_ControlPoint* cp, UPnPDevice* root, UPnPDevice* d) {
  for (UPnPDevice* e = d->EmbeddedDevices; e; e = e->Next) FetchSCPDs(cp, root, e);
  for (UPnPService* s = d->Services; s; s = s->Next) {
    sockaddr_in to{};
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    int queued = -1;
    if (MSCP_URLAddress(s->SCPDURL, &to, &host, &port, &path)) {
      PacketHeader* p = MSCP_BuildPacket(host, port, path, "GET");
      if (p) queued = ILibWebClient_PipelineRequest(cp->WebClient, &to, p, MSCP_SCPD_Sink, d, s);
    }
    std::free(host);
    std::free(path);
    if (queued != 0) {
      root->SCPDFailed = 1;
      SCPDCounted(cp, root);
    }
  }
}

bool StillListed(MSCP_ControlPoint* cp, UPnPDevice* root) {
  return ILibGetEntry(cp->DeviceTable, root->UDN, Length(root->UDN)) == root;
}

void EnterTree(MSCP_ControlPoint* cp, DescriptionRequest* r, UPnPDevice* root) {
  if (!UDNsAreFree(cp, root, r->UDN)) {
    std::printf("MSCP: description at %s rejected: a UDN is repeated or held by another tree\n",
                r->LocationURL);
    MSCP_DestructUPnPDevice(root);
    GiveUp(r);
    return;
  }
  root->LocationURL = strdup(r->LocationURL);
  MSCP_ProcessDevice(cp, root);
  root->PendingSCPDCount = 0;
  for (UPnPDevice* e = root->EmbeddedDevices; e; e = e->Next) MSCP_CalculateSCPD_FetchCount(e);
  root->PendingSCPDCount += ServiceCount(root);
  FreeRequest(r);
  if (root->PendingSCPDCount == 0) {
    MSCP_FinishProcessingDevice(cp, root);
    return;
  }
  MSCP_SCPD_Fetch(root);
}

}  // namespace

PacketHeader* MSCP_BuildPacket(const char* ip, int port, const char* path, const char* method) {
  PacketHeader* p = ILibCreateEmptyPacket();
  if (!p) return nullptr;
  char host[32];
  int hostLength = std::snprintf(host, sizeof(host), "%s:%d", ip, port);
  if (hostLength < 0 || hostLength >= static_cast<int>(sizeof(host)) ||
      ILibSetDirective(p, method, Length(method), path, Length(path)) != 0 ||
      ILibSetVersion(p, "1.1", 3) != 0 || ILibAddHeaderLine(p, "Host", 4, host, hostLength) != 0 ||
      ILibAddHeaderLine(p, "User-Agent", 10, MSCP_PLATFORM, Length(MSCP_PLATFORM)) != 0) {
    ILibDestructPacket(p);
    return nullptr;
  }
  return p;
}

int MSCP_StartDescriptionFetch(MSCP_ControlPoint* cp, const char* location, const char* udn,
                               int maxAge) {
  auto* r = static_cast<DescriptionRequest*>(std::calloc(1, sizeof(DescriptionRequest)));
  if (!r) return -1;
  r->ControlPoint = cp;
  r->MaxAge = maxAge;
  r->LocationURL = strdup(location);
  r->UDN = strdup(udn);
  r->RequestTime = ILibGetTickMs();
  if (ILibParseUri(location, &r->IP, &r->Port, &r->Path) == 0 && r->Path && !*r->Path) {
    std::free(r->Path);
    r->Path = strdup("/");
  }
  if (!r->LocationURL || !r->UDN || !r->IP || !r->Path || SendDescriptionGet(r) != 0) {
    FreeRequest(r);
    return -1;
  }
  return 0;
}

void MSCP_HTTP_Sink_DeviceDescription(void*, int interruptCode, PacketHeader* header,
                                      char* buffer, int* beginPointer, int endPointer, int done,
                                      void* user1, void* user2, int*) {
  if (!done) return;
  auto* r = static_cast<DescriptionRequest*>(user1);
  auto* cp = static_cast<MSCP_ControlPoint*>(user2);
  if (interruptCode == ILibWebClient_ObjectDestroyed) {
    // The client is going away, or gave the server up: then the next
    // announcement starts afresh.
    if (Stopping(cp)) {
      FreeRequest(r);
    } else {
      GiveUp(r);
    }
    return;
  }
  if (!header && TooLarge(ILibWebClient_FailureStatus(cp->WebClient))) {
    std::printf("MSCP: description at %s refused: larger than the client takes\n",
                r->LocationURL);
    MSCP_RefuseLocation(cp, r->LocationURL, r->MaxAge);
    GiveUp(r);
    return;
  }
  int begin = beginPointer ? *beginPointer : 0;
  // A server that is starting may answer 404 or an empty body: no reply yet.
  if (!header || header->StatusCode != 200 || !buffer || endPointer <= begin) {
    DescriptionFailed(r);
    return;
  }
  bool barred = false;
  UPnPDevice* root = MSCP_ParseDescription(cp, buffer, begin, endPointer - begin, r->LocationURL,
                                           r->MaxAge, header->LocalAddress, &barred);
  if (beginPointer) *beginPointer = endPointer;
  if (barred) {
    // No device element: the placeholders stay and bar this location.
    std::printf("MSCP: %s holds no device description\n", r->LocationURL);
    FreeRequest(r);
    return;
  }
  if (!root) {
    GiveUp(r);
    return;
  }
  EnterTree(cp, r, root);
}

void MSCP_ProcessDevice(MSCP_ControlPoint* cp, UPnPDevice* device) {
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) MSCP_ProcessDevice(cp, e);
  ILibHashTree_Lock(cp->DeviceTable);
  ILibAddEntry(cp->DeviceTable, device->UDN, Length(device->UDN), device);
  ILibHashTree_UnLock(cp->DeviceTable);
}

void MSCP_CalculateSCPD_FetchCount(UPnPDevice* device) {
  UPnPDevice* root = MSCP_Root(device);
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) MSCP_CalculateSCPD_FetchCount(e);
  root->PendingSCPDCount += ServiceCount(device);
}

void MSCP_SCPD_Fetch(UPnPDevice* device) {
  UPnPDevice* root = MSCP_Root(device);
  // Held while the requests are queued, so a refused one cannot finish the
  // tree under the walk.
  ++root->PendingSCPDCount;
  FetchSCPDs(device->ControlPoint, root, device);
  SCPDCounted(device->ControlPoint, root);
}

void MSCP_SCPD_Sink(void*, int, PacketHeader* header, char* buffer,
                    int* beginPointer, int endPointer, int done, void* user1, void* user2, int*) {
  if (!done) return;
  auto* device = static_cast<UPnPDevice*>(user1);
  auto* service = static_cast<UPnPService*>(user2);
  UPnPDevice* root = MSCP_Root(device);
  MSCP_ControlPoint* cp = device->ControlPoint;
  if (root->DestroyWhenFetched) {  // removed meanwhile: only the count matters
    SCPDCounted(cp, root);
    return;
  }
  int begin = beginPointer ? *beginPointer : 0;
  if (!header || header->StatusCode != 200 || !buffer ||
      MSCP_ParseSCPD(service, buffer, begin, endPointer - begin) != 0) {
    root->SCPDFailed = 1;
  }
  if (beginPointer) *beginPointer = endPointer;
  SCPDCounted(cp, root);
}

void MSCP_FinishProcessingDevice(MSCP_ControlPoint* cp, UPnPDevice* root) {
  // One reference more while the added callbacks run: one of them may
  // remove the server.
  root->RefCount = 2;
  for (int i = 0;; ++i) {
    UPnPDevice* d = MSCP_GetDevice1(root, i);
    if (!d || !StillListed(cp, root)) break;
    d->Announced = 1;
    ++root->RefCount;
    if (cp->OnDeviceAdded) cp->OnDeviceAdded(d);
  }
  if (StillListed(cp, root) && cp->LifeTime) {
    ILibLifeTime_AddEx(cp->LifeTime, root, root->MaxAge * 1000, MSCP_ExpiredDevice, nullptr);
  }
  MSCP_Release(root);
}
