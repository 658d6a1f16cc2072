// ContentDirectory actions: SOAP requests out over the web client, their
// answers read by the sinks and handed to the caller's callback once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "upnp/ilib_numbers.h"
#include "upnp/ilib_xml.h"
#include "upnp/mscp.h"

// Sends ContentDirectory actions as SOAP requests and turns the answers into callback arguments.
// Each call builds an XML body, and Invoke adds the HTTP head, takes a device reference and queues
// both with an InvokeData that holds the callback and the user value. When the answer is complete,
// the sink works out a code, reads the outputs if that code is 0, and calls back. It then marks
// the bytes as consumed, releases the device and frees the InvokeData. Texts given to a callback
// point into the response buffer and are not separate copies.
const char* const UPNPCP_SOAP_Header =
    "POST %s HTTP/1.1\r\nHost: %s:%d\r\nUser-Agent: %s, UPnP/1.0, KelvaroUPnP/1.0.1799\r\n"
    "SOAPACTION: \"%s#%s\"\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: %d\r\n\r\n";
// Ends inside the opening tag, right after "<u:", so the action name has to follow directly.
const char* const UPNPCP_SOAP_BodyHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:";
// Starts with the ">" that closes the action's end tag, so the text before it must stop at the
// bare action name.
const char* const UPNPCP_SOAP_BodyTail = "></s:Body></s:Envelope>";

namespace {

constexpr int kStatusOK = 200;
// Only Browse treats this status as a refusal without looking at the body; see FailureCode.
constexpr int kStatusForbidden = 403;
constexpr int kRefused = 500;     // a refusal by the server
constexpr int kMalformed = -2;    // a 200 answer without the expected outputs
constexpr int kNoAnswer = -1;

// A formatted text in a buffer sized by a counting pass; null on failure.
template <typename... Args>
char* Format(int* length, const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n < 0) return nullptr;
  // The count from snprintf leaves out the terminator, hence the extra byte. The caller frees the
  // result.
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (!out) return nullptr;
  std::snprintf(out, static_cast<std::size_t>(n) + 1, format, args...);
  *length = n;
  return out;
}

// A null text is sent as an empty one, so its element still appears in the request. The caller
// frees the result; null means failure.
char* Escaped(const char* text) {
  if (!text) text = "";
  int n = ILibXmlEscapeLength(text);
  if (n < 0) return nullptr;
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (out) ILibXmlEscape(out, text);
  return out;
}

// Queues the action; the body is handed over in every case.
int Invoke(UPnPService* service, void* callback, void* user, const char* action, char* body,
           int bodyLength, ILibWebClient_OnResponse sink) {
  // A service without a device or control point leaves cp null and ends in the -1 path below.
  UPnPDevice* device = service ? service->Parent : nullptr;
  MSCP_ControlPoint* cp = device ? device->ControlPoint : nullptr;
  sockaddr_in to{};
  char* host = nullptr;
  char* path = nullptr;
  unsigned short port = 0;
  auto* data = static_cast<InvokeData*>(std::calloc(1, sizeof(InvokeData)));
  int headLength = 0;
  char* head = nullptr;
  // A null body is caught here, so callers can pass on a failed Format without a test of their
  // own.
  if (data && body && cp && cp->WebClient && service->ServiceType &&
      MSCP_URLAddress(service->ControlURL, &to, &host, &port, &path)) {
    head = Format(&headLength, UPNPCP_SOAP_Header, path, host, static_cast<int>(port),
                  MSCP_PLATFORM, service->ServiceType, action, bodyLength);
  }
  // The head already contains copies of both texts, and free accepts null when the address was not
  // read.
  std::free(host);
  std::free(path);
  // Nothing has reached the web client yet, so data and body are freed here.
  if (!head) {
    std::free(data);
    std::free(body);
    return -1;
  }
  data->Callback = callback;
  data->User = user;
  // Taken before the request is queued, because the sink releases it; a sink that ran first would
  // drop a reference nobody had taken.
  MSCP_AddRef(device);
  if (ILibWebClient_PipelineRequestEx(cp->WebClient, &to, head, headLength, 0, body, bodyLength, 0,
                                      sink, service, data) != 0) {
    // The count sits on the root device. It is lowered directly, without going through
    // MSCP_Release.
    --MSCP_Root(device)->RefCount;  // nothing was sent: the reference is undone
    // Only data is freed here; head and body went to the web client with the call.
    std::free(data);
    return -1;
  }
  return 0;
}

