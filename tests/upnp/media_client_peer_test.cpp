// minidlna and gerbera in network namespaces of their own, found by the
// SSDP client and fetched over the web client from a client namespace that
// has a link to each: search answers, announcements, bye-bye, descriptions
// and Browse answers equal to curl's, the Browse connection beside the
// description fetch, and its abort.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/media_server_configs.h"
#include "browse_recorder.h"
#include "common/time_scale.h"
#include "chain_runner.h"
#include "peer_support.h"
#include "browser_rig.h"
#include "reception_rig.h"
#include "test_support.h"
#include "upnp/ilib_uri.h"
#include "upnp/mscp.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/ssdp_client.h"
#include "upnp/web_client.h"

namespace {

using namespace std::chrono_literals;
using upnp_test::ChainRunner;
using upnp_test::NetnsLab;
using upnp_test::Peer;
using upnp_test::ResponseLog;
using upnp_test::RunTool;
using upnp_test::TempDir;
using upnp_test::WaitFor;

// Runs real and hostile media servers in network namespaces of their own and drives the client
// code against them from a client namespace. The fixtures build on MediaServers, each setting up
// the layer below first and taking its own part down before it. A ChainRunner or BrowserRig runs
// the chain; callbacks append to shared records, which the tests read under the lock or in WaitFor
// predicates. Real servers are usually polled with curl until they answer, and what curl or Python
// reads from the same server is the expected value.
const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";
// Browse fills the single %s with the ObjectID through snprintf, so a literal percent sign added
// to this text would have to be doubled. The request asks for 50 children from index 0.
const char kBrowse[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
    "<ObjectID>%s</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
    "<StartingIndex>0</StartingIndex><RequestedCount>50</RequestedCount>"
    "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";

// One call of the SSDP callback. In these tests kind 1 is a search answer and kind 2 an
// announcement; alive is -1 for a server that is present and 0 for a bye-bye.
struct Report {
  std::string udn, location;
  int alive, kind;
  std::chrono::steady_clock::time_point at;
};

void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int,
              int kind, void* user) {
  // A std::string must not be built from a null pointer, so a missing location is stored as the
  // text "<null>", which the bye-bye check compares with.
  static_cast<std::vector<Report>*>(user)->push_back(
      {udn, location ? location : "<null>", alive, kind, std::chrono::steady_clock::now()});
}

// Watches the pool after the client's pre-select: counts new connection
// attempts per owner and the most owners holding sockets at once.
struct Probe {
  // Has to stay the first member: the chain is given the address of the Probe, and ProbePre casts
  // the module pointer it receives back to a Probe.
  ILibChainModule hooks;
  ILibWebClientModule* client;
  // The Generation last seen in each pool slot. ProbePre stops at 8 slots, so a larger pool would
  // be watched in part.
  std::uint32_t seen[8];
  std::map<void*, int>* attempts;
  int* mostOwners;
};

void ProbePre(void* module, fd_set*, fd_set*, fd_set*, int*) {
  auto* p = static_cast<Probe*>(module);
  int owners = 0;
  for (int i = 0; i < p->client->PoolSize && i < 8; ++i) {
    AsyncSocketModule* s = p->client->Pool[i];
    if (ILibAsyncSocket_IsFree(s)) continue;
    ++owners;
    // An attempt counts once: the first pass that sees a new Generation on an unconnected socket
    // adds one for its User, and later passes find the same number in seen[i]. A connection
    // already made when it is first seen is not counted.
    if (!s->Connected && s->Generation != p->seen[i]) ++(*p->attempts)[s->User];
    p->seen[i] = s->Generation;
  }
  if (owners > *p->mostOwners) *p->mostOwners = owners;
}

// The id goes in unescaped and snprintf keeps at most 1023 characters, so callers pass short ids
// without XML special characters, such as "0" or "64".
std::string Browse(const std::string& objectId) {
  char body[1024];
  std::snprintf(body, sizeof(body), kBrowse, objectId.c_str());
  return body;
}

class MediaServers : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, but gtest still calls TearDown, which therefore has to cope
    // with members that were never set. The resets there do nothing on null pointers.
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    if (!upnp_test::HavePrograms(
            {"ip", "sysctl", "curl", "ffmpeg", "minidlnad", "gerbera", "timeout"})) {
      GTEST_SKIP() << "needs iproute2, curl, ffmpeg, minidlna and gerbera";
    }
    lab = std::make_unique<NetnsLab>();
    client = lab->Add("client");
    md = lab->Add("md");
    gb = lab->Add("gb");
    ASSERT_TRUE(lab->ok());
    // Each server has its own link and its own /24. A location URL then tells which server it
    // belongs to, and one link can go down without touching the other.
    ASSERT_TRUE(lab->Link(client, "198.18.1.2/24", md, "198.18.1.1/24"));
    ASSERT_TRUE(lab->Link(client, "198.18.2.2/24", gb, "198.18.2.1/24"));
    media = dir.File("media");
    ASSERT_TRUE(RunTool({"mkdir", "-p", media, dir.File("db"), dir.File("gerbera")}));
    // The common arguments end in "-i", so the first element passed to make has to be the lavfi
    // source; output options and the output path follow it.
    const std::vector<std::string> ff{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
    auto make = [&](std::vector<std::string> args) {
      std::vector<std::string> argv = ff;
      argv.insert(argv.end(), args.begin(), args.end());
      return RunTool(argv);
    };
    ASSERT_TRUE(
        make({"sine=frequency=440:duration=1", "-metadata", "title=Tone A", media + "/tone.mp3"}));
    ASSERT_TRUE(make({"testsrc=size=64x48", "-frames:v", "1", media + "/still.jpg"}));
  }
  void TearDown() override {
    // The runner is destroyed before the servers and namespaces that its chain talks to, and
    // before the tree that was built on its web client.
    runner.reset();
    minidlna.reset();
    gerbera.reset();
    lab.reset();
    tree.reset();
    unsetenv("SIM_TIME_SCALE");
    kv::ReloadTimeScale();
  }
  // The scaled clock for this test only (TearDown restores real time).
  static void SetTimeScale(const char* scale) {
    setenv("SIM_TIME_SCALE", scale, 1);
    kv::ReloadTimeScale();
  }

