// Device descriptions into device trees and service descriptions into their
// service records, parsed in place. Trees are bounded in depth, in devices
// and in services per device, and every service URL must be usable.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upnp/ilib_xml.h"
#include "upnp/mscp.h"

namespace {

// Node names are counted, not terminated, so the length is compared before the bytes. This also
// keeps "device" from matching "deviceList", which starts with the same six letters.
bool NameIs(const ILibXMLNode* n, const char* name) {
  int length = static_cast<int>(std::strlen(name));
  return n->NameLength == length && std::memcmp(n->Name, name, static_cast<std::size_t>(length)) == 0;
}

// The node after a start tag in document order is its first child, unless it is the element's own
// closing tag, as in an empty element. An unclosed child gives null as well, so callers can loop
// from here over NextSibling without testing for an empty or broken element.
ILibXMLNode* FirstChild(ILibXMLNode* e) {
  ILibXMLNode* n = e->Next;
  if (!n || n == e->ClosingNode || !n->IsStartTag || ILibXML_IsUnclosed(n)) return nullptr;
  return n;
}

// The first element of the document, past nodes named "!...".
ILibXMLNode* RootElement(ILibXMLNode* first) {
  ILibXMLNode* n = first;
  while (n && n->IsStartTag && n->NameLength > 0 && n->Name[0] == '!') n = n->NextSibling;
  // A closing tag or a node with an empty name cannot be the root, so such a document counts as
  // having none.
  return n && n->IsStartTag && n->NameLength > 0 ? n : nullptr;
}

// A new copy of the element's inner text, entities replaced.
char* Text(ILibXMLNode* e) {
  // inner is set to point at text that is not terminated, which is why the length is carried
  // separately and the text copied. An empty element yields an empty string, not null; null means
  // the allocation failed. The caller owns the result.
  char* inner = nullptr;
  int length = ILibReadInnerXML(e, &inner);
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!out) return nullptr;
  if (length > 0) std::memcpy(out, inner, static_cast<std::size_t>(length));
  // The terminator goes in before the unescaping, which gets no length and has to find the end of
  // the text itself.
  out[length] = '\0';
  ILibInPlaceXmlUnEscape(out);
  return out;
}