// Builds the body of an action without arguments. The caller hands the result to Invoke, which
// takes it over.
char* GetBody(int* length, const char* action, const char* serviceType) {
  char format[160];
  // Doubled percent signs survive this pass, giving "%sGetSortCapabilities
  // xmlns:u=\"%s\"></u:GetSortCapabilities%s" for the second one. The longest action used here,
  // with 21 characters, needs 64 of the 160 bytes.
  std::snprintf(format, sizeof(format), "%%s%s xmlns:u=\"%%s\"></u:%s%%s", action, action);
  return Format(length, format, UPNPCP_SOAP_BodyHead, serviceType ? serviceType : "",
                UPNPCP_SOAP_BodyTail);
}

// Compares case and length exactly but not the prefix, so servers may choose their own namespace
// prefixes.
bool NameIs(const ILibXMLNode* n, const char* name) {
  int length = static_cast<int>(std::strlen(name));
  return n->NameLength == length && std::memcmp(n->Name, name, static_cast<std::size_t>(length)) == 0;
}

// The node list is in document order, so the node after a start tag is its first child unless it
// is the element's own closing node. Null goes in and out without harm, which lets calls be
// chained.
ILibXMLNode* FirstChild(ILibXMLNode* e) {
  ILibXMLNode* n = e ? e->Next : nullptr;
  if (!n || n == e->ClosingNode || !n->IsStartTag || ILibXML_IsUnclosed(n)) return nullptr;
  return n;
}

// Looks along one level of siblings and does not descend.
ILibXMLNode* Child(ILibXMLNode* first, const char* name) {
  for (ILibXMLNode* n = first; n; n = n->NextSibling) {
    if (NameIs(n, name)) return n;
  }
  return nullptr;
}

// The parsed answer; null when it does not parse.
ILibXMLNode* Parse(char* body, int length) {
  if (!body || length <= 0) return nullptr;
  ILibXMLNode* nodes = ILibParseXML(body, 0, length);
  // A non-zero result means the tags do not fit together; the list is freed here because the
  // caller only sees null.
  if (nodes && ILibProcessXMLNodeList(nodes) != 0) {
    ILibDestructXMLNodeList(nodes);
    return nullptr;
  }
  return nodes;
}

// Searches the whole list at every depth, so the envelope around the response need not be walked.
ILibXMLNode* FindElement(ILibXMLNode* nodes, const char* name) {
  for (ILibXMLNode* n = nodes; n; n = n->Next) {
    if (n->IsStartTag && NameIs(n, name)) return n;
  }
  return nullptr;
}

unsigned Number(ILibXMLNode* e) {
  char* text = nullptr;
  int length = ILibReadInnerXML(e, &text);
  std::uint32_t value = 0;
  // A missing or unreadable number counts as 0 and does not make the answer malformed.
  if (ILibGetULong(text, length, &value) != 0) value = 0;
  return value;
}

// The inner text terminated and unescaped in place; null when empty.
char* InPlaceText(ILibXMLNode* e) {
  char* text = nullptr;
  int length = ILibReadInnerXML(e, &text);
  if (length <= 0) return nullptr;
  // Overwrites the byte after the inner text, where the closing tag starts, so other values should
  // be read before this.
  text[length] = '\0';
  ILibInPlaceXmlUnEscape(text);
  return text;
}

// Code for an answer that is not a 200 (or none); 0 for a 200.
int FailureCode(int interruptCode, PacketHeader* header, char* buffer, int begin, int end,
                bool forbiddenIsRefusal) {
  // Without a header there was no answer: the interrupt code is passed on, or -1 if that is 0, so
  // the caller never takes it for success.
  if (!header) return interruptCode ? interruptCode : kNoAnswer;
  if (header->StatusCode == kStatusOK) return 0;
  if (forbiddenIsRefusal && header->StatusCode == kStatusForbidden) return kRefused;
  // Other statuses are decided by the fault in the body; an empty body gives 500.
  return MSCP_GetErrorCode(buffer ? buffer + begin : nullptr, end - begin);
}

