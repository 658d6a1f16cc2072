// Every media object read from the Browse answers captured from minidlna,
// gerbera and rygel, and from make_didl.py's output, equals what python's
// xml.etree reads from the same DIDL-Lite: id, title, class, child count
// and the first http resource with its size and duration.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peer_support.h"
#include "test_support.h"
#include "upnp/ilib_containers.h"
#include "upnp/mmscp.h"

namespace {

// One tab-separated line of didl_oracle.py's output. The -1 defaults don't survive ReadOracle,
// which stores 0 for a blank number.
struct Oracle {
  std::string tag, id, title, cls, uri;
  long long childCount = 0, size = -1, duration = -1;
};

// What the last callback delivered. The code starts at -99 so that a callback that never ran can't
// pass for success, which is 0.
struct Parsed {
  int code = -99;
  MMSCP_BrowseResult* result = nullptr;
};
Parsed g_parsed;

// The callback has no user pointer, so the outcome goes through g_parsed. The result outlives the
// call: Compare reads it afterwards and destroys it.
void OnBrowse(UPnPService*, MMSCP_BrowseRequest*, int code, MMSCP_BrowseResult* result) {
  g_parsed.code = code;
  g_parsed.result = result;
}

std::vector<Oracle> ReadOracle(const std::string& lines) {
  std::vector<Oracle> out;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    // getline yields no field after a trailing tab, so a line ending in blank columns splits into
    // fewer than eight. The padding keeps f[4] to f[7] valid, and atoll turns a blank into 0.
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    while (f.size() < 8) f.push_back("");
    Oracle o;
    o.tag = f[0];
    o.id = f[1];
    o.title = f[2];
    o.cls = f[3];
    o.childCount = std::atoll(f[4].c_str());
    o.uri = f[5];
    o.size = std::atoll(f[6].c_str());
    o.duration = std::atoll(f[7].c_str());
    out.push_back(o);
  }
  return out;
}

const MMSCP_Resource* FirstHttp(const MMSCP_MediaObject* o) {
  for (const MMSCP_Resource* r = o->Res; r; r = r->Next) {
    if (r->Uri && strncasecmp(r->Uri, "http://", 7) == 0 && r->Uri[7] != '\0') return r;
  }
  return nullptr;
}

class DidlOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!upnp_test::HavePrograms({"python3"})) GTEST_SKIP() << "needs python3";
  }
  // The objects of one answer against the oracle's lines.
  void Compare(const std::string& answer) {
    SCOPED_TRACE(answer);
    const std::string didl = dir.File("didl.xml"), lines = dir.File("lines.txt");
    // A failed ASSERT leaves only Compare, not the calling test, so the remaining answers are
    // still compared.
    ASSERT_TRUE(upnp_test::RunTool(
        {"python3", upnp_test::PeerScript("didl_oracle.py"), answer, didl}, lines));
    std::vector<Oracle> want = ReadOracle(upnp_test::ReadFile(lines));
    std::string text = upnp_test::ReadFile(didl);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    MMSCP_Init(nullptr, OnBrowse, nullptr);
    // Cleared before the sink runs, so that the previous answer's outcome can't satisfy the checks
    // below. They also rely on OnBrowse being called before the sink returns.
    g_parsed = Parsed();
    MSCPResponseSink_ContentDirectory_Browse(nullptr, 0, nullptr, buffer.data(),
                                             static_cast<unsigned>(want.size()),
                                             static_cast<unsigned>(want.size()), 1);
    ASSERT_EQ(g_parsed.code, 0);
    ASSERT_NE(g_parsed.result, nullptr);
    std::vector<const MMSCP_MediaObject*> got;
    for (LinkedListNode* n = ILibLinkedList_GetNode_Head(g_parsed.result->ObjectList); n;
         n = ILibLinkedList_GetNextNode(n)) {
      got.push_back(static_cast<const MMSCP_MediaObject*>(ILibLinkedList_GetDataFromNode(n)));
    }
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
      const MMSCP_MediaObject* o = got[i];
      const Oracle& w = want[i];
      SCOPED_TRACE(w.id);
      EXPECT_EQ(o->ID, w.id);
      EXPECT_EQ(o->Title, w.title);
      EXPECT_EQ(o->MediaClass,
                MMSCP_ParseClass(w.cls.c_str(), static_cast<int>(w.cls.size())));
      // Ties the type bits to the XML tag, independently of MMSCP_ParseClass, which supplied the
      // expected value above.
      EXPECT_EQ(o->MediaClass & MMSCP_CLASS_MASK_OBJECT_TYPE,
                w.tag == "container" ? MMSCP_CLASS_CONTAINER : MMSCP_CLASS_ITEM);
      EXPECT_EQ(o->kq_childCount, w.childCount);
      const MMSCP_Resource* r = FirstHttp(o);
      EXPECT_EQ(r ? std::string(r->Uri) : std::string(), w.uri);
      if (r) {
        EXPECT_EQ(r->Size, w.size);
        EXPECT_EQ(r->Duration, w.duration);
      }
    }
    // The pointers in got lead into this list, so it goes only after the last comparison.
    MMSCP_DestroyResultsList(g_parsed.result);
    ++compared;
  }
  upnp_test::TempDir dir;
  int compared = 0;
};

TEST_F(DidlOracle, CapturedBrowseAnswers) {
  for (const char* server : {"minidlna_", "gerbera_", "rygel_"}) {
    int before = compared;
    for (const std::string& f : upnp_test::FixtureFiles("browse")) {
      // The slash anchors the name: "/rygel_1.xml" counts, "/old_rygel_1.xml" doesn't.
      if (f.find(std::string("/") + server) != std::string::npos) Compare(f);
    }
    EXPECT_GT(compared, before) << "no answers of " << server;
  }
}

TEST_F(DidlOracle, MakeDidlOutput) {
  const std::string out = dir.File("made.xml");
  ASSERT_TRUE(upnp_test::RunTool({"python3", KV_MAKE_DIDL, out, "--items", "600"}));
  Compare(out);
}

}  // namespace