// A later element replaces an earlier one.
void Keep(char** field, char* text) {
  // The field takes ownership of the text. A null text clears the field, which ParseChild uses to
  // drop an earlier UDN, and a field still null from calloc is fine to free.
  std::free(*field);
  *field = text;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A URL's text without surrounding white space, resolved against the base.
char* ResolvedText(ILibXMLNode* e, const char* base) {
  // Trimming moves start forward and cuts the end inside the copy, so the original pointer is kept
  // in text for the free. Text of white space alone becomes an empty reference, which is still
  // resolved against the base.
  char* text = Text(e);
  if (!text) return nullptr;
  char* start = text;
  while (Blank(*start)) ++start;
  std::size_t length = std::strlen(start);
  while (length > 0 && Blank(start[length - 1])) start[--length] = '\0';
  char* url = MSCP_ResolveURL(base, start);
  std::free(text);
  return url;
}

// The state one description shares through the whole recursion. ParseDevice, ParseChild and
// ParseService get the same pointer, so the device count and the failure reason cover the complete
// tree rather than one branch.
struct TreeBuild {
  MSCP_ControlPoint* cp;
  const char* location;
  const char* base;
  int maxAge;
  char localAddress[16];
  int devices;
  // Points to a string literal and is not freed. Null after a failed parse means memory ran out,
  // and MSCP_ParseDescription then does not refuse the location.
  const char* failure;
};

// Returns a service whose four texts are all set and whose URLs passed both checks, or null.
// Parent and Next are left for ParseChild to fill in. One bad service makes ParseChild return
// false, which rejects the whole description.
UPnPService* ParseService(ILibXMLNode* e, TreeBuild* b) {
  auto* s = static_cast<UPnPService*>(std::calloc(1, sizeof(UPnPService)));
  if (!s) return nullptr;
  for (ILibXMLNode* c = FirstChild(e); c; c = c->NextSibling) {
    if (NameIs(c, "serviceType")) {
      Keep(&s->ServiceType, Text(c));
    } else if (NameIs(c, "SCPDURL")) {
      Keep(&s->SCPDURL, ResolvedText(c, b->base));
    } else if (NameIs(c, "controlURL")) {
      Keep(&s->ControlURL, ResolvedText(c, b->base));
    } else if (NameIs(c, "eventSubURL")) {
      Keep(&s->SubscriptionURL, ResolvedText(c, b->base));
    }
  }
  // The checks build on each other: the URL tests need the pointers that the first one proves to
  // be set. The reason is gathered in a local so that a single cleanup below serves each case.
  const char* failure = nullptr;
  if (!s->ServiceType || !s->SCPDURL || !s->ControlURL || !s->SubscriptionURL) {
    failure = "a service lacks serviceType, SCPDURL, controlURL or eventSubURL";
  } else if (!MSCP_IsUsableServiceURL(s->SCPDURL) || !MSCP_IsUsableServiceURL(s->ControlURL) ||
             !MSCP_IsUsableServiceURL(s->SubscriptionURL)) {
    failure = "a service URL is not http to a dotted IPv4 host in URL characters";
  } else if (!MSCP_SameHost(s->SCPDURL, b->location) ||
             !MSCP_SameHost(s->ControlURL, b->location) ||
             !MSCP_SameHost(s->SubscriptionURL, b->location)) {
    // Requests go only to the host the description came from.
    failure = "a service URL names a host other than the description's";
  }
  if (failure) {
    b->failure = failure;
    std::free(s->ServiceType);
    std::free(s->SCPDURL);
    std::free(s->ControlURL);
    std::free(s->SubscriptionURL);
    std::free(s);
    return nullptr;
  }
  return s;
}

// CustomTags is a table of tables: the namespace leads to an inner table, and there "X_DLNADOC"
// leads to the text. The prefix is looked up rather than compared, since a document may bind any
// prefix to the namespace. Failures here just lose the tag and do not reject the device.
void KeepCustomTag(UPnPDevice* d, ILibXMLNode* c) {
  const char* ns = ILibXML_LookupNamespace(c, c->Prefix, c->PrefixLength);
  if (!ns || std::strcmp(ns, kMSCP_DlnaDeviceNamespace) != 0) return;
  int nsLength = static_cast<int>(std::strlen(ns));
  auto* inner = static_cast<HashTree*>(ILibGetEntry(d->CustomTags, ns, nsLength));
  if (!inner) {
    inner = ILibInitHashTree();
    if (!inner) return;
    // An inner table that could not be listed has no other owner, so it is destroyed at once.
    if (ILibAddEntry(d->CustomTags, ns, nsLength, inner) != 0) {
      ILibDestroyHashTree(inner);
      return;
    }
  }
  char* text = Text(c);
  if (!text) return;
  // A repeated tag replaces the earlier text. From here until the add succeeds the table still
  // holds the freed pointer, so a failed add must delete the entry as well as free the new text.
  std::free(ILibGetEntry(inner, "X_DLNADOC", 9));
  if (ILibAddEntry(inner, "X_DLNADOC", 9, text) != 0) {
    ILibDeleteEntry(inner, "X_DLNADOC", 9);
    std::free(text);
  }
}

UPnPDevice* ParseDevice(ILibXMLNode* e, TreeBuild* b, int depth);

// Stores one child element of a device; unknown names are ignored. False aborts the whole tree and
// comes from a failed embedded device or service, or from too many services. A missing plain text
// does not give false; ParseDevice checks the required ones at the end.
bool ParseChild(UPnPDevice* d, ILibXMLNode* c, TreeBuild* b, int depth, int* services) {
  // Elements that need a plain copy are matched through pointers to members, so another such text
  // takes one more row here and a field in UPnPDevice.
  static const struct {
    const char* name;
    char* UPnPDevice::*field;
  } kTexts[] = {
      {"deviceType", &UPnPDevice::DeviceType},     {"friendlyName", &UPnPDevice::FriendlyName},
      {"manufacturer", &UPnPDevice::ManufacturerName},
      {"manufacturerURL", &UPnPDevice::ManufacturerURL},
      {"modelDescription", &UPnPDevice::ModelDescription},
      {"modelName", &UPnPDevice::ModelName},      {"modelNumber", &UPnPDevice::ModelNumber},
      {"modelURL", &UPnPDevice::ModelURL},
  };
  for (const auto& t : kTexts) {
    if (NameIs(c, t.name)) {
      Keep(&(d->*t.field), Text(c));
      return true;
    }
  }
  if (NameIs(c, "UDN")) {
    char* text = Text(c);
    // The length is tested with the prefix still on: "uuid:" alone has 5 characters and is
    // refused, while "uuid:a" has 6 and is kept as "a". A refused UDN also clears one read
    // earlier, and the device then fails the final check in ParseDevice.
    if (text && std::strlen(text) >= 6) {
      const char* udn = std::strncmp(text, "uuid:", 5) == 0 ? text + 5 : text;
      // Source and target overlap in the same allocation, so this has to be memmove. Shifting the
      // text to the front keeps the pointer that malloc returned, which Keep must be able to free
      // later; the extra byte is the terminator.
      std::memmove(text, udn, std::strlen(udn) + 1);
      Keep(&d->UDN, text);
    } else {
      std::free(text);
      Keep(&d->UDN, nullptr);
    }
  } else if (NameIs(c, "presentationURL")) {
    Keep(&d->PresentationURL, ResolvedText(c, b->base));
  } else if (NameIs(c, "X_DLNADOC")) {
    KeepCustomTag(d, c);
  } else if (NameIs(c, "deviceList")) {
    for (ILibXMLNode* x = FirstChild(c); x; x = x->NextSibling) {
      if (!NameIs(x, "device")) continue;
      UPnPDevice* child = ParseDevice(x, b, depth + 1);
      if (!child) return false;
      child->Parent = d;
      // Putting each device in front reverses the document order: A, B, C end up as C, B, A. The
      // services below are linked the same way.
      child->Next = d->EmbeddedDevices;
      d->EmbeddedDevices = child;
    }
  } else if (NameIs(c, "serviceList")) {
    for (ILibXMLNode* x = FirstChild(c); x; x = x->NextSibling) {
      if (!NameIs(x, "service")) continue;
      // The counter belongs to ParseDevice, so several serviceList elements in one device share a
      // single limit. It is checked before the service is parsed, so nothing has to be freed here.
      if (++*services > kMSCP_MaxServicesPerDevice) {
        b->failure = "more services in a device than allowed";
        return false;
      }
      UPnPService* s = ParseService(x, b);
      if (!s) return false;
      s->Parent = d;
      s->Next = d->Services;
      d->Services = s;
    }
  }
  return true;
}

// Builds one device with its services and embedded devices, calling itself through ParseChild. It
// returns a complete device or null; on failure everything linked to it so far goes with it, and
// each caller up to the root gives up in turn.
UPnPDevice* ParseDevice(ILibXMLNode* e, TreeBuild* b, int depth) {
  if (depth > kMSCP_MaxDeviceDepth) {
    b->failure = "devices nested deeper than allowed";
    return nullptr;
  }
  // Siblings and nested devices all add to this count and it is not lowered again, so it bounds
  // the work for the whole document, while depth bounds the recursion on the stack.
  if (++b->devices > kMSCP_MaxDevicesPerTree) {
    b->failure = "more devices than allowed";
    return nullptr;
  }
  auto* d = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
  if (!d) return nullptr;
  d->CustomTags = ILibInitHashTree();
  d->MaxAge = b->maxAge;
  d->ControlPoint = b->cp;
  d->InterfaceToHost = strdup(b->localAddress);
  // If either allocation failed, the loop is skipped and no reason is set, so the failure is
  // reported as lack of memory.
  bool ok = d->CustomTags && d->InterfaceToHost;
  int services = 0;
  for (ILibXMLNode* c = FirstChild(e); c && ok; c = c->NextSibling) {
    ok = ParseChild(d, c, b, depth, &services);
  }
  // Tested after all children, because the elements may come in any order. The test on ok keeps a
  // reason set further down from being overwritten.
  if (ok && (!d->DeviceType || !d->UDN)) {
    b->failure = "a device lacks deviceType or a UDN of 6 characters or more";
    ok = false;
  }
  if (!ok) {
    MSCP_DestructUPnPDevice(d);
    return nullptr;
  }
  return d;
}

// Parsed, well nested, with namespaces; null when not.
ILibXMLNode* ParseDocument(char* buffer, int offset, int length) {
  // The parse works on the buffer itself, and the nodes' names and texts are read from there. The
  // buffer must therefore stay in place and unchanged until the node list is destroyed.
  ILibXMLNode* nodes = ILibParseXML(buffer, offset, length);
  if (!nodes) return nullptr;
  if (ILibProcessXMLNodeList(nodes) != 0) {
    ILibDestructXMLNodeList(nodes);
    return nullptr;
  }
  // KeepCustomTag depends on this table when it looks up a tag's prefix.
  ILibXML_BuildNamespaceLookupTable(nodes);
  return nodes;
}

// Counts first, then fills an array of exactly that size. A list without values, or a failed
// allocation, returns before the old array is touched, so the variable keeps what it had.
void ParseAllowedValues(UPnPStateVariable* v, ILibXMLNode* list) {
  int count = 0;
  for (ILibXMLNode* x = FirstChild(list); x; x = x->NextSibling) count += NameIs(x, "allowedValue");
  if (count == 0) return;
  auto* values = static_cast<char**>(std::calloc(static_cast<std::size_t>(count), sizeof(char*)));
  if (!values) return;
  // A second list replaces the first.
  for (int i = 0; i < v->AllowedValueCount; ++i) std::free(v->AllowedValues[i]);
  std::free(v->AllowedValues);
  // Filled from the back, so the values end up in reverse document order: for a, b, c the array
  // holds c, b, a. Both loops use the same test, so i ends at 0.
  int i = count;
  for (ILibXMLNode* x = FirstChild(list); x; x = x->NextSibling) {
    if (NameIs(x, "allowedValue")) values[--i] = Text(x);
  }
  v->AllowedValues = values;
  v->AllowedValueCount = count;
}

UPnPStateVariable* ParseStateVariable(UPnPService* s, ILibXMLNode* e) {
  auto* v = static_cast<UPnPStateVariable*>(std::calloc(1, sizeof(UPnPStateVariable)));
  if (!v) return nullptr;
  v->Parent = s;
  for (ILibXMLNode* c = FirstChild(e); c; c = c->NextSibling) {
    if (NameIs(c, "name")) {
      Keep(&v->Name, Text(c));
    } else if (NameIs(c, "allowedValueList")) {
      ParseAllowedValues(v, c);
    } else if (NameIs(c, "allowedValueRange")) {
      for (ILibXMLNode* r = FirstChild(c); r; r = r->NextSibling) {
        if (NameIs(r, "minimum")) Keep(&v->Minimum, Text(r));
        if (NameIs(r, "maximum")) Keep(&v->Maximum, Text(r));
        if (NameIs(r, "step")) Keep(&v->Step, Text(r));
      }
    }
  }
  return v;
}

}  // namespace

