// The browsing interface against scripted ContentDirectory servers, with
// the controller double: requests sent per folder, answers and codes,
// aborts and drains, stale answers, the by-title browse and the server table.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_rig.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_mutex.h"

namespace upnp_test {
namespace {

struct Page {
  unsigned start, count;
};

// Keeps the order of arrival, so a comparison with Expected also checks that the pages were asked
// for in sequence.
std::vector<Page> Pages(const std::vector<CdRequest>& requests) {
  std::vector<Page> out;
  for (const auto& r : requests) out.push_back({r.start, r.count});
  return out;
}

// The pages a folder of n children should be asked for. 600 gives {0, 256}, {256, 256} and {512,
// 88}; 9999 gives 40 pages, the last {9984, 15}; 0 gives none.
std::vector<Page> Expected(unsigned n) {
  std::vector<Page> out;
  for (unsigned s = 0; s < n; s += 256) out.push_back({s, n - s < 256 ? n - s : 256});
  return out;
}

void ExpectPages(const std::vector<Page>& got, const std::vector<Page>& want, const char* what) {
  // A size mismatch leaves this helper before the loop could index past the shorter list. It does
  // not end the calling test, which goes on with its next line.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].start, want[i].start) << what << " page " << i;
    EXPECT_EQ(got[i].count, want[i].count) << what << " page " << i;
  }
}

// One running browser with "Server A" already announced but not selected. Each test selects a
// server itself, and those that need a second one create b.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<BrowserRig>();
    ASSERT_TRUE(rig->ok());
    a = std::make_unique<CdServer>("cd-a", "Server A");
    ASSERT_TRUE(rig->Announce(*a));
  }
  // Held answers are released first so that no handler is left waiting. The rig goes before the
  // servers, so the browser's chain has stopped by the time they close. Either server may be null
  // here, since a test can drop its own.
  void TearDown() override {
    if (a) a->Release();
    if (b) b->Release();
    rig.reset();
    a.reset();
    b.reset();
  }
  // Gives 0 when the name is in the table and 1 when it is not. The cast is there because the
  // interface takes a non-const char*.
  int Select(const char* name) {
    int r = 0;
    rig->Locked([&] { r = RMupnpSetCurrentMediaServer(const_cast<char*>(name)); });
    return r;
  }
  // Runs one browser operation under the rig's lock and brings its return value out of the void
  // callback.
  int Run(const std::function<int()>& f) {
    int r = 0;
    rig->Locked([&] { r = f(); });
    return r;
  }
  std::unique_ptr<BrowserRig> rig;
  std::unique_ptr<CdServer> a, b;
};

