// Media objects: one allocation per object holding its texts, the class
// tables, DIDL-Lite elements read into an object, references, copies and
// the resource choice.
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "upnp/ilib_numbers.h"
#include "upnp/ilib_xml.h"
#include "upnp/mmscp.h"

// Turns a parsed DIDL-Lite element into a media object whose texts normally sit in the same
// allocation, behind the struct. Creation gathers pointers into the XML text in a Working record;
// Build measures them, allocates once and lets a fixup function place each text. Resources stay a
// linked list of separate allocations owned by the object. A clone either copies the whole block
// and shifts its pointers or runs Build again. Objects are reference counted, and the final
// release frees the resources and drops the hold on the parent of ServiceObject.
const char* const MMSCP_CLASS_OBJECT_TYPE[3] = {"object", "item", "container"};
// The position in the table is the stored number, so reordering entries changes the meaning of
// MediaClass. The empty text keeps 0 free for "no major class".
const char* const MMSCP_CLASS_MAJOR_TYPE[13] = {
    "",         "imageItem",         "audioItem", "videoItem", "playlistItem",
    "textItem", "person",            "playlistContainer",     "album",
    "genre",    "storageSystem",     "storageVolume",         "storageFolder"};
// The count 13 is repeated in MMSCP_ParseClass and has to change together with the table.
const char* const MMSCP_CLASS_MINOR_TYPE[13] = {
    "",      "photo",          "musicTrack",    "audioBroadcast", "audioBook",
    "movie", "videoBroadcast", "musicVideClip", "musicArtist",    "musicAlbum",
    "photoAlbum", "musicGenre", "movieGenre"};
const char* const MMSCP_TRUE_STRINGS[3] = {"1", "true", "yes"};
const char* const MMSCP_FALSE_STRINGS[3] = {"0", "false", "no"};

