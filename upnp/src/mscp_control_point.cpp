// The control point module: creation, the device table, reference counts,
// removal and destruction of device trees, stopping.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "upnp/ilib_sockets.h"
#include "upnp/mscp.h"

namespace {

constexpr int kWebServerConnections = 5;
constexpr int kWebClientSockets = 5;

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// A null key is skipped, so callers can pass an optional string such as an embedded device's
// LocationURL without testing it first.
void DeleteKey(HashTree* table, const char* key) {
  if (key) ILibDeleteEntry(table, key, Length(key));
}

// Either table may be null, because creation can fail before both exist. Only the tables are
// destroyed here; the devices they list must be released separately, as MSCP_StopCP does
// beforehand.
void FreeTables(MSCP_ControlPoint* cp) {
  if (cp->SubscriptionTable) ILibDestroyHashTree(cp->SubscriptionTable);
  if (cp->DeviceTable) ILibDestroyHashTree(cp->DeviceTable);
  cp->SubscriptionTable = nullptr;
  cp->DeviceTable = nullptr;
}

// The recursive type lets a thread that already holds sem_response lock it again without blocking
// itself. The attribute object can be destroyed at once, since an initialised mutex no longer
// depends on it. Each printed number is the call's return code, 0 on success.
void InitResponseMutex() {
  pthread_mutexattr_t attr;
  std::printf("x1:%d\n", pthread_mutexattr_init(&attr));
  std::printf("x2:%d\n", pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE));
  std::printf("x3:%d\n", pthread_mutex_init(&sem_response, &attr));
  pthread_mutexattr_destroy(&attr);
}

// Cancels the timers of a tree and forgets its control point, so that a
// tree held past the stop is destroyed without the gone modules.
void Detach(MSCP_ControlPoint* cp, UPnPDevice* device) {
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) Detach(cp, e);
  if (cp->LifeTime) {
    ILibLifeTime_Remove(cp->LifeTime, device);
    for (UPnPService* s = device->Services; s; s = s->Next) ILibLifeTime_Remove(cp->LifeTime, s);
  }
  // DestructService reads this pointer through the service's Parent. Once it is null, a tree that
  // outlives the stop is freed without touching the timer module or the subscription table.
  device->ControlPoint = nullptr;
}

void FreeStateVariable(UPnPStateVariable* v) {
  std::free(v->Name);
  std::free(v->Minimum);
  std::free(v->Maximum);
  std::free(v->Step);
  for (int i = 0; i < v->AllowedValueCount; ++i) std::free(v->AllowedValues[i]);
  std::free(v->AllowedValues);
  std::free(v);
}

void DestructService(UPnPService* s) {
  while (UPnPAction* a = s->Actions) {
    s->Actions = a->Next;
    std::free(a->Name);
    std::free(a);
  }
  while (UPnPStateVariable* v = s->StateVariables) {
    s->StateVariables = v->Next;
    FreeStateVariable(v);
  }
  std::free(s->ControlURL);
  std::free(s->SCPDURL);
  std::free(s->ServiceId);
  std::free(s->ServiceType);
  std::free(s->SubscriptionURL);
  // Only a service with a subscription ID needs unhooking. The table entry is deleted before the
  // ID is freed, because the ID is the key used to find it.
  if (s->SubscriptionID) {
    MSCP_ControlPoint* cp = s->Parent ? s->Parent->ControlPoint : nullptr;
    if (cp) {
      ILibLifeTime_Remove(cp->LifeTime, s);
      DeleteKey(cp->SubscriptionTable, s->SubscriptionID);
    }
    std::free(s->SubscriptionID);
    s->SubscriptionID = nullptr;
  }
  std::free(s);
}

// The tags form two levels: the outer table maps a namespace to an inner table, which maps a tag
// to its text. The texts are freed during the inner walk, then each inner table goes, and the
// outer one last. An outer entry without an inner table is passed over.
void FreeCustomTags(HashTree* tags) {
  if (!tags) return;
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(tags);
  while (e && ILibHashTree_MoveNext(e) == 0) {
    char* key;
    int keyLength;
    void* value;
    ILibHashTree_GetValue(e, &key, &keyLength, &value);
    auto* inner = static_cast<HashTree*>(value);
    if (!inner) continue;
    HashTreeEnumerator* ie = ILibHashTree_GetEnumerator(inner);
    while (ie && ILibHashTree_MoveNext(ie) == 0) {
      void* text;
      ILibHashTree_GetValue(ie, &key, &keyLength, &text);
      std::free(text);
    }
    if (ie) ILibHashTree_DestroyEnumerator(ie);
    ILibDestroyHashTree(inner);
  }
  if (e) ILibHashTree_DestroyEnumerator(e);
  ILibDestroyHashTree(tags);
}