  // Each call writes the configuration again, so a test can restart the server with another
  // interval. Tests that wait for a server to expire pass 5 or 10 instead of 900. The database
  // directory stays the same for all starts within a test.
  void StartMiniDlna(int notifyInterval = 900) {
    std::string conf = dir.File("minidlna.conf");
    upnp_test::WriteFile(conf, "media_dir=" + media + "\ndb_dir=" + dir.File("db") +
                                   "\nlog_dir=" + dir.File("db") +
                                   "\nport=8200\nnetwork_interface=" + lab->DeviceIn(md) +
                                   "\nfriendly_name=kvtest\ninotify=no\n"
                                   "notify_interval=" + std::to_string(notifyInterval) + "\n");
    minidlna = std::make_unique<Peer>(
        lab->In(md, {"minidlnad", "-d", "-f", conf, "-P", dir.File("minidlna.pid")}),
        dir.File("minidlna.log"), 200);
  }
  // SIGKILL to the pid minidlna wrote for the run this test started.
  void KillMiniDlna() {
    pid_t pid = static_cast<pid_t>(std::atoi(upnp_test::ReadFile(dir.File("minidlna.pid")).c_str()));
    // Text that is not a number makes atoi return 0, and kill with pid 0 would signal the test's
    // own process group. Pid 1 and negative values, which address init and whole groups, are
    // refused too.
    ASSERT_GT(pid, 1);
    ::kill(pid, SIGKILL);
  }
  void StartGerbera() {
    gerbera =
        std::make_unique<Peer>(lab->In(gb, {"gerbera", "--home", dir.File("gerbera"), "--interface",
                                            lab->DeviceIn(gb), "--port", "49494", "--add", media}),
                               dir.File("gerbera.log"), 200);
  }
  // Every call passes its answer through the same curl.out, so calls must not overlap. The exit
  // status is not looked at: callers judge the text. curl's own limit of 5 s ends a fetch before
  // RunTool's 10 s.
  std::string Curl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"curl", "-s", "--max-time", "5"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunTool(lab->In(client, argv), dir.File("curl.out"), 10000);
    return upnp_test::ReadFile(dir.File("curl.out"));
  }
  // Sends the same body, content type and SOAPACTION as Request does for a POST, so both answers
  // can be compared byte for byte. --data-binary passes the body on unchanged.
  std::string CurlBrowse(const std::string& url, const std::string& objectId) {
    return Curl({"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
                 "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                 "--data-binary", Browse(objectId), url});
  }
  // Four tries for each second asked for: the default of 30 gives 120 tries with 250 ms between
  // them. The time curl takes comes on top, so a host that does not answer can stretch the wait
  // well beyond `seconds`.
  bool Ready(const std::string& url, const std::string& needle, int seconds = 30) {
    for (int i = 0; i < seconds * 4; ++i) {
      if (Curl({url}).find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(250ms);
    }
    return false;
  }
  void StartChain(bool ssdp) {
    runner = std::make_unique<ChainRunner>(
        [&, ssdp](ILibChain* chain) {
          // Without the SSDP module a test needs no interface for multicast; tests that already
          // know their URLs pass false.
          if (ssdp) {
            ssdpModule = ILibCreateSSDPClientModule(
                chain, kType, static_cast<int>(sizeof(kType) - 1), OnReport, &reports);
          }
          webClient = ILibCreateWebClient(5, chain);
          // calloc leaves the hooks that are not set here null and the seen generations at 0. The
          // probe joins the chain after the web client, so that ProbePre looks at the pool once
          // the client has done its own pre-select.
          auto* p = static_cast<Probe*>(std::calloc(1, sizeof(Probe)));
          p->hooks.PreSelect = ProbePre;
          p->client = webClient;
          p->attempts = &attempts;
          p->mostOwners = &mostOwners;
          ILibAddToChain(chain, p);
        },
        client);
    ASSERT_TRUE(runner->ok());
  }
  // Queues a request to the host and port of `url`.
  void Request(const std::string& url, const std::string& method, const std::string& body,
               ILibWebClient_OnResponse cb, void* user1, void* user2 = nullptr) {
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    // ILibParseUri hands back allocated strings, which are freed below once the header and the
    // address have been made from them. An empty path is sent as "/".
    ILibParseUri(url.c_str(), &host, &port, &path);
    std::string head = method + " " + (path && *path ? path : "/") + " HTTP/1.1\r\nHost: " + host +
                       ":" + std::to_string(port) + "\r\n";
    if (method == "POST") {
      head +=
          "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
          "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n";
    }
    // The length is sent for a GET as well, as 0. The blank line that ends the header is part of
    // this last append.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // inet_pton reads dotted addresses and looks up no names, and its result is not checked, so
    // `url` has to carry a numeric IPv4 address.
    inet_pton(AF_INET, host, &to.sin_addr);
    to.sin_port = htons(port);
    std::free(host);
    std::free(path);
    // The request is sent after this function has returned, when `head` is gone and the caller's
    // body may be too, so both are copied to the heap. No terminating zero is copied; the lengths
    // go along as arguments. This function does not free the copies.
    char* h = static_cast<char*>(std::malloc(head.size()));
    std::memcpy(h, head.data(), head.size());
    char* b = nullptr;
    if (!body.empty()) {
      b = static_cast<char*>(std::malloc(body.size()));
      std::memcpy(b, body.data(), body.size());
    }
    ILibWebClient_PipelineRequestEx(webClient, &to, h, static_cast<int>(head.size()), 0, b,
                                    static_cast<int>(body.size()), 0, cb, user1, user2);
  }
  // Turns the asynchronous request into a blocking call: it queues under the lock, waits up to 15
  // s for one final response, then copies status and body under the lock. After a timeout it
  // records a failure and still returns what has arrived; a status of -2 means that there was no
  // final response.
  std::string Fetch(const std::string& url, const std::string& method = "GET",
                    const std::string& body = "", int* status = nullptr) {
    ResponseLog log;
    log.consume = false;
    runner->Locked([&] { Request(url, method, body, upnp_test::RecordResponse, &log); });
    EXPECT_TRUE(WaitFor([&] { return log.Finals() == 1; }, 15000)) << url;
    std::string out;
    runner->Locked([&] {
      if (status) *status = log.Final() ? log.Final()->status : -2;
      out = log.body;
    });
    return out;
  }
  bool Reported(const std::string& host, int kind, int alive, std::size_t from = 0) {
    for (std::size_t i = from; i < reports.size(); ++i) {
      const Report& r = reports[i];
      if (r.kind == kind && r.alive == alive &&
          (host.empty() || r.location.find("//" + host + ":") != std::string::npos)) {
        return true;
      }
    }
    return false;
  }
  std::string UdnAt(const std::string& host) {
    for (const auto& r : reports) {
      if (r.location.find("//" + host + ":") != std::string::npos) return r.udn;
    }
    return "";
  }

  // Declared before the other members and so destroyed after them: the servers keep their
  // configuration, logs and databases in it.
  TempDir dir;
  std::unique_ptr<NetnsLab> lab;
  std::string client, md, gb, media;
  std::unique_ptr<Peer> minidlna, gerbera;
  std::unique_ptr<ChainRunner> runner;
  std::unique_ptr<upnp_test::FakeTree> tree;
  upnp_test::BrowseRecorder browses;
  ILibSSDPClientModule* ssdpModule = nullptr;
  ILibWebClientModule* webClient = nullptr;
  std::vector<Report> reports;
  std::map<void*, int> attempts;
  int mostOwners = 0;
};

TEST_F(MediaServers, FoundBySearchAndAnnouncementFetchedAndGone) {
  if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
  // gerbera is up before the chain starts and has to turn up as a search answer. minidlna starts
  // once the chain is running and has to turn up by its own announcement. Starting both first
  // would not tell the two ways apart.
  StartGerbera();
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  StartChain(true);
  ASSERT_TRUE(WaitFor([&] { return Reported("198.18.2.1", 1, -1); }, 10000)) << "gerbera answers";

  StartMiniDlna();
  ASSERT_TRUE(WaitFor([&] { return Reported("198.18.1.1", 2, -1); }, 15000))
      << "minidlna started later announces itself";
  std::size_t mark = 0;
  // `reports` already holds a search answer from gerbera, so only entries from this mark on can
  // prove the forced search.
  runner->Locked([&] { mark = reports.size(); });
  // The flag is stored before the chain is unblocked, so the pass that follows already finds it
  // set.
  UPNP_FORCE_REQUEST_SSDP.store(1);
  ILibForceUnBlockChain(runner->chain());
  ASSERT_TRUE(WaitFor(
      [&] { return Reported("198.18.1.1", 1, -1, mark) && Reported("198.18.2.1", 1, -1, mark); },
      10000))
      << "both answer the forced search";

  std::vector<std::string> locations;
  runner->Locked([&] {
    for (const auto& r : reports) {
      // Servers report the same location again and again, and a bye-bye has alive 0 and no
      // location. What is left is one URL for each server, two in all.
      if (r.alive && r.location != "<null>" &&
          std::find(locations.begin(), locations.end(), r.location) == locations.end()) {
        locations.push_back(r.location);
      }
    }
  });
  ASSERT_EQ(locations.size(), 2u);
  for (const auto& url : locations) {
    int status = 0;
    std::string ours = Fetch(url, "GET", "", &status);
    EXPECT_EQ(status, 200) << url;
    EXPECT_NE(ours.find(std::string("<deviceType>") + kType), std::string::npos) << url;
    EXPECT_EQ(ours, Curl({url})) << url;
  }
  int status = 0;
  std::string ours =
      Fetch("http://198.18.2.1:49494/upnp/control/cds", "POST", Browse("0"), &status);
  EXPECT_EQ(status, 200);
  EXPECT_NE(ours.find("<NumberReturned>"), std::string::npos);
  EXPECT_EQ(ours, CurlBrowse("http://198.18.2.1:49494/upnp/control/cds", "0"));

  std::string udn;
  // Taken while the server is still up: its bye-bye carries no location, so the UDN is what ties
  // that report to minidlna.
  runner->Locked([&] { udn = UdnAt("198.18.1.1"); });
  ASSERT_FALSE(udn.empty());
  minidlna->Stop();  // SIGTERM: minidlna says bye-bye
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& r : reports) {
          if (r.udn == udn && r.alive == 0 && r.location == "<null>" && r.kind == 2) return true;
        }
        return false;
      },
      10000))
      << "bye-bye with no location";
}