namespace {

constexpr int kSpareBytes = 4;

// The name is not terminated, so the lengths are compared first; otherwise a name "res" would
// match "resolution".
bool NameIs(const char* name, int length, const char* want) {
  return static_cast<int>(std::strlen(want)) == length && strncasecmp(name, want, length) == 0;
}

// "prefix:name" of a node, ignoring case; a node without a prefix never matches.
bool TagIs(const ILibXMLNode* n, const char* prefix, const char* name) {
  return n->Prefix && NameIs(n->Prefix, n->PrefixLength, prefix) &&
         NameIs(n->Name, n->NameLength, name);
}

// Terminates an attribute's value in place (over its closing quote).
char* AttrValue(ILibXMLAttribute* a) {
  a->Value[a->ValueLength] = '\0';
  return a->Value;
}

// The element's inner text, terminated in place; null for an element
// without one.
char* InnerText(ILibXMLNode* n) {
  char* text = nullptr;
  int length = ILibReadInnerXML(n, &text);
  if (!text) return nullptr;
  text[length] = '\0';
  return text;
}

bool IsTrue(const char* value) { return MMSCP_FindStringInArray(value, MMSCP_TRUE_STRINGS, 3) >= 0; }

// Anything but "1", "true" or "yes" clears the bit, so an unknown value turns off a flag that was
// set by default.
void SetFlag(std::uint32_t* flags, std::uint32_t bit, const char* value) {
  if (IsTrue(value)) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// Leading decimal digits, clamped to INT32_MAX; 0 when none.
std::int32_t LeadingNumber(const char* text) {
  long long v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Tested after each digit, so v cannot overflow however long the number is; "3000000000" gives
    // 2147483647.
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<std::int32_t>(v);
}

// Includes the terminator: an empty text takes one byte, a null one takes none.
int TextSize(const char* text) { return text ? static_cast<int>(std::strlen(text)) + 1 : 0; }

// Holds what was read until the size of the object is known. The texts are borrowed pointers, but
// the resources are allocated and must go to an object or to FreeResources.
struct Working {
  char* id = nullptr;
  char* parentId = nullptr;
  char* refId = nullptr;
  char* title = nullptr;
  char* creator = nullptr;
  char* genre = nullptr;
  char* album = nullptr;
  std::uint32_t mediaClass = 0;
  std::uint32_t flags = 0;
  std::int32_t childCount = 0;
  MMSCP_Resource* res = nullptr;
  MMSCP_Resource* lastRes = nullptr;
};

// Frees the structs only, not the texts they point to. Next is read first because r is gone after
// the free.
void FreeResources(MMSCP_Resource* r) {
  while (r) {
    MMSCP_Resource* next = r->Next;
    std::free(r);
    r = next;
  }
}

// Attributes that belong to the other kind, such as refID on a container, are ignored. The texts
// kept here are still escaped; Build unescapes them.
void ReadObjectAttributes(ILibXMLAttribute* attributes, bool isItem, Working* w) {
  for (ILibXMLAttribute* a = attributes; a; a = a->Next) {
    const char* name = a->Name;
    int len = a->NameLength;
    if (NameIs(name, len, "id")) {
      w->id = AttrValue(a);
    } else if (NameIs(name, len, "parentID")) {
      w->parentId = AttrValue(a);
    } else if (NameIs(name, len, "restricted")) {
      SetFlag(&w->flags, MMSCP_FLAGS_RESTRICTED, AttrValue(a));
    } else if (!isItem && NameIs(name, len, "searchable")) {
      SetFlag(&w->flags, MMSCP_FLAGS_SEARCHABLE, AttrValue(a));
    } else if (!isItem && NameIs(name, len, "childCount")) {
      w->childCount = LeadingNumber(AttrValue(a));
    } else if (isItem && NameIs(name, len, "refID")) {
      w->refId = AttrValue(a);
    }
  }
}

// Appends one resource in document order. False means memory ran out, and the list is then
// unchanged.
bool AddResource(ILibXMLNode* n, ILibXMLAttribute* attributes, Working* w) {
  auto* r = static_cast<MMSCP_Resource*>(std::calloc(1, sizeof(MMSCP_Resource)));
  if (!r) return false;
  // -1 marks a number that the element did not give, since 0 could be a real value.
  r->Duration = r->Bitrate = r->ColorDepth = -1;
  r->Size = -1;
  for (ILibXMLAttribute* a = attributes; a; a = a->Next) {
    const char* name = a->Name;
    int len = a->NameLength;
    if (NameIs(name, len, "protocolInfo")) {
      r->ProtocolInfo = AttrValue(a);
    } else if (NameIs(name, len, "resolution")) {
      r->Resolution = AttrValue(a);
    } else if (NameIs(name, len, "duration")) {
      r->Duration = p_Str2Sec(AttrValue(a));
    } else if (NameIs(name, len, "bitrate")) {
      // Reads by length, so the value needs no terminator, unlike the texts kept by pointer.
      ILibGetLong(a->Value, a->ValueLength, &r->Bitrate);
    } else if (NameIs(name, len, "colorDepth")) {
      ILibGetLong(a->Value, a->ValueLength, &r->ColorDepth);
    } else if (NameIs(name, len, "size")) {
      ILibGetLongLong(a->Value, a->ValueLength, &r->Size);
    }
  }
  r->Uri = InnerText(n);
  if (w->lastRes) {
    w->lastRes->Next = r;
  } else {
    w->res = r;
  }
  w->lastRes = r;
  return true;
}

// A repeated element replaces the earlier one, so the last one wins.
void ReadElement(ILibXMLNode* n, Working* w) {
  if (TagIs(n, "upnp", "class")) {
    char* text = InnerText(n);
    // A class without text gives 0, the same as a class that is not recognised.
    w->mediaClass = text ? MMSCP_ParseClass(text, static_cast<int>(std::strlen(text))) : 0;
  } else if (TagIs(n, "dc", "creator")) {
    w->creator = InnerText(n);
  } else if (TagIs(n, "dc", "title")) {
    w->title = InnerText(n);
  } else if (TagIs(n, "upnp", "genre")) {
    w->genre = InnerText(n);
  } else if (TagIs(n, "upnp", "albumArtURI")) {
    w->album = InnerText(n);
  }
}

// Copies a text that is already unescaped (a copy of an object's text).
void CopyFixup(char** field, char** cursor, char* emptyText, char* source, const char*,
               const char*) {
  // Keeps the field non-null, so a finished object can be read without null tests.
  if (!source) {
    *field = emptyText;
    return;
  }
  std::size_t length = std::strlen(source);
  std::memcpy(*cursor, source, length + 1);
  *field = *cursor;
  *cursor += length + 1;
}

// Lets Build place texts in two ways: unescaped from XML, or copied as they are for a clone. A
// fixup must not move the cursor further than TextSize of its source.
typedef void (*Fixup)(char**, char**, char*, char*, const char*, const char*);

// The first pass adds up the sizes, the second places the texts. On null the resources still
// belong to the caller; on success the object owns them.
MMSCP_MediaObject* Build(const Working& w, const char* rangeStart, const char* rangeEnd,
                         Fixup fix = MMSCP_StringFixup) {
  int textSize = kSpareBytes;
  for (const char* t : {w.id, w.parentId, w.refId, w.title, w.creator, w.genre, w.album}) {
    textSize += TextSize(t);
  }
  for (MMSCP_Resource* r = w.res; r; r = r->Next) {
    textSize += TextSize(r->Uri) + TextSize(r->ProtocolInfo) + TextSize(r->Resolution);
  }
  // The extra byte is the shared empty text. With "7" and "Blue" as the only texts, textSize is 4
  // + 2 + 5 = 11, so 12 bytes follow the struct.
  std::size_t size = sizeof(MMSCP_MediaObject) + 1 + static_cast<std::size_t>(textSize);
  // The zeroed block terminates the shared empty text and starts RefCount and ServiceObject at
  // zero.
  auto* o = static_cast<MMSCP_MediaObject*>(std::calloc(1, size));
  if (!o) return nullptr;
  o->MediaClass = w.mediaClass;
  o->Flags = w.flags;
  // A non-zero size marks a one-block object; MMSCP_CloneMediaObject chooses its method by it.
  o->MallocSize = static_cast<std::uint32_t>(size);
  o->kq_childCount = w.childCount;
  char* empty = reinterpret_cast<char*>(o + 1);
  char* cursor = empty + 1;
  fix(&o->ID, &cursor, empty, w.id, rangeStart, rangeEnd);
  fix(&o->ParentID, &cursor, empty, w.parentId, rangeStart, rangeEnd);
  fix(&o->RefID, &cursor, empty, w.refId, rangeStart, rangeEnd);
  fix(&o->Title, &cursor, empty, w.title, rangeStart, rangeEnd);
  fix(&o->Creator, &cursor, empty, w.creator, rangeStart, rangeEnd);
  fix(&o->Genre, &cursor, empty, w.genre, rangeStart, rangeEnd);
  fix(&o->Album, &cursor, empty, w.album, rangeStart, rangeEnd);
  for (MMSCP_Resource* r = w.res; r; r = r->Next) {
    // The old pointer is passed by value before the field is overwritten, so one member can be
    // both source and target.
    fix(&r->ProtocolInfo, &cursor, empty, r->ProtocolInfo, rangeStart, rangeEnd);
    fix(&r->Resolution, &cursor, empty, r->Resolution, rangeStart, rangeEnd);
    fix(&r->Uri, &cursor, empty, r->Uri, rangeStart, rangeEnd);
  }
  o->Res = w.res;
  return o;
}

// A dotted IPv4 address after "://" in host byte order; 0 otherwise.
std::uint32_t UriHostAddress(const char* uri) {
  const char* p = uri ? std::strstr(uri, "://") : nullptr;
  if (!p) return 0;
  p += 3;
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    int digits = 0;
    unsigned v = 0;
    // Stops after three digits, so that the test below sees a fourth one and refuses the address.
    while (*p >= '0' && *p <= '9' && digits < 3) {
      v = v * 10 + static_cast<unsigned>(*p++ - '0');
      ++digits;
    }
    if (digits == 0 || v > 255 || (*p >= '0' && *p <= '9')) return 0;
    if (part < 3 && *p++ != '.') return 0;
    address = (address << 8) | v;
  }
  return address;
}

// Field k (from 0) of a protocolInfo text: [start, end).
void InfoField(const char* info, int k, const char** start, int* length) {
  const char* p = info;
  for (int i = 0; i < k && p; ++i) {
    p = std::strchr(p, ':');
    if (p) ++p;
  }
  if (!p) {
    *start = "";
    *length = 0;
    return;
  }
  // The fourth field runs to the end of the text, colons included. In "http-get:*:audio/mpeg:*"
  // field 2 is "audio/mpeg".
  const char* end = k < 3 ? std::strchr(p, ':') : nullptr;
  *start = p;
  *length = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
}

// Compares only as far as the shorter field goes, so "audio" matches "audio/mpeg" and an empty
// field matches everything.
bool FieldsMatch(const char* a, int la, const char* b, int lb) {
  int n = la < lb ? la : lb;
  return strncasecmp(a, b, n) == 0;
}

bool InfoMatches(const char* wanted, const char* info) {
  for (int k = 0; k < 4; ++k) {
    const char* w;
    const char* i;
    int lw, li;
    InfoField(wanted, k, &w, &lw);
    InfoField(info, k, &i, &li);
    // A lone asterisk is a wildcard only in the last two fields of the wanted entry; in the first
    // two it is compared as text.
    if (k >= 2 && lw == 1 && *w == '*') continue;
    if (!FieldsMatch(w, lw, i, li)) return false;
  }
  return true;
}

}  // namespace