struct BrowseOutputs {
  char* Result = nullptr;
  unsigned NumberReturned = 0, TotalMatches = 0, UpdateID = 0;
};

// Accepts the outputs in whatever order they come and returns 0 only if four known elements were
// counted.
int ReadBrowse(char* body, int length, BrowseOutputs* out) {
  ILibXMLNode* nodes = Parse(body, length);
  ILibXMLNode* response = nodes ? FindElement(nodes, "BrowseResponse") : nullptr;
  int known = 0;
  ILibXMLNode* result = nullptr;
  for (ILibXMLNode* c = FirstChild(response); c; c = c->NextSibling) {
    if (NameIs(c, "Result")) {
      result = c;
    } else if (NameIs(c, "NumberReturned")) {
      out->NumberReturned = Number(c);
    } else if (NameIs(c, "TotalMatches")) {
      out->TotalMatches = Number(c);
    } else if (NameIs(c, "UpdateID")) {
      out->UpdateID = Number(c);
    } else {
      // Jumps over the count below, so additional elements from a server do no harm.
      continue;
    }
    ++known;
  }
  // Terminated last: the numbers after it are read from the same bytes.
  if (result) out->Result = InPlaceText(result);
  // Result points into body and not into the nodes, so it stays usable after they are freed.
  if (nodes) ILibDestructXMLNodeList(nodes);
  return response && known == 4 ? 0 : kMalformed;
}

struct GetOutput {
  char* Text = nullptr;
  unsigned Number = 0;
};

// The output must occur exactly once. An empty text still returns 0 and leaves Text null, so
// callbacks must accept null on success.
int ReadGet(char* body, int length, const char* response, const char* output, bool isNumber,
            GetOutput* out) {
  ILibXMLNode* nodes = Parse(body, length);
  ILibXMLNode* r = nodes ? FindElement(nodes, response) : nullptr;
  int count = 0;
  ILibXMLNode* found = nullptr;
  for (ILibXMLNode* c = FirstChild(r); c; c = c->NextSibling) {
    if (NameIs(c, output)) {
      found = c;
      ++count;
    }
  }
  if (found && count == 1) {
    if (isNumber) {
      out->Number = Number(found);
    } else {
      out->Text = InPlaceText(found);
    }
  }
  if (nodes) ILibDestructXMLNodeList(nodes);
  return count == 1 ? 0 : kMalformed;
}

// The order matters: the values index the two name tables in GetSink.
enum class GetKind { UpdateID, SortCaps, SearchCaps };

void GetSink(GetKind kind, int interruptCode, PacketHeader* header, char* buffer, int* beginPointer,
             int endPointer, void* user1, void* user2) {
  auto* service = static_cast<UPnPService*>(user1);
  auto* data = static_cast<InvokeData*>(user2);
  if (!data) return;
  // The answer lies between begin and endPointer in buffer; a missing beginPointer means it starts
  // at 0.
  int begin = beginPointer ? *beginPointer : 0;
  if (data->Callback) {
    int code = FailureCode(interruptCode, header, buffer, begin, endPointer, false);
    GetOutput out;
    if (code == 0) {
      static const char* const kResponse[] = {"GetSystemUpdateIDResponse",
                                              "GetSortCapabilitiesResponse",
                                              "GetSearchCapabilitiesResponse"};
      static const char* const kOutput[] = {"Id", "SortCaps", "SearchCaps"};
      int k = static_cast<int>(kind);
      code = ReadGet(buffer ? buffer + begin : nullptr, endPointer - begin, kResponse[k], kOutput[k],
                     kind == GetKind::UpdateID, &out);
      if (code != 0) out = GetOutput();
    }
    // Callback is stored as a plain pointer, so kind alone tells which signature to cast it back
    // to; it must match what the Invoke function stored.
    if (kind == GetKind::UpdateID) {
      reinterpret_cast<MSCP_UpdateIDCallback>(data->Callback)(service, code, data->User, out.Number);
    } else {
      reinterpret_cast<MSCP_TextCallback>(data->Callback)(service, code, data->User, out.Text);
    }
  }
  // Reports the whole answer as consumed, even when it was malformed.
  if (beginPointer) *beginPointer = endPointer;
  // Follows the callback, which still receives the service; this may be the last reference, so
  // service is not used afterwards.
  MSCP_Release(service->Parent);
  std::free(data);
}

}  // namespace

