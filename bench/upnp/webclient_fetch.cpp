// The web client fetching a big folder from a media server in a network
// namespace: 40 Browse requests of 256 items each, queued at once (the
// client still writes one at a time, each after the last answer), against
// the same 40 POSTs with python's http.client on one connection and with
// one curl run (--next). Two servers in turn: minidlna, which closes after
// every answer, and rygel, which keeps the connection open, so that reuse
// is measured too. After a warm-up run of each side, the three sides take
// turns (the first one moving on every round); the median of each side is
// compared with the fastest plain client's. Needs root (namespaces),
// ffmpeg, curl, python3 and minidlna and/or rygel; a missing server is
// skipped with a word, and without any it ends with 0.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "common/process_runner.h"
#include "netns_client.h"
#include "upnp/upnp_mutex.h"
#include "upnp/web_client.h"

namespace {

using kv_bench::InNetns;
using kv_bench::OnPath;
using kv_bench::RunQuiet;

constexpr int kItems = 10240;
constexpr int kPages = 40;
constexpr int kPerPage = 256;
constexpr int kRounds = 9;
// The web client at most 10 % slower than the fastest plain client.
constexpr double kGoal = 1.10;
const char kServer[] = "198.18.3.1";
const char kClient[] = "198.18.3.2";
constexpr unsigned short kPort = 8200;

const char kBrowse[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
    "<ObjectID>%s</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
    "<StartingIndex>%d</StartingIndex><RequestedCount>%d</RequestedCount>"
    "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";

std::string Body(const std::string& object, int page) {
  char buf[1024];
  std::snprintf(buf, sizeof(buf), kBrowse, object.c_str(), page * kPerPage, kPerPage);
  return buf;
}

// Two namespaces joined by a veth pair, deleted with the object.
struct Namespaces {
  std::string server = "kvbench" + std::to_string(getpid()) + "s";
  std::string client = "kvbench" + std::to_string(getpid()) + "c";
  bool ok = false;
  Namespaces() {
    ok = kv_bench::AddNamespace(server) && kv_bench::AddNamespace(client) &&
         kv_bench::LinkNamespaces(server, "kvba", std::string(kServer) + "/24", client, "kvbb",
                                  std::string(kClient) + "/24");
  }
  ~Namespaces() {
    RunQuiet({"ip", "netns", "del", server});
    RunQuiet({"ip", "netns", "del", client});
  }
};

std::string ReadAll(const std::string& path) { return kv_bench::ReadFile(path); }

std::string Curl(const Namespaces& ns, const kv_bench::TempTree& tmp, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"curl", "-s", "--max-time", "30"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunQuiet(InNetns(ns.client, argv), tmp.path + "/curl.out");
  return ReadAll(tmp.path + "/curl.out");
}

std::string CurlBrowse(const Namespaces& ns, const kv_bench::TempTree& tmp, const std::string& path,
                       const std::string& object, int page) {
  return Curl(
      ns, tmp,
      {"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
       "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"", "--data-binary",
       Body(object, page), "http://" + std::string(kServer) + ":8200" + path});
}

// The id of the container titled "items" in a Browse answer. The DIDL-Lite
// text is escaped once inside the SOAP answer; quotes may be escaped too
// (rygel) or not (minidlna).
std::string FolderId(const std::string& answer) {
  std::size_t t = answer.find("&gt;items&lt;");
  if (t == std::string::npos) return "";
  std::size_t c = answer.rfind("&lt;container ", t);
  if (c == std::string::npos) return "";
  const std::string tag = answer.substr(c, t - c);
  for (const char* quote : {"\"", "&quot;"}) {
    const std::string key = std::string(" id=") + quote;
    std::size_t at = tag.find(key);
    if (at == std::string::npos) continue;
    at += key.size();
    std::size_t end = tag.find(quote, at);
    if (end != std::string::npos) return tag.substr(at, end - at);
  }
  return "";
}

// ---- the web client on a chain in the client namespace --------------------

struct Page {
  int status = -1;
  std::size_t bytes = 0;
  bool done = false;
};

struct Fetcher {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Page> pages;
  int left = 0;
};

void OnPage(void*, int, PacketHeader* header, char*, int* begin, int end, int done, void* user1,
            void* user2, int*) {
  if (!done) return;  // the whole body comes with done, as for the control point
  auto* f = static_cast<Fetcher*>(user1);
  Page& p = f->pages[reinterpret_cast<std::uintptr_t>(user2)];
  p.status = header ? header->StatusCode : -1;
  p.bytes = static_cast<std::size_t>(end - (begin ? *begin : 0));
  if (begin) *begin = end;
  std::lock_guard<std::mutex> l(f->lock);
  p.done = true;
  --f->left;
  f->changed.notify_all();
}

class ClientChain : public kv_bench::NetnsWebClient {
 public:
  using NetnsWebClient::NetnsWebClient;

  // Seconds for all pages, queued at once; on the wire one at a time, as the
  // plain clients send them.
  double Fetch(const std::string& path, const std::string& object, Fetcher* f) {
    f->pages.assign(kPages, Page{});
    f->left = kPages;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, kServer, &to.sin_addr);
    to.sin_port = htons(kPort);
    std::vector<std::string> bodies;
    for (int i = 0; i < kPages; ++i) bodies.push_back(Body(object, i));
    auto t0 = std::chrono::steady_clock::now();
    pthread_mutex_lock(&upnp_mutex);
    for (int i = 0; i < kPages; ++i) {
      std::string head = "POST " + path + " HTTP/1.1\r\nHost: " + std::string(kServer) +
                         ":8200\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
                         "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
                         "Content-Length: " +
                         std::to_string(bodies[static_cast<std::size_t>(i)].size()) + "\r\n\r\n";
      char* h = static_cast<char*>(std::malloc(head.size()));
      std::memcpy(h, head.data(), head.size());
      const std::string& b = bodies[static_cast<std::size_t>(i)];
      char* body = static_cast<char*>(std::malloc(b.size()));
      std::memcpy(body, b.data(), b.size());
      if (ILibWebClient_PipelineRequestEx(
              client_, &to, h, static_cast<int>(head.size()), 0, body, static_cast<int>(b.size()),
              0, OnPage, f, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i))) != 0) {
        std::lock_guard<std::mutex> l(f->lock);
        --f->left;  // not queued: the page stays not done
      }
    }
    pthread_mutex_unlock(&upnp_mutex);
    ILibForceUnBlockChain(chain_);
    std::unique_lock<std::mutex> l(f->lock);
    if (!f->changed.wait_for(l, std::chrono::seconds(120), [&] { return f->left == 0; })) {
      std::printf("webclient_fetch: %d of %d pages unanswered after 120 s\n", f->left, kPages);
      std::fflush(stdout);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

// ---- the servers ------------------------------------------------------------

// A media server started in the server namespace on port 8200, serving
// `items`. `browseRoot` is the container that holds the folder titled
// "items"; `path` the ContentDirectory's control URL.
struct Server {
  const char* name;
  const char* program;
  const char* path;
  const char* browseRoot;
  const char* reuse;  // what the server does with the connection
  std::function<pid_t(const Namespaces&, const kv_bench::TempTree&, const std::string& media)> start;
};

pid_t StartMiniDlna(const Namespaces& ns, const kv_bench::TempTree& tmp, const std::string& media) {
  const std::string dir = tmp.path + "/minidlna";
  RunQuiet({"mkdir", "-p", dir});
  const std::string conf = dir + "/minidlna.conf";
  FILE* f = std::fopen(conf.c_str(), "w");
  if (!f) return -1;
  std::fprintf(f,
               "media_dir=A,%s\ndb_dir=%s\nlog_dir=%s\nport=8200\n"
               "network_interface=kvba\nfriendly_name=kvbench\ninotify=no\n",
               media.c_str(), dir.c_str(), dir.c_str());
  std::fclose(f);
  kv::RunOptions po;
  po.stdoutPath = dir + "/minidlna.log";
  po.stderrToStdout = true;
  return kv::Start(InNetns(ns.server, {"timeout", "900", "minidlnad", "-d", "-f", conf, "-P",
                                       dir + "/minidlna.pid"}),
                   po);
}

// rygel reads its settings from $XDG_CONFIG_HOME/rygel.conf; media-export
// only, without metadata extraction or monitoring.
pid_t StartRygel(const Namespaces& ns, const kv_bench::TempTree& tmp, const std::string& media) {
  const std::string home = tmp.path + "/rygel";
  RunQuiet({"mkdir", "-p", home + "/config", home + "/cache"});
  FILE* f = std::fopen((home + "/config/rygel.conf").c_str(), "w");
  if (!f) return -1;
  std::fprintf(f,
               "[general]\nipv6=false\nenable-transcoding=false\ninterface=kvba\nport=8200\n"
               "log-level=*:3\nallow-upload=false\nallow-deletion=false\n"
               "[Tracker3]\nenabled=false\n[Tracker]\nenabled=false\n[LMS]\nenabled=false\n"
               "[Playbin]\nenabled=false\n[GstLaunch]\nenabled=false\n"
               "[MediaExport]\nenabled=true\ntitle=kvbench\nuris=%s/items\n"
               "extract-metadata=false\nmonitor-changes=false\nvirtual-folders=false\n",
               media.c_str());
  std::fclose(f);
  kv::RunOptions po;
  po.stdoutPath = home + "/rygel.log";
  po.stderrToStdout = true;
  return kv::Start(InNetns(ns.server, {"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                       "XDG_CACHE_HOME=" + home + "/cache", "timeout", "900",
                                       "rygel", "-p", "8200"}),
                   po);
}

// TCP connections opened so far from the namespace (its ActiveOpens).
long ActiveOpens(const Namespaces& ns, const kv_bench::TempTree& tmp) {
  const std::string out = tmp.path + "/snmp";
  if (!RunQuiet(InNetns(ns.client, {"cat", "/proc/net/snmp"}), out)) return -1;
  std::istringstream text(ReadAll(out));
  std::string names, values, line;
  while (std::getline(text, line)) {
    if (line.rfind("Tcp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
    } else {
      values = line;
      break;
    }
  }
  std::istringstream n(names), v(values);
  std::string name, value;
  while (n >> name && v >> value) {
    if (name == "ActiveOpens") return std::atol(value.c_str());
  }
  return -1;
}

struct Medians {
  double ours = 0, python = 0, curl = 0;
};

// The three sides taking turns against the running server.
int Measure(const Server& server, const Namespaces& ns, const kv_bench::TempTree& tmp,
            const std::string& script, const std::string& folder, ClientChain* chain) {
  int failed[3] = {0, 0, 0};  // rounds that failed, per side
  std::size_t bytes = 0;
  long ourConnections = 0;
  int pythonConnections = 0, curlConnections = 0;
  std::vector<std::string> curlArgs{"curl", "-s", "--max-time", "60"};
  for (int i = 0; i < kPages; ++i) {
    if (i) curlArgs.push_back("--next");
    curlArgs.insert(curlArgs.end(),
                    {"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
                     "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                     "--data-binary", Body(folder, i), "-o", "/dev/null", "-w",
                     "%{time_total} %{size_download} %{num_connects}\\n",
                     "http://" + std::string(kServer) + ":8200" + server.path});
  }
  auto ours = [&] {
    Fetcher f;
    const long before = ActiveOpens(ns, tmp);
    double seconds = chain->Fetch(server.path, folder, &f);
    ourConnections = ActiveOpens(ns, tmp) - before;
    bytes = 0;
    bool ok = true;
    for (const Page& p : f.pages) {
      if (!p.done || p.status != 200) ok = false;
      bytes += p.bytes;
    }
    if (ok) return seconds;
    ++failed[0];
    return kv_bench::kFailedRound;
  };
  auto python = [&] {
    std::string out = tmp.path + "/python.out";
    RunQuiet(InNetns(ns.client, {"python3", script, "--host", kServer, "--port", "8200", "--path",
                                 server.path, "--object", folder, "--pages", std::to_string(kPages),
                                 "--count", std::to_string(kPerPage)}),
             out, 120000);
    std::istringstream line(ReadAll(out));
    double seconds = 0;
    std::size_t size = 0;
    if (line >> seconds >> size >> pythonConnections) return seconds;
    ++failed[1];
    return kv_bench::kFailedRound;
  };
  auto curl = [&] {
    RunQuiet(InNetns(ns.client, curlArgs), tmp.path + "/curl.times", 120000);
    std::istringstream times(ReadAll(tmp.path + "/curl.times"));
    double total = 0, t = 0;
    std::size_t size = 0;
    int connects = 0, lines = 0;
    curlConnections = 0;
    while (times >> t >> size >> connects) {
      total += t;
      curlConnections += connects;
      ++lines;
    }
    if (lines == kPages) return total;
    ++failed[2];
    return kv_bench::kFailedRound;
  };
  auto seconds = kv_bench::TakeTurns(kRounds, {ours, python, curl});
  Medians m{kv_bench::Median(seconds[0]), kv_bench::Median(seconds[1]),
            kv_bench::Median(seconds[2])};
  const double fastest = failed[1] || failed[2] ? kv_bench::kFailedRound : std::min(m.python, m.curl);
  std::printf(
      "webclient_fetch: %s (%s), %d Browse pages of %d items (%d in the folder, %zu bytes), "
      "median of %d rounds taking turns after a warm-up\n",
      server.name, server.reuse, kPages, kPerPage, kItems, bytes, kRounds);
  std::printf("  web client (one on the wire)    %8.1f ms  (%ld connections)\n", m.ours * 1000,
              ourConnections);
  std::printf("  python http.client (1 conn.)    %8.1f ms  (%d connections)\n", m.python * 1000,
              pythonConnections);
  std::printf("  curl --next (one run)           %8.1f ms  (%d connections)\n", m.curl * 1000,
              curlConnections);
  kv_bench::Goals goals;
  const char* sides[3] = {"web client", "python http.client", "curl"};
  for (int side = 0; side < 3; ++side) {
    if (!failed[side]) continue;
    const std::string what = std::string("  ") + server.name + ": " + sides[side];
    const std::string why = std::to_string(failed[side]) + " of " + std::to_string(kRounds + 1) +
                            " rounds failed (a page unanswered or not 200)";
    goals.Failed(what.c_str(), why.c_str());
  }
  goals.AtMost("  web client / fastest plain client, medians", m.ours / fastest, kGoal);
  return goals.ExitCode();
}

// Starts the server, waits until it lists the whole folder, measures, stops it.
int AgainstServer(const Server& server, const Namespaces& ns, const kv_bench::TempTree& tmp,
                  const std::string& script, const std::string& media) {
  if (!OnPath(server.program)) {
    std::printf("webclient_fetch: %s missing, %s skipped\n", server.program, server.name);
    return 0;
  }
  pid_t pid = server.start(ns, tmp, media);
  if (pid <= 0) {
    std::printf("webclient_fetch: %s not started\n", server.name);
    return 1;
  }
  std::string folder;
  for (int i = 0; i < 600; ++i) {
    if (folder.empty()) folder = FolderId(CurlBrowse(ns, tmp, server.path, server.browseRoot, 0));
    if (!folder.empty() &&
        CurlBrowse(ns, tmp, server.path, folder, 0)
                .find("<TotalMatches>" + std::to_string(kItems) + "<") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  int result = 0;
  {
    ClientChain chain(ns.client);
    if (folder.empty() || !chain.ok()) {
      std::printf("webclient_fetch: %s did not list the folder\n", server.name);
      result = 1;
    } else {
      result = Measure(server, ns, tmp, script, folder, &chain);
    }
  }
  kv::Stop(pid, 3000, 5000);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 ? argv[1] : KV_BENCH_FETCH_PEER;
  if (geteuid() != 0) {
    std::printf("webclient_fetch: needs root for network namespaces, skipped\n");
    return 0;
  }
  for (const char* p : {"ip", "ffmpeg", "curl", "python3"}) {
    if (!OnPath(p)) {
      std::printf("webclient_fetch: %s missing, skipped\n", p);
      return 0;
    }
  }
  upnp_mutex_init();
  kv_bench::InitRecursiveMutex(&sem_response);

  kv_bench::TempTree tmp;
  const std::string media = tmp.path + "/media";
  const std::string items = media + "/items";
  RunQuiet({"mkdir", "-p", items});
  const std::string failed = kv_bench::MakeToneItems(tmp.path + "/tone.mp3", items, kItems);
  if (!failed.empty()) {
    std::printf("webclient_fetch: %s\n", failed.c_str());
    return 1;
  }
  Namespaces ns;
  if (!ns.ok) {
    std::printf("webclient_fetch: cannot make the namespaces\n");
    return 1;
  }
  const Server servers[] = {
      {"minidlna", "minidlnad", "/ctl/ContentDir", "64", "closes after every answer",
       StartMiniDlna},
      {"rygel", "rygel", "/Control/MediaExport/RygelContentDirectory", "Filesystem",
       "keeps the connection open", StartRygel},
  };
  int result = 0;
  for (const Server& server : servers) {
    // A failure outweighs a missed goal.
    const int r = AgainstServer(server, ns, tmp, script, media);
    if (r != 0 && result != 1) result = r == kv_bench::kGoalMissed ? r : 1;
  }
  return result;
}