// Returns the root of a tree the caller owns, or null. barred is set when the text gives no usable
// document or holds no device element; a device that is found but rejected leaves it false and is
// handled through MSCP_RefuseLocation.
UPnPDevice* MSCP_ParseDescription(MSCP_ControlPoint* cp, char* buffer, int offset, int length,
                                  const char* locationURL, int maxAge, std::uint32_t localAddress,
                                  bool* barred) {
  *barred = false;
  ILibXMLNode* nodes = ParseDocument(buffer, offset, length);
  ILibXMLNode* root = nodes ? RootElement(nodes) : nullptr;
  ILibXMLNode* device = nullptr;
  ILibXMLNode* urlBase = nullptr;
  // Both elements are found before the device is parsed, since URLBase may stand after it and the
  // service URLs need it. The first of each name counts.
  for (ILibXMLNode* c = root ? FirstChild(root) : nullptr; c; c = c->NextSibling) {
    if (!urlBase && NameIs(c, "URLBase")) urlBase = c;
    if (!device && NameIs(c, "device")) device = c;
  }
  if (!device) {
    if (nodes) ILibDestructXMLNodeList(nodes);
    *barred = true;
    return nullptr;
  }
  // Without a URLBase references resolve against the location; an empty
  // one resolves to the location itself.
  char* base = urlBase ? ResolvedText(urlBase, locationURL) : strdup(locationURL);
  TreeBuild b{};
  b.cp = cp;
  b.location = locationURL;
  b.base = base;
  b.maxAge = maxAge;
  const auto* a = reinterpret_cast<const unsigned char*>(&localAddress);
  std::snprintf(b.localAddress, sizeof(b.localAddress), "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  // The root device is at depth 1, so kMSCP_MaxDeviceDepth counts the root as well.
  UPnPDevice* tree = base ? ParseDevice(device, &b, 1) : nullptr;
  if (!tree) {
    std::printf("MSCP: description at %s rejected: %s\n", locationURL,
                b.failure ? b.failure : "no memory");
    // Its text decides: the same description is not fetched again soon.
    if (cp && b.failure) MSCP_RefuseLocation(cp, locationURL, maxAge);
  }
  std::free(base);
  // The tree holds its own copies of all texts, so it outlives both the nodes and the buffer.
  ILibDestructXMLNodeList(nodes);
  return tree;
}

// Adds the actions and state variables to a service that already exists. It returns -1 when there
// is no usable root element and 0 otherwise, even if neither list was found. The root's name is
// not checked.
int MSCP_ParseSCPD(UPnPService* service, char* buffer, int offset, int length) {
  ILibXMLNode* nodes = ParseDocument(buffer, offset, length);
  ILibXMLNode* root = nodes ? RootElement(nodes) : nullptr;
  if (!root) {
    if (nodes) ILibDestructXMLNodeList(nodes);
    return -1;
  }
  for (ILibXMLNode* c = FirstChild(root); c; c = c->NextSibling) {
    if (NameIs(c, "actionList")) {
      for (ILibXMLNode* x = FirstChild(c); x; x = x->NextSibling) {
        if (!NameIs(x, "action")) continue;
        auto* a = static_cast<UPnPAction*>(std::calloc(1, sizeof(UPnPAction)));
        if (!a) break;
        for (ILibXMLNode* n = FirstChild(x); n; n = n->NextSibling) {
          if (NameIs(n, "name")) Keep(&a->Name, Text(n));
        }
        // New entries go in front of those the service already has, so the order is reversed, and
        // parsing a second document for the same service adds to the lists instead of replacing
        // them.
        a->Next = service->Actions;
        service->Actions = a;
      }
    } else if (NameIs(c, "serviceStateTable")) {
      for (ILibXMLNode* x = FirstChild(c); x; x = x->NextSibling) {
        if (!NameIs(x, "stateVariable")) continue;
        UPnPStateVariable* v = ParseStateVariable(service, x);
        if (!v) break;
        v->Next = service->StateVariables;
        service->StateVariables = v;
      }
    }
  }
  ILibDestructXMLNodeList(nodes);
  return 0;
}