// Ignores case; -1 stands for a null text as well as for one that is not in the table.
int MMSCP_FindStringInArray(const char* text, const char* const* table, int count) {
  if (!text) return -1;
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(text, table[i]) == 0) return i;
  }
  return -1;
}

// Packs the table positions of up to four dotted names into one number.
// "object.item.audioItem.musicTrack" gives 1 for item, 2 in the major bits and 2 in the minor
// bits.
std::uint32_t MMSCP_ParseClass(const char* text, int length) {
  const char* const* tables[] = {MMSCP_CLASS_OBJECT_TYPE, MMSCP_CLASS_OBJECT_TYPE,
                                 MMSCP_CLASS_MAJOR_TYPE, MMSCP_CLASS_MINOR_TYPE};
  const int counts[] = {3, 3, 13, 13};
  std::uint32_t mediaClass = 0;
  int pos = 0;
  for (int seg = 0; seg < 4; ++seg) {
    char segment[kMMSCP_MaxClassSegment + 1];
    int n = 0;
    while (pos < length && text[pos] != '.' && text[pos] != '<' && text[pos] != '"' &&
           n < kMMSCP_MaxClassSegment) {
      segment[n++] = text[pos++];
    }
    segment[n] = '\0';
    // A segment longer than the limit is cut; the rest up to the dot goes.
    while (pos < length && text[pos] != '.' && text[pos] != '<' && text[pos] != '"') ++pos;
    bool more = pos < length && text[pos] == '.';
    if (more) ++pos;
    int index = MMSCP_FindStringInArray(segment, tables[seg], counts[seg]);
    if (seg == 0) {
      if (index != 0) return 0;
    } else if (seg == 1) {
      // Position 0 is "object", which is valid only as the first name, so just item and container
      // pass.
      if (index <= 0) return 0;
      mediaClass = static_cast<std::uint32_t>(index);
    } else if (seg == 2) {
      // Without a known major class the fourth name is not read, so minor bits do not appear
      // alone.
      if (index <= 0) return mediaClass;
      mediaClass |= static_cast<std::uint32_t>(index) << MMSCP_CLASS_MAJOR_SHIFT;
    } else if (index > 0) {
      mediaClass |= static_cast<std::uint32_t>(index) << MMSCP_CLASS_MINOR_SHIFT;
    }
    if (!more) break;
  }
  return mediaClass;
}

