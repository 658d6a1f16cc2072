// The MediaServer control point: device trees found over SSDP, their
// descriptions and service descriptions, presence tracking, the
// ContentDirectory actions and event subscriptions.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <sys/select.h>

#include <cstdint>

#include "upnp/ilib_chain.h"
#include "upnp/ilib_containers.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/ilib_packet.h"
#include "upnp/ssdp_client.h"
#include "upnp/web_client.h"
#include "upnp/web_server.h"

struct MSCP_ControlPoint;
struct MSCP_Refusals;
struct UPnPService;

struct UPnPAction {
  char* Name;
  UPnPAction* Next;
};

struct UPnPStateVariable {
  UPnPStateVariable* Next;
  UPnPService* Parent;
  char* Name;
  char** AllowedValues;
  int AllowedValueCount;
  char* Minimum;
  char* Maximum;
  char* Step;
};

struct UPnPDevice;

struct UPnPService {
  char* ServiceType;
  char* ServiceId;  // not read from the description: stays null
  char* ControlURL;
  char* SubscriptionURL;
  char* SCPDURL;
  char* SubscriptionID;
  UPnPAction* Actions;
  UPnPStateVariable* StateVariables;
  UPnPDevice* Parent;
  UPnPService* Next;
};

// Fields marked "root" are read and written on the root device only.
struct UPnPDevice {
  MSCP_ControlPoint* ControlPoint;  // null once the control point has stopped
  char* DeviceType;
  char* UDN;          // without "uuid:"
  char* LocationURL;  // root
  char* PresentationURL;
  char* FriendlyName;
  char* ManufacturerName;
  char* ManufacturerURL;
  char* ModelName;
  char* ModelDescription;
  char* ModelNumber;
  char* ModelURL;
  int SCPDFailed;        // root
  int PendingSCPDCount;  // root
  int RefCount;          // root
  int EventRefCount;     // root
  char* InterfaceToHost;  // dotted local IPv4 address the description came on
  int MaxAge;
  int Announced;
  std::uint32_t LastNotifyTime;  // root: millisecond tick of the last NOTIFY acted upon
  char* PendingLocationURL;      // root
  HashTree* CustomTags;          // namespace -> (tag -> text)
  UPnPDevice* Parent;
  UPnPDevice* EmbeddedDevices;
  UPnPService* Services;
  UPnPDevice* Next;
  // Root: removed while service descriptions were outstanding; the last
  // reply destroys it.
  int DestroyWhenFetched;
  // Root: its removal is under way; its cancelled requests only count down.
  int Removing;
};

typedef void (*MSCP_DeviceCallback)(UPnPDevice* device);

struct MSCP_ControlPoint {
  ILibChain_PreSelect PreSelect;    // MSCP_CP_PreSelect
  ILibChain_PostSelect PostSelect;  // NULL
  ILibChain_Destroy Destroy;        // MSCP_StopCP
  MSCP_DeviceCallback OnDeviceAdded;
  MSCP_DeviceCallback OnDeviceRemoved;
  LifeTimeModule* LifeTime;
  ILibWebClientModule* WebClient;
  ILibSSDPClientModule* SSDPClient;
  WebServerModule* WebServer;
  HashTree* SubscriptionTable;
  HashTree* DeviceTable;
  ILibChain* Chain;
  int AddressCheckPending;
  int LocalAddressCount;
  std::uint32_t* LocalAddresses;
  MSCP_Refusals* Refusals;  // locations not fetched again for a while; null while none
};

// The user value of a description GET.
struct DescriptionRequest {
  int MaxAge;
  char* LocationURL;
  char* IP;
  unsigned short Port;
  char* Path;
  char* UDN;
  std::uint32_t RequestTime;  // millisecond tick of the first GET
  MSCP_ControlPoint* ControlPoint;
};

// The platform token of every request.
#define MSCP_PLATFORM "POSIX, UPnP/1.0, KelvaroUPnP/1.0.1799"

