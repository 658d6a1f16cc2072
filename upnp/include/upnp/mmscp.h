// The media-object layer: the control point's device sinks, Browse requests
// from a request record, and DIDL-Lite answers turned into media objects.
#pragma once

#include <cstdint>

#include "upnp/ilib_chain.h"
#include "upnp/ilib_containers.h"
#include "upnp/mscp.h"

struct ILibXMLNode;
struct ILibXMLAttribute;

struct MMSCP_Resource {
  char* Uri;
  char* ProtocolInfo;
  char* Resolution;
  std::int32_t Duration;  // seconds; -1 absent
  std::int32_t Bitrate;
  std::int32_t ColorDepth;
  std::int64_t Size;  // bytes; -1 absent
  MMSCP_Resource* Next;
};

// Object types (bits 0-7 of MediaClass).
enum : std::uint32_t {
  MMSCP_CLASS_MASK_OBJECT_TYPE = 0x000000FF,
  MMSCP_CLASS_MASK_MINOR = 0x00FF0000,
  MMSCP_CLASS_MASK_MAJOR = 0xFF000000,
  MMSCP_CLASS_ITEM = 1,
  MMSCP_CLASS_CONTAINER = 2,
  MMSCP_CLASS_MINOR_SHIFT = 16,
  MMSCP_CLASS_MAJOR_SHIFT = 24,
};

enum : std::uint32_t {
  MMSCP_FLAGS_RESTRICTED = 1,
  MMSCP_FLAGS_SEARCHABLE = 2,
};

// One allocation: these fields, the shared empty text, the texts, 4 spare
// bytes. An absent text points at the empty text, never null.
struct MMSCP_MediaObject {
  char* ID;
  char* ParentID;
  char* RefID;
  char* Title;
  char* Creator;
  char* Genre;
  char* Album;
  std::uint32_t MediaClass;
  std::uint32_t Flags;
  MMSCP_Resource* Res;
  std::uint32_t MallocSize;  // 0: not made as one allocation
  UPnPService* ServiceObject;
  int RefCount;
  std::int32_t kq_childCount;
};

struct MMSCP_BrowseResult {
  LinkedList* ObjectList;  // MMSCP_MediaObject*, in document order
  std::uint32_t NumberReturned;
  std::uint32_t TotalMatches;
  std::uint32_t UpdateID;
  std::uint32_t NumberParsed;
};

struct MMSCP_BrowseRequest;
typedef void (*MMSCP_ResultHandler)(MMSCP_BrowseRequest* request);

struct MMSCP_BrowseRequest {
  const char* ObjectID;  // not owned
  int BrowseFlag;        // 1 BrowseDirectChildren, 0 BrowseMetadata
  const char* Filter;
  std::uint32_t StartingIndex;
  std::uint32_t RequestedCount;
  const char* SortCriteria;
  MMSCP_ResultHandler ResultHandler;
  std::uint8_t PagedRequest;  // 1: allocated for one request, freed after its answer
  // The listing whose semaphore this request posts (null: none), and
  // whether the record was allocated for this one request.
  struct RMupnpListing* Listing;
  std::uint8_t OwnedRecord;
};

typedef void (*MMSCP_Fn_Result_Browse)(UPnPService* service, MMSCP_BrowseRequest* request,
                                       int errorCode, MMSCP_BrowseResult* result);
typedef void (*MMSCP_Fn_Device_AddRemove)(UPnPDevice* device, int added);

extern const char* const MMSCP_CLASS_OBJECT_TYPE[3];
extern const char* const MMSCP_CLASS_MAJOR_TYPE[13];
extern const char* const MMSCP_CLASS_MINOR_TYPE[13];
extern const char* const MMSCP_TRUE_STRINGS[3];
extern const char* const MMSCP_FALSE_STRINGS[3];

// Longest class segment compared against the tables.
constexpr int kMMSCP_MaxClassSegment = 17;
// A duration text this long or longer is not read.
constexpr int kMMSCP_MaxDurationText = 33;
constexpr int kMMSCP_ErrorBadXml = 1000;

MSCP_ControlPoint* MMSCP_Init(ILibChain* chain, MMSCP_Fn_Result_Browse browseCallback,
                              MMSCP_Fn_Device_AddRemove deviceCallback);
void MMSCP_Uninit();
// 0 sent (exactly one Browse callback follows), -1 nothing sent.
int MMSCP_Invoke_Browse(UPnPService* service, MMSCP_BrowseRequest* request);
void MSCPResponseSink_ContentDirectory_Browse(UPnPService* service, int errorCode, void* user,
                                              char* result, unsigned numberReturned,
                                              unsigned totalMatches, unsigned updateID);
void MMSCP_UPnPSink_DeviceAdd(UPnPDevice* device);
void MMSCP_UPnPSink_DeviceRemove(UPnPDevice* device);
void MMSCPEventSink_ContentDirectory_SystemUpdateID(UPnPService* service, unsigned value);
void MMSCPEventSink_ContentDirectory_ContainerUpdateIDs(UPnPService* service, char* value);

// An object from the element node; null when memory runs out. The texts in
// [rangeStart, rangeEnd] are copied and unescaped into the object.
MMSCP_MediaObject* MMSCP_CreateMediaObject(ILibXMLNode* node, ILibXMLAttribute* attributes,
                                           int isItem, const char* rangeStart,
                                           const char* rangeEnd);
void MMSCP_DestroyResultsList(MMSCP_BrowseResult* result);
void MMSCP_ObjRef_Add(MMSCP_MediaObject* object);
void MMSCP_ObjRef_Release(MMSCP_MediaObject* object);
MMSCP_MediaObject* MMSCP_CloneMediaObject(const MMSCP_MediaObject* object);
MMSCP_Resource* MMSCP_SelectBestIpNetworkResource(const MMSCP_MediaObject* object,
                                                  const char* protocolInfoSet,
                                                  const std::uint32_t* addresses,
                                                  int addressCount);
int MMSCP_GetRequiredSizeForMediaObject(MMSCP_MediaObject* object, MMSCP_MediaObject* base);
void MMSCP_StringFixup(char** field, char** cursor, char* emptyText, char* source,
                       const char* rangeStart, const char* rangeEnd);
int MMSCP_FindStringInArray(const char* text, const char* const* table, int count);
std::uint32_t MMSCP_ParseClass(const char* text, int length);
int p_Str2Sec(const char* text);
int p_ParseField(char* text, char separator);