TEST_F(MediaServers, MiniDlnaOverTheWebClientEqualsCurl) {
  StartMiniDlna();
  const std::string base = "http://198.18.1.1:8200";
  ASSERT_TRUE(Ready(base + "/rootDesc.xml", "</root>"));
  // Counts in the answers change until the first scan is done.
  bool scanned = false;
  for (int i = 0; i < 120 && !scanned; ++i) {
    // The second condition also holds for an empty answer, so the first one, which wants exactly 4
    // matches in the root, is needed to show that the server replies at all.
    scanned =
        CurlBrowse(base + "/ctl/ContentDir", "0").find("<TotalMatches>4</TotalMatches>") !=
            std::string::npos &&
        CurlBrowse(base + "/ctl/ContentDir", "1").find("<TotalMatches>0<") == std::string::npos;
    if (!scanned) std::this_thread::sleep_for(250ms);
  }
  ASSERT_TRUE(scanned);
  StartChain(false);
  EXPECT_EQ(Fetch(base + "/rootDesc.xml"), Curl({base + "/rootDesc.xml"}));
  for (const char* id : {"0", "1", "64"}) {
    int status = 0;
    std::string ours = Fetch(base + "/ctl/ContentDir", "POST", Browse(id), &status);
    EXPECT_EQ(status, 200) << id;
    EXPECT_NE(ours.find("BrowseResponse"), std::string::npos) << id;
    EXPECT_EQ(ours, CurlBrowse(base + "/ctl/ContentDir", id)) << id;
  }
  // minidlna closes after every answer: each request has a connection of
  // its own and none is written into a closing one.
  std::vector<ResponseLog> logs(4);
  runner->Locked([&] {
    // Cleared under the same lock hold that queues the four requests, so connections of the
    // earlier fetches are not counted and none of the new ones is missed.
    attempts.clear();
    for (auto& l : logs) Request(base + "/rootDesc.xml", "GET", "", upnp_test::RecordResponse, &l);
  });
  ASSERT_TRUE(WaitFor(
      [&] {
        for (auto& l : logs) {
          if (l.Finals() != 1) return false;
        }
        return true;
      },
      15000));
  runner->Locked([&] {
    for (auto& l : logs) EXPECT_EQ(l.Final()->status, 200);
    int total = 0;
    // The counts are kept by socket owner, and the four requests share a host and port, so they
    // are summed: the number of connections matters here, not the number of owners.
    for (const auto& a : attempts) total += a.second;
    EXPECT_EQ(total, 4);
  });
}

TEST_F(MediaServers, BrowseConnectionBesideTheFetchAndItsAbort) {
  StartMiniDlna();
  const std::string base = "http://198.18.1.1:8200";
  ASSERT_TRUE(Ready(base + "/rootDesc.xml", "</root>"));
  StartChain(false);
  browses.checkLock = true;
  // Copies the records under the lock, so the checks work on a fixed state while the chain goes on
  // running.
  auto calls = [&] {
    std::vector<upnp_test::BrowseCall> c;
    runner->Locked([&] { c = browses.Calls(); });
    return c;
  };
  ResponseLog fetch;
  runner->Locked([&] {
    tree = std::make_unique<upnp_test::FakeTree>(webClient, base + "/ctl/ContentDir");
    // The peak is reset and both requests are queued in one lock hold. Neither can be answered
    // before the other is waiting, so a peak of 2 shows two connections in use at the same time.
    mostOwners = 0;
    Request(base + "/rootDesc.xml", "GET", "", upnp_test::RecordResponse, &fetch);
    EXPECT_EQ(browses.Browse(tree->service, 1), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return fetch.Finals() == 1 && browses.Calls().size() == 1; }, 15000));
  EXPECT_EQ(mostOwners, 2) << "the description fetch and the Browse each on a connection";
  std::vector<upnp_test::BrowseCall> got = calls();
  EXPECT_EQ(got[0].code, 0);
  EXPECT_NE(got[0].result.find("<DIDL-Lite"), std::string::npos) << "unescaped";
  EXPECT_TRUE(got[0].semHeld);

  ResponseLog fetch2;
  runner->Locked([&] {
    // The fetch, Browses 2 to 4 and the abort share one lock hold, so no answer can come in
    // between. The calls are read straight afterwards without a wait: the abort itself has to
    // report the three Browses.
    Request(base + "/rootDesc.xml", "GET", "", upnp_test::RecordResponse, &fetch2);
    for (int id : {2, 3, 4}) EXPECT_EQ(browses.Browse(tree->service, id), 0);
    kq_MSCP_close_socket_with_info(&tree->cp, "198.18.1.1", 8200);
  });
  got = calls();
  ASSERT_EQ(got.size(), 4u);
  // Index 0 is the finished Browse with id 1, so index i must hold id i + 1: ids 2, 3 and 4,
  // reported in the order they were queued, each with code 6.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)].code, 6);
    EXPECT_EQ(got[static_cast<std::size_t>(i)].id, i + 1);
  }
  ASSERT_TRUE(WaitFor([&] { return fetch2.Finals() == 1; }, 15000));
  EXPECT_EQ(fetch2.Final()->status, 200) << "the fetch is left alone";
  runner->Locked([&] { EXPECT_EQ(browses.Browse(tree->service, 5), 0); });
  ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == 5; }, 15000));
  EXPECT_EQ(calls()[4].code, 0) << "the next Browse connects anew";
  // A count above 1 would mean that one of the five Browses, answered or aborted, still holds a
  // reference to the tree.
  runner->Locked([&] { EXPECT_EQ(tree->root->RefCount, 1); });
}

// ---- The control point against the real servers ---------------------------

struct Seen {
  // The texts are copies, since a test may read a record after its device has been removed.
  std::string udn, name, location;
  bool added;
  std::chrono::steady_clock::time_point at;
};
std::vector<Seen> g_seen;  // under upnp_mutex (the callbacks run inside a pass)

// A missing name or location is recorded as an empty string, because a std::string must not be
// built from null.
void OnAdded(UPnPDevice* d) {
  g_seen.push_back({d->UDN, d->FriendlyName ? d->FriendlyName : "",
                    MSCP_Root(d)->LocationURL ? MSCP_Root(d)->LocationURL : "", true,
                    std::chrono::steady_clock::now()});
}
// No location is stored for a removal, so a search of the records by address finds additions
// alone.
void OnRemoved(UPnPDevice* d) {
  g_seen.push_back({d->UDN, d->FriendlyName ? d->FriendlyName : "", "", false,
                    std::chrono::steady_clock::now()});
}

unsigned g_systemUpdates = 0;
void OnSystemUpdateID(UPnPService*, unsigned) { ++g_systemUpdates; }

class ControlPointPeers : public MediaServers {
 protected:
  void SetUp() override {
    MediaServers::SetUp();
    // A skip or fatal failure in the base SetUp leaves that function only. Without this check the
    // rest would go on with a lab that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
    g_seen.clear();
  }
  void TearDown() override {
    runner.reset();
    rygel.reset();
    MediaServers::TearDown();
    // The callback is a global, so it would stay in force for later tests in the same process. It
    // is cleared once the chain that calls it is gone.
    MSCP_EventCallback_ContentDirectory_SystemUpdateID = nullptr;
  }
  void StartControlPoint() {
    // Uses the same `runner` as StartChain and would replace a chain started there, so a test
    // calls one of the two.
    runner = std::make_unique<ChainRunner>(
        [&](ILibChain* chain) { cp = MSCP_CreateControlPoint(chain, OnAdded, OnRemoved); }, client);
    ASSERT_TRUE(runner->ok());
    ASSERT_NE(cp, nullptr);
  }
  // minidlna and gerbera up, then the control point, which lists both.
  void StartBothListed(int notifyInterval = 900) {
    // The asserts in this helper leave just the helper, so tests call it inside
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    StartMiniDlna(notifyInterval);
    StartGerbera();
    ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
    ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
    StartControlPoint();
    ASSERT_TRUE(Listed("kvtest", 20000));
    ASSERT_TRUE(Listed("gerbera", 20000));
  }
  // False means that rygel is not installed or its link could not be made. The test then goes on
  // with the other servers, as rygel is optional.
  bool StartRygel() {
    if (!upnp_test::HavePrograms({"rygel"})) return false;
    ry = lab->Add("ry");
    if (ry.empty() || !lab->Link(client, "198.18.3.2/24", ry, "198.18.3.1/24")) return false;
    RunTool({"mkdir", "-p", dir.File("rygel")});
    // rygel 0.42 reads $XDG_CONFIG_HOME/rygel.conf; its -c is not honoured.
    upnp_test::WriteFile(dir.File("rygel/rygel.conf"),
                         kv_test::RygelConfig(lab->DeviceIn(ry), media, "kvrygel"));
    rygel = std::make_unique<Peer>(
        lab->In(ry, {"env", "HOME=" + dir.File("rygel"), "XDG_CACHE_HOME=" + dir.File("rygel"),
                     "XDG_CONFIG_HOME=" + dir.File("rygel"), "rygel"}),
        dir.File("rygel.log"), 200);
    return true;
  }
  // The announced device named `name`, or null; under the lock.
  UPnPDevice* Named(const std::string& name) {
    // The newest record of a name decides: after added, removed, added the device is there; after
    // a final removal the answer is null. The device is looked up by its UDN on each call rather
    // than kept as a pointer, since a record can outlive its device.
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it) {
      if (it->name != name) continue;
      return it->added ? MSCP_GetDeviceAtUDN(cp, it->udn.c_str()) : nullptr;
    }
    return nullptr;
  }
  bool Listed(const std::string& name, int ms) {
    return WaitFor([&] { return Named(name) != nullptr; }, ms);
  }
  // The Result of curl's Browse of "0", read by python's xml.etree.
  std::string CurlResult(const std::string& controlURL) {
    // A second, independent reading of the answer: the XML parser undoes the escaping of Result,
    // which the library has to match character for character. An empty Result has no text in
    // ElementTree and becomes an empty string.
    upnp_test::WriteFile(dir.File("answer.xml"), CurlBrowse(controlURL, "0"));
    RunTool({"python3", "-c",
             "import sys, xml.etree.ElementTree as E\n"
             "r = E.parse(sys.argv[1]).getroot()\n"
             "sys.stdout.write(r.find('.//Result').text or '')\n",
             dir.File("answer.xml")},
            dir.File("result.txt"));
    return upnp_test::ReadFile(dir.File("result.txt"));
  }
  std::string ry;
  std::unique_ptr<Peer> rygel;
  MSCP_ControlPoint* cp = nullptr;
};

