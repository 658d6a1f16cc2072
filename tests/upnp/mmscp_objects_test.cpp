// Media objects from DIDL-Lite: the Browse answer's sink, object layout,
// class and duration rules, copies, references and the resource choice.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "upnp/mmscp.h"

namespace {

// Feeds DIDL-Lite text straight into the Browse response sink, with no network or server, and
// inspects the media objects that come out. Sink registers OnBrowse, calls the response function
// and returns what the callback left in g_captured. The callback runs before that call returns, so
// no waiting is needed. Each result list belongs to the test that received it and must be
// destroyed after the last look at its objects, since First and the resource pointers only borrow
// from it. Class parsing, duration parsing and table lookup are called directly.
struct Captured {
  int calls = 0;
  int code = -99;
  MMSCP_BrowseResult* result = nullptr;
};
// Shared by all tests because the callback has no parameter for a caller's own data. It must be
// reset before each sink call, or an old code or result could pass for a new one.
Captured g_captured;

// Stores the result pointer without freeing it, so ownership moves on to the test. The call
// counter shows whether an answer was reported exactly once.
void OnBrowse(UPnPService*, MMSCP_BrowseRequest*, int code, MMSCP_BrowseResult* result) {
  ++g_captured.calls;
  g_captured.code = code;
  g_captured.result = result;
}

// The answer's Result through the sink; the caller destroys the result.
Captured Sink(const std::string& didl, unsigned numberReturned = 1, UPnPService* service = nullptr) {
  MMSCP_Init(nullptr, OnBrowse, nullptr);
  g_captured = Captured();
  // The sink takes a writable, terminated string, so it gets a private copy. That copy is gone
  // when this function returns, while tests go on reading the objects, so these can't point into
  // it.
  std::vector<char> text(didl.begin(), didl.end());
  text.push_back('\0');
  // The last two arguments arrive as TotalMatches 7 and UpdateID 3 in the result.
  MSCPResponseSink_ContentDirectory_Browse(service, 0, nullptr, text.data(), numberReturned, 7, 3);
  return g_captured;
}

// Declares the default, dc and upnp namespaces, so fragments can use those prefixes; a prefix such
// as x stays undeclared.
std::string Didl(const std::string& inner) {
  return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">" +
         inner + "</DIDL-Lite>";
}

// Gives null for a failed parse as well as for an empty list, so tests assert on it before reading
// fields. The object still belongs to the result.
MMSCP_MediaObject* First(const Captured& c) {
  if (!c.result || !c.result->ObjectList || !c.result->ObjectList->Head) return nullptr;
  return static_cast<MMSCP_MediaObject*>(c.result->ObjectList->Head->Data);
}

// Tests whether a text lies in the object's own block, from its first byte up to but not including
// the byte at MallocSize.
bool Inside(const MMSCP_MediaObject* o, const char* p) {
  auto* base = reinterpret_cast<const char*>(o);
  return p >= base && p < base + o->MallocSize;
}

// The expected value packs three parts: 1 for item or 2 for container in the low bits, the major
// class index from bit 24 and the minor class index from bit 16. Item, major 3, minor 5 gives
// 0x03050001.
struct ClassCase {
  const char* text;
  std::uint32_t mediaClass;
};

// Parsing goes left to right and keeps what it has recognised. Without "object" followed by "item"
// or "container" the value is 0; an unknown major class drops the minor one too, while an unknown
// minor class keeps the major. Letter case doesn't matter, and a quote ends the text.
TEST(MediaClass, SegmentsAgainstTheTables) {
  const ClassCase cases[] = {
      {"object.item.videoItem.movie", 1u | (3u << 24) | (5u << 16)},
      {"object.container.storageFolder", 2u | (12u << 24)},
      {"Object.Item", 1},
      {"OBJECT.ITEM.AUDIOITEM.MUSICTRACK", 1u | (2u << 24) | (2u << 16)},
      {"item.videoItem", 0},
      {"object", 0},
      {"object.thing.videoItem", 0},
      {"object.item.unknownMajor.movie", 1},
      {"object.item.videoItem.unknownMinor", 1u | (3u << 24)},
      // segments are cut at 17 characters: "playlistContainer" is exactly 17
      {"object.container.playlistContainer", 2u | (7u << 24)},
      {"object.container.playlistContainerX", 2u | (7u << 24)},
      {"object.item\"videoItem", 1},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MMSCP_ParseClass(c.text, static_cast<int>(std::strlen(c.text))), c.mediaClass)
        << c.text;
  }
}

