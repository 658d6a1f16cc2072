// minidlna and gerbera in network namespaces of their own, found by the
// SSDP client and fetched over the web client from a client namespace that
// has a link to each: search answers, announcements, bye-bye, descriptions
// and Browse answers equal to curl's, the Browse connection beside the
// description fetch, and its abort.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browse_recorder.h"
#include "chain_runner.h"
#include "peer_support.h"
#include "reception_rig.h"
#include "test_support.h"
#include "upnp/ilib_uri.h"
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

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kBrowse[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
    "<ObjectID>%s</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
    "<StartingIndex>0</StartingIndex><RequestedCount>50</RequestedCount>"
    "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";

struct Report {
  std::string udn, location;
  int alive, kind;
  std::chrono::steady_clock::time_point at;
};

void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int,
              int kind, void* user) {
  static_cast<std::vector<Report>*>(user)->push_back(
      {udn, location ? location : "<null>", alive, kind, std::chrono::steady_clock::now()});
}

// Watches the pool after the client's pre-select: counts new connection
// attempts per owner and the most owners holding sockets at once.
struct Probe {
  ILibChainModule hooks;
  ILibWebClientModule* client;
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
    if (!s->Connected && s->Generation != p->seen[i]) ++(*p->attempts)[s->User];
    p->seen[i] = s->Generation;
  }
  if (owners > *p->mostOwners) *p->mostOwners = owners;
}

std::string Browse(const std::string& objectId) {
  char body[1024];
  std::snprintf(body, sizeof(body), kBrowse, objectId.c_str());
  return body;
}

class MediaServers : public ::testing::Test {
 protected:
  void SetUp() override {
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
    ASSERT_TRUE(lab->Link(client, "198.18.1.2/24", md, "198.18.1.1/24"));
    ASSERT_TRUE(lab->Link(client, "198.18.2.2/24", gb, "198.18.2.1/24"));
    media = dir.File("media");
    ASSERT_TRUE(RunTool({"mkdir", "-p", media, dir.File("db"), dir.File("gerbera")}));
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
    runner.reset();
    minidlna.reset();
    gerbera.reset();
    lab.reset();
    tree.reset();
  }

  void StartMiniDlna() {
    std::string conf = dir.File("minidlna.conf");
    upnp_test::WriteFile(conf, "media_dir=" + media + "\ndb_dir=" + dir.File("db") +
                                   "\nlog_dir=" + dir.File("db") +
                                   "\nport=8200\nnetwork_interface=" + lab->DeviceIn(md) +
                                   "\nfriendly_name=kvtest\ninotify=no\n"
                                   "notify_interval=900\n");
    minidlna = std::make_unique<Peer>(
        lab->In(md, {"minidlnad", "-d", "-f", conf, "-P", dir.File("minidlna.pid")}),
        dir.File("minidlna.log"), 200);
  }
  void StartGerbera() {
    gerbera =
        std::make_unique<Peer>(lab->In(gb, {"gerbera", "--home", dir.File("gerbera"), "--interface",
                                            lab->DeviceIn(gb), "--port", "49494", "--add", media}),
                               dir.File("gerbera.log"), 200);
  }
  std::string Curl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"curl", "-s", "--max-time", "5"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunTool(lab->In(client, argv), dir.File("curl.out"), 10000);
    return upnp_test::ReadFile(dir.File("curl.out"));
  }
  std::string CurlBrowse(const std::string& url, const std::string& objectId) {
    return Curl({"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
                 "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                 "--data-binary", Browse(objectId), url});
  }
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
          if (ssdp) {
            ssdpModule = ILibCreateSSDPClientModule(
                chain, kType, static_cast<int>(sizeof(kType) - 1), OnReport, &reports);
          }
          webClient = ILibCreateWebClient(5, chain);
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
    ILibParseUri(url.c_str(), &host, &port, &path);
    std::string head = method + " " + (path && *path ? path : "/") + " HTTP/1.1\r\nHost: " + host +
                       ":" + std::to_string(port) + "\r\n";
    if (method == "POST") {
      head +=
          "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
          "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, host, &to.sin_addr);
    to.sin_port = htons(port);
    std::free(host);
    std::free(path);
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
  StartGerbera();
  ASSERT_TRUE(Ready("http://198.18.2.1:49494/description.xml", "</root>"));
  StartChain(true);
  ASSERT_TRUE(WaitFor([&] { return Reported("198.18.2.1", 1, -1); }, 10000)) << "gerbera answers";

  StartMiniDlna();
  ASSERT_TRUE(WaitFor([&] { return Reported("198.18.1.1", 2, -1); }, 15000))
      << "minidlna started later announces itself";
  std::size_t mark = 0;
  runner->Locked([&] { mark = reports.size(); });
  UPNP_FORCE_REQUEST_SSDP.store(1);
  ILibForceUnBlockChain(runner->chain());
  ASSERT_TRUE(WaitFor(
      [&] { return Reported("198.18.1.1", 1, -1, mark) && Reported("198.18.2.1", 1, -1, mark); },
      10000))
      << "both answer the forced search";

  std::vector<std::string> locations;
  runner->Locked([&] {
    for (const auto& r : reports) {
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
  auto calls = [&] {
    std::vector<upnp_test::BrowseCall> c;
    runner->Locked([&] { c = browses.Calls(); });
    return c;
  };
  ResponseLog fetch;
  runner->Locked([&] {
    tree = std::make_unique<upnp_test::FakeTree>(webClient, base + "/ctl/ContentDir");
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
    Request(base + "/rootDesc.xml", "GET", "", upnp_test::RecordResponse, &fetch2);
    for (int id : {2, 3, 4}) EXPECT_EQ(browses.Browse(tree->service, id), 0);
    kq_MSCP_close_socket_with_info(&tree->cp, "198.18.1.1", 8200);
  });
  got = calls();
  ASSERT_EQ(got.size(), 4u);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)].code, 6);
    EXPECT_EQ(got[static_cast<std::size_t>(i)].id, i + 1);
  }
  ASSERT_TRUE(WaitFor([&] { return fetch2.Finals() == 1; }, 15000));
  EXPECT_EQ(fetch2.Final()->status, 200) << "the fetch is left alone";
  runner->Locked([&] { EXPECT_EQ(browses.Browse(tree->service, 5), 0); });
  ASSERT_TRUE(WaitFor([&] { return browses.Calls().size() == 5; }, 15000));
  EXPECT_EQ(calls()[4].code, 0) << "the next Browse connects anew";
  runner->Locked([&] { EXPECT_EQ(tree->root->RefCount, 1); });
}

}  // namespace