constexpr const char* kMSCP_SearchType = "urn:schemas-upnp-org:device:MediaServer:1";
constexpr const char* kMSCP_DlnaDeviceNamespace = "urn:schemas-dlna-org:device-1-0";

// Limits of a device tree; past them the tree is rejected.
constexpr int kMSCP_MaxDeviceDepth = 8;
constexpr int kMSCP_MaxDevicesPerTree = 64;
constexpr int kMSCP_MaxServicesPerDevice = 32;
// Description fetch: the window from the first GET, and the pace of re-sends.
constexpr int kMSCP_DescriptionWindowMs = 15000;
constexpr int kMSCP_DescriptionRetryMs = 1000;
// Each description GET must be answered in full within the deadline; GETs
// to one server go on this many connections of their own (a slow one is
// passed by, see kWebClientLaneSlowMs), leaving the rest of the pool for
// Browse and the other servers.
constexpr int kMSCP_DescriptionDeadlineMs = 10000;
constexpr int kMSCP_DescriptionLanes = 3;
// Locations refused for their description's size or shape that are kept
// until their max-age has passed.
constexpr int kMSCP_MaxRefusedLocations = 64;
// The path of the control point's event URL in its SUBSCRIBE requests.
constexpr const char* kMSCP_EventCallbackPath = "/events";
// Presence: a NOTIFY from another location within this time is ignored; a
// move takes effect after the move delay.
constexpr int kMSCP_MoveQuietSeconds = 10;
constexpr int kMSCP_MoveDelayMs = 7000;
// Event renewals: at half the granted time, never sooner than the floor;
// a grant without a number renews after the default.
constexpr int kMSCP_RenewFloorMs = 15000;
constexpr int kMSCP_RenewDefaultMs = 90000;

// Recursive; held while Browse answers are delivered and servers removed.
extern pthread_mutex_t sem_response;

// ---- Control point and device table ----------------------------------------

MSCP_ControlPoint* MSCP_CreateControlPoint(ILibChain* chain, MSCP_DeviceCallback added,
                                           MSCP_DeviceCallback removed);
void MSCP_StopCP(void* controlPoint);
void MSCP_AddRef(UPnPDevice* device);
void MSCP_Release(UPnPDevice* device);
UPnPDevice* MSCP_GetDeviceAtUDN(MSCP_ControlPoint* cp, const char* udn);
UPnPService* MSCP_GetService(UPnPDevice* device, const char* serviceType, int length);
UPnPService* MSCP_GetService_ContentDirectory(UPnPDevice* device);
UPnPDevice* MSCP_GetDevice1(UPnPDevice* device, int index);
UPnPDevice* MSCP_GetDevice2(UPnPDevice* device, int index, int* counter);
int MSCP_GetDeviceCount(UPnPDevice* device);
UPnPDevice* MSCP_GetDeviceEx(UPnPDevice* device, const char* deviceType, int counter, int number);
int MSCP_HasAction(UPnPService* service, const char* action);
const char* MSCP_GetCustomTagFromDevice(UPnPDevice* device, const char* ns, const char* tag);
const char* MSCP_GetCustomXML_X_DLNADOC(UPnPDevice* device);
void MSCP_CP_ProcessDeviceRemoval(MSCP_ControlPoint* cp, UPnPDevice* device);
void MSCP_CP_RecursiveReleaseAndEventDevice(MSCP_ControlPoint* cp, UPnPDevice* device);
void MSCP_DestructUPnPDevice(UPnPDevice* device);
// The table's reference and every event reference: EventRefCount + 1 releases.
void MSCP_ReleaseTreeAndEvents(UPnPDevice* root);
UPnPDevice* MSCP_Root(UPnPDevice* device);

// ---- Description and service descriptions ---------------------------------