// One to three fields are read from the right as seconds, minutes and hours: "0:03:25.000" is 3 *
// 60 + 25 = 205, with the fraction dropped. Empty text and text without a leading digit give 0,
// while a fourth field or an overflow gives -1. The upper bound is exact: 596523 * 3600 + 14 * 60
// + 7 is 2147483647, and one second more is refused.
TEST(Duration, FieldsAndBounds) {
  const struct {
    std::string text;
    int seconds;
  } cases[] = {
      {"0:03:25.000", 205}, {"1:02:03", 3723},  {"90", 90},          {"1:30", 90},
      {"1:2:3:4", -1},      {"5", 5},           {"", 0},             {"x", 0},
      {std::string(40, '1'), -1},               {std::string(32, '1'), -1 /* passes INT32_MAX */},
      {"99999999:00:00", -1},                   {"596523:14:07", 2147483647},
      {"596523:14:08", -1}, {":30", 0},        {"0:0:1.5", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(p_Str2Sec(c.text.c_str()), c.seconds) << c.text;
}

struct ObjectCase {
  const char* name;
  std::string didl;
  // Compared after masking, so only the item or container part of the class counts here, not major
  // or minor.
  std::uint32_t objectType;
  std::int32_t childCount;
  // Bit 1 is restricted and is set unless the attribute says false. Bit 2 is searchable and is set
  // for a container element without that attribute. So 3 is a container with neither attribute
  // given, and 0 an item with restricted="false".
  std::uint32_t flags;
  const char* title;
};

// The type comes from upnp:class alone: a container element without a class has type 0, and an
// item with a container class has type 2. The searchable bit follows the element name instead, so
// that same item keeps flags 1. A childCount too large for 32 bits is clamped to 2147483647, and
// one without digits becomes 0.
TEST(CreateMediaObject, AttributesElementsAndFlags) {
  const ObjectCase cases[] = {
      {"container without childCount",
       "<container id=\"1\" parentID=\"0\"><upnp:class>object.container</upnp:class></container>",
       2, 0, 3, ""},
      {"childCount 12",
       "<container id=\"1\" childCount=\"12\"><upnp:class>object.container</upnp:class></container>",
       2, 12, 3, ""},
      {"childCount beyond int32",
       "<container id=\"1\" childCount=\"99999999999\"><upnp:class>object.container</upnp:class>"
       "</container>",
       2, 2147483647, 3, ""},
      {"childCount without digits",
       "<container id=\"1\" childCount=\"x5\"><upnp:class>object.container</upnp:class></container>",
       2, 0, 3, ""},
      {"restricted false", "<item id=\"i\" restricted=\"false\"><dc:title>T</dc:title></item>", 0, 0,
       0, "T"},
      {"restricted FALSE", "<item id=\"i\" restricted=\"FALSE\"></item>", 0, 0, 0, ""},
      {"restricted Yes", "<item id=\"i\" restricted=\"Yes\"></item>", 0, 0, 1, ""},
      {"searchable 0 on a container",
       "<container id=\"c\" searchable=\"0\" restricted=\"1\"></container>", 0, 0, 1, ""},
      {"entity in the title", "<item id=\"i\"><dc:title>Tom &amp; Jerry</dc:title></item>", 0,
       0, 1, "Tom & Jerry"},
      {"other prefix for the title", "<item id=\"i\"><x:title>No</x:title></item>", 0, 0, 1, ""},
      {"later title replaces", "<item id=\"i\"><dc:title>A</dc:title><dc:title>B</dc:title></item>",
       0, 0, 1, "B"},
      {"class decides the type",
       "<item id=\"i\"><upnp:class>object.container.album</upnp:class></item>", 2, 0, 1, ""},
  };
  for (const auto& c : cases) {
    // Each case gets its own result, so nothing carries over from the case before.
    Captured got = Sink(Didl(c.didl));
    ASSERT_EQ(got.code, 0) << c.name;
    MMSCP_MediaObject* o = First(got);
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(o->MediaClass & MMSCP_CLASS_MASK_OBJECT_TYPE, c.objectType) << c.name;
    EXPECT_EQ(o->kq_childCount, c.childCount) << c.name;
    EXPECT_EQ(o->Flags, c.flags) << c.name;
    EXPECT_STREQ(o->Title, c.title) << c.name;
    // Frees the object as well, so it has to follow the last use of o.
    MMSCP_DestroyResultsList(got.result);
  }
}

TEST(CreateMediaObject, OneAllocationHoldsEveryText) {
  // The two entities sit in the id and in the first resource URI, so unescaping is checked in an
  // attribute and in element text.
  Captured got = Sink(Didl(
      "<item id=\"it&amp;1\" parentID=\"p\" refID=\"r\"><dc:title>Title</dc:title>"
      "<dc:creator>C</dc:creator><upnp:genre>G</upnp:genre><upnp:album>ignored</upnp:album>"
      "<upnp:albumArtURI>http://h/a.jpg</upnp:albumArtURI>"
      "<upnp:class>object.item.videoItem</upnp:class>"
      "<res protocolInfo=\"http-get:*:video/mpeg:*\" resolution=\"720x576\" "
      "duration=\"0:03:25.000\" size=\"1048576\">http://1.2.3.4:80/a?x=1&amp;y=2</res>"
      "<res protocolInfo=\"rtsp:*:*:*\" bitrate=\"abc\" colorDepth=\"24\">rtsp://h/b</res>"
      "<desc id=\"d\">&lt;x&gt;</desc></item>"));
  ASSERT_EQ(got.code, 0);
  MMSCP_MediaObject* o = First(got);
  ASSERT_NE(o, nullptr);
  // Sized before unescaping: the two "&amp;" took 4 bytes more each; the
  // size rule counts the absent Resolution (the empty text) as 1 byte.
  EXPECT_EQ(o->MallocSize,
            sizeof(MMSCP_MediaObject) + 1 + MMSCP_GetRequiredSizeForMediaObject(o, nullptr) + 8 - 1);
  EXPECT_STREQ(o->ID, "it&1");
  // The Album field ends up with the text of upnp:albumArtURI, not that of upnp:album.
  EXPECT_STREQ(o->Album, "http://h/a.jpg");
  EXPECT_STREQ(o->Genre, "G");
  for (const char* t : {o->ID, o->ParentID, o->RefID, o->Title, o->Creator, o->Genre, o->Album}) {
    EXPECT_TRUE(Inside(o, t));
  }
  ASSERT_NE(o->Res, nullptr);
  const MMSCP_Resource* r = o->Res;
  EXPECT_STREQ(r->Uri, "http://1.2.3.4:80/a?x=1&y=2");
  EXPECT_EQ(r->Duration, 205);
  EXPECT_EQ(r->Size, 1048576);
  // A resource number that is absent or not numeric reads as -1, unlike childCount, which falls
  // back to 0. Here bitrate is absent, and on the second resource size is.
  EXPECT_EQ(r->Bitrate, -1);
  EXPECT_EQ(r->ColorDepth, -1);
  EXPECT_STREQ(r->Resolution, "720x576");
  for (const char* t : {r->Uri, r->ProtocolInfo, r->Resolution}) EXPECT_TRUE(Inside(o, t));
  // Resources are chained in document order, and the last one has a null Next.
  ASSERT_NE(r->Next, nullptr);
  EXPECT_STREQ(r->Next->Uri, "rtsp://h/b");
  EXPECT_EQ(r->Next->ColorDepth, 24);
  EXPECT_EQ(r->Next->Size, -1);
  EXPECT_STREQ(r->Next->Resolution, "");
  EXPECT_EQ(r->Next->Next, nullptr);

  // Absent texts share the one empty byte right after the fixed fields.
  Captured bare = Sink(Didl("<item></item>"));
  MMSCP_MediaObject* b = First(bare);
  ASSERT_NE(b, nullptr);
  // Adding 1 to the object pointer steps over the whole struct, to the first byte after the fixed
  // fields.
  const char* empty = reinterpret_cast<const char*>(b + 1);
  for (const char* t : {b->ID, b->ParentID, b->RefID, b->Title, b->Creator, b->Genre, b->Album}) {
    // Compares addresses, not characters: all seven fields must point to that same byte.
    EXPECT_EQ(t, empty);
  }
  EXPECT_EQ(b->Res, nullptr);
  EXPECT_EQ(b->MallocSize, sizeof(MMSCP_MediaObject) + 1 + 4);
  MMSCP_DestroyResultsList(bare.result);

  // A clone is one block of its own. Texts and resources must point into the new block; pointers
  // copied unchanged would still refer to the source and dangle once that is destroyed.
  MMSCP_MediaObject* copy = MMSCP_CloneMediaObject(o);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->RefCount, 0);
  EXPECT_STREQ(copy->Title, "Title");
  EXPECT_TRUE(Inside(copy, copy->Title));
  ASSERT_NE(copy->Res, nullptr);
  EXPECT_NE(copy->Res, o->Res);
  EXPECT_TRUE(Inside(copy, copy->Res->Uri));
  EXPECT_TRUE(Inside(copy, copy->Res->Next->Uri));
  MMSCP_DestroyResultsList(got.result);  // the copy outlives its source
  EXPECT_STREQ(copy->Res->Uri, "http://1.2.3.4:80/a?x=1&y=2");
  // A clone starts with a count of 0, so the test takes a reference first. The release then brings
  // it back to 0 and frees the block.
  copy->RefCount = 1;
  MMSCP_ObjRef_Release(copy);
}

TEST(BrowseSink, ListsMismatchAndMalformedText) {
  // Three items arrive while the server claims two. That is no error: NumberParsed holds what was
  // found and NumberReturned what was claimed.
  Captured three = Sink(Didl("<item id=\"1\"/><item id=\"2\"/><item id=\"3\"/>"), 2);
  ASSERT_EQ(three.code, 0);
  EXPECT_EQ(three.result->NumberParsed, 3u);
  EXPECT_EQ(three.result->NumberReturned, 2u);
  EXPECT_EQ(three.result->TotalMatches, 7u);
  EXPECT_EQ(three.result->UpdateID, 3u);
  MMSCP_DestroyResultsList(three.result);

  // A wrong closing tag, missing closing tags and text cut off inside an attribute must all end
  // the same way: one callback, code 1000 and no partial result. They skip Didl, which would add a
  // proper ending to the text.
  for (const char* bad : {"<DIDL-Lite><item></container></DIDL-Lite>", "<DIDL-Lite><item>",
                          "<DIDL-Lite><item id=\"1"}) {
    Captured got = Sink(bad);
    EXPECT_EQ(got.calls, 1) << bad;
    EXPECT_EQ(got.code, 1000) << bad;
    EXPECT_EQ(got.result, nullptr) << bad;
  }

  // Unknown elements are skipped with their content; an item inside one is not read.
  Captured skip = Sink(Didl("<other><item id=\"hidden\"/></other><item id=\"seen\"/>"));
  ASSERT_EQ(skip.code, 0);
  const MMSCP_MediaObject* seen = First(skip);
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(skip.result->NumberParsed, 1u);
  EXPECT_STREQ(seen->ID, "seen");
  MMSCP_DestroyResultsList(skip.result);

  MMSCP_Init(nullptr, OnBrowse, nullptr);
  // These calls bypass Sink, which passes a text and error code 0 each time. An incoming error
  // code is handed through unchanged.
  g_captured = Captured();
  MSCPResponseSink_ContentDirectory_Browse(nullptr, 500, nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(g_captured.code, 500);
  EXPECT_EQ(g_captured.result, nullptr);
  g_captured = Captured();
  MSCPResponseSink_ContentDirectory_Browse(nullptr, 0, nullptr, nullptr, 0, 0, 0);
  // Success without a text still gives a null result, so a callback can't take code 0 as proof
  // that there is one.
  EXPECT_EQ(g_captured.code, 0);
  EXPECT_EQ(g_captured.result, nullptr);
}

// A root device record as the control point makes it, held by the test.
UPnPDevice* MakeTree(UPnPService** service) {
  // calloc leaves all other links and fields null or zero. The strings are allocated one by one
  // because the tree's release frees them.
  auto* root = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
  root->UDN = strdup("objects-test");
  root->RefCount = 1;
  auto* s = static_cast<UPnPService*>(std::calloc(1, sizeof(UPnPService)));
  s->ServiceType = strdup("urn:schemas-upnp-org:service:ContentDirectory:1");
  // The link from the service to the root is how a media object, which holds only the service,
  // reaches the count that keeps the tree alive.
  s->Parent = root;
  root->Services = s;
  *service = s;
  return root;
}

TEST(References, EachObjectHoldsItsTreeUntilTheResultGoes) {
  UPnPService* service = nullptr;
  UPnPDevice* root = MakeTree(&service);
  Captured got = Sink(Didl("<item id=\"1\"/><container id=\"2\"/>"), 2, service);
  ASSERT_EQ(got.code, 0);
  const MMSCP_MediaObject* first = First(got);
  ASSERT_NE(first, nullptr);
  // One reference is the test's own and one belongs to each of the two objects: 1 + 2 = 3.
  EXPECT_EQ(root->RefCount, 3);
  EXPECT_EQ(first->ServiceObject, service);
  EXPECT_EQ(first->RefCount, 1);
  MSCP_Release(root);  // the control point drops the tree
  // The two objects still hold the tree, so the service and its parent must stay readable.
  // Destroying the result drops both references, and root must not be touched after that.
  EXPECT_EQ(root->RefCount, 2);
  ASSERT_NE(first->ServiceObject, nullptr);
  EXPECT_STREQ(first->ServiceObject->Parent->UDN, "objects-test");
  MMSCP_DestroyResultsList(got.result);  // frees the tree (ASan sees a leak or a misuse)
}

TEST(SelectBestResource, RankAndCloseness) {
  Captured got = Sink(Didl(
      "<item id=\"i\">"
      "<res protocolInfo=\"http-get:*:video/mpeg:*\">http://10.0.0.9:80/a</res>"
      "<res protocolInfo=\"http-get:*:video/avi:DLNA\">http://192.168.1.9:80/b</res>"
      "<res protocolInfo=\"rtsp-rtp-udp:*:video/avi:*\">http://192.168.1.9:80/c</res>"
      "<res protocolInfo=\"http-get:*:video/avi:*\">http://host/d</res></item>"));
  MMSCP_MediaObject* o = First(got);
  ASSERT_NE(o, nullptr);
  const std::uint32_t lan = (192u << 24) | (168u << 16) | (1u << 8) | 2u;
  const std::uint32_t other = (10u << 24) | 1u;
  // Host order: 192.168.1.9 is closer to 192.168.1.2 than 10.0.0.9.
  MMSCP_Resource* r = MMSCP_SelectBestIpNetworkResource(o, "http-get:*:video/avi:*", &lan, 1);
  // Resources b and d both match the requested protocol, since the "*" in the last field accepts
  // "DLNA". The address decides: b is on the caller's network, while d has a host name instead of
  // a numeric address.
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->Uri, "http://192.168.1.9:80/b");
  // Equal closeness: a match ranks above a resource that matches nothing.
  r = MMSCP_SelectBestIpNetworkResource(o, "http-get:*:video/avi:*,x:*:*:*", &lan, 1);
  EXPECT_STREQ(r->Uri, "http://192.168.1.9:80/b");
  // b and c have the same address, so here only the protocol can tell them apart.
  r = MMSCP_SelectBestIpNetworkResource(o, "rtsp-rtp-udp:*:*:*", &lan, 1);
  EXPECT_STREQ(r->Uri, "http://192.168.1.9:80/c");
  r = MMSCP_SelectBestIpNetworkResource(o, "http-get:*:*:*", &other, 1);
  EXPECT_STREQ(r->Uri, "http://10.0.0.9:80/a");
  // Without a local address there is nothing to measure closeness against, so the answer is null
  // even though resources match. A null object gives null as well.
  EXPECT_EQ(MMSCP_SelectBestIpNetworkResource(o, "http-get:*:*:*", &lan, 0), nullptr);
  EXPECT_EQ(MMSCP_SelectBestIpNetworkResource(nullptr, "http-get:*:*:*", &lan, 1), nullptr);
  // The chosen resources are part of the object, so they are not freed one by one and can't be
  // used after this.
  MMSCP_DestroyResultsList(got.result);
}

// The result is an index into the table, or -1 if the text isn't in it, and the last argument is
// the number of entries to search. Index 12 is the last of 13 and is the same number the class
// test expects from bit 24 on for storageFolder, so reordering the table changes the class values.
TEST(StringTables, FindIgnoresCase) {
  EXPECT_EQ(MMSCP_FindStringInArray("TRUE", MMSCP_TRUE_STRINGS, 3), 1);
  EXPECT_EQ(MMSCP_FindStringInArray("no", MMSCP_TRUE_STRINGS, 3), -1);
  EXPECT_EQ(MMSCP_FindStringInArray("StorageFolder", MMSCP_CLASS_MAJOR_TYPE, 13), 12);
}

}  // namespace