// Splits "prefix:version" at its last ':'; the version is 0 without digits.
void SplitType(const char* type, int length, int* prefixLength, long* version) {
  int colon = -1;
  for (int i = 0; i < length; ++i) {
    if (type[i] == ':') colon = i;
  }
  *prefixLength = colon + 1;
  long v = 0;
  for (int i = colon + 1; i < length && type[i] >= '0' && type[i] <= '9'; ++i) {
    // The bound keeps the version to nine digits, at most 999999999, which fits even a 32-bit
    // long. Further digits are read but dropped, so 12345678901 becomes 123456789.
    if (v < 100000000) v = v * 10 + (type[i] - '0');
  }
  *version = v;
}

constexpr const char kMediaServerPrefix[] = "urn:schemas-upnp-org:device:MediaServer:";
// Counted by hand, so it must change with the string above: 4 for "urn:", 17 for
// "schemas-upnp-org:", 7 for "device:" and 12 for "MediaServer:".
constexpr int kMediaServerPrefixLength = 40;
constexpr int kMediaServerTypeLength = 41;  // with the version's first digit

bool IsMediaServerAboveZero(const UPnPDevice* d) {
  if (!d->DeviceType || std::strncmp(d->DeviceType, kMediaServerPrefix, kMediaServerPrefixLength)) {
    return false;
  }
  // strtol yields 0 when no digits follow the prefix, so a type without a version is turned down
  // just like version 0.
  return std::strtol(d->DeviceType + kMediaServerPrefixLength, nullptr, 10) > 0;
}

// The devices and services of a tree, and the servers of its control URLs.
struct TreeRequests {
  std::set<const void*> members;
  std::set<std::pair<std::string, unsigned short>> servers;
};

void Collect(const UPnPDevice* d, TreeRequests* t) {
  t->members.insert(d);
  for (const UPnPService* s = d->Services; s; s = s->Next) {
    t->members.insert(s);
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    // The set stores its own std::string copy of the host, so host and path can be freed right
    // after. Services that share a server add it only once.
    if (MSCP_URLAddress(s->ControlURL, nullptr, &host, &port, &path)) t->servers.insert({host, port});
    std::free(host);
    std::free(path);
  }
  for (const UPnPDevice* e = d->EmbeddedDevices; e; e = e->Next) Collect(e, t);
}

// Requests of a tree carry one of its devices or services as a user value.
bool OfTree(void* user1, void* user2, void* context) {
  const auto* t = static_cast<const TreeRequests*>(context);
  return t->members.count(user1) != 0 || t->members.count(user2) != 0;
}

// Cancels the tree's requests; other trees served by the same servers keep
// theirs.
void CancelTreeRequests(MSCP_ControlPoint* cp, const UPnPDevice* root) {
  TreeRequests t;
  Collect(root, &t);
  for (const auto& server : t.servers) {
    ILibWebClient_DeleteRequestsOf(cp->WebClient, server.first.c_str(), server.second, OfTree, &t);
  }
}

}  // namespace