TEST_F(Browser, RequestsFollowTheChildCount) {
  // Every listing comes back empty, because only the requests matter here and not the entries.
  a->script = [](const CdRequest& r) { return ItemsAnswer(r, 0); };
  ASSERT_EQ(Select("Server A"), 0);
  // The cases run in order and build on each other. A sort lists the current folder again, so
  // "sorted by date" covers f12000 and expects its 40 pages, while entering a folder goes back to
  // an empty sort. The root has no known child count and is asked for in one request of 9999; a
  // folder's known count is split into pages of 256 and capped at 9999.
  const struct {
    const char* what;
    std::function<int()> op;
    std::vector<Page> pages;
    const char* sort;
  } cases[] = {
      {"root", [] { return RMupnpGetCurrentContainerContents(); }, {{0, 9999}}, ""},
      {"root sorted by title", [] { return kq_RMupnpSort(1); }, {{0, 9999}}, "+dc:title"},
      {"600 children", [] { return kq_RMupnpChangeFolder(const_cast<char*>("f600"), 600); },
       Expected(600), ""},
      {"9999 children", [] { return kq_RMupnpChangeFolder(const_cast<char*>("f9999"), 9999); },
       Expected(9999), ""},
      {"12000 children", [] { return kq_RMupnpChangeFolder(const_cast<char*>("f12000"), 12000); },
       Expected(9999), ""},
      {"sorted by date", [] { return kq_RMupnpSort(3); }, Expected(9999), "+dc:date,+dc:title"},
      {"one child", [] { return kq_RMupnpChangeFolder(const_cast<char*>("f1"), 1); }, {{0, 1}}, ""},
  };
  std::size_t codes = 0;
  for (const auto& c : cases) {
    a->ClearLog();
    rig->controller.Clear();
    codes = 0;
    ASSERT_EQ(Run(c.op), 0) << c.what;
    // One code comes per request, so once all have come the server's log is complete and can be
    // compared.
    ASSERT_TRUE(rig->WaitCodes(c.pages.size())) << c.what;
    ExpectPages(Pages(a->Requests()), c.pages, c.what);
    for (const auto& r : a->Requests()) {
      EXPECT_EQ(r.flag, "BrowseDirectChildren") << c.what;
      EXPECT_EQ(r.filter, "*") << c.what;
      EXPECT_EQ(r.sort, c.sort) << c.what;
    }
    // The time-out is armed once per operation with 150 ticks; the first
    // answer settles the count and the timer goes.
    auto timers = rig->controller.Timers();
    ASSERT_FALSE(timers.empty()) << c.what;
    EXPECT_TRUE(timers[0].set && timers[0].id == RMUPNP_TIMER_UPNP && timers[0].ticks == 150)
        << c.what;
    EXPECT_EQ(rig->controller.Armed().count(RMUPNP_TIMER_UPNP), 0u) << c.what;
    for (int code : rig->controller.Codes()) EXPECT_EQ(code, 0) << c.what;
    codes += rig->controller.Codes().size();
  }
  // Starts at -1 so that the check cannot pass unless the locked read really ran.
  int lock = -1;
  rig->Locked([&] { lock = p_UPNP_lock; });
  EXPECT_EQ(lock, 0);
}

TEST_F(Browser, EachPageGivesItsEntriesThenItsCode) {
  a->script = [](const CdRequest& r) { return ItemsAnswer(r, 600); };
  ASSERT_EQ(Select("Server A"), 0);
  ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("big"), 600); }), 0);
  ASSERT_TRUE(rig->WaitCodes(3));
  auto m = rig->controller.Messages();
  std::vector<RMuint32> order;
  for (const auto& x : m) {
    if (x.message == RMUPNP_MSG_ITEMS_PAGE || x.message == RMUPNP_MSG_RESPONSE) order.push_back(x.message);
  }
  // Strict pairs: each page's entries (642) are followed by that page's own code (641) before the
  // next page's entries.
  EXPECT_EQ(order, (std::vector<RMuint32>{642, 641, 642, 641, 642, 641}));
  auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 3u);
  // 600 children leave 600 - 512 = 88 for the third page.
  const unsigned counts[] = {256, 256, 88};
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].start, i * 256);
    EXPECT_EQ(pages[i].count, counts[i]);
    EXPECT_EQ(pages[i].total, 600u);
    EXPECT_EQ(pages[i].atRoot, 0u);
    // ItemsAnswer builds title, URI and size from the item's index, so the first entry proves
    // which page this is: page 2 starts with "m 512" and size 1512.
    const DoubleEntry& e = pages[i].entries[0];
    EXPECT_EQ(e.title, "m " + std::to_string(i * 256));
    EXPECT_EQ(e.idOrUri, "http://198.18.0.1:80/m" + std::to_string(i * 256) + ".mkv");
    EXPECT_EQ(e.type, 0u);
    EXPECT_EQ(e.size, 1000 + i * 256);
  }
  EXPECT_TRUE(pages[0].entries.size() == 256);
}