// Cuts the text in place, so the caller steps to the next field by strlen plus one.
int p_ParseField(char* text, char separator) {
  if (!text || !*text) return 0;
  int fields = 1;
  for (char* p = text + 1; *p; ++p) {
    if (*p == separator) {
      *p = '\0';
      ++fields;
    }
  }
  return fields;
}

// Gives -1 for null, overlong or out-of-range text and for more than three fields. "1:02:03.500"
// gives 3600 + 120 + 3 = 3723, because LeadingNumber stops at the dot.
int p_Str2Sec(const char* text) {
  if (!text) return -1;
  std::size_t length = std::strlen(text);
  if (length >= static_cast<std::size_t>(kMMSCP_MaxDurationText)) return -1;
  char copy[kMMSCP_MaxDurationText];
  // Works on a copy because p_ParseField writes into its text.
  std::memcpy(copy, text, length + 1);
  if (length < 2) return LeadingNumber(copy);  // one digit at most
  int fields = p_ParseField(copy, ':');
  if (fields > 3) return -1;
  long long seconds = 0;
  const char* f = copy;
  // The row is the number of fields minus one: "2:05" uses {60, 1} and gives 125.
  static const long long kScale[3][3] = {{1, 0, 0}, {60, 1, 0}, {3600, 60, 1}};
  for (int i = 0; i < fields; ++i) {
    std::int32_t v = LeadingNumber(f);
    if (v == INT32_MAX) return -1;  // the field alone passes the range
    seconds += kScale[fields - 1][i] * v;
    if (seconds > INT32_MAX) return -1;
    f += std::strlen(f) + 1;
  }
  return static_cast<int>(seconds);
}

