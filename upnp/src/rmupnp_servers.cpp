// The browser's table of media servers and the current server.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

// Keeps a table from each server's UDN to its friendly name, and the UDN of the chosen server. The
// control point's device events fill the table, and getIDByName turns a chosen name back into a
// UDN. getCurrentMServer looks that UDN up afresh each time, so no device pointer is held here.
// RMupnpServersInit has to run before a server can be chosen; an empty UDN means that none is.
HashTree* MS_KnownDevicesTable = nullptr;
char* currMServerUDN = nullptr;

namespace {

struct UpnpLock {
  UpnpLock() { pthread_mutex_lock(&upnp_mutex); }
  ~UpnpLock() { pthread_mutex_unlock(&upnp_mutex); }
};

// On the heap, so the holder can free it just like a real UDN.
char* EmptyText() { return static_cast<char*>(std::calloc(1, 1)); }

void ClearCurrent() {
  std::free(currMServerUDN);
  currMServerUDN = EmptyText();
}

int KeyLength(const char* udn) { return udn ? static_cast<int>(std::strlen(udn)) : 0; }

}  // namespace

void MSCP_DeviceAddedOrRemoved(UPnPDevice* device, int added) {
  if (!device) return;
  // Removals at stop come from the chain's destruction, outside its passes.
  UpnpLock lock;
  if (MS_KnownDevicesTable && device->UDN) {
    if (added) {
      ILibAddEntry(MS_KnownDevicesTable, device->UDN, KeyLength(device->UDN), device->FriendlyName);
    } else {
      ILibDeleteEntry(MS_KnownDevicesTable, device->UDN, KeyLength(device->UDN));
    }
  }
  // The controller is told even when the device has no UDN or the table is gone, and with
  // upnp_mutex held.
  RMupnpServerChangeCallback(added, device->FriendlyName);
}

// Searches by value through the whole table; with two servers of one name the first found wins.
// The caller frees the result.
char* getIDByName(HashTree* table, const char* name) {
  char* found = nullptr;
  if (table && name) {
    HashTreeEnumerator* e = ILibHashTree_GetEnumerator(table);
    while (e && !found && ILibHashTree_MoveNext(e) == 0) {
      char* key;
      int keyLength;
      void* value;
      ILibHashTree_GetValue(e, &key, &keyLength, &value);
      if (value && std::strcmp(static_cast<char*>(value), name) == 0) {
        // The key comes with a length, so one byte more is taken for the terminator added below.
        found = static_cast<char*>(std::malloc(static_cast<std::size_t>(keyLength) + 1));
        if (found) {
          std::memcpy(found, key, static_cast<std::size_t>(keyLength));
          found[keyLength] = '\0';
        }
      }
    }
    ILibHashTree_DestroyEnumerator(e);
  }
  return found ? found : EmptyText();
}

// Not a plain getter: if the chosen device has gone, the choice is cleared and the folder stack
// goes back to its root.
UPnPDevice* getCurrentMServer() {
  if (!currMServerUDN || !*currMServerUDN) return nullptr;
  UPnPDevice* device = MS_ControlPoint ? MSCP_GetDeviceAtUDN(MS_ControlPoint, currMServerUDN) : nullptr;
  if (device) return device;
  ClearCurrent();
  popDirectoryStackToRoot();
  return nullptr;
}

// names needs room for RMUPNP_MAX_SERVERS pointers. They are the table's own values, not copies,
// so the caller must not free them.
int RMupnpGetActiveServers(char* names[]) {
  UpnpLock lock;
  if (!MS_KnownDevicesTable || !names) return 0;
  int count = 0;
  HashTreeEnumerator* e = ILibHashTree_GetEnumerator(MS_KnownDevicesTable);
  while (e && count < static_cast<int>(RMUPNP_MAX_SERVERS) && ILibHashTree_MoveNext(e) == 0) {
    char* key;
    int keyLength;
    void* value;
    ILibHashTree_GetValue(e, &key, &keyLength, &value);
    names[count++] = static_cast<char*>(value);
  }
  ILibHashTree_DestroyEnumerator(e);
  return count;
}

// Returns 0 when found, 1 for an unknown name and -1 without a table; in the last two cases no
// server is chosen.
int RMupnpSetCurrentMediaServer(char* friendlyName) {
  ClearCurrent();
  if (!MS_KnownDevicesTable) return -1;
  std::free(currMServerUDN);
  currMServerUDN = getIDByName(MS_KnownDevicesTable, friendlyName);
  // Folder ids on the stack belong to the former server.
  popDirectoryStackToRoot();
  return *currMServerUDN ? 0 : 1;
}

int RMupnpIsServerActive(char* friendlyName) {
  if (!friendlyName || !*friendlyName || !MS_KnownDevicesTable) return 0;
  char* udn = getIDByName(MS_KnownDevicesTable, friendlyName);
  int active = *udn ? 1 : 0;
  std::free(udn);
  return active;
}

int RMupnpGetServerKey(char* friendlyName, char* buffer, int size) {
  if (!MS_KnownDevicesTable || !friendlyName) return -1;
  char* udn = getIDByName(MS_KnownDevicesTable, friendlyName);
  int answer = -1;
  if (*udn) {
    int length = static_cast<int>(std::strlen(udn));
    answer = 1;
    // The terminator needs a byte too: a UDN of 41 characters takes a size of 42. Otherwise 1 says
    // that the server is known but was not copied.
    if (buffer && size > length) {
      std::memcpy(buffer, udn, static_cast<std::size_t>(length) + 1);
      answer = 0;
    }
  }
  std::free(udn);
  return answer;
}

void p_add_ignore_upnp() {
  if (!currMServerUDN || !*currMServerUDN || !MS_ControlPoint) return;
  UPnPDevice* device = MSCP_GetDeviceAtUDN(MS_ControlPoint, currMServerUDN);
  // Reports the current server as removed without removing it from the control point.
  if (device) MSCP_DeviceAddedOrRemoved(device, 0);
}

void p_remove_ignore_upnp() {}

void kq_RMupnp_remove_server() {
  UPnPDevice* device = getCurrentMServer();
  if (device) kq_MSCP_remove_server(device);
}

int p_check_server_alive() { return 1; }
int p_filter_response() { return 0; }
int p_check_windows_7() { return 0; }

// Without this, writing to a socket closed by the peer would end the process instead of returning
// an error.
void p_RMSignalInit() { std::signal(SIGPIPE, SIG_IGN); }

void RMupnpServersInit() {
  ClearCurrent();
  MS_KnownDevicesTable = ILibInitHashTree();
}

void RMupnpServersUninit() {
  std::free(currMServerUDN);
  currMServerUDN = EmptyText();
  if (MS_KnownDevicesTable) ILibDestroyHashTree(MS_KnownDevicesTable);
  MS_KnownDevicesTable = nullptr;
}