TEST_F(ControlPointPeers, EveryServerIsFoundDescribedAndBrowsed) {
  StartMiniDlna();
  StartGerbera();
  bool haveRygel = StartRygel();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  // Both servers hold the media before the one M-SEARCH.
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "kvtest"));
  StartControlPoint();
  ASSERT_TRUE(Listed("kvtest", 20000)) << "minidlna";
  ASSERT_TRUE(Listed("gerbera", 20000)) << "gerbera";
  // rygel names itself from its own settings: it is known by its address.
  // It starts slower than the others; a search every 5 s finds it.
  std::string rygelName;
  auto lastSearch = std::chrono::steady_clock::now();
  bool rygelUp = haveRygel && WaitFor(
                                  [&] {
                                    if (std::chrono::steady_clock::now() - lastSearch > 5s) {
                                      lastSearch = std::chrono::steady_clock::now();
                                      UPNP_FORCE_REQUEST_SSDP.store(1);
                                      ILibForceUnBlockChain(runner->chain());
                                    }
                                    for (const Seen& e : g_seen) {
                                      if (e.added && e.location.find("//198.18.3.1:") !=
                                                         std::string::npos) {
                                        rygelName = e.name;
                                      }
                                    }
                                    return !rygelName.empty();
                                  },
                                  30000);
  if (!rygelUp) {
    std::printf("rygel did not come up in the test's time: not checked\n");
  }
  std::vector<std::string> names{"kvtest", "gerbera"};
  if (rygelUp) names.push_back(rygelName);
  for (const std::string& name : names) {
    std::string control;
    // A new recorder for each server, hiding the fixture's own, so a count of 1 below means the
    // answer of this server.
    upnp_test::BrowseRecorder browses;
    runner->Locked([&] {
      UPnPDevice* d = Named(name);
      ASSERT_NE(d, nullptr) << name;
      // A later version answers a search for version 1 (rygel is a
      // MediaServer:3); the record keeps the type the description gives.
      const std::string version = name == "kvtest" || name == "gerbera" ? "1" : "3";
      // sizeof counts the terminating zero, so taking off 2 also drops the final "1" of kType and
      // leaves "...MediaServer:" for the version to be added.
      EXPECT_EQ(std::string(d->DeviceType), std::string(kType, sizeof(kType) - 2) + version)
          << name;
      UPnPService* cd = MSCP_GetService_ContentDirectory(d);
      ASSERT_NE(cd, nullptr) << name;
      EXPECT_EQ(MSCP_HasAction(cd, "Browse"), -1) << name << ": Browse in the SCPD";
      EXPECT_TRUE(MSCP_IsUsableServiceURL(cd->ControlURL));
      // Copied so that the comparison with curl below needs no service pointer outside the lock.
      control = cd->ControlURL;
      EXPECT_EQ(browses.Browse(cd, 1), 0);
    });
    ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == 1; }, 15000)) << name;
    std::vector<upnp_test::BrowseCall> calls;
    runner->Locked([&] { calls = browses.Calls(); });
    EXPECT_EQ(calls[0].code, 0) << name;
    EXPECT_EQ(calls[0].result, CurlResult(control)) << name;
    EXPECT_GT(calls[0].numberReturned, 0u) << name;
  }
}

TEST_F(ControlPointPeers, StoppedKilledAndMovedServersAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartBothListed(10));
  auto removedAfter = [&](const std::string& name, std::size_t from) {
    for (std::size_t i = from; i < g_seen.size(); ++i) {
      if (g_seen[i].name == name && !g_seen[i].added) return true;
    }
    return false;
  };
  std::size_t mark = 0;
  // The mark is taken before the stop, so the removal cannot slip in ahead of it. The records also
  // keep the earlier events of the same name, which must not count.
  runner->Locked([&] { mark = g_seen.size(); });
  minidlna->Stop();  // SIGTERM: a bye-bye
  EXPECT_TRUE(WaitFor([&] { return removedAfter("kvtest", mark); }, 2000)) << "within 2 s";
  runner->Locked([&] { EXPECT_NE(Named("gerbera"), nullptr) << "the other server stays"; });
  minidlna.reset();
  StartMiniDlna(10);
  ASSERT_TRUE(Listed("kvtest", 20000)) << "back after a restart";

  // SIGKILL: no bye-bye; gone at its max-age.
  int maxAge = 0;
  runner->Locked([&] { maxAge = MSCP_Root(Named("kvtest"))->MaxAge; });
  ASSERT_GT(maxAge, 0);
  KillMiniDlna();
  auto killed = std::chrono::steady_clock::now();
  runner->Locked([&] { mark = g_seen.size(); });
  // The wait is 15 s longer than max-age, so a removal that comes late is still seen and fails the
  // bound below with its measured time.
  ASSERT_TRUE(WaitFor([&] { return removedAfter("kvtest", mark); }, (maxAge + 15) * 1000));
  double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  // Time is counted from the kill, which comes after the last announcement, so what is left of the
  // announcement's life is at most maxAge. The 2 s allow for timers and polling.
  EXPECT_LE(after, maxAge + 2.0) << "gone at max-age";
  minidlna.reset();

  // Back at another address: listed again there.
  StartMiniDlna(10);
  ASSERT_TRUE(Listed("kvtest", 20000));
  std::string udn;
  runner->Locked([&] { udn = Named("kvtest")->UDN; });
  std::this_thread::sleep_for(11s);  // past the quiet time after its last NOTIFY
  KillMiniDlna();
  minidlna.reset();
  // The old address first: deleting a primary address takes its secondaries.
  ASSERT_TRUE(RunTool(lab->In(md, {"ip", "addr", "del", "198.18.1.1/24", "dev", lab->DeviceIn(md)})));
  ASSERT_TRUE(RunTool(lab->In(md, {"ip", "addr", "add", "198.18.1.3/24", "dev", lab->DeviceIn(md)})));
  // The old tree may still be listed here. The mark makes sure that a removal after this point is
  // seen, rather than one from the earlier parts of the test.
  runner->Locked([&] { mark = g_seen.size(); });
  StartMiniDlna(10);
  ASSERT_TRUE(WaitFor([&] { return removedAfter("kvtest", mark); }, 40000)) << "removed";
  if (!WaitFor([&] { return Named("kvtest") != nullptr; }, 3000)) {
    // Removed by expiry rather than moved: the next search finds it.
    UPNP_FORCE_REQUEST_SSDP.store(1);
    ILibForceUnBlockChain(runner->chain());
  }
  ASSERT_TRUE(Listed("kvtest", 20000)) << "and added at the new location";
  runner->Locked([&] {
    EXPECT_EQ(std::string(Named("kvtest")->UDN), udn);
    EXPECT_EQ(std::string(MSCP_Root(Named("kvtest"))->LocationURL).find("198.18.1.3"),
              std::string("http://").size());
  });
}

// Two links: taking the one towards minidlna down drops minidlna's tree at
// the next address check and leaves gerbera's, reached over the other link.
TEST_F(ControlPointPeers, ALinkGoingDownRemovesOnlyTheServersBehindIt) {
  ASSERT_NO_FATAL_FAILURE(StartBothListed());
  std::size_t mark = 0;
  runner->Locked([&] {
    // These are the client's own addresses on the two links. They differ, so losing one of them
    // can affect one server and not the other.
    EXPECT_STREQ(Named("kvtest")->InterfaceToHost, "198.18.1.2");
    EXPECT_STREQ(Named("gerbera")->InterfaceToHost, "198.18.2.2");
    mark = g_seen.size();
  });
  ASSERT_TRUE(lab->SetLinks(client, false, md));
  // The test reports the address change itself instead of waiting for it to be noticed. The check
  // then runs on in the chain, hence the wait of up to 5 s below.
  runner->Locked([&] { MSCP__CP_IPAddressListChanged(cp); });
  ASSERT_TRUE(WaitFor([&] { return Named("kvtest") == nullptr; }, 5000)) << "minidlna dropped";
  runner->Locked([&] {
    EXPECT_NE(Named("gerbera"), nullptr) << "gerbera stays";
    std::vector<std::string> removed;
    for (std::size_t i = mark; i < g_seen.size(); ++i) {
      if (!g_seen[i].added) removed.push_back(g_seen[i].name);
    }
    // Exactly one removal since the mark: gerbera must not have been dropped and added again in
    // the meantime, which Named alone would not show.
    EXPECT_EQ(removed, std::vector<std::string>{"kvtest"});
    EXPECT_EQ(cp->AddressCheckPending, 0);
  });
  // The kept tree still answers over its own link.
  upnp_test::BrowseRecorder browses;
  runner->Locked([&] {
    UPnPService* cd = MSCP_GetService_ContentDirectory(Named("gerbera"));
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(browses.Browse(cd, 1), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == 1; }, 15000));
  runner->Locked([&] { EXPECT_EQ(browses.Calls()[0].code, 0); });
}