PacketHeader* MSCP_BuildPacket(const char* ip, int port, const char* path, const char* method);
// Starts the fetch of an announced location; 0 queued, -1 given up at once
// (the caller deletes the placeholders).
int MSCP_StartDescriptionFetch(MSCP_ControlPoint* cp, const char* location, const char* udn,
                               int maxAge);
void MSCP_HTTP_Sink_DeviceDescription(void* connection, int interruptCode, PacketHeader* header,
                                      char* buffer, int* beginPointer, int endPointer, int done,
                                      void* user1, void* user2, int* pause);
void MSCP_SCPD_Sink(void* connection, int interruptCode, PacketHeader* header, char* buffer,
                    int* beginPointer, int endPointer, int done, void* user1, void* user2,
                    int* pause);
// Builds the tree of a description document held in buffer[offset,
// offset+length) (parsed in place). The root, or null when the document is
// rejected; *barred is set when it holds no device element.
UPnPDevice* MSCP_ParseDescription(MSCP_ControlPoint* cp, char* buffer, int offset, int length,
                                  const char* locationURL, int maxAge, std::uint32_t localAddress,
                                  bool* barred);
// Reads an SCPD document into the service; 0, or -1 when it is malformed
// or holds no element.
int MSCP_ParseSCPD(UPnPService* service, char* buffer, int offset, int length);
void MSCP_ProcessDevice(MSCP_ControlPoint* cp, UPnPDevice* device);
void MSCP_CalculateSCPD_FetchCount(UPnPDevice* device);
void MSCP_SCPD_Fetch(UPnPDevice* device);
void MSCP_FinishProcessingDevice(MSCP_ControlPoint* cp, UPnPDevice* root);

// ---- URLs -----------------------------------------------------------------

// The reference resolved against the base (RFC 3986, section 5.2); a new
// text, or null when the base has no scheme or memory runs out.
char* MSCP_ResolveURL(const char* base, const char* reference);
// A URL the client can send to: http, a dotted IPv4 host, a port 1-65535,
// and only characters of the RFC 3986 grammar (a "%" followed by two hex
// digits; no "<", ">", quote, space, "\\", "{", "}", "|", "^", "`", "[", "]",
// control or non-ASCII byte).
bool MSCP_IsUsableServiceURL(const char* url);
// The dotted IPv4 host and port of such a URL into an address; false otherwise.
bool MSCP_URLAddress(const char* url, sockaddr_in* address, char** host, unsigned short* port,
                     char** path);
// True when both are usable URLs naming the same host (any port).
bool MSCP_SameHost(const char* url, const char* other);

// ---- Refused locations ------------------------------------------------------

// The location's description was refused for its size or shape: it is not
// fetched again before `maxAge` seconds have passed (a changed location is).
void MSCP_RefuseLocation(MSCP_ControlPoint* cp, const char* location, int maxAge);
// True while the location is refused; an expired refusal is forgotten.
bool MSCP_LocationRefused(MSCP_ControlPoint* cp, const char* location);
void MSCP_ForgetRefusals(MSCP_ControlPoint* cp);

// ---- Presence --------------------------------------------------------------

void MSCP_SSDP_Sink(ILibSSDPClientModule* sender, const char* udn, int alive, const char* location,
                    int maxAge, int kind, void* cp);
void MSCP_ExpiredDevice(void* device);
void MSCP_InterfaceChanged(void* root);
void kq_MSCP_remove_server(UPnPDevice* device);
void MSCP__CP_IPAddressListChanged(MSCP_ControlPoint* cp);
void MSCP_CP_PreSelect(void* cp, fd_set* readset, fd_set* writeset, fd_set* errorset,
                       int* blockTime);

// ---- ContentDirectory actions ---------------------------------------------

typedef void (*MSCP_BrowseCallback)(UPnPService* service, int errorCode, void* user,
                                    char* result, unsigned numberReturned, unsigned totalMatches,
                                    unsigned updateID);