MSCP_ControlPoint* MSCP_CreateControlPoint(ILibChain* chain, MSCP_DeviceCallback added,
                                           MSCP_DeviceCallback removed) {
  InitResponseMutex();
  if (!chain) return nullptr;
  // The zeroed record matters: each later step runs only if the pointer set by the step before is
  // non-null, and a failure anywhere falls through to the single cleanup branch, where FreeTables
  // tests the same pointers.
  auto* cp = static_cast<MSCP_ControlPoint*>(std::calloc(1, sizeof(MSCP_ControlPoint)));
  if (!cp) return nullptr;
  cp->PreSelect = MSCP_CP_PreSelect;
  cp->PostSelect = nullptr;
  cp->Destroy = MSCP_StopCP;
  cp->OnDeviceAdded = added;
  cp->OnDeviceRemoved = removed;
  // Modules registered before a failing step stay with the chain, which
  // destroys them when it stops.
  cp->WebServer = ILibWebServer_Create(chain, kWebServerConnections, 0, MSCP_OnSessionSink, cp);
  if (cp->WebServer) {
    cp->SubscriptionTable = ILibInitHashTree();
    cp->DeviceTable = ILibInitHashTree();
  }
  if (cp->SubscriptionTable && cp->DeviceTable) {
    cp->SSDPClient = ILibCreateSSDPClientModule(chain, kMSCP_SearchType, Length(kMSCP_SearchType),
                                                MSCP_SSDP_Sink, cp);
  }
  if (cp->SSDPClient) cp->WebClient = ILibCreateWebClient(kWebClientSockets, chain);
  if (!cp->WebClient || ILibAddToChain(chain, cp) != 0) {
    FreeTables(cp);
    std::free(cp);
    return nullptr;
  }
  cp->Chain = chain;
  cp->LifeTime = ILibCreateLifeTime(chain);
  if (!cp->LifeTime) {
    // The record is the chain's now: its Destroy hook frees the tables.
    cp->OnDeviceAdded = nullptr;
    cp->OnDeviceRemoved = nullptr;
    cp->SSDPClient->Callback = nullptr;
    return nullptr;
  }
  cp->AddressCheckPending = 0;
  cp->LocalAddressCount = ILibGetLocalIPAddressList(&cp->LocalAddresses);
  return cp;
}

UPnPDevice* MSCP_Root(UPnPDevice* device) {
  while (device && device->Parent) device = device->Parent;
  return device;
}

// The count lives on the root alone, so a reference taken on an embedded device keeps the whole
// tree alive.
void MSCP_AddRef(UPnPDevice* device) {
  UPnPDevice* root = MSCP_Root(device);
  if (root) ++root->RefCount;
}

void MSCP_Release(UPnPDevice* device) {
  UPnPDevice* root = MSCP_Root(device);
  if (!root) return;
  if (--root->RefCount > 0) return;
  // Queued requests still carry pointers to this tree's devices and services, so it cannot be
  // freed yet. SCPDCounted destroys it when the count of awaited replies reaches 0, provided no
  // reference is left by then.
  if (root->PendingSCPDCount > 0) {
    // Its service descriptions are still awaited: the last reply destroys it.
    root->DestroyWhenFetched = 1;
    return;
  }
  MSCP_DestructUPnPDevice(root);
}

void MSCP_ReleaseTreeAndEvents(UPnPDevice* root) {
  int releases = root->EventRefCount + 1;
  for (int i = 0; i < releases; ++i) {
    // Worked out before the release, because the root may be freed by it. With EventRefCount 2 and
    // RefCount 3 the loop runs three times, and the third pass sees RefCount 1 and stops after
    // destroying the tree.
    bool last = root->RefCount <= 1 && root->PendingSCPDCount <= 0;
    MSCP_Release(root);
    if (last) break;  // destroyed: no record of it is read again
  }
}

void MSCP_CP_ProcessDeviceRemoval(MSCP_ControlPoint* cp, UPnPDevice* device) {
  // Set before the requests are cancelled: a cancelled request can report back through
  // MSCP_SCPD_Sink, and SCPDCounted would otherwise remove and free a failed tree in the middle of
  // this removal.
  MSCP_Root(device)->Removing = 1;
  if (!device->Parent) CancelTreeRequests(cp, device);
  if (cp->LifeTime) ILibLifeTime_Remove(cp->LifeTime, device->Parent ? device->Parent : device);
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) MSCP_CP_ProcessDeviceRemoval(cp, e);
  for (UPnPService* s = device->Services; s; s = s->Next) {
    if (cp->LifeTime) ILibLifeTime_Remove(cp->LifeTime, s);
  }
  // Gives back the reference MSCP_FinishProcessingDevice took for each announced device. That
  // method leaves one further reference on the root, so the device can still be read below.
  // Announced stays set, so a tree must pass through here only once.
  if (device->Announced) {
    if (cp->OnDeviceRemoved) cp->OnDeviceRemoved(device);
    MSCP_Release(device);
  }
  // Deleting the UDN is also how MSCP_FinishProcessingDevice notices that an added callback
  // removed the server: its StillListed test then fails and the announcing loop ends.
  ILibHashTree_Lock(cp->DeviceTable);
  DeleteKey(cp->DeviceTable, device->UDN);
  DeleteKey(cp->DeviceTable, device->LocationURL);
  ILibHashTree_UnLock(cp->DeviceTable);
}