// An answer whose TotalMatches is short of its own entries (minidlna under
// load answers 0) records the folder's child count, or at the root, where
// none is known, as many as came; a total the entries fit in stands.
TEST_F(Browser, ATotalShortOfTheAnswersEntriesGivesWayToTheChildCount) {
  // With 300 reported, the first page ends at entry 256 and fits, so 300 stands. The second ends
  // at 512 and the third at 600, both past 300, so the child count of 600 is recorded for them. At
  // the root 256 entries come with a total of 0, and 256 is recorded.
  struct Case {
    const char* what;
    int reported;      // TotalMatches in every answer
    bool root;         // listed at the root, else entered with 600 children
    std::vector<unsigned> totals;  // recorded, page by page
  } const cases[] = {
      {"0 in a folder", 0, false, {600, 600, 600}},
      {"300 in a folder", 300, false, {300, 600, 600}},
      {"0 at the root", 0, true, {256}},
  };
  ASSERT_EQ(Select("Server A"), 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int reported = k.reported;
    // Captured by value because the script stays in the server after this pass of the loop, when
    // the local is gone.
    a->script = [reported](const CdRequest& r) {
      CdRequest page = r;
      page.count = std::min(r.count, 256u);  // the root asks for 9999 at once
      return ItemsAnswer(page, 600, "m", reported);
    };
    rig->controller.Clear();
    if (k.root) {
      ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0);
      ASSERT_TRUE(rig->WaitCodes(1));
      const auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0].total, k.totals.front());
      continue;
    }
    ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("big"), 600); }), 0);
    ASSERT_TRUE(rig->WaitCodes(3));
    const auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
    ASSERT_EQ(pages.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(pages[i].total, k.totals[i]) << i;
    // Goes back to the root so that the next case starts there. The fourth code belongs to this
    // listing, as the three of the folder have not been cleared.
    ASSERT_EQ(Run([] { return RMupnpChangeToParentFolder(); }), 0);
    ASSERT_TRUE(rig->WaitCodes(4));
  }
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

TEST_F(Browser, EntriesFromHostileAnswers) {
  // Root answers with what the case names; 9999 asked.
  std::string inner;
  // The two-byte character takes bytes 1023 and 1024. A cut at 1023 would keep half of it, so the
  // expected title ends before it, at 1022 bytes.
  std::string title1500 = Repeat('t', 1022) + "\xC3\xA9" + Repeat('u', 500);
  inner += "<item id=\"long\"><dc:title>" + title1500 +
           "</dc:title><upnp:class>object.item</upnp:class><res>http://h:1/a</res></item>";
  // An id of 1100 characters drops the whole entry, because a shortened id would name another
  // object.
  inner += "<container id=\"" + Repeat('c', 1100) +
           "\" childCount=\"3\"><dc:title>too long id</dc:title>"
           "<upnp:class>object.container</upnp:class></container>";
  // The same holds for an item's URI, here 9 + 1100 = 1109 characters: the entry is left out, not
  // shortened.
  inner += "<item id=\"uri\"><dc:title>long uri</dc:title><upnp:class>object.item</upnp:class>"
           "<res>http://h/" + Repeat('x', 1100) + "</res></item>";
  // None of these resources is http. The entry stays, but with no URI, no size and no duration;
  // the size of 5 belongs to a refused resource and must not show.
  inner += "<item id=\"files\"><dc:title>files</dc:title><upnp:class>object.item</upnp:class>"
           "<res size=\"5\">file:///etc/passwd</res><res>/dev/sda</res>"
           "<res>rtsp://h/x</res><upnp:albumArtURI>file:///etc/shadow</upnp:albumArtURI></item>";
  // The first http resource is used even when it is not the first listed, and the scheme matches
  // in capitals too. Its duration of 99999999 hours does not fit in 32 bits of seconds and is
  // given as unknown.
  inner += "<item id=\"second\"><dc:title>second http</dc:title><upnp:class>object.item</upnp:class>"
           "<res>rtsp://h/x</res><res size=\"77\" duration=\"99999999:00:00\">HTTP://h/ok</res>"
           "<upnp:albumArtURI>http://h/art.jpg</upnp:albumArtURI></item>";
  // 9 + 1015 = 1024 characters is one more than the 1023 that fit beside a terminator in 1024
  // bytes. Unlike a long URI, this clears just the art and keeps the entry.
  inner += "<item id=\"art\"><dc:title>long art</dc:title><upnp:class>object.item</upnp:class>"
           "<upnp:albumArtURI>http://h/" + Repeat('a', 1015) + "</upnp:albumArtURI></item>";
  // A class that is neither an item nor a container is left out; the slashes in the id play no
  // part in that.
  inner += "<item id=\"a/b\\c\"><dc:title>odd</dc:title><upnp:class>object.thing</upnp:class></item>";
  // For a container the size field carries its child count, and this one is held at the largest
  // signed 32-bit value, 2147483647.
  inner += "<container id=\"big\" childCount=\"99999999999\"><dc:title>big</dc:title>"
           "<upnp:class>object.container.storageFolder</upnp:class></container>";
  a->script = [inner](const CdRequest&) { return DidlAnswer(inner, 8, 20000); };
  ASSERT_EQ(Select("Server A"), 0);
  ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0);
  ASSERT_TRUE(rig->WaitCodes(1));
  auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 1u);
  const DoubleMessage& p = pages[0];
  EXPECT_EQ(p.atRoot, 1u);
  EXPECT_EQ(p.total, 9999u);  // TotalMatches 20000 at the root
  ASSERT_EQ(p.count, 5u);     // too long id, too long URI, odd class: skipped
  // The title is cut at 1023 bytes without splitting the two-byte character.
  EXPECT_EQ(p.entries[0].title, Repeat('t', 1022));
  EXPECT_EQ(p.entries[1].title, "files");
  EXPECT_EQ(p.entries[1].idOrUri, "");
  EXPECT_EQ(p.entries[1].size, -1);
  EXPECT_EQ(p.entries[1].duration, 0xFFFFFFFFu);
  EXPECT_EQ(p.entries[1].albumArtUri, "");
  EXPECT_EQ(p.entries[2].idOrUri, "HTTP://h/ok");
  EXPECT_EQ(p.entries[2].size, 77);
  EXPECT_EQ(p.entries[2].duration, 0xFFFFFFFFu);
  EXPECT_EQ(p.entries[2].albumArtUri, "http://h/art.jpg");
  EXPECT_EQ(p.entries[3].title, "long art");
  EXPECT_EQ(p.entries[3].albumArtUri, "");  // 1024 characters
  EXPECT_EQ(p.entries[4].type, 1u);
  EXPECT_EQ(p.entries[4].size, 2147483647);
  EXPECT_EQ(p.entries[4].idOrUri, "big");
}

