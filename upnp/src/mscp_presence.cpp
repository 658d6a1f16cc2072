// Presence: SSDP reports start fetches, keep trees alive, move or remove
// them; expiry, moves, removal on request and after an address change.
// Times are on the stack's monotonic tick.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "upnp/ilib_sockets.h"
#include "upnp/ilib_uri.h"
#include "upnp/mscp.h"

namespace {

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// True when the datagram being reported came from the host of the root's
// location.
bool FromLocationHost(const UPnPDevice* root, const sockaddr_in& sender) {
  char* host = nullptr;
  char* path = nullptr;
  unsigned short port = 0;
  bool same = false;
  // Any failure leaves same false: no location, a location that does not parse, or a host that is
  // not a dotted IPv4 address, as names are not resolved. Both sides of the comparison are in
  // network order.
  if (root->LocationURL && ILibParseUri(root->LocationURL, &host, &port, &path) == 0) {
    in_addr a{};
    same = inet_pton(AF_INET, host, &a) == 1 && a.s_addr == sender.sin_addr.s_addr;
  }
  std::free(host);
  std::free(path);
  return same;
}

void RemoveTree(MSCP_ControlPoint* cp, UPnPDevice* root) {
  // The timer goes first: its entry holds a bare pointer to the root, and an expiry or a pending
  // move must not fire after the release below. Removal from the device table also comes before
  // that release.
  if (cp->LifeTime) ILibLifeTime_Remove(cp->LifeTime, root);
  MSCP_CP_ProcessDeviceRemoval(cp, root);
  MSCP_ReleaseTreeAndEvents(root);
}

// A bye-bye for the UDN; with a sender, only from the host of the tree's
// location.
void ByeBye(MSCP_ControlPoint* cp, const char* udn, const sockaddr_in* sender) {
  ILibHashTree_Lock(cp->DeviceTable);
  auto* d = static_cast<UPnPDevice*>(ILibGetEntry(cp->DeviceTable, udn, Length(udn)));
  ILibHashTree_UnLock(cp->DeviceTable);
  // Null stands for an unknown UDN and also for one whose description is still being fetched.
  if (!d) return;
  // The UDN may be that of an embedded device; the whole tree is removed all the same.
  UPnPDevice* root = MSCP_Root(d);
  if (sender && !FromLocationHost(root, *sender)) return;
  RemoveTree(cp, root);
}

// Decides what an announcement means. An unknown device starts a fetch, a known one at the same
// location has its expiry put off, and a known one at another location is scheduled to move. Only
// kind 2 may change a known tree.
void Alive(MSCP_ControlPoint* cp, const char* udn, const char* location, int maxAge, int kind) {
  if (maxAge == 0 || !udn || !location) return;
  if (MSCP_LocationRefused(cp, location)) return;
  HashTree* table = cp->DeviceTable;
  ILibHashTree_Lock(table);
  int udnLength = Length(udn), locationLength = Length(location);
  if (!ILibHasEntry(table, location, locationLength) && !ILibHasEntry(table, udn, udnLength)) {
    // Null entries for both keys mark the fetch as running, so further announcements of the same
    // device find them and do not start a second one.
    if (ILibAddEntry(table, location, locationLength, nullptr) == 0 &&
        ILibAddEntry(table, udn, udnLength, nullptr) == 0 &&
        MSCP_StartDescriptionFetch(cp, location, udn, maxAge) == 0) {
      ILibHashTree_UnLock(table);
      return;
    }
    // The marks must not outlive a failed start, or the device would look as if it were being
    // fetched and later announcements would be ignored.
    ILibDeleteEntry(table, location, locationLength);
    ILibDeleteEntry(table, udn, udnLength);
    ILibHashTree_UnLock(table);
    return;
  }
  auto* d = static_cast<UPnPDevice*>(ILibGetEntry(table, udn, udnLength));
  if (!d || kind != 2) {  // being fetched, or a search response
    ILibHashTree_UnLock(table);
    return;
  }
  UPnPDevice* root = MSCP_Root(d);
  std::uint32_t now = ILibGetTickMs();
  if (std::strcmp(root->LocationURL, location) == 0) {
    root->LastNotifyTime = now;
    if (cp->LifeTime) {
      // Removing first leaves one timer per root. A max-age of 1800 sets the new one to 1800000
      // ms.
      ILibLifeTime_Remove(cp->LifeTime, root);
      ILibLifeTime_AddEx(cp->LifeTime, root, maxAge * 1000, MSCP_ExpiredDevice, nullptr);
    }
  } else if (static_cast<std::int32_t>(now - root->LastNotifyTime) / 1000 >
             kMSCP_MoveQuietSeconds) {
    // Reached when the last notice is more than kMSCP_MoveQuietSeconds old, so a device announcing
    // two locations in turn does not flip between them. The signed difference survives the tick's
    // wrap: from 4294967000 to 704 is 1000 ms.
    char* pending = strdup(location);
    if (pending && cp->LifeTime) {
      root->LastNotifyTime = now;
      std::free(root->PendingLocationURL);
      root->PendingLocationURL = pending;
      // This also drops the expiry timer, which uses the same key; the move takes its place.
      ILibLifeTime_Remove(cp->LifeTime, root);
      ILibLifeTime_AddEx(cp->LifeTime, root, kMSCP_MoveDelayMs, MSCP_InterfaceChanged, nullptr);
    } else {
      std::free(pending);
    }
  }
  ILibHashTree_UnLock(table);
}

bool IsLocal(MSCP_ControlPoint* cp, const char* address, const std::uint32_t* list, int count) {
  in_addr a{};
  // A missing or unreadable address counts as not local, so MSCP_CP_PreSelect removes such a tree.
  if (!address || inet_pton(AF_INET, address, &a) != 1) return false;
  for (int i = 0; i < count; ++i) {
    if (list[i] == a.s_addr) return true;
  }
  (void)cp;
  return false;
}

}  // namespace