// Calls back and releases embedded devices before their parent, but leaves timers and tables
// alone. The caller must hold a reference of its own on the root, or the last release would free
// the tree under the walk.
void MSCP_CP_RecursiveReleaseAndEventDevice(MSCP_ControlPoint* cp, UPnPDevice* device) {
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) {
    MSCP_CP_RecursiveReleaseAndEventDevice(cp, e);
  }
  if (device->Announced) {
    if (cp->OnDeviceRemoved) cp->OnDeviceRemoved(device);
    MSCP_Release(device);
  }
}

void MSCP_DestructUPnPDevice(UPnPDevice* device) {
  if (!device) return;
  while (UPnPDevice* e = device->EmbeddedDevices) {
    device->EmbeddedDevices = e->Next;
    MSCP_DestructUPnPDevice(e);
  }
  // Services go before the device record is freed, since DestructService follows each service's
  // Parent back to this device.
  while (UPnPService* s = device->Services) {
    device->Services = s->Next;
    DestructService(s);
  }
  for (char* text : {device->PresentationURL, device->ManufacturerName, device->ManufacturerURL,
                     device->ModelName, device->ModelNumber, device->ModelURL,
                     device->ModelDescription, device->DeviceType, device->FriendlyName,
                     device->LocationURL, device->UDN, device->InterfaceToHost,
                     device->PendingLocationURL}) {
    std::free(text);
  }
  FreeCustomTags(device->CustomTags);
  std::free(device);
}

void MSCP_StopCP(void* controlPoint) {
  auto* cp = static_cast<MSCP_ControlPoint*>(controlPoint);
  // The chain destroys its modules in the order they joined it, and the web
  // client joined before the control point: it is gone by now. What the
  // removals below reach (a sink closing the server's socket, a request
  // cancelled) must find no web client rather than a freed one.
  cp->WebClient = nullptr;
  // Collect the roots first: releasing one destroys its embedded devices,
  // whose table entries the walk would otherwise still read.
  std::vector<UPnPDevice*> roots;
  if (cp->DeviceTable) {
    HashTreeEnumerator* e = ILibHashTree_GetEnumerator(cp->DeviceTable);
    while (e && ILibHashTree_MoveNext(e) == 0) {
      char* key;
      int keyLength;
      void* value;
      ILibHashTree_GetValue(e, &key, &keyLength, &value);
      auto* d = static_cast<UPnPDevice*>(value);
      // An entry may be a placeholder with a null value while its description is being fetched.
      // Embedded devices have entries of their own but are reached through their root.
      if (d && !d->Parent) roots.push_back(d);
    }
    if (e) ILibHashTree_DestroyEnumerator(e);
  }
  for (UPnPDevice* root : roots) {
    MSCP_CP_RecursiveReleaseAndEventDevice(cp, root);
    // Placed after the removed callbacks, which still see a device with its control point, and
    // before the final releases, which may destroy the tree. If someone else still holds a
    // reference, the detached tree lives on until that is released.
    Detach(cp, root);
    MSCP_ReleaseTreeAndEvents(root);
  }
  FreeTables(cp);
  MSCP_ForgetRefusals(cp);
  std::free(cp->LocalAddresses);
  cp->LocalAddresses = nullptr;
  cp->LocalAddressCount = 0;
}

// No reference is added, so a caller that keeps the device must call MSCP_AddRef. The result is
// also null while the UDN has only a placeholder.
UPnPDevice* MSCP_GetDeviceAtUDN(MSCP_ControlPoint* cp, const char* udn) {
  if (!cp || !udn) return nullptr;
  ILibHashTree_Lock(cp->DeviceTable);
  auto* d = static_cast<UPnPDevice*>(ILibGetEntry(cp->DeviceTable, udn, Length(udn)));
  ILibHashTree_UnLock(cp->DeviceTable);
  return d;
}