TEST_F(ControlPointPeers, ASubscriptionGetsItsNotifyAndARenewal) {
  SetTimeScale("0.05");  // renewals every 90 s nominal: 4.5 s here
  MSCP_EventCallback_ContentDirectory_SystemUpdateID = OnSystemUpdateID;
  ASSERT_NO_FATAL_FAILURE(StartBothListed());
  // Within this test these two hide the fixture's strings of the same names, which hold the
  // namespaces. StartBothListed is a member function and still uses the strings.
  UPnPService* md = nullptr;
  UPnPService* gb = nullptr;
  runner->Locked([&] {
    // Reset in the lock hold that subscribes, so what is counted later has come in since these
    // subscriptions were asked for.
    g_systemUpdates = 0;
    md = MSCP_GetService_ContentDirectory(Named("kvtest"));
    gb = MSCP_GetService_ContentDirectory(Named("gerbera"));
    ASSERT_EQ(MSCP_SubscribeForUPnPEvents(md), 0);
    ASSERT_EQ(MSCP_SubscribeForUPnPEvents(gb), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return md->SubscriptionID && gb->SubscriptionID; }, 10000))
      << "both granted";
  // Each granted SUBSCRIBE arms the service's renewal timer anew.
  std::vector<std::uint32_t> due;
  EXPECT_TRUE(WaitFor(
      [&] {
        // Finds the service's timer by its Data pointer and notes each new expiry time. Polling
        // the same timer again gives the same ExpiresAt and adds nothing, so two values mean that
        // it was armed twice: by the first grant and by one renewal.
        for (LifeTimeEntry* e = cp->LifeTime->Entries; e; e = e->Next) {
          if (e->Data == md && (due.empty() || due.back() != e->ExpiresAt)) {
            due.push_back(e->ExpiresAt);
          }
        }
        return due.size() >= 2;
      },
      30000))
      << "minidlna: one renewal, granted";
  // SUBSCRIBE has been granted twice by now, yet the count must still be 1: a renewal takes no
  // further reference.
  runner->Locked([&] { EXPECT_EQ(MSCP_Root(md->Parent)->EventRefCount, 1); });
  // minidlna 1.3.0 connects for its initial event but sends nothing (the
  // capture script sees the same); gerbera's NOTIFY is the one checked.
  EXPECT_TRUE(WaitFor([&] { return g_systemUpdates >= 1; }, 30000)) << "gerbera's initial NOTIFY";
}

TEST_F(ControlPointPeers, TheBrowseToolListsAndBrowses) {
#ifndef KV_UPNP_BROWSE_TOOL
  GTEST_SKIP() << "kv-upnp-browse is not part of this build";
#else
  StartMiniDlna();
  StartGerbera();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "6", "servers"}),
                      dir.File("servers.txt"), 30000));
  std::string servers = upnp_test::ReadFile(dir.File("servers.txt"));
  EXPECT_NE(servers.find("kvtest\t"), std::string::npos) << servers;
  EXPECT_NE(servers.find("gerbera\t"), std::string::npos) << servers;
  // The tabs on both sides make this a match of a whole column, so a control URL with anything
  // before or after it would fail.
  EXPECT_NE(servers.find("\thttp://198.18.1.1:8200/ctl/ContentDir\t"), std::string::npos);
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "10", "soap", "gerbera", "0"}),
                      dir.File("soap.txt"), 30000));
  std::string soap = upnp_test::ReadFile(dir.File("soap.txt"));
  EXPECT_NE(soap.find("NumberReturned\t"), std::string::npos) << soap;
  EXPECT_NE(soap.find("BrowseMs\t"), std::string::npos) << soap;
  // The tool has to report failure through its exit status, which is what RunTool returns here.
  EXPECT_FALSE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "3", "soap", "nobody", "0"}),
                       dir.File("none.txt"), 30000))
      << "an unknown server fails";
#endif
}

TEST_F(ControlPointPeers, TheBrowseToolWalksFoldersThroughTheBrowser) {
#ifndef KV_UPNP_BROWSE_TOOL
  GTEST_SKIP() << "kv-upnp-browse is not part of this build";
#else
  StartMiniDlna();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "10", "ls", "kvtest"}),
                      dir.File("ls_root.txt"), 60000));
  std::string root = upnp_test::ReadFile(dir.File("ls_root.txt"));
  EXPECT_NE(root.find("code\t0\n"), std::string::npos) << root;
  EXPECT_NE(root.find("LastPageMs\t"), std::string::npos) << root;
  // Standard output is the listing alone: the library's trace lines go to
  // standard error.
  for (const char* trace : {"x1:", "p_RMupnp", "MSCP Device Added", "RMupnp"}) {
    EXPECT_EQ(root.find(trace), std::string::npos) << trace << " in\n" << root;
  }
  // The first container of the root, entered by its title.
  std::size_t at = root.find("\tcontainer\t");
  ASSERT_NE(at, std::string::npos) << root;
  // A listing line is index, kind, title and more, split by tabs, such as "3", "container",
  // "Music". The title runs from behind the kind to the next tab and may hold spaces; it is passed
  // on as one argument.
  std::size_t from = at + std::strlen("\tcontainer\t");
  std::string title = root.substr(from, root.find('\t', from) - from);
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "10", "-s", "title", "ls",
                                       "kvtest", title}),
                      dir.File("ls_folder.txt"), 60000));
  std::string folder = upnp_test::ReadFile(dir.File("ls_folder.txt"));
  EXPECT_NE(folder.find("0\t"), std::string::npos) << folder;
  EXPECT_NE(folder.find("code\t0\n"), std::string::npos) << folder;
  // A folder of "Music" (minidlna's tree by kind) entered by title, and by
  // the id and child count of its parent's listing (-i): the same entries,
  // without the by-title answer.
  ASSERT_NE(root.find("\tcontainer\tMusic\t"), std::string::npos) << root;
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "10", "ls", "kvtest", "Music"}),
                      dir.File("ls_music.txt"), 60000));
  const std::string music = upnp_test::ReadFile(dir.File("ls_music.txt"));
  at = music.find("\tcontainer\t");
  ASSERT_NE(at, std::string::npos) << music;
  from = at + std::strlen("\tcontainer\t");
  const std::string path = "Music/" + music.substr(from, music.find('\t', from) - from);
  std::string listed[2];
  // Round 0 enters the path by titles and round 1 adds -i, so listed[0] and listed[1] hold the
  // same folder reached in the two ways.
  for (int byId = 0; byId < 2; ++byId) {
    std::vector<std::string> argv = {KV_UPNP_BROWSE_TOOL, "-w", "10"};
    if (byId) argv.push_back("-i");
    argv.insert(argv.end(), {"ls", "kvtest", path});
    ASSERT_TRUE(RunTool(lab->In(client, argv), dir.File("ls_sub.txt"), 60000)) << byId;
    listed[byId] = upnp_test::ReadFile(dir.File("ls_sub.txt"));
  }
  // Reduces a listing to the lines that must agree. Lines with a time, such as LastPageMs, differ
  // from run to run, and the number of code lines differs by design, so both are left out and the
  // code lines are counted instead. Text behind the last newline is ignored.
  auto entries = [](const std::string& text, std::size_t* codes) {
    std::string kept;
    *codes = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start + 1);
      if (line.compare(0, 5, "code\t") == 0) ++*codes;
      if (line.find("Ms\t") == std::string::npos && line.compare(0, 5, "code\t") != 0) kept += line;
    }
    return kept;
  };
  std::size_t codes[2];
  EXPECT_EQ(entries(listed[1], &codes[1]), entries(listed[0], &codes[0])) << path;
  // Both counts were filled in by the comparison above. Entering by title costs one answer more,
  // so 3 code lines by title would go with 2 by id.
  EXPECT_EQ(codes[1] + 1, codes[0]) << listed[0] << listed[1];
  EXPECT_FALSE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "3", "ls", "nobody"}),
                       dir.File("ls_none.txt"), 30000));
#endif
}

// A pool socket keeps the buffer of its last answer until it is used again:
// requests to five closed ports of `host` take every socket once. Under
// upnp_mutex.
void CycleThePool(ILibWebClientModule* client, const char* host) {
  for (int port = 1; port <= 5; ++port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, host, &to.sin_addr);
    // No callback is given, since the outcome of these requests does not matter; what counts is
    // that each one takes a socket.
    ILibWebClient_PipelineRequest(client, &to, MSCP_BuildPacket(host, port, "/", "GET"), nullptr,
                                  nullptr, nullptr);
  }
}