typedef void (*MSCP_UpdateIDCallback)(UPnPService* service, int errorCode, void* user,
                                      unsigned id);
typedef void (*MSCP_TextCallback)(UPnPService* service, int errorCode, void* user, char* text);

struct InvokeData {
  void* Callback;
  void* User;
};

extern const char* const UPNPCP_SOAP_Header;
extern const char* const UPNPCP_SOAP_BodyHead;
extern const char* const UPNPCP_SOAP_BodyTail;

// 0 queued (exactly one callback follows); -1 nothing sent, no callback.
int MSCP_Invoke_ContentDirectory_Browse(UPnPService* service, MSCP_BrowseCallback callback,
                                        void* user, const char* objectID, const char* browseFlag,
                                        const char* filter, unsigned startingIndex,
                                        unsigned requestedCount, const char* sortCriteria);
int MSCP_Invoke_ContentDirectory_GetSystemUpdateID(UPnPService* service,
                                                   MSCP_UpdateIDCallback callback, void* user);
int MSCP_Invoke_ContentDirectory_GetSortCapabilities(UPnPService* service,
                                                     MSCP_TextCallback callback, void* user);
int MSCP_Invoke_ContentDirectory_GetSearchCapabilities(UPnPService* service,
                                                       MSCP_TextCallback callback, void* user);
void MSCP_Invoke_ContentDirectory_GetSystemUpdateID_Sink(void* connection, int interruptCode,
                                                         PacketHeader* header, char* buffer,
                                                         int* beginPointer, int endPointer,
                                                         int done, void* user1, void* user2,
                                                         int* pause);
void MSCP_Invoke_ContentDirectory_GetSortCapabilities_Sink(void* connection, int interruptCode,
                                                           PacketHeader* header, char* buffer,
                                                           int* beginPointer, int endPointer,
                                                           int done, void* user1, void* user2,
                                                           int* pause);
void MSCP_Invoke_ContentDirectory_GetSearchCapabilities_Sink(void* connection, int interruptCode,
                                                             PacketHeader* header, char* buffer,
                                                             int* beginPointer, int endPointer,
                                                             int done, void* user1, void* user2,
                                                             int* pause);
int MSCP_GetErrorCode(char* body, int length);
void kq_MSCP_close_socket_with_info(MSCP_ControlPoint* cp, const char* ip, unsigned short port);

// ---- Event subscriptions ---------------------------------------------------

extern void (*MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs)(UPnPService* service,
                                                                     char* value);
extern void (*MSCP_EventCallback_ContentDirectory_SystemUpdateID)(UPnPService* service,
                                                                 unsigned value);
extern void (*MSCP_EventCallback_ContentDirectory_TransferIDs)(UPnPService* service, char* value);

// 0 sent, -1 nothing sent.
int MSCP_SubscribeForUPnPEvents(UPnPService* service);
int MSCP_UnSubscribeUPnPEvents(UPnPService* service);
void MSCP_Renew(void* service);
// The renewal delay for a TIMEOUT value; -1 for "infinite" (no renewal).
int MSCP_RenewDelayMs(const char* value, int length);
void MSCP_OnSubscribeSink(void* connection, int interruptCode, PacketHeader* header, char* buffer,
                          int* beginPointer, int endPointer, int done, void* user1, void* user2,
                          int* pause);
void MSCP_OnUnSubscribeSink(void* connection, int interruptCode, PacketHeader* header,
                            char* buffer, int* beginPointer, int endPointer, int done, void* user1,
                            void* user2, int* pause);
// The NOTIFY body of a ContentDirectory service through the event hooks,
// in document order; parsed in place.
void MSCP_ProcessEventBody(UPnPService* service, char* body, int length);
void MSCP_OnSessionSink(WebSession* session, void* user);
void MSCP_OnEventSink(WebSession* session, int interruptCode, PacketHeader* header, char* body,
                      int* beginPointer, int endPointer, int done);