// For a folder of 300 the browser asks for 256 and then 44, and the server sends 556 and 344.
// Entries past the requested count must be dropped, or pages would overlap.
TEST_F(Browser, NeverMoreEntriesThanAsked) {
  a->script = [](const CdRequest& r) {
    CdRequest more = r;
    more.count = r.count + 300;  // the server sends more than asked
    return ItemsAnswer(more, 100000);
  };
  ASSERT_EQ(Select("Server A"), 0);
  ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("f"), 300); }), 0);
  ASSERT_TRUE(rig->WaitCodes(2));
  auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].count, 256u);
  EXPECT_EQ(pages[1].count, 44u);
  EXPECT_EQ(pages[1].entries[0].title, "m 256");
  EXPECT_EQ(pages[0].total, 300u);  // the recorded child count is smaller
  rig->controller.Clear();
  ASSERT_EQ(Run([] { return RMupnpChangeToParentFolder(); }), 0);
  ASSERT_TRUE(rig->WaitCodes(1));
  // The root's request for 9999 brings 10299 entries, yet the page holds 512: a single page has
  // its own limit beside the requested count.
  EXPECT_EQ(rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE)[0].count, 512u);  // 9999 asked at the root
}

// Three kinds of outcome map to different codes: an HTTP refusal to 500, DIDL that does not parse
// to 1000, and a well-formed answer without objects to 0, which is a success.
TEST_F(Browser, ErrorCodesReachTheController) {
  const struct {
    const char* what;
    std::string answer;
    int code;
  } cases[] = {
      {"refused", Answer(403, ""), 500},
      {"malformed DIDL", DidlAnswer("<item><dc:title>x</item>", 1, 1), 1000},
      {"no objects", DidlAnswer("", 0, 0), 0},
  };
  ASSERT_EQ(Select("Server A"), 0);
  for (const auto& c : cases) {
    rig->controller.Clear();
    std::string answer = c.answer;
    a->script = [answer](const CdRequest&) { return answer; };
    ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0) << c.what;
    ASSERT_TRUE(rig->WaitCodes(1)) << c.what;
    EXPECT_EQ(rig->controller.Codes(), std::vector<int>{c.code}) << c.what;
    rig->Locked([] { p_UPNP_lock = 0; });  // as the controller does on failures
  }
  // An answer without objects still sends its page, count 0.
  auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
  // The loop clears the record before each case, so what is left here comes from the last one, "no
  // objects".
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].count, 0u);
  EXPECT_EQ(pages[0].start, 0u);
}

