// Event subscriptions: SUBSCRIBE, renewals, UNSUBSCRIBE, and the NOTIFY
// requests that reach the control point's web server.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_numbers.h"
#include "upnp/ilib_strings.h"
#include "upnp/ilib_xml.h"
#include "upnp/mscp.h"

// Hooks for the application, skipped while null. They run inside MSCP_ProcessEventBody, before the
// NOTIFY is answered, so a slow hook delays the answer. The text is passed without a copy and
// belongs to the request body, so a hook must copy what it wants to keep.
void (*MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs)(UPnPService*, char*) = nullptr;
void (*MSCP_EventCallback_ContentDirectory_SystemUpdateID)(UPnPService*, unsigned) = nullptr;
void (*MSCP_EventCallback_ContentDirectory_TransferIDs)(UPnPService*, char*) = nullptr;

namespace {

constexpr char kContentDirectoryPrefix[] = "urn:schemas-upnp-org:service:ContentDirectory:";
// Must equal the length of the prefix above. The version follows the last colon, so any version of
// the service type matches.
constexpr int kContentDirectoryPrefixLength = 46;
constexpr int kMaxGrantSeconds = 2000000;  // keeps the delay inside the timer's range

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// The first text is counted and need not be terminated, as in header fields; the second is
// terminated. Letters are folded by hand for ASCII alone, so the result does not depend on the
// locale.
bool SameNoCase(const char* a, int aLength, const char* b) {
  int bLength = Length(b);
  if (aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

int AddLine(PacketHeader* p, const char* name, const char* value) {
  return ILibAddHeaderLine(p, name, Length(name), value, Length(value));
}

// A request to the service's event URL with the header lines the caller
// adds; null when the URL is unusable.
PacketHeader* EventRequest(UPnPService* s, const char* method, sockaddr_in* to, char** path) {
  char* host = nullptr;
  unsigned short port = 0;
  *path = nullptr;
  // The path is handed to the caller, who frees it whether or not a request is returned, since a
  // later step can still fail with the path already set.
  if (!MSCP_URLAddress(s->SubscriptionURL, to, &host, &port, path)) return nullptr;
  PacketHeader* p = ILibCreateEmptyPacket();
  char hostLine[32];
  // A dotted IPv4 host with its port needs at most 22 bytes with the terminator: 15 for the
  // address, 1 for the colon, 5 for the port.
  std::snprintf(hostLine, sizeof(hostLine), "%s:%d", host, port);
  std::free(host);
  if (p && (ILibSetVersion(p, "1.1", 3) != 0 ||
            ILibSetDirective(p, method, Length(method), *path, Length(*path)) != 0 ||
            AddLine(p, "HOST", hostLine) != 0)) {
    ILibDestructPacket(p);
    p = nullptr;
  }
  return p;
}

MSCP_ControlPoint* ControlPointOf(UPnPService* s) {
  return s && s->Parent ? s->Parent->ControlPoint : nullptr;
}

// Queues the request; the reference it carries is the caller's.
int Send(UPnPService* s, PacketHeader* p, const sockaddr_in& to, ILibWebClient_OnResponse sink) {
  // Callers do not touch the packet after this call, whatever it returns, so it has to be
  // destroyed here when there is no client to give it to.
  MSCP_ControlPoint* cp = ControlPointOf(s);
  if (!cp) {
    ILibDestructPacket(p);
    return -1;
  }
  // The service and the control point come back to the sinks as user1 and user2.
  return ILibWebClient_PipelineRequest(cp->WebClient, &to, p, sink, s, cp);
}

bool StillListed(MSCP_ControlPoint* cp, UPnPDevice* root) {
  // The entry must be this very tree. The UDN may by now lead to a newer tree, or to the null that
  // Alive stores while a description is being fetched.
  return root->UDN && ILibGetEntry(cp->DeviceTable, root->UDN, Length(root->UDN)) == root;
}

// Handles the answers to first subscriptions and to renewals alike: it records the SID and
// schedules the next renewal from the TIMEOUT. The caller still holds a reference, so the tree
// cannot vanish in here.
void ReadSubscribeAnswer(MSCP_ControlPoint* cp, UPnPService* s, PacketHeader* header) {
  UPnPDevice* root = MSCP_Root(s->Parent);
  for (HeaderField* f = header->FirstField; f; f = f->Next) {
    if (SameNoCase(f->Name, f->NameLength, "SID")) {
      // The first SID stays for the life of the service; the one repeated in a renewal's answer is
      // skipped, so the table gets no second entry.
      if (s->SubscriptionID || f->ValueLength <= 0) continue;
      s->SubscriptionID = strndup(f->Value, static_cast<std::size_t>(f->ValueLength));
      if (s->SubscriptionID) {
        // MSCP_OnEventSink finds the service for an incoming NOTIFY through this entry.
        ILibAddEntry(cp->SubscriptionTable, s->SubscriptionID, f->ValueLength, s);
      }
    } else if (SameNoCase(f->Name, f->NameLength, "TIMEOUT")) {
      int delay = MSCP_RenewDelayMs(f->Value, f->ValueLength);
      // A tree removed meanwhile is not kept alive by renewals.
      if (delay < 0 || !cp->LifeTime || !StillListed(cp, root)) continue;
      // The pending renewal holds a reference of its own, counted in both fields and added just
      // when the timer was really set. MSCP_Renew takes back the event count and passes the other
      // reference on to its request.
      if (ILibLifeTime_AddEx(cp->LifeTime, s, delay, MSCP_Renew, nullptr) == 0) {
        ++root->RefCount;
        ++root->EventRefCount;
      }
    }
  }
}

// The sender (network order) is the host of the service's event URL.
bool FromEventHost(UPnPService* s, std::uint32_t sender) {
  sockaddr_in event{};
  return MSCP_URLAddress(s->SubscriptionURL, &event, nullptr, nullptr, nullptr) &&
         event.sin_addr.s_addr == sender;
}

}  // namespace

// Walks propertyset, property and variable, calling a hook for each known variable in document
// order. The body is parsed in place and written to, so its text is not intact afterwards. A body
// that is empty or not well nested is ignored without an error to the caller.
void MSCP_ProcessEventBody(UPnPService* s, char* body, int length) {
  ILibXMLNode* nodes = length > 0 ? ILibParseXML(body, 0, length) : nullptr;
  if (!nodes) return;
  if (ILibProcessXMLNodeList(nodes) != 0) {
    ILibDestructXMLNodeList(nodes);
    return;
  }
  auto child = [](ILibXMLNode* e) -> ILibXMLNode* {
    ILibXMLNode* n = e->Next;
    return n && n != e->ClosingNode && n->IsStartTag && !ILibXML_IsUnclosed(n) ? n : nullptr;
  };
  auto is = [](ILibXMLNode* n, const char* name) {
    return n->NameLength == Length(name) && std::memcmp(n->Name, name, std::strlen(name)) == 0;
  };
  // Lives outside the loops, so a SystemUpdateID that is not a number reports the last good value
  // in this body, or 0 if there was none.
  unsigned systemUpdateID = 0;
  for (ILibXMLNode* set = nodes; set; set = set->NextSibling) {
    if (!is(set, "propertyset")) continue;
    for (ILibXMLNode* p = child(set); p; p = p->NextSibling) {
      if (!is(p, "property")) continue;
      for (ILibXMLNode* v = child(p); v; v = v->NextSibling) {
        char* text = nullptr;
        int textLength = ILibReadInnerXML(v, &text);
        if (is(v, "ContainerUpdateIDs") || is(v, "TransferIDs")) {
          if (!text) continue;
          // Ends the text in place by overwriting the byte after it. The node list is already
          // built and its names are counted, so the walk goes on unharmed.
          text[textLength] = '\0';
          auto hook = is(v, "TransferIDs") ? MSCP_EventCallback_ContentDirectory_TransferIDs
                                           : MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs;
          if (hook) hook(s, text);
        } else if (is(v, "SystemUpdateID")) {
          std::uint32_t value = 0;
          if (ILibGetULong(text, textLength, &value) == 0) systemUpdateID = value;
          if (MSCP_EventCallback_ContentDirectory_SystemUpdateID) {
            MSCP_EventCallback_ContentDirectory_SystemUpdateID(s, systemUpdateID);
          }
        }
      }
    }
  }
  ILibDestructXMLNodeList(nodes);
}

// Turns a TIMEOUT value into the wait before the next renewal. "Second-180" gives 180 seconds,
// halved to 90000 ms before the floor is applied; "infinite" anywhere in the value, in any case,
// gives -1 for no renewal; a value without digits gives the default.
int MSCP_RenewDelayMs(const char* value, int length) {
  if (!value || length <= 0) return kMSCP_RenewDefaultMs;
  for (int i = 0; i + 8 <= length; ++i) {
    if (SameNoCase(value + i, 8, "infinite")) return -1;  // nothing expires
  }
  int dash = -1;
  // The last dash wins, and without one the digits are read from the start, as dash + 1 is then 0.
  for (int i = 0; i < length; ++i) {
    if (value[i] == '-') dash = i;
  }
  long long seconds = 0;
  int digits = 0;
  for (int i = dash + 1; i < length && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Growth stops once the cap is reached. The largest value that can still arise is 1999999 * 10
    // + 9 = 19999999, so a long row of digits cannot overflow.
    if (seconds < kMaxGrantSeconds) seconds = seconds * 10 + (value[i] - '0');
    ++digits;
  }
  if (digits == 0) return kMSCP_RenewDefaultMs;
  if (seconds > kMaxGrantSeconds) seconds = kMaxGrantSeconds;
  // Renewing at half the granted time leaves the other half for delays. At the cap this is 1000000
  // * 1000 = 1000000000 ms, which fits an int.
  long long delay = seconds / 2 * 1000;
  return delay < kMSCP_RenewFloorMs ? kMSCP_RenewFloorMs : static_cast<int>(delay);
}

// A return of 0 means the request was queued, not that the subscription exists; the device's
// answer arrives later in MSCP_OnSubscribeSink.
int MSCP_SubscribeForUPnPEvents(UPnPService* s) {
  MSCP_ControlPoint* cp = ControlPointOf(s);
  if (!cp || !cp->WebServer) return -1;
  sockaddr_in to{};
  char* path = nullptr;
  PacketHeader* p = EventRequest(s, "SUBSCRIBE", &to, &path);
  if (!p) {
    std::free(path);
    return -1;
  }
  std::free(path);
  // Our address, port and path only: nothing of the device's text.
  char callback[64];
  int n = std::snprintf(callback, sizeof(callback), "<http://%s:%d%s>",
                        s->Parent->InterfaceToHost ? s->Parent->InterfaceToHost : "",
                        ILibWebServer_GetPortNumber(cp->WebServer), kMSCP_EventCallbackPath);
  // A cut-off callback would be an address the device cannot reach, so truncation counts as
  // failure just like a header line that could not be added.
  if (n < 0 || n >= static_cast<int>(sizeof(callback)) || AddLine(p, "NT", "upnp:event") != 0 ||
      AddLine(p, "TIMEOUT", "Second-180") != 0 || AddLine(p, "User-Agent", MSCP_PLATFORM) != 0 ||
      AddLine(p, "CALLBACK", callback) != 0) {
    ILibDestructPacket(p);
    return -1;
  }
  // Taken before sending, because the sink releases one reference when the request ends and the
  // service must live until then.
  MSCP_AddRef(s->Parent);
  if (Send(s, p, to, MSCP_OnSubscribeSink) != 0) {
    // The request was not queued, so no sink will release this reference. A plain decrement undoes
    // it without the chance of destroying the tree the caller is still using.
    --MSCP_Root(s->Parent)->RefCount;
    return -1;
  }
  return 0;
}

// Run by the timer that ReadSubscribeAnswer sets. It inherits the timer's reference to the tree
// and must hand it on or drop it exactly once. Unlike a first subscription, a renewal names the
// SID and carries neither NT nor CALLBACK.
void MSCP_Renew(void* data) {
  auto* s = static_cast<UPnPService*>(data);
  UPnPDevice* root = MSCP_Root(s->Parent);
  --root->EventRefCount;  // the scheduled renewal's reference travels on
  sockaddr_in to{};
  char* path = nullptr;
  PacketHeader* p = EventRequest(s, "SUBSCRIBE", &to, &path);
  std::free(path);
  if (p && (AddLine(p, "SID", s->SubscriptionID ? s->SubscriptionID : "") != 0 ||
            AddLine(p, "TIMEOUT", "Second-180") != 0 ||
            AddLine(p, "User-Agent", MSCP_PLATFORM) != 0)) {
    ILibDestructPacket(p);
    p = nullptr;
  }
  // If queued, the request carries the reference and MSCP_OnSubscribeSink drops it; otherwise it
  // is dropped here, which may destroy the tree, so nothing may use s or root afterwards.
  if (!p || Send(s, p, to, MSCP_OnSubscribeSink) != 0) MSCP_Release(root);
}

// Needs a SID from an earlier answer, else it returns -1. As with subscribing, 0 means queued, and
// the reference is released by MSCP_OnUnSubscribeSink.
int MSCP_UnSubscribeUPnPEvents(UPnPService* s) {
  if (!s || !s->SubscriptionID || !ControlPointOf(s)) return -1;
  sockaddr_in to{};
  char* path = nullptr;
  PacketHeader* p = EventRequest(s, "UNSUBSCRIBE", &to, &path);
  std::free(path);
  if (!p) return -1;
  if (AddLine(p, "User-Agent", MSCP_PLATFORM) != 0 || AddLine(p, "SID", s->SubscriptionID) != 0) {
    ILibDestructPacket(p);
    return -1;
  }
  MSCP_AddRef(s->Parent);
  if (Send(s, p, to, MSCP_OnUnSubscribeSink) != 0) {
    --MSCP_Root(s->Parent)->RefCount;
    return -1;
  }
  return 0;
}

void MSCP_OnSubscribeSink(void*, int, PacketHeader* header, char*, int* beginPointer,
                          int endPointer, int done, void* user1, void* user2, int*) {
  // Calls for a partly received answer are ignored; releasing on one of them would drop the
  // reference too early.
  if (!done) return;
  auto* s = static_cast<UPnPService*>(user1);
  auto* cp = static_cast<MSCP_ControlPoint*>(user2);
  if (beginPointer) *beginPointer = endPointer;
  if (header && header->StatusCode == 200) ReadSubscribeAnswer(cp, s, header);
  // Runs whether the request succeeded or not, since the reference was taken for the request
  // itself. It comes last because it may destroy the service.
  MSCP_Release(s->Parent);
}

void MSCP_OnUnSubscribeSink(void*, int, PacketHeader*, char*, int* beginPointer, int endPointer,
                            int done, void* user1, void*, int*) {
  if (!done) return;
  if (beginPointer) *beginPointer = endPointer;
  MSCP_Release(static_cast<UPnPService*>(user1)->Parent);
}

void MSCP_OnSessionSink(WebSession* session, void* user) {
  // Each new session is pointed at the NOTIFY handler, which reads the control point back from
  // User.
  session->OnReceive = MSCP_OnEventSink;
  session->User = user;
}

// Answers a NOTIFY: the SID selects the service, the sender is checked against it, and a
// ContentDirectory body goes to MSCP_ProcessEventBody. The status is 200 for a known service, even
// one whose body is not looked at, and 412 otherwise.
void MSCP_OnEventSink(WebSession* session, int, PacketHeader* header, char* body,
                      int* beginPointer, int endPointer, int done) {
  if (!done || !header) return;
  auto* cp = static_cast<MSCP_ControlPoint*>(session->User);
  PacketHeader* answer = ILibCreateEmptyPacket();
  if (!answer) return;
  ILibSetVersion(answer, "1.1", 3);
  AddLine(answer, "Server", MSCP_PLATFORM);
  AddLine(answer, "Content-Length", "0");
  UPnPService* s = nullptr;
  for (HeaderField* f = header->FirstField; f; f = f->Next) {
    if (SameNoCase(f->Name, f->NameLength, "SID")) {
      char* value = f->Value;
      // The table is searched by exact bytes, so surrounding space must go first. Trimming moves
      // value, a copy of the pointer, and leaves the header field alone.
      int length = ILibTrimString(&value, f->ValueLength);
      if (cp && cp->SubscriptionTable) {
        s = static_cast<UPnPService*>(ILibGetEntry(cp->SubscriptionTable, value, length));
      }
      break;
    }
  }
  if (s && !FromEventHost(s, ILibWebServer_GetRemoteInterface(session))) {
    std::printf("MSCP: NOTIFY for %s from another host than its event URL's, refused\n",
                s->SubscriptionID ? s->SubscriptionID : "");
    // From here on a wrong sender is treated like an unknown SID and gets the same 412.
    s = nullptr;
  }
  if (!s) {
    ILibSetStatusCode(answer, 412, "Failed", 6);
  } else {
    ILibSetStatusCode(answer, 200, "OK", 2);
    if (s->ServiceType && Length(s->ServiceType) > kContentDirectoryPrefixLength &&
        std::strncmp(s->ServiceType, kContentDirectoryPrefix, kContentDirectoryPrefixLength) == 0) {
      // The body starts at the offset in beginPointer, so this must be read before the line below
      // marks everything as consumed.
      int begin = beginPointer ? *beginPointer : 0;
      if (body) MSCP_ProcessEventBody(s, body + begin, endPointer - begin);
    }
  }
  if (beginPointer) *beginPointer = endPointer;
  ILibWebServer_Send(session, answer);
}