void MMSCP_StringFixup(char** field, char** cursor, char* emptyText, char* source,
                       const char* rangeStart, const char* rangeEnd) {
  if (!source) {
    *field = emptyText;
    return;
  }
  // Only the pointer is kept for a text outside the range, so that text must outlive the object.
  if (source < rangeStart || source > rangeEnd) {
    *field = source;
    return;
  }
  std::size_t length = std::strlen(source);
  // Unescaping does not lengthen a text, so its escaped length is room enough: "a&amp;b" reserves
  // 8 bytes and uses 4.
  ILibXmlUnEscapeCopy(*cursor, source, static_cast<int>(length));
  *field = *cursor;
  *cursor += length + 1;
}

// Also changes the object: a text equal to the base's is pointed at the base's copy and not
// counted, so the base must live as long as the object uses it. The result leaves out the struct
// itself.
int MMSCP_GetRequiredSizeForMediaObject(MMSCP_MediaObject* object, MMSCP_MediaObject* base) {
  if (!object) return 0;
  int size = kSpareBytes;
  // *text must not be null when the base has a text to compare with.
  auto count = [&](char** text, const char* baseText) {
    if (base && baseText && std::strcmp(*text, baseText) == 0) {
      *text = const_cast<char*>(baseText);
      return;
    }
    size += TextSize(*text);
  };
  size += TextSize(object->ID) + TextSize(object->RefID) + TextSize(object->Title);
  count(&object->ParentID, base ? base->ParentID : nullptr);
  count(&object->Creator, base ? base->Creator : nullptr);
  count(&object->Genre, base ? base->Genre : nullptr);
  count(&object->Album, base ? base->Album : nullptr);
  for (MMSCP_Resource* r = object->Res; r; r = r->Next) {
    size += TextSize(r->Uri);
    const char* sameInfo = nullptr;
    const char* sameRes = nullptr;
    // Looks through all resources of the base, so a text can be shared whatever the position of
    // its resource.
    for (MMSCP_Resource* b = base ? base->Res : nullptr; b; b = b->Next) {
      if (!sameInfo && r->ProtocolInfo && b->ProtocolInfo && !std::strcmp(r->ProtocolInfo, b->ProtocolInfo)) sameInfo = b->ProtocolInfo;
      if (!sameRes && r->Resolution && b->Resolution && !std::strcmp(r->Resolution, b->Resolution)) sameRes = b->Resolution;
    }
    count(&r->ProtocolInfo, sameInfo);
    count(&r->Resolution, sameRes);
  }
  return size;
}