void MSCP_SSDP_Sink(ILibSSDPClientModule* sender, const char* udn, int alive, const char* location,
                    int maxAge, int kind, void* user) {
  auto* cp = static_cast<MSCP_ControlPoint*>(user);
  if (!cp || !udn) return;
  if (alive) {
    Alive(cp, udn, location, maxAge, kind);
  } else {
    // The datagram's source goes along so that ByeBye can compare it with the host of the tree's
    // location.
    ByeBye(cp, udn, sender ? &sender->ReportSender : nullptr);
  }
}

// Serves as the expiry timer's callback and for removal on request. There is no datagram here, so
// the null sender skips the host check.
void MSCP_ExpiredDevice(void* device) {
  UPnPDevice* root = MSCP_Root(static_cast<UPnPDevice*>(device));
  if (!root || !root->ControlPoint || !root->UDN) return;
  ByeBye(root->ControlPoint, root->UDN, nullptr);
}

void MSCP_InterfaceChanged(void* data) {
  auto* root = static_cast<UPnPDevice*>(data);
  MSCP_ControlPoint* cp = root->ControlPoint;
  if (!cp) return;
  // The bye-bye may destroy the root: keep what the new fetch needs.
  char* udn = strdup(root->UDN);
  int maxAge = root->MaxAge;
  // Ownership moves from the root to this function, so that destroying the tree does not free the
  // text the new fetch needs.
  char* location = root->PendingLocationURL;
  root->PendingLocationURL = nullptr;
  if (udn) {
    // The old tree has to leave the table first. While its UDN is listed, Alive would take the
    // device for a known one and start no fetch.
    ByeBye(cp, udn, nullptr);
    if (location) Alive(cp, udn, location, maxAge, 2);
  }
  std::free(udn);
  std::free(location);
}

void kq_MSCP_remove_server(UPnPDevice* device) {
  if (!device) return;
  // Held until the tree is gone, so code using the same mutex does not run in the middle of the
  // removal.
  pthread_mutex_lock(&sem_response);
  MSCP_ExpiredDevice(device);
  pthread_mutex_unlock(&sem_response);
}

void MSCP__CP_IPAddressListChanged(MSCP_ControlPoint* cp) {
  if (!cp || !cp->Chain || cp->Chain->StopRequested.load()) return;
  // Set before the chain is woken, so that the next MSCP_CP_PreSelect finds it. The work is done
  // there and not in the caller's thread.
  cp->AddressCheckPending = 1;
  ILibForceUnBlockChain(cp->Chain);
}

void MSCP_CP_PreSelect(void* data, fd_set*, fd_set*, fd_set*, int*) {
  auto* cp = static_cast<MSCP_ControlPoint*>(data);
  if (!cp->AddressCheckPending) return;
  // Cleared before the addresses are read, so a change reported during the work below is handled
  // in the next round.
  cp->AddressCheckPending = 0;
  std::uint32_t* addresses = nullptr;
  int count = ILibGetLocalIPAddressList(&addresses);
  // Trees are gathered under the lock and removed after it, because removal changes the table
  // being walked.
  std::vector<UPnPDevice*> gone;
  ILibHashTree_Lock(cp->DeviceTable);
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(cp->DeviceTable);
  while (e && ILibHashTree_MoveNext(e) == 0) {
    char* key;
    int keyLength;
    void* value;
    ILibHashTree_GetValue(e, &key, &keyLength, &value);
    auto* d = static_cast<UPnPDevice*>(value);
    // Null entries belong to running fetches. Embedded devices are passed over, as their root
    // stands for the whole tree.
    if (d && !d->Parent && !IsLocal(cp, d->InterfaceToHost, addresses, count)) gone.push_back(d);
  }
  if (e) ILibHashTree_DestroyEnumerator(e);
  ILibHashTree_UnLock(cp->DeviceTable);
  for (UPnPDevice* root : gone) {
    MSCP_CP_ProcessDeviceRemoval(cp, root);
    MSCP_Release(root);
  }
  if (cp->SSDPClient) ILibSSDP_IPAddressListChanged(cp->SSDPClient);
  std::free(cp->LocalAddresses);
  // The control point takes over the new list, which is why it is not freed here.
  cp->LocalAddresses = addresses;
  cp->LocalAddressCount = count;
}