TEST_F(Browser, HostileAnswersEndInACode) {
  const std::string item = "<item id=\"i\"><upnp:class>object.item</upnp:class>";
  // The 16 MiB case has to stay last: it makes the browser drop the server, and a case after it
  // would have nothing to browse. Its title alone is 16777216 bytes, so the markup around it takes
  // the body past the limit.
  const struct {
    const char* what;
    std::string answer;
    // Whether an items page is expected before the code. The code's value is not checked here,
    // just that one arrives.
    bool page;
  } cases[] = {
      {"title of 64 KiB", DidlAnswer(item + "<dc:title>" + Repeat('y', 64u << 10) + "</dc:title></item>", 1, 1), true},
      {"nesting broken", DidlAnswer("<item><item></container>", 1, 1), false},
      {"no DIDL at all", DidlAnswer("", 0, 0), true},
      {"rtsp and file only", DidlAnswer(item + "<res>rtsp://h/a</res><res>file:/x</res></item>", 1, 1), true},
      // Past the client's 16 MiB body limit: no answer, the server is dropped (-1).
      {"DIDL of 16 MiB", DidlAnswer(item + "<dc:title>" + Repeat('x', 16u << 20) + "</dc:title></item>", 1, 1), false},
  };
  ASSERT_EQ(Select("Server A"), 0);
  for (const auto& c : cases) {
    rig->controller.Clear();
    std::string answer = c.answer;
    a->script = [answer](const CdRequest&) { return answer; };
    ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0) << c.what;
    ASSERT_TRUE(rig->WaitCodes(1, 60000)) << c.what;
    auto pages = rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE);
    EXPECT_EQ(pages.size(), c.page ? 1u : 0u) << c.what;
    for (const auto& p : pages) {
      for (const auto& e : p.entries) {
        // Whatever the answer held, an entry's URI is empty or http.
        EXPECT_TRUE(e.idOrUri.empty() || e.idOrUri.rfind("http://", 0) == 0) << c.what;
        EXPECT_LT(e.title.size(), 1024u) << c.what;
      }
    }
    rig->Locked([] { p_UPNP_lock = 0; });
  }
}

TEST_F(Browser, AServerThatNeverAnswersIsRemoved) {
  // An empty answer makes the server's handler return without writing.
  a->script = [](const CdRequest&) { return std::string(); };  // closes
  ASSERT_EQ(Select("Server A"), 0);
  ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0);
  ASSERT_TRUE(rig->WaitCodes(1, 60000));
  EXPECT_EQ(rig->controller.Codes(), std::vector<int>{-1});
  auto changes = rig->controller.Of(RMUPNP_MSG_SERVER_CHANGED);
  // The record has not been cleared since SetUp, so the first change is the announcement and the
  // second the removal.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].added, 0);
  EXPECT_EQ(changes[1].name, "Server A");
  // The removed server was the current one, so there is nothing left to send to.
  EXPECT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), -1);
}