UPnPService* MSCP_GetService(UPnPDevice* device, const char* serviceType, int length) {
  if (!device || !serviceType || length <= 0) return nullptr;
  int wantedPrefix;
  long wantedVersion;
  SplitType(serviceType, length, &wantedPrefix, &wantedVersion);
  for (UPnPService* s = device->Services; s; s = s->Next) {
    if (!s->ServiceType) continue;
    int prefix;
    long version;
    SplitType(s->ServiceType, Length(s->ServiceType), &prefix, &version);
    // Equal prefix lengths are checked first, which keeps memcmp inside both strings. A higher
    // version satisfies a lower request: asking for version 1 accepts a version 2 service, but not
    // the reverse. The first match in list order wins.
    if (prefix == wantedPrefix && std::memcmp(s->ServiceType, serviceType, prefix) == 0 &&
        version >= wantedVersion) {
      return s;
    }
  }
  return nullptr;
}

UPnPService* MSCP_GetService_ContentDirectory(UPnPDevice* device) {
  return MSCP_GetService(device, "urn:schemas-upnp-org:service:ContentDirectory:1", 47);
}

// Walks the tree depth first, a device before its embedded ones, with one counter shared by the
// whole recursion. Starting from -1, a media server root gets index 0 and the next media server
// found gets 1.
UPnPDevice* MSCP_GetDevice2(UPnPDevice* device, int index, int* counter) {
  if (!device) return nullptr;
  if (IsMediaServerAboveZero(device)) {
    ++*counter;
    if (*counter == index) return device;
  }
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) {
    UPnPDevice* found = MSCP_GetDevice2(e, index, counter);
    if (found) return found;
  }
  return nullptr;
}

UPnPDevice* MSCP_GetDevice1(UPnPDevice* device, int index) {
  int counter = -1;
  return MSCP_GetDevice2(device, index, &counter);
}

int MSCP_GetDeviceCount(UPnPDevice* device) {
  if (!device) return 0;
  int count = 0;
  if (device->DeviceType &&
      std::strncmp(device->DeviceType, kMSCP_SearchType, kMediaServerTypeLength) == 0) {
    ++count;
  }
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) count += MSCP_GetDeviceCount(e);
  return count;
}

UPnPDevice* MSCP_GetDeviceEx(UPnPDevice* device, const char* deviceType, int counter, int number) {
  if (!device || !deviceType) return nullptr;
  // Embedded devices are searched first, so a match deeper in the tree is returned in preference
  // to this device.
  for (UPnPDevice* e = device->EmbeddedDevices; e; e = e->Next) {
    UPnPDevice* found = MSCP_GetDeviceEx(e, deviceType, counter, number);
    if (found) return found;
  }
  if (!device->DeviceType) return nullptr;
  int wantedPrefix, prefix;
  long wantedVersion, version;
  SplitType(deviceType, Length(deviceType), &wantedPrefix, &wantedVersion);
  SplitType(device->DeviceType, Length(device->DeviceType), &prefix, &version);
  if (prefix == wantedPrefix && std::memcmp(device->DeviceType, deviceType, prefix) == 0 &&
      wantedVersion >= version && number == counter + 1) {
    return device;
  }
  return nullptr;
}

// Found is reported as -1, so test the result against 0 rather than 1.
int MSCP_HasAction(UPnPService* service, const char* action) {
  if (!service || !action) return 0;
  for (UPnPAction* a = service->Actions; a; a = a->Next) {
    if (a->Name && std::strcmp(a->Name, action) == 0) return -1;
  }
  return 0;
}

// The returned text belongs to the device and is freed with it by FreeCustomTags, so callers must
// not free it or use it after releasing the device.
const char* MSCP_GetCustomTagFromDevice(UPnPDevice* device, const char* ns, const char* tag) {
  if (!device || !device->CustomTags || !ns || !tag) return nullptr;
  auto* inner = static_cast<HashTree*>(ILibGetEntry(device->CustomTags, ns, Length(ns)));
  if (!inner) return nullptr;
  return static_cast<const char*>(ILibGetEntry(inner, tag, Length(tag)));
}

const char* MSCP_GetCustomXML_X_DLNADOC(UPnPDevice* device) {
  return MSCP_GetCustomTagFromDevice(device, kMSCP_DlnaDeviceNamespace, "X_DLNADOC");
}