// 0 means the request was queued and the result arrives through the callback; -1 means it was not
// queued.
int MSCP_Invoke_ContentDirectory_Browse(UPnPService* service, MSCP_BrowseCallback callback,
                                        void* user, const char* objectID, const char* browseFlag,
                                        const char* filter, unsigned startingIndex,
                                        unsigned requestedCount, const char* sortCriteria) {
  if (!service) return -1;
  char* id = Escaped(objectID);
  char* flag = Escaped(browseFlag);
  char* f = Escaped(filter);
  char* sort = Escaped(sortCriteria);
  int length = 0;
  char* body = nullptr;
  // If one text could not be escaped, body stays null and Invoke returns -1.
  if (id && flag && f && sort) {
    body = Format(&length,
                  "%sBrowse xmlns:u=\"%s\"><ObjectID>%s</ObjectID><BrowseFlag>%s</BrowseFlag>"
                  "<Filter>%s</Filter><StartingIndex>%u</StartingIndex><RequestedCount>%u"
                  "</RequestedCount><SortCriteria>%s</SortCriteria></u:Browse%s",
                  UPNPCP_SOAP_BodyHead, service->ServiceType ? service->ServiceType : "", id, flag,
                  f, startingIndex, requestedCount, sort, UPNPCP_SOAP_BodyTail);
  }
  std::free(id);
  std::free(flag);
  std::free(f);
  std::free(sort);
  return Invoke(service, reinterpret_cast<void*>(callback), user, "Browse", body, length,
                MSCP_Invoke_ContentDirectory_Browse_Sink);
}

// The action name in the body and the one given to Invoke for the SOAPACTION line must be the
// same.
int MSCP_Invoke_ContentDirectory_GetSystemUpdateID(UPnPService* service,
                                                   MSCP_UpdateIDCallback callback, void* user) {
  if (!service) return -1;
  int length = 0;
  char* body = GetBody(&length, "GetSystemUpdateID", service->ServiceType);
  return Invoke(service, reinterpret_cast<void*>(callback), user, "GetSystemUpdateID", body, length,
                MSCP_Invoke_ContentDirectory_GetSystemUpdateID_Sink);
}

// Uses the text callback, which must go with the SortCaps sink, since the type is lost on the way.
int MSCP_Invoke_ContentDirectory_GetSortCapabilities(UPnPService* service,
                                                     MSCP_TextCallback callback, void* user) {
  if (!service) return -1;
  int length = 0;
  char* body = GetBody(&length, "GetSortCapabilities", service->ServiceType);
  return Invoke(service, reinterpret_cast<void*>(callback), user, "GetSortCapabilities", body,
                length, MSCP_Invoke_ContentDirectory_GetSortCapabilities_Sink);
}

// Works like the sort request, with its own action name and sink.
int MSCP_Invoke_ContentDirectory_GetSearchCapabilities(UPnPService* service,
                                                       MSCP_TextCallback callback, void* user) {
  if (!service) return -1;
  int length = 0;
  char* body = GetBody(&length, "GetSearchCapabilities", service->ServiceType);
  return Invoke(service, reinterpret_cast<void*>(callback), user, "GetSearchCapabilities", body,
                length, MSCP_Invoke_ContentDirectory_GetSearchCapabilities_Sink);
}