// A connection that closes before any answer fails its request (-1) and the
// client sends the listing's other pages on a new one: a server that answers
// them is kept; one that answers none is removed once, when the last failed.
TEST_F(Browser, ADroppedConnectionRemovesOnlyAServerThatAnswersNoPage) {
  struct Case {
    const char* what;
    int dropped;  // requests closed without an answer, from the first on
    std::vector<int> codes;
    bool removed;
  };
  const Case cases[] = {
      {"first request dropped", 1, {-1, 0, 0}, false},
      {"every request dropped", 3, {-1, -1, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lets a case follow one that removed its server, by announcing a new one under the same name.
    // This comes before the Clear below, so the announcement is not counted among the changes.
    if (!a) {
      a = std::make_unique<CdServer>("cd-a", "Server A");
      ASSERT_TRUE(rig->Announce(*a));
    }
    rig->controller.Clear();
    // Shared because a std::function must be copyable and an atomic is not; copies of the script
    // then count on the same number, whichever connection they serve.
    auto seen = std::make_shared<std::atomic<int>>(0);
    const int dropped = c.dropped;
    a->script = [seen, dropped](const CdRequest& r) {
      // The count is taken before the increment: with one dropped, request 0 is closed and
      // requests 1 and 2 are answered, which gives -1, 0, 0 and two pages.
      return (*seen)++ < dropped ? std::string() : ItemsAnswer(r, 600);
    };
    ASSERT_EQ(Select("Server A"), 0);
    ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("f"), 600); }), 0);
    ASSERT_TRUE(rig->WaitCodes(3, 60000));
    EXPECT_EQ(rig->controller.Codes(), c.codes);
    auto changes = rig->controller.Of(RMUPNP_MSG_SERVER_CHANGED);
    ASSERT_EQ(changes.size(), c.removed ? 1u : 0u);
    if (c.removed) {
      EXPECT_EQ(changes[0].added, 0);
      EXPECT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), -1);
      a->Release();
      // The null pointer tells TearDown, and the check at the top of the loop, that this server is
      // gone.
      a.reset();
      continue;
    }
    EXPECT_EQ(rig->controller.Of(RMUPNP_MSG_ITEMS_PAGE).size(), 2u);
    // The folder listed again goes to it as before.
    rig->controller.Clear();
    ASSERT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), 0);
    ASSERT_TRUE(rig->WaitCodes(3, 60000));
    EXPECT_EQ(rig->controller.Codes(), (std::vector<int>{0, 0, 0}));
    rig->Locked([] { p_UPNP_lock = 0; });
  }
}

// Server A is held with three pages out (256, 256 and 188) while the browser moves to B. The old
// pages must each be answered once, at once and not as a result of B's listing.
TEST_F(Browser, ASwitchOfServerDropsThePagesAsStale) {
  b = std::make_unique<CdServer>("cd-b", "Server B");
  ASSERT_TRUE(rig->Announce(*b));
  ASSERT_EQ(Select("Server A"), 0);
  a->Hold();
  ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("f"), 700); }), 0);
  // Waits until a request has really reached the server, so that the switch meets pages in flight.
  // One is enough, since a held connection does not read its next request.
  ASSERT_TRUE(WaitFor([&] { return !a->Requests().empty(); }));
  int drains = RMupnpDrainTimeouts();
  std::vector<int> during;
  rig->Locked([&] {
    RMupnpSetCurrentMediaServer(const_cast<char*>("Server B"));
    EXPECT_EQ(RMupnpGetCurrentContainerContents(), 0);
    // Read inside the same locked section, which shows that the old pages were answered before the
    // calls returned and not later by the chain.
    during = rig->controller.Codes();  // the old pages, answered by the abort
  });
  EXPECT_EQ(during, (std::vector<int>{9999, 9999, 9999}));
  EXPECT_EQ(RMupnpDrainTimeouts(), drains);  // the drain did not wait
  // Three codes of the dropped pages and one of B's root listing, which is a single request
  // because the root's child count is unknown.
  ASSERT_TRUE(rig->WaitCodes(4));
  EXPECT_EQ(rig->controller.Codes().back(), 0);
  EXPECT_EQ(b->Requests().size(), 1u);
}

TEST_F(Browser, AnAbortInsideThePageMessageAnswersEveryRequestOnce) {
  a->script = [](const CdRequest& r) { return ItemsAnswer(r, 700); };
  ASSERT_EQ(Select("Server A"), 0);
  std::atomic<int> aborts{0};
  rig->controller.reaction = [&](const DoubleMessage& m) {
    // Lists the folder again from the first page message alone. Without the counter each new first
    // page would start another listing and the test would not end.
    if (m.message == RMUPNP_MSG_ITEMS_PAGE && aborts++ == 0) RMupnpGetCurrentContainerContents();
  };
  int drains = RMupnpDrainTimeouts();
  ASSERT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("f"), 700); }), 0);
  // Three pages of the folder, then the folder listed again (three pages)
  // from inside the first.
  ASSERT_TRUE(rig->WaitCodes(6, 30000)) << "deadlock or a lost answer";
  rig->Locked([] {});
  auto codes = rig->controller.Codes();
  // The two pages behind the first are dropped inside its handler; the
  // first page's own code follows, then the new listing's.
  EXPECT_EQ(codes, (std::vector<int>{6, 6, 0, 0, 0, 0}));
  EXPECT_EQ(RMupnpDrainTimeouts(), drains);
  // The reaction refers to the local counter, and the controller outlives this test body until
  // TearDown.
  rig->controller.reaction = nullptr;
}