// Visits the nodes up to the closing one, nested ones included, and writes terminators into the
// XML text, which must be writable. Null means that memory ran out.
MMSCP_MediaObject* MMSCP_CreateMediaObject(ILibXMLNode* node, ILibXMLAttribute* attributes,
                                           int isItem, const char* rangeStart,
                                           const char* rangeEnd) {
  Working w;
  // Set before the attributes are read, so these defaults hold only where an attribute is absent.
  w.flags = isItem ? MMSCP_FLAGS_RESTRICTED : (MMSCP_FLAGS_RESTRICTED | MMSCP_FLAGS_SEARCHABLE);
  ReadObjectAttributes(attributes, isItem != 0, &w);
  ILibXMLNode* n = node->Next;
  bool ok = true;
  while (n != node->ClosingNode) {
    // The list ended before the closing node; the object is still built from what was read.
    if (!n) {
      std::printf("MMSCP_CreateMediaObject: Unexpected null node.\r\n");
      break;
    }
    if (n->IsStartTag) {
      ILibXMLAttribute* attrs = ILibGetXMLAttributes(n);
      if (NameIs(n->Name, n->NameLength, "desc")) {
        InnerText(n);
      } else if (NameIs(n->Name, n->NameLength, "res")) {
        // AddResource stands first so that it still runs after an earlier failure, while ok stays
        // false.
        ok = AddResource(n, attrs, &w) && ok;
      } else {
        ReadElement(n, &w);
      }
      // The list can go although values were kept, because they point into the XML text.
      ILibDestructXMLAttributeList(attrs);
    }
    n = n->Next;
  }
  MMSCP_MediaObject* o = ok ? Build(w, rangeStart, rangeEnd) : nullptr;
  if (!o) FreeResources(w.res);
  return o;
}

void MMSCP_ObjRef_Add(MMSCP_MediaObject* object) {
  if (object) ++object->RefCount;
}

void MMSCP_ObjRef_Release(MMSCP_MediaObject* object) {
  if (!object) return;
  if (--object->RefCount >= 1) return;
  FreeResources(object->Res);
  // Comes before the free, since ServiceObject is read from the object. It gives back a reference
  // such as the one CloneBlock takes.
  if (object->ServiceObject) MSCP_Release(object->ServiceObject->Parent);
  std::free(object);
}

// Drops one reference per listed object, so an object that is also held elsewhere outlives the
// list.
void MMSCP_DestroyResultsList(MMSCP_BrowseResult* result) {
  if (!result) return;
  if (result->ObjectList) {
    for (LinkedListNode* n = ILibLinkedList_GetNode_Head(result->ObjectList); n;
         n = ILibLinkedList_GetNextNode(n)) {
      MMSCP_ObjRef_Release(static_cast<MMSCP_MediaObject*>(ILibLinkedList_GetDataFromNode(n)));
    }
    ILibLinkedList_Destroy(result->ObjectList);
  }
  std::free(result);
}

