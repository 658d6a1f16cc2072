// The media-object layer's side of the control point: device and event
// sinks, Browse requests from a request record, and the Browse answer's
// DIDL-Lite text turned into a list of media objects.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_xml.h"
#include "upnp/mmscp.h"

namespace {

// One pair of callbacks serves the whole process: a second MMSCP_Init replaces them for every
// control point.
MMSCP_Fn_Result_Browse MMSCP_Callback_Browse = nullptr;
MMSCP_Fn_Device_AddRemove MMSCP_Callback_DeviceAddRemove = nullptr;

const char* NameOf(const UPnPDevice* device) {
  return device && device->FriendlyName ? device->FriendlyName : "";
}

// Compares the lengths first, because a node's name points into the document and has no
// terminating zero. Case and prefix are ignored, so "x:ITEM" matches "item".
bool NameIs(const ILibXMLNode* n, const char* want) {
  return static_cast<int>(std::strlen(want)) == n->NameLength &&
         strncasecmp(n->Name, want, n->NameLength) == 0;
}

// Hands the result on to the callback, which then has to dispose of it; with no callback set it is
// destroyed here. The request is not freed on either path.
void Deliver(UPnPService* service, MMSCP_BrowseRequest* request, int code,
             MMSCP_BrowseResult* result) {
  if (MMSCP_Callback_Browse) {
    MMSCP_Callback_Browse(service, request, code, result);
  } else {
    MMSCP_DestroyResultsList(result);
  }
}

// The element after a skipped one: its next sibling, else its parent's.
ILibXMLNode* AfterSkipped(ILibXMLNode* n) {
  if (n->NextSibling) return n->NextSibling;
  return n->Parent ? n->Parent->NextSibling : nullptr;
}

// Walks the node list and appends one object per container and item.
void ReadObjects(UPnPService* service, ILibXMLNode* first, char* text, int length,
                 MMSCP_BrowseResult* out) {
  ILibXMLNode* n = first;
  while (n) {
    // End nodes are stepped over, and so is the mark of an unfinished construct, which is a start
    // node with an empty name.
    if (!n->IsStartTag || n->NameLength == 0) {
      n = n->Next;
      continue;
    }
    ILibXMLAttribute* attrs = ILibGetXMLAttributes(n);
    ILibXMLNode* next;
    bool container = NameIs(n, "container");
    if (container || NameIs(n, "item")) {
      MMSCP_MediaObject* o =
          MMSCP_CreateMediaObject(n, attrs, container ? 0 : 1, text, text + length);
      if (o) {
        // Each object points to the service, so it takes a reference on the device that owns it.
        if (service) MSCP_AddRef(service->Parent);
        o->ServiceObject = service;
        // This one reference stands for the list's hold on the object. It is set before the add,
        // so that the release after a failed add has a count to drop.
        o->RefCount = 1;
        if (ILibLinkedList_AddTail(out->ObjectList, o) != 0) MMSCP_ObjRef_Release(o);
      }
      // Going to the next node rather than the next sibling enters the element, so items nested in
      // a container are found too.
      next = n->Next;
    } else if (NameIs(n, "DIDL-Lite")) {
      next = n->Next;
    } else {
      next = AfterSkipped(n);
    }
    // Freed only after the object has been created from the attributes; the list is null for a tag
    // without any, which the call accepts.
    ILibDestructXMLAttributeList(attrs);
    n = next;
  }
}

}  // namespace

void MMSCP_UPnPSink_DeviceAdd(UPnPDevice* device) {
  std::printf("MSCP Device Added: %s\r\n", NameOf(device));
  // The second argument tells the callback which event it gets: 1 for an added device, 0 for a
  // removed one.
  if (MMSCP_Callback_DeviceAddRemove) MMSCP_Callback_DeviceAddRemove(device, 1);
}

void MMSCP_UPnPSink_DeviceRemove(UPnPDevice* device) {
  std::printf("MSCP Device Removed: %s\r\n", NameOf(device));
  if (MMSCP_Callback_DeviceAddRemove) MMSCP_Callback_DeviceAddRemove(device, 0);
}

void MMSCPEventSink_ContentDirectory_SystemUpdateID(UPnPService* service, unsigned value) {
  std::printf("MSCP Event from %s/ContentDirectory/SystemUpdateID: %u\r\n",
              NameOf(service ? service->Parent : nullptr), value);
  std::printf("Action is not supported by this implementation.");
}

