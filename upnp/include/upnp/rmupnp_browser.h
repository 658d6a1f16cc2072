// The browser's own state and steps, shared by its files and the tests.
#pragma once

#include <semaphore.h>

#include <cstdint>

#include "upnp/ilib_containers.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/mmscp.h"
#include "upnp/rmupnp.h"

// ---- Servers and start-up ----------------------------------------------------

extern ILibChain* BrowserChain;
extern LifeTimeModule* BrowserLTM;
extern MSCP_ControlPoint* MS_ControlPoint;
extern HashTree* MS_KnownDevicesTable;  // UDN -> the device's FriendlyName (not copied)
extern char* currMServerUDN;            // empty: no current server

void doupnp_Init(ILibChain* chain);
void doupnp_Uninit();
void MSCP_DeviceAddedOrRemoved(UPnPDevice* device, int added);
UPnPDevice* getCurrentMServer();
char* getIDByName(HashTree* table, const char* name);
void kq_RMupnp_remove_server();
int p_check_server_alive();
int p_filter_response();
int p_check_windows_7();
void p_RMSignalInit();

// ---- Folders and paged Browse ------------------------------------------------

struct DirectoryStackEntry {
  std::int32_t childCount;  // 0 or less: no count known
  char* objectId;
};

// One folder listing's count of answers: the requests it sent post its
// semaphore; the record lives until the listing and each request let go.
struct RMupnpListing {
  sem_t semaphore;
  int references;
  int outstanding;  // requests sent and not finished
  int answered;     // 1 once one of its requests was answered
};

constexpr std::uint32_t kRMupnpPageSize = 256;
constexpr std::uint32_t kRMupnpMaxRequested = 9999;
constexpr std::uint32_t kRMupnpByTitleCount = 512;
constexpr int kRMupnpTimerTicks = 150;
// Each wait of the drain gives up after this long (nominal).
constexpr int kRMupnpDrainWaitMs = 2000;

extern void* currBrowseDirectoryStack;
extern MMSCP_BrowseRequest browseArgs;
extern RMupnpListing* sem_pending_request;
extern int sem_pending_count;
extern char* sem_IP;
extern unsigned short sem_Port;
extern char* sem_Path;
extern MMSCP_BrowseResult* mostRecentBrowseResults;
extern const char* g_itemName;

void popDirectoryStackToRoot();
// Creates the stack with its root entry {0, "0"}; frees every entry.
void RMupnpCreateDirectoryStack();
void RMupnpDestroyDirectoryStack();
DirectoryStackEntry* RMupnpTopFolder();
int DoBrowse(MMSCP_ResultHandler handler);
int kq_DoBrowse(MMSCP_ResultHandler handler, int mode);
void MSCP_BrowseResponded(UPnPService* service, MMSCP_BrowseRequest* request, int errorCode,
                          MMSCP_BrowseResult* result);
int p_filter_response_now(UPnPService* service);
void kq_handleCmd_ls(MMSCP_BrowseRequest* request);
void handleCmd_cd_handler(MMSCP_BrowseRequest* request);
int handleCmd_cd();
void handleCmd_ls(MMSCP_BrowseRequest* request);
void RMupnpReleaseBrowseState();
// How often a drain gave up waiting (its bound passed).
int RMupnpDrainTimeouts();
void RMupnpServersInit();
void RMupnpServersUninit();