namespace {

// Pointers into the old block move with the copy; others stay.
char* Moved(char* p, const char* oldBase, std::size_t size, char* newBase) {
  if (p >= oldBase && p < oldBase + size) return newBase + (p - oldBase);
  return p;
}

// Needs a MallocSize that covers struct and texts. Texts outside the block are shared with the
// original.
MMSCP_MediaObject* CloneBlock(const MMSCP_MediaObject* object) {
  auto* o = static_cast<MMSCP_MediaObject*>(std::malloc(object->MallocSize));
  if (!o) return nullptr;
  std::memcpy(o, object, object->MallocSize);
  const char* oldBase = reinterpret_cast<const char*>(object);
  char* newBase = reinterpret_cast<char*>(o);
  std::size_t size = object->MallocSize;
  for (char** f : {&o->ID, &o->ParentID, &o->RefID, &o->Title, &o->Creator, &o->Genre, &o->Album}) {
    *f = Moved(*f, oldBase, size, newBase);
  }
  o->RefCount = 0;
  // Cuts the copied link to the original's list, which a failure below would otherwise free.
  o->Res = nullptr;
  MMSCP_Resource** tail = &o->Res;
  for (const MMSCP_Resource* r = object->Res; r; r = r->Next) {
    auto* c = static_cast<MMSCP_Resource*>(std::malloc(sizeof(MMSCP_Resource)));
    if (!c) {
      FreeResources(o->Res);
      std::free(o);
      return nullptr;
    }
    *c = *r;
    c->Uri = Moved(c->Uri, oldBase, size, newBase);
    c->ProtocolInfo = Moved(c->ProtocolInfo, oldBase, size, newBase);
    c->Resolution = Moved(c->Resolution, oldBase, size, newBase);
    // Ended before it is linked, so the list can be freed at every step.
    c->Next = nullptr;
    *tail = c;
    tail = &c->Next;
  }
  // Taken last, so the failure paths above have no reference to give back.
  if (o->ServiceObject) MSCP_AddRef(o->ServiceObject->Parent);
  return o;
}

// A new one-allocation object with every text copied.
MMSCP_MediaObject* CloneLoose(const MMSCP_MediaObject* object) {
  Working w;
  w.id = object->ID;
  w.parentId = object->ParentID;
  w.refId = object->RefID;
  w.title = object->Title;
  w.creator = object->Creator;
  w.genre = object->Genre;
  w.album = object->Album;
  w.mediaClass = object->MediaClass;
  w.flags = object->Flags;
  for (const MMSCP_Resource* r = object->Res; r; r = r->Next) {
    auto* c = static_cast<MMSCP_Resource*>(std::malloc(sizeof(MMSCP_Resource)));
    if (!c) {
      FreeResources(w.res);
      return nullptr;
    }
    *c = *r;
    c->Next = nullptr;
    if (w.lastRes) {
      w.lastRes->Next = c;
    } else {
      w.res = c;
    }
    w.lastRes = c;
  }
  // The texts are unescaped already: copied as they are.
  MMSCP_MediaObject* o = Build(w, nullptr, nullptr, CopyFixup);
  if (!o) FreeResources(w.res);
  return o;
}

}  // namespace

MMSCP_MediaObject* MMSCP_CloneMediaObject(const MMSCP_MediaObject* object) {
  if (!object) return nullptr;
  // With size 0 the texts are not known to lie in one block, so shifting pointers would not work.
  return object->MallocSize != 0 ? CloneBlock(object) : CloneLoose(object);
}

// The closest address wins; the order of protocolInfoSet decides only between equally close
// resources, and a full tie keeps the earlier resource.
MMSCP_Resource* MMSCP_SelectBestIpNetworkResource(const MMSCP_MediaObject* object,
                                                  const char* protocolInfoSet,
                                                  const std::uint32_t* addresses,
                                                  int addressCount) {
  if (!object || !object->Res || !addresses || addressCount <= 0) return nullptr;
  std::string set = protocolInfoSet ? protocolInfoSet : "";
  std::vector<std::string> wanted;
  std::size_t start = 0;
  // The last entry ends at set.size(), and start then becomes one more, which ends the loop. Empty
  // entries are dropped.
  while (start <= set.size()) {
    std::size_t comma = set.find(',', start);
    if (comma == std::string::npos) comma = set.size();
    if (comma > start) wanted.push_back(set.substr(start, comma - start));
    start = comma + 1;
  }
  const int m = static_cast<int>(wanted.size());
  MMSCP_Resource* best = nullptr;
  std::uint32_t bestCloseness = 0;
  int bestRank = -1;
  for (MMSCP_Resource* r = object->Res; r; r = r->Next) {
    int rank = 0;  // no entry matches: below every match
    for (int i = 0; i < m; ++i) {
      if (r->ProtocolInfo && InfoMatches(wanted[i].c_str(), r->ProtocolInfo)) {
        // Earlier entries rank higher: of three, the first gives 3 and the last 1.
        rank = m - i;
        break;
      }
    }
    // A host name gives 0, and the closeness is then simply the smallest of the given addresses.
    std::uint32_t host = UriHostAddress(r->Uri);
    std::uint32_t closeness = UINT32_MAX;
    for (int a = 0; a < addressCount; ++a) {
      std::uint32_t c = host ^ addresses[a];
      if (c < closeness) closeness = c;
    }
    if (!best || closeness < bestCloseness || (closeness == bestCloseness && rank > bestRank)) {
      best = r;
      bestCloseness = closeness;
      bestRank = rank;
    }
  }
  return best;
}