void MMSCPEventSink_ContentDirectory_ContainerUpdateIDs(UPnPService* service, char* value) {
  std::printf("MSCP Event from %s/ContentDirectory/ContainerUpdateIDs: %s\r\n",
              NameOf(service ? service->Parent : nullptr), value ? value : "");
  std::printf("Action is not supported by this implementation.");
}

// The callbacks and event sinks are stored before the control point is created, so they are in
// place for the first device or event it reports.
MSCP_ControlPoint* MMSCP_Init(ILibChain* chain, MMSCP_Fn_Result_Browse browseCallback,
                              MMSCP_Fn_Device_AddRemove deviceCallback) {
  MMSCP_Callback_Browse = browseCallback;
  MMSCP_Callback_DeviceAddRemove = deviceCallback;
  MSCP_EventCallback_ContentDirectory_SystemUpdateID = MMSCPEventSink_ContentDirectory_SystemUpdateID;
  MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs =
      MMSCPEventSink_ContentDirectory_ContainerUpdateIDs;
  return MSCP_CreateControlPoint(chain, MMSCP_UPnPSink_DeviceAdd, MMSCP_UPnPSink_DeviceRemove);
}

// Clears the callbacks but leaves the control point alone. A Browse answer that arrives later has
// its result destroyed in Deliver, and device changes are merely printed.
void MMSCP_Uninit() {
  MMSCP_Callback_Browse = nullptr;
  MMSCP_Callback_DeviceAddRemove = nullptr;
}

// The request travels as the user pointer and comes back in the response sink, so it must stay
// alive until the answer is delivered. A nonzero BrowseFlag asks for the children, zero for the
// object itself. Null texts are sent as empty ones.
int MMSCP_Invoke_Browse(UPnPService* service, MMSCP_BrowseRequest* request) {
  if (!request) return -1;
  return MSCP_Invoke_ContentDirectory_Browse(
      service, MSCPResponseSink_ContentDirectory_Browse, request,
      request->ObjectID ? request->ObjectID : "",
      request->BrowseFlag ? "BrowseDirectChildren" : "BrowseMetadata",
      request->Filter ? request->Filter : "", request->StartingIndex, request->RequestedCount,
      request->SortCriteria ? request->SortCriteria : "");
}

void MSCPResponseSink_ContentDirectory_Browse(UPnPService* service, int errorCode, void* user,
                                              char* result, unsigned numberReturned,
                                              unsigned totalMatches, unsigned updateID) {
  auto* request = static_cast<MMSCP_BrowseRequest*>(user);
  // An answer with no text but no error either reaches the callback with code 0 and a null result,
  // so code 0 alone does not promise a list.
  if (errorCode != 0 || !result) {
    Deliver(service, request, errorCode, nullptr);
    return;
  }
  auto* out = static_cast<MMSCP_BrowseResult*>(std::calloc(1, sizeof(MMSCP_BrowseResult)));
  LinkedList* list = out ? ILibLinkedList_Create() : nullptr;
  // Either allocation may have failed; running out of memory is reported with the same code as bad
  // XML.
  if (!list) {
    std::free(out);
    Deliver(service, request, kMMSCP_ErrorBadXml, nullptr);
    return;
  }
  out->ObjectList = list;
  int length = static_cast<int>(std::strlen(result));
  // The nodes point into the answer's text, which must therefore stay in place until ReadObjects
  // is done.
  ILibXMLNode* nodes = ILibParseXML(result, 0, length);
  if (ILibProcessXMLNodeList(nodes) != 0) {
    std::printf("\tparsePeerResult != 0\n");
    ILibDestructXMLNodeList(nodes);
    MMSCP_DestroyResultsList(out);
    Deliver(service, request, kMMSCP_ErrorBadXml, nullptr);
    return;
  }
  ReadObjects(service, nodes, result, length, out);
  out->NumberReturned = numberReturned;
  out->TotalMatches = totalMatches;
  out->UpdateID = updateID;
  // Counts what really reached the list. If the server announces 10 objects and 9 were added, the
  // difference is printed and the result is still delivered with code 0 and both counts.
  out->NumberParsed = static_cast<std::uint32_t>(ILibLinkedList_GetCount(list));
  if (out->NumberParsed != out->NumberReturned) {
    std::printf(
        "MSCPResponseSink_ContentDirectory_Browse: Detected mismatch with number of objects "
        "returned=%u and parsed=%d.\r\n",
        out->NumberReturned, static_cast<int>(out->NumberParsed));
  }
  ILibDestructXMLNodeList(nodes);
  Deliver(service, request, 0, out);
}