// Entering a folder by title takes two steps: list the current folder in one request of 512, then
// enter the container that matches. The first answer holds two decoys of the same title, a
// container with an empty id and a plain item, and both must be passed over.
TEST_F(Browser, ByTitle) {
  a->script = [](const CdRequest& r) {
    if (r.objectId == "0") {
      return DidlAnswer(
          "<container id=\"\" childCount=\"1\"><dc:title>Films</dc:title>"
          "<upnp:class>object.container</upnp:class></container>"
          "<item id=\"x\"><dc:title>Films</dc:title><upnp:class>object.item</upnp:class></item>"
          "<container id=\"films\" childCount=\"2\"><dc:title>Films</dc:title>"
          "<upnp:class>object.container</upnp:class></container>",
          3, 3);
    }
    return ItemsAnswer(r, 2);
  };
  ASSERT_EQ(Select("Server A"), 0);
  // Static, so that the captureless lambda can use it and the text outlives the call.
  static char films[] = "Films";
  ASSERT_EQ(Run([] { return RMupnpChangeFolder(films); }), 0);
  // One code for the search and one for the listing that follows it.
  ASSERT_TRUE(rig->WaitCodes(2));
  auto requests = a->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].objectId, "0");
  EXPECT_EQ(requests[0].count, 512u);
  EXPECT_EQ(requests[1].objectId, "films");
  // The childCount of 2 found by the search sets the size of the request, so the folder is not
  // asked for 9999.
  ExpectPages(Pages({requests[1]}), {{0, 2}}, "entered with its child count");

  // No container of that title: the same folder is listed again.
  a->ClearLog();
  rig->controller.Clear();
  static char none[] = "Nothing";
  ASSERT_EQ(Run([] { return RMupnpChangeFolder(none); }), 0);
  ASSERT_TRUE(rig->WaitCodes(2));
  requests = a->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second request still names "films": a failed search leaves the current folder as it was
  // and shows it again.
  EXPECT_EQ(requests[1].objectId, "films");
}

// A search by title is still waiting when a plain listing starts. The search must end with code 6
// and must not enter a folder afterwards, even though its answer is released later.
TEST_F(Browser, ALaterListingDropsTheByTitleBrowse) {
  ASSERT_EQ(Select("Server A"), 0);
  a->Hold();
  static char films[] = "Films";
  ASSERT_EQ(Run([] { return RMupnpChangeFolder(films); }), 0);
  ASSERT_TRUE(WaitFor([&] { return a->Requests().size() == 1; }));
  std::vector<int> during;
  rig->Locked([&] {
    RMupnpGetCurrentContainerContents();
    during = rig->controller.Codes();
  });
  EXPECT_EQ(during, std::vector<int>{6});
  a->Release();
  ASSERT_TRUE(rig->WaitCodes(2));
  EXPECT_EQ(rig->controller.Codes()[1], 0);
  int top = -1;
  // The folder stack still ends at the root "0", so the dropped search did not push a folder.
  rig->Locked([&] { top = std::string(RMupnpTopFolder()->objectId) == "0"; });
  EXPECT_EQ(top, 1);
}

// Each refusal has its own value. With no current server a listing or a folder change gives -1 and
// a sort gives 3, while going up gives 0 although nothing is sent. Going up from the root of a
// real server is also a plain 0.
TEST_F(Browser, OperationsThatSendNothing) {
  ASSERT_EQ(Select("Nobody"), 1);
  EXPECT_EQ(Run([] { return RMupnpGetCurrentContainerContents(); }), -1);
  EXPECT_EQ(Run([] { return kq_RMupnpChangeFolder(const_cast<char*>("x"), 5); }), -1);
  EXPECT_EQ(Run([] { return kq_RMupnpSort(2); }), 3);
  EXPECT_EQ(Run([] { return RMupnpChangeToParentFolder(); }), 0);
  ASSERT_EQ(Select("Server A"), 0);  // back at the root
  EXPECT_EQ(Run([] { return RMupnpChangeToParentFolder(); }), 0);
  EXPECT_TRUE(a->Requests().empty());
  int lock = -1;
  rig->Locked([&] { lock = p_UPNP_lock; });
  // An operation that sends nothing must not leave the lock count raised, since no answer would
  // come to lower it.
  EXPECT_EQ(lock, 0);
}