// ---- The browsing interface against real servers ---------------------------

class BrowserPeers : public MediaServers {
 protected:
  void SetUp() override {
    MediaServers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The browser finds its servers by M-SEARCH.
    if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
    // A subfolder with a second track, made before a test starts its server so that the first scan
    // already finds it.
    ASSERT_TRUE(RunTool({"mkdir", "-p", media + "/Folder"}));
    ASSERT_TRUE(RunTool({"cp", media + "/tone.mp3", media + "/Folder/tone2.mp3"}));
  }
  void TearDown() override {
    browser.reset();
    MediaServers::TearDown();
  }
  // The titles and ids python's xml.etree reads from curl's Browse answer.
  std::string Oracle(const std::string& url, const std::string& objectId) {
    upnp_test::WriteFile(dir.File("answer.xml"), CurlBrowse(url, objectId));
    // Prints kind, title and reference split by tabs, one line for each object, in the same form
    // as Lines, so the two texts can be compared directly. The answer is parsed twice: the SOAP
    // envelope first, then the DIDL-Lite document held as text in Result. A container's reference
    // is its id; an item's is the text of its first res, or empty without one.
    const char* script =
        "import sys, xml.etree.ElementTree as E\n"
        "env = E.parse(sys.argv[1])\n"
        "r = env.find('.//Result').text\n"
        "d = E.fromstring(r)\n"
        "ns = '{urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/}'\n"
        "dc = '{http://purl.org/dc/elements/1.1/}'\n"
        "for o in d:\n"
        "  kind = 'container' if o.tag == ns + 'container' else 'item'\n"
        "  res = o.find(ns + 'res')\n"
        "  ref = o.get('id') if kind == 'container' else (res.text if res is not None else '')\n"
        "  print(kind + '\\t' + o.find(dc + 'title').text + '\\t' + ref)\n";
    upnp_test::WriteFile(dir.File("oracle.py"), script);
    RunTool({"python3", dir.File("oracle.py"), dir.File("answer.xml")}, dir.File("oracle.txt"));
    return upnp_test::ReadFile(dir.File("oracle.txt"));
  }
  // The browser in the client namespace; the server found by the search,
  // selected and its root listed. The root's page, or nothing on failure.
  std::vector<upnp_test::DoubleMessage> ListRoot(const char* name) {
    // gtest's ASSERT macros need a void function, so failures return an empty vector here, and the
    // callers' check for one page turns that into a test failure.
    browser = std::make_unique<upnp_test::BrowserRig>(client);
    if (!browser->ok()) return {};
    auto& c = browser->controller;
    if (!WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); }, 20000)) return {};
    EXPECT_EQ(c.Of(RMUPNP_MSG_SERVER_CHANGED)[0].name, name);
    // The start value -2 is neither of the results tested for. The listing is asked for once the
    // selection has returned 0, in the same lock hold, so nothing can change the current server in
    // between.
    int r = -2;
    browser->Locked([&] {
      r = RMupnpSetCurrentMediaServer(const_cast<char*>(name));
      if (r == 0) r = RMupnpGetCurrentContainerContents();
    });
    if (r != 0 || !browser->WaitCodes(1)) return {};
    EXPECT_EQ(c.Codes(), std::vector<int>{0});
    return c.Of(RMUPNP_MSG_ITEMS_PAGE);
  }
  std::unique_ptr<upnp_test::BrowserRig> browser;
};

std::string Lines(const upnp_test::DoubleMessage& page) {
  std::string out;
  for (const auto& e : page.entries) {
    // Any type other than 0 is written as a container, to match the words that the Python script
    // prints.
    out += std::string(e.type ? "container" : "item") + "\t" + e.title + "\t" + e.idOrUri + "\n";
  }
  return out;
}

TEST_F(BrowserPeers, MiniDlnaListedBrowsedAndGone) {
  StartMiniDlna();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  auto pages = ListRoot("kvtest");
  ASSERT_EQ(pages.size(), 1u) << "found by the search and listed";
  auto& c = browser->controller;
  int r = -2;
  EXPECT_EQ(pages[0].atRoot, 1u);
  EXPECT_EQ(Lines(pages[0]), Oracle("http://198.18.1.1:8200/ctl/ContentDir", "0"));

  // Into the first container with its child count, then the server stops.
  ASSERT_FALSE(pages[0].entries.empty());
  // A copy, because `pages` is assigned anew below while this entry is still needed for the
  // comparison.
  upnp_test::DoubleEntry first = pages[0].entries[0];
  ASSERT_EQ(first.type, 1u);
  // The messages of the root listing are dropped first, so the one code waited for belongs to the
  // folder.
  c.Clear();
  browser->Locked([&] {
    r = kq_RMupnpChangeFolder(&first.idOrUri[0], static_cast<RMuint32>(first.size));
  });
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(browser->WaitCodes(1));
  pages = c.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].count, static_cast<RMuint32>(first.size));
  EXPECT_EQ(Lines(pages[0]), Oracle("http://198.18.1.1:8200/ctl/ContentDir", first.idOrUri));

  c.Clear();
  minidlna->Stop();  // SIGTERM: its bye-bye removes it
  ASSERT_TRUE(WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); }, 10000));
  auto gone = c.Of(RMUPNP_MSG_SERVER_CHANGED)[0];
  EXPECT_EQ(gone.added, 0);
  EXPECT_EQ(gone.name, "kvtest");
  // With the server gone there is nothing to list, so the call itself has to fail with -1; no page
  // or code is waited for.
  browser->Locked([&] { r = RMupnpGetCurrentContainerContents(); });
  EXPECT_EQ(r, -1);
}

TEST_F(BrowserPeers, GerberaRootAsXmlEtreeReadsIt) {
  StartGerbera();
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  // Until both files are imported the root grows.
  const std::string cds = "http://198.18.2.1:49494/upnp/control/cds";
  bool imported = false;
  for (int i = 0; i < 120 && !imported; ++i) {
    // The script puts tabs around the title, so this finds an object titled exactly "Photos" and
    // not a longer title that contains the word.
    imported = Oracle(cds, "0").find("\tPhotos\t") != std::string::npos;
    if (!imported) usleep(250000);
  }
  ASSERT_TRUE(imported) << "gerbera did not import the media";
  auto pages = ListRoot("gerbera");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Lines(pages[0]), Oracle(cds, "0"));
}

// SIGKILL: no bye-bye; the server goes once its announcement expires.
TEST_F(BrowserPeers, AKilledServerIsRemovedAtItsExpiry) {
  StartMiniDlna(5);  // announcements valid for a little over 2 x 5 s
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  ASSERT_EQ(ListRoot("kvtest").size(), 1u);
  auto& c = browser->controller;
  int maxAge = 0;
  browser->Locked([&] {
    // Without a current server maxAge stays 0, and the assert below stops the test instead of a
    // null pointer being followed.
    if (UPnPDevice* d = getCurrentMServer()) maxAge = MSCP_Root(d)->MaxAge;
  });
  ASSERT_GT(maxAge, 0);
  // The message that added the server is dropped before the kill, so the next SERVER_CHANGED has
  // to be its removal.
  c.Clear();
  ASSERT_NO_FATAL_FAILURE(KillMiniDlna());
  ASSERT_TRUE(WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); },
                      (maxAge + 30) * 1000))
      << "not removed within its max-age of " << maxAge << " s";
  auto gone = c.Of(RMUPNP_MSG_SERVER_CHANGED)[0];
  EXPECT_EQ(gone.added, 0);
  EXPECT_EQ(gone.name, "kvtest");
  int r = -2;
  browser->Locked([&] { r = RMupnpGetCurrentContainerContents(); });
  EXPECT_EQ(r, -1);
}