// user2 is the address of the request's slot; the slot is emptied before
// the callback, so a second call for the same request finds it empty.
void MSCP_Invoke_ContentDirectory_Browse_Sink(void*, int interruptCode, PacketHeader* header,
                                              char* buffer, int* beginPointer, int endPointer,
                                              int done, void* user1, void* user2, int*) {
  // Waits for the complete answer; until then nothing is consumed or released.
  if (!done) return;
  auto** slot = static_cast<void**>(user2);
  auto* data = slot ? static_cast<InvokeData*>(*slot) : nullptr;
  if (!data) {
    std::printf("\tMSCP_Invoke_ContentDirectory_Browse_Sink _InvokeData = NULL\n");
    return;
  }
  *slot = nullptr;
  auto* service = static_cast<UPnPService*>(user1);
  auto callback = reinterpret_cast<MSCP_BrowseCallback>(data->Callback);
  int begin = beginPointer ? *beginPointer : 0;
  if (callback) {
    // Here 403 is reported as 500 without parsing the body, unlike in GetSink.
    int code = FailureCode(interruptCode, header, buffer, begin, endPointer, true);
    BrowseOutputs out;
    if (code == 0) {
      code = ReadBrowse(buffer ? buffer + begin : nullptr, endPointer - begin, &out);
      // Clears outputs that were read before the answer proved malformed, so the callback sees
      // zeros and null along with the error.
      if (code != 0) out = BrowseOutputs();
    }
    callback(service, code, data->User, out.Result, out.NumberReturned, out.TotalMatches,
             out.UpdateID);
  }
  if (beginPointer) *beginPointer = endPointer;
  // Comes after the callback for the same reason as in GetSink: the service may go with the
  // device.
  MSCP_Release(service->Parent);
  std::free(data);
}

void MSCP_Invoke_ContentDirectory_GetSystemUpdateID_Sink(void*, int interruptCode,
                                                         PacketHeader* header, char* buffer,
                                                         int* beginPointer, int endPointer,
                                                         int done, void* user1, void* user2,
                                                         int*) {
  // An unfinished answer is left alone, so the reference and the data stay in place for the final
  // call.
  if (done) {
    GetSink(GetKind::UpdateID, interruptCode, header, buffer, beginPointer, endPointer, user1,
            user2);
  }
}

void MSCP_Invoke_ContentDirectory_GetSortCapabilities_Sink(void*, int interruptCode,
                                                           PacketHeader* header, char* buffer,
                                                           int* beginPointer, int endPointer,
                                                           int done, void* user1, void* user2,
                                                           int*) {
  if (done) {
    GetSink(GetKind::SortCaps, interruptCode, header, buffer, beginPointer, endPointer, user1,
            user2);
  }
}

void MSCP_Invoke_ContentDirectory_GetSearchCapabilities_Sink(void*, int interruptCode,
                                                             PacketHeader* header, char* buffer,
                                                             int* beginPointer, int endPointer,
                                                             int done, void* user1, void* user2,
                                                             int*) {
  if (done) {
    GetSink(GetKind::SearchCaps, interruptCode, header, buffer, beginPointer, endPointer, user1,
            user2);
  }
}

// Only the nine-character detail element "MSCP_Erro" carries a code here;
// any other fault, a standard UPnPError included, is a refusal (500).
int MSCP_GetErrorCode(char* body, int length) {
  ILibXMLNode* nodes = Parse(body, length);
  // Covers an empty body as well as one that does not parse.
  if (!nodes) return kRefused;
  ILibXMLNode* n = Child(nodes, "Envelope");
  // Goes down one level per name; once a level is missing, n stays null and the result remains
  // 500.
  for (const char* name : {"Body", "Fault", "detail"}) n = n ? Child(FirstChild(n), name) : nullptr;
  ILibXMLNode* code = nullptr;
  // Ends at the first matching detail element that has an errorCode child.
  for (ILibXMLNode* c = n ? FirstChild(n) : nullptr; c && !code; c = c->NextSibling) {
    if (c->NameLength == 9 && std::memcmp(c->Name, "MSCP_Error", 9) == 0) {
      code = Child(FirstChild(c), "errorCode");
    }
  }
  int result = kRefused;
  if (code) {
    char* text = nullptr;
    int textLength = ILibReadInnerXML(code, &text);
    if (text) {
      text[textLength] = '\0';
      result = static_cast<int>(std::strtol(text, nullptr, 10));
    }
  }
  // Freed last, because code and the loop variables point into this list.
  ILibDestructXMLNodeList(nodes);
  return result;
}

// Does nothing for a control point without a web client.
void kq_MSCP_close_socket_with_info(MSCP_ControlPoint* cp, const char* ip, unsigned short port) {
  if (cp && cp->WebClient) kq_ILibWebClient_close_socket(cp->WebClient, ip, port);
}