TEST_F(Browser, ServerTable) {
  // Names need not be unique, so both are listed, and a lookup by name finds the one announced
  // first.
  b = std::make_unique<CdServer>("cd-b", "Server A");  // same name, another UDN
  ASSERT_TRUE(rig->Announce(*b));
  char* names[RMUPNP_MAX_SERVERS] = {};
  int n = 0;
  rig->Locked([&] { n = RMupnpGetActiveServers(names); });
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(names[0], "Server A");
  EXPECT_STREQ(names[1], "Server A");
  ASSERT_EQ(Select("Server A"), 0);
  char key[32];
  int r = 0;
  rig->Locked([&] { r = RMupnpGetServerKey(const_cast<char*>("Server A"), key, sizeof key); });
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(key, "cd-a");  // the first in table order
  // The key "cd-a" needs five bytes with its terminator. Offered four, the call answers 1 and
  // writes nothing, which the untouched z shows.
  char exact[5] = {'z', 'z', 'z', 'z', 'z'};
  rig->Locked([&] { r = RMupnpGetServerKey(const_cast<char*>("Server A"), exact, 4); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(exact[0], 'z');
  // Out of view: not listed, the controller told, still the current server.
  rig->controller.Clear();
  rig->Locked([&] {
    // Hides the current server from the list without dropping it: one name is left and the
    // controller sees a removal, but getCurrentMServer still finds it.
    p_add_ignore_upnp();
    n = RMupnpGetActiveServers(names);
    EXPECT_NE(getCurrentMServer(), nullptr);
  });
  EXPECT_EQ(n, 1);
  auto changes = rig->controller.Of(RMUPNP_MSG_SERVER_CHANGED);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].added, 0);
  EXPECT_EQ(changes[0].name, "Server A");
}

// With "Server A" there are 70 servers, more than the list can return. The names after the 64th
// slot must not be touched.
TEST_F(Browser, SeventyServersGiveSixtyFourNames) {
  std::vector<std::unique_ptr<CdServer>> more;
  for (int i = 0; i < 69; ++i) {
    more.push_back(std::make_unique<CdServer>("cd-n" + std::to_string(i), "N" + std::to_string(i)));
    ASSERT_TRUE(rig->Announce(*more.back())) << i;
  }
  char* names[RMUPNP_MAX_SERVERS + 8];
  char guard = 0;
  // Every slot points at a known byte first, so a write past the limit shows as a changed pointer.
  for (auto& n : names) n = &guard;
  int n = 0;
  rig->Locked([&] { n = RMupnpGetActiveServers(names); });
  EXPECT_EQ(n, 64);
  EXPECT_STREQ(names[0], "Server A");  // the first in table order
  // "Server A" takes slot 0, so slot i holds N(i-1) and the last one returned is N62.
  EXPECT_STREQ(names[63], "N62");
  for (int i = 64; i < static_cast<int>(RMUPNP_MAX_SERVERS) + 8; ++i) EXPECT_EQ(names[i], &guard);
  // The extra servers are locals and go at the end of this body, before TearDown would stop the
  // rig.
  rig->Stop();  // the trees go before their servers
}

// Uses no fixture, so no browser is running: either none was started yet or an earlier rig has
// ended with RMupnpExit. Calls that need the server table answer -1, and the ones that count or
// ask answer 0.
TEST(BrowserStopped, NoTableNoServers) {
  EXPECT_EQ(RMupnpSetCurrentMediaServer(const_cast<char*>("x")), -1);
  char* names[RMUPNP_MAX_SERVERS];
  EXPECT_EQ(RMupnpGetActiveServers(names), 0);
  char key[8];
  EXPECT_EQ(RMupnpGetServerKey(const_cast<char*>("x"), key, 8), -1);
  EXPECT_EQ(RMupnpIsServerActive(const_cast<char*>("x")), 0);
}

}  // namespace
}  // namespace upnp_test