// minidlna's folder of 600 items listed in three pages; from inside the
// first page the controller switches to gerbera and lists its root: the
// two pages still out are answered as stale (9999) at once, no drain waits
// for them, and every page after the switch is gerbera's.
TEST_F(BrowserPeers, ASwitchOfServerMidListingDropsTheOldPages) {
  constexpr int kMany = 600;
  ASSERT_TRUE(RunTool({"mkdir", "-p", media + "/Many"}));
  for (int i = 0; i < kMany; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Many/m%03d.mp3", i);
    // Hard links give 600 names, m000 to m599, for one small file, so the folder costs hardly any
    // space. They need the folder to be on the same file system as tone.mp3, which holds here as
    // both lie under `media`.
    ASSERT_EQ(link((media + "/tone.mp3").c_str(), (media + name).c_str()), 0);
  }
  StartMiniDlna();
  StartGerbera();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  browser = std::make_unique<upnp_test::BrowserRig>(client);
  ASSERT_TRUE(browser->ok());
  auto& c = browser->controller;
  ASSERT_TRUE(WaitFor([&] { return c.Of(RMUPNP_MSG_SERVER_CHANGED).size() >= 2; }, 20000))
      << "both servers found";
  int selected = -1;
  browser->Locked([&] { selected = RMupnpSetCurrentMediaServer(const_cast<char*>("kvtest")); });
  ASSERT_EQ(selected, 0);
  // "Many" in minidlna's "Browse Folders" once its scan has counted it.
  upnp_test::DoubleEntry many;
  bool found = false;
  // Up to 120 tries while the scan is running. Each goes back to the root first, so the directory
  // stack does not grow from try to try. "Many" is accepted once its child count is 600, since an
  // entry seen earlier could carry a smaller count.
  for (int attempt = 0; attempt < 120 && !found; ++attempt) {
    c.Clear();
    int r = -1;
    browser->Locked([&] {
      popDirectoryStackToRoot();
      r = kq_RMupnpChangeFolder(const_cast<char*>("64"), 0);
    });
    if (r == 0 && browser->WaitCodes(1)) {
      for (const auto& page : c.Of(RMUPNP_MSG_ITEMS_PAGE)) {
        for (const auto& e : page.entries) {
          if (e.title == "Many" && e.size == kMany) {
            many = e;
            found = true;
          }
        }
      }
    }
    if (!found) usleep(250000);
  }
  ASSERT_TRUE(found) << "minidlna did not list \"Many\" with " << kMany << " children";

  c.Clear();
  // The counter runs on over the whole process, so the test compares it with this value instead of
  // with 0.
  int drains = RMupnpDrainTimeouts();
  std::vector<int> atSwitch;
  int switched = -2;
  // Acts on the first page alone: `switched` is -2 until then, and gerbera's page later finds it
  // changed and returns at once. The codes are copied right after the switch, so the two stale
  // answers must already have been given by the time the calls return.
  c.reaction = [&](const upnp_test::DoubleMessage& m) {
    if (m.message != RMUPNP_MSG_ITEMS_PAGE || switched != -2) return;
    switched = RMupnpSetCurrentMediaServer(const_cast<char*>("gerbera"));
    if (switched == 0) switched = RMupnpGetCurrentContainerContents();
    atSwitch = c.Codes();
  };
  int r = -1;
  browser->Locked([&] { r = kq_RMupnpChangeFolder(&many.idOrUri[0], kMany); });
  ASSERT_EQ(r, 0);
  // The first page's code, then gerbera's root.
  ASSERT_TRUE(browser->WaitCodes(4, 30000)) << "a lost answer";
  browser->Locked([&] { c.reaction = nullptr; });
  EXPECT_EQ(switched, 0);
  EXPECT_EQ(atSwitch, (std::vector<int>{9999, 9999})) << "the pages still out, stale";
  // The switch happens while the first page is still being delivered, so the two stale codes come
  // ahead of that page's own 0. The last 0 belongs to gerbera's root.
  EXPECT_EQ(c.Codes(), (std::vector<int>{9999, 9999, 0, 0}));
  EXPECT_EQ(RMupnpDrainTimeouts(), drains) << "no drain waited for the old pages";
  auto pages = c.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 2u) << "one page of minidlna's and gerbera's root";
  EXPECT_EQ(pages[0].atRoot, 0u);
  EXPECT_EQ(pages[0].total, static_cast<RMuint32>(kMany));
  EXPECT_EQ(pages[1].atRoot, 1u);
  EXPECT_EQ(Lines(pages[1]), Oracle("http://198.18.2.1:49494/upnp/control/cds", "0"));
}

// ---- Hostile Browse answers through the browsing interface ----------------

struct DidlCase {
  const char* folder;  // the ObjectID the hostile server answers by
  RMint32 childCount;  // the count the folder is entered with
  int code;            // the listing's return code
  unsigned count;      // entries copied into its page (no page unless code 0)
};

// Adds a link for one more server but does not start it: the first test brings up the browser
// before the server, the second needs no browser at all.
class HostileBrowse : public BrowserPeers {
 protected:
  void SetUp() override {
    BrowserPeers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hs = lab->Add("hs");
    ASSERT_TRUE(lab->Link(client, "198.18.4.2/24", hs, "198.18.4.1/24"));
  }
  void TearDown() override {
    hostile.reset();
    BrowserPeers::TearDown();
  }
  // Enters the folder from the root; its return code (-2: none came).
  int List(const DidlCase& k) {
    auto& c = browser->controller;
    c.Clear();
    int r = -2;
    browser->Locked([&] {
      // Every case starts from the root, whatever folder the case before it had entered, so the
      // directory stack stays equally deep.
      popDirectoryStackToRoot();
      r = kq_RMupnpChangeFolder(const_cast<char*>(k.folder), k.childCount);
    });
    if (r != 0 || !browser->WaitCodes(1, 60000)) return -2;
    browser->Locked([] { p_UPNP_lock = 0; });  // as the controller does on failures
    return c.Codes()[0];
  }
  void CycleHostilePool() {
    browser->Locked([] { CycleThePool(MS_ControlPoint->WebClient, "198.18.4.1"); });
  }
  std::size_t Heap() {
    std::size_t bytes = 0;
    // Measured under the lock, so that no pass of the chain allocates or frees in the middle of
    // it.
    browser->Locked([&] { bytes = upnp_test::HeapInUse(); });
    return bytes;
  }
  std::string hs;
  std::unique_ptr<Peer> hostile;
};

TEST_F(HostileBrowse, AnswersEndInACodeAndTheHeapComesBack) {
  browser = std::make_unique<upnp_test::BrowserRig>(client);
  ASSERT_TRUE(browser->ok());
  auto& c = browser->controller;
  hostile = std::make_unique<Peer>(
      lab->In(hs, {"python3", upnp_test::PeerScript("hostile_server.py"), "--address",
                   "198.18.4.1", "--case", "didl", "--log", dir.File("hostile.log")}),
      dir.File("hostile.out"), 200);
  ASSERT_TRUE(WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); }, 30000));
  EXPECT_EQ(c.Of(RMUPNP_MSG_SERVER_CHANGED)[0].name, "hostile");
  int r = -1;
  browser->Locked([&] { r = RMupnpSetCurrentMediaServer(const_cast<char*>("hostile")); });
  ASSERT_EQ(r, 0);

  const DidlCase cases[] = {
      {"big", 0, 0, RMUPNP_MAX_ITEMS},  // 9999 asked, at most 512 copied
      {"malformed", 0, 1000, 0},
      {"long", 0, 0, 2},  // the long id and the long URI skipped
      {"more", 3, 0, 3},  // 600 sent, 3 asked
      {"uris", 0, 0, 4},
      {"numbers", 0, 0, 2},
  };
  // The asserts in this lambda leave the lambda alone, so the loops below call it inside
  // ASSERT_NO_FATAL_FAILURE. With a code other than 0 there must be no page at all, and the checks
  // end there.
  auto check = [&](const DidlCase& k) {
    SCOPED_TRACE(k.folder);
    ASSERT_EQ(List(k), k.code);
    auto pages = c.Of(RMUPNP_MSG_ITEMS_PAGE);
    ASSERT_EQ(pages.size(), k.code == 0 ? 1u : 0u);
    if (pages.empty()) return;
    const auto& e = pages[0].entries;
    ASSERT_EQ(pages[0].count, k.count);
    for (const auto& x : e) {
      EXPECT_TRUE(x.idOrUri.empty() || x.type == 1 || x.idOrUri.rfind("http://", 0) == 0)
          << x.idOrUri;
      EXPECT_LT(x.title.size(), 1024u);
    }
    const std::string folder = k.folder;
    if (folder == "long") {
      // The test expects titles cut to 1023 characters, which with the terminating zero fill 1024
      // bytes.
      EXPECT_EQ(e[0].title, std::string(1023, 'a'));
      EXPECT_EQ(e[1].title, std::string(1023, 'b'));
    } else if (folder == "uris") {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)].idOrUri, "") << i;
      EXPECT_EQ(e[3].idOrUri, "http://198.18.4.1:8300/a.mp3");
    } else if (folder == "numbers") {
      EXPECT_EQ(e[0].type, 1u);
      // The largest signed 32-bit value for the size, and the largest unsigned one for the
      // duration in the next entry.
      EXPECT_EQ(e[0].size, 2147483647);
      EXPECT_EQ(e[1].duration, 0xFFFFFFFFu);
      EXPECT_EQ(e[1].idOrUri, "http://198.18.4.1:8300/d.mp3");
    }
  };
  // One round to reach the working level, then three more measured.
  for (const auto& k : cases) ASSERT_NO_FATAL_FAILURE(check(k));
  // Before the baseline is taken the pool sockets are used once and an empty folder is listed, so
  // the buffer of the last large answer is not part of it. A baseline that is too high would hide
  // memory that is never given back.
  CycleHostilePool();
  ASSERT_EQ(List({"empty", 0, 0, 0}), 0);
  std::size_t heapAtStart = Heap();
  // Three rounds over the same cases let anything lost in a round add up before it is held against
  // the allowance of 1 MiB.
  for (int round = 0; round < 3; ++round) {
    for (const auto& k : cases) ASSERT_NO_FATAL_FAILURE(check(k));
  }
  // Past the client's limit: no answer, the server is dropped. Its next
  // announcement (every 2 s) may add it again before this looks, so the
  // first change is the one that counts.
  ASSERT_EQ(List({"over", 0, -1, 0}), -1);
  ASSERT_TRUE(WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); }, 10000));
  const auto dropped = c.Of(RMUPNP_MSG_SERVER_CHANGED)[0];
  EXPECT_EQ(dropped.added, 0);
  EXPECT_EQ(dropped.name, "hostile");
  CycleHostilePool();
  // What the answers cost is given back (a 14.5 MiB answer kept would show).
  EXPECT_TRUE(WaitFor([&] { return Heap() <= heapAtStart + 1024 * 1024; }, 60000))
      << "heap " << Heap() << " against " << heapAtStart;
}

TEST_F(HostileBrowse, TheBrowseToolSaysWhenAFolderIsListedInPart) {
#ifndef KV_UPNP_BROWSE_TOOL
  GTEST_SKIP() << "kv-upnp-browse is not part of this build";
#else
  hostile = std::make_unique<Peer>(
      lab->In(hs, {"python3", upnp_test::PeerScript("hostile_server.py"), "--address",
                   "198.18.4.1", "--case", "didl", "--log", dir.File("hostile.log")}),
      dir.File("hostile.out"), 200);
  // "wide" has 10,050 children; a listing stops at 9999.
  ASSERT_TRUE(RunTool(lab->In(client, {KV_UPNP_BROWSE_TOOL, "-w", "10", "ls", "hostile", "wide"}),
                      dir.File("wide.txt"), 120000));
  std::string wide = upnp_test::ReadFile(dir.File("wide.txt"));
  EXPECT_NE(wide.find("\n9998\titem\tw 9998\t"), std::string::npos) << wide.substr(0, 2000);
  EXPECT_EQ(wide.find("\n9999\titem\t"), std::string::npos);
  EXPECT_NE(wide.find("\n9999 of 10050 shown\n"), std::string::npos)
      << wide.substr(wide.size() > 2000 ? wide.size() - 2000 : 0);
#endif
}

// ---- Hostile servers beside a good minidlna --------------------------------

struct HostileCase {
  // Chooses the behaviour of the hostile script through --case, selects special checks in the test
  // body and becomes the ending of the test's name.
  const char* name;
  bool listed;     // the hostile tree ends up announced
  int mostGets;    // description GETs allowed (0: no bound checked)
  int settleMs;    // real time to let the case play out
};

// gtest prints parameters with this operator; without it a failing case would appear as raw bytes.
std::ostream& operator<<(std::ostream& o, const HostileCase& c) { return o << c.name; }

class HostileServers : public ControlPointPeers,
                       public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    // Nominal 15 s windows and time-outs pass five times faster.
    SetTimeScale("0.2");
    // The scale is set before anything is started, so the whole test runs at one speed. TearDown
    // also runs after a skip and restores real time.
    ControlPointPeers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hs = lab->Add("hs");
    ASSERT_TRUE(lab->Link(client, "198.18.4.2/24", hs, "198.18.4.1/24"));
  }
  void TearDown() override {
    hostile.reset();
    ControlPointPeers::TearDown();
  }
  // Counts the log lines that start with `prefix`: "GET" takes in every GET, while "GET
  // /rootDesc.xml" counts the description fetches. The log is read again on each call, so WaitFor
  // can poll it.
  int Requests(const std::string& prefix) {
    std::istringstream lines(upnp_test::ReadFile(dir.File("hostile.log")));
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  std::string hs;
  std::unique_ptr<Peer> hostile;
};

TEST_P(HostileServers, NoHarmToTheControlPointOrTheGoodServer) {
  const HostileCase& c = GetParam();
  StartMiniDlna();
  ASSERT_TRUE(Ready("http://198.18.1.1:8200/rootDesc.xml", "</root>"));
  StartControlPoint();
  ASSERT_TRUE(Listed("kvtest", 20000));
  std::string minidlnaUdn;
  runner->Locked([&] { minidlnaUdn = Named("kvtest")->UDN; });
  // Takes the lock once with nothing to do, so a pass that holds it has ended before the heap
  // baseline is read.
  runner->Locked([] {});
  std::size_t heapAtStart = upnp_test::HeapInUse();
  hostile = std::make_unique<Peer>(
      lab->In(hs, {"python3", upnp_test::PeerScript("hostile_server.py"), "--address", "198.18.4.1",
                   "--case", c.name, "--log", dir.File("hostile.log"), "--other-udn",
                   minidlnaUdn}),
      dir.File("hostile.out"), 200);
  // The "byebye" case is the one in which no fetch is waited for; in all others a GET in the log
  // proves that the client has taken the bait before the case is judged.
  if (std::string(c.name) != "byebye") {
    ASSERT_TRUE(WaitFor([&] { return Requests("GET") >= 1; }, 15000)) << "the hostile fetch";
  }
  if (c.listed) {
    // Two devices on one server: the good one is listed as soon as the
    // other's SCPD has failed (1 s), not hidden by it.
    ASSERT_TRUE(Listed("hostile", std::string(c.name) == "siblings" ? 3000 : 15000));
    // The service is looked up and subscribed in one lock hold. Afterwards the SUBSCRIBE lines in
    // the server's log tell how often the client renews.
    UPnPService* cd = nullptr;
    runner->Locked([&] {
      cd = MSCP_GetService_ContentDirectory(Named("hostile"));
      ASSERT_EQ(MSCP_SubscribeForUPnPEvents(cd), 0);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(c.settleMs));
  if (c.mostGets) {
    EXPECT_LE(Requests("GET /rootDesc.xml"), c.mostGets);
  }
  if (std::string(c.name) == "infinite") {
    EXPECT_EQ(Requests("SUBSCRIBE"), 1) << "never renewed";
  }
  // At a scale of 0.2 the 12 s stand for 60 s: the first SUBSCRIBE and 60 / 15 = 4 renewals make
  // at most 5. At least 2 shows that a renewal does take place.
  if (std::string(c.name) == "second1") {
    // 12 s here are a minute of nominal time: renewals at most every 15 s.
    EXPECT_LE(Requests("SUBSCRIBE"), 5);
    EXPECT_GE(Requests("SUBSCRIBE"), 2);
  }
  runner->Locked([&] {
    EXPECT_NE(Named("kvtest"), nullptr) << "minidlna is still listed";
    if (!c.listed) {
      EXPECT_EQ(Named("hostile"), nullptr);
    }
    EXPECT_EQ(Named("hostile-bad"), nullptr);
  });
  // The server is stopped first so that it cannot announce itself again after its tree has been
  // removed by hand. The heap check needs that tree gone.
  hostile.reset();
  runner->Locked([&] {
    if (UPnPDevice* h = Named("hostile")) kq_MSCP_remove_server(h);
  });
  // Uses minidlna's address, as the hostile server is no longer running, so the pool sockets let
  // go of the buffers of its last answers.
  runner->Locked([&] { CycleThePool(cp->WebClient, "198.18.1.1"); });
  // What the case cost is given back once its fetch and tree are gone.
  EXPECT_TRUE(WaitFor(
      [&] {
        // Two things have to come true within 60 s: the description URL is no longer in the device
        // table, and the heap is at most 256 KiB above the baseline. Polling allows for requests
        // that still have to run into their time-outs.
        return !ILibHasEntry(cp->DeviceTable, "http://198.18.4.1:8300/rootDesc.xml", 36) &&
               upnp_test::HeapInUse() <= heapAtStart + 256 * 1024;
      },
      60000))
      << "heap " << upnp_test::HeapInUse() << " against " << heapAtStart;
}

// Each case becomes a test of its own. The last argument builds the end of its name, so case names
// must be unique and made of letters, digits or underscores, for example
// Cases/HostileServers.NoHarmToTheControlPointOrTheGoodServer/nested.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServers,
    ::testing::Values(HostileCase{"nested", false, 0, 2000}, HostileCase{"huge", false, 0, 5000},
                      HostileCase{"drip", false, 0, 8000}, HostileCase{"notfound", false, 16, 5000},
                      HostileCase{"empty", false, 16, 5000}, HostileCase{"dupself", false, 0, 2000},
                      HostileCase{"dupother", false, 0, 2000},
                      HostileCase{"hostname", false, 0, 2000},
                      HostileCase{"nonhttp", false, 0, 2000}, HostileCase{"stall", false, 0, 6000},
                      HostileCase{"infinite", true, 0, 12000},
                      HostileCase{"second1", true, 0, 12000},
                      HostileCase{"byebye", false, 0, 3000},
                      HostileCase{"siblings", true, 0, 2000}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

}  // namespace
