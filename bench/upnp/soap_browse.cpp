// ContentDirectory Browse through the control point against python: minidlna
// and gerbera in network namespaces serve a folder of 10,240 items; 40 pages
// of 256 through MSCP_Invoke_ContentDirectory_Browse (SOAP out, the sink's
// parse, the Result unescaped) against the same 40 POSTs with python's
// http.client on one connection, each envelope parsed with xml.etree. After
// a warm-up the sides take turns, the one that goes first swapping every
// run; medians of 7 runs and their ratio per server. Needs
// root, minidlna, gerbera, ffmpeg and python3; without them it says so.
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
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/media_server_configs.h"
#include "bench_support.h"
#include "common/process_runner.h"
#include "netns_client.h"
#include "upnp/mscp.h"
#include "upnp/upnp_mutex.h"

namespace {

using kv_bench::InNetns;
using kv_bench::OnPath;
using kv_bench::RunQuiet;

constexpr int kItems = 10240;
constexpr int kPages = 40;
constexpr int kPerPage = 256;
constexpr int kRuns = 7;
// The control point at most 10 % slower than python's client.
constexpr double kGoal = 1.10;
constexpr int kLinks = 2;

struct ServerSpec {
  const char* name;
  const char* address;  // of the server's namespace
  const char* clientAddress;
  const char* control;
};
const ServerSpec kServers[kLinks] = {
    {"minidlna", "198.18.8.1", "198.18.8.2", "http://198.18.8.1:8200/ctl/ContentDir"},
    {"gerbera", "198.18.9.1", "198.18.9.2", "http://198.18.9.1:49494/upnp/control/cds"},
};

// The client namespace with one link to each server's namespace.
struct Lab {
  std::string client = "kvsb" + std::to_string(getpid()) + "c";
  std::string servers[kLinks];
  bool ok = true;
  Lab() {
    ok = kv_bench::AddNamespace(client);
    for (int i = 0; i < kLinks && ok; ++i) {
      servers[i] = "kvsb" + std::to_string(getpid()) + "s" + std::to_string(i);
      ok = kv_bench::AddNamespace(servers[i]) &&
           kv_bench::LinkNamespaces(servers[i], Device(i), std::string(kServers[i].address) + "/24", client,
                                    "kvsb" + std::to_string(i) + "b", std::string(kServers[i].clientAddress) + "/24");
    }
  }
  ~Lab() {
    RunQuiet({"ip", "netns", "del", client});
    for (const auto& s : servers) {
      if (!s.empty()) RunQuiet({"ip", "netns", "del", s});
    }
  }
  std::string Device(int i) const { return "kvsb" + std::to_string(i) + "a"; }
};

// ---- the control point's Browse on a chain in the client namespace -------

struct Pages {
  std::mutex lock;
  std::condition_variable changed;
  int left = 0;
  int failed = 0;
  std::size_t resultBytes = 0;
};

void OnPage(UPnPService*, int code, void* user, char* result, unsigned, unsigned, unsigned) {
  auto* p = static_cast<Pages*>(user);
  std::lock_guard<std::mutex> l(p->lock);
  if (code != 0) ++p->failed;
  if (result) p->resultBytes += std::strlen(result);
  --p->left;
  p->changed.notify_all();
}

// A device with a ContentDirectory service at the control URL, on the
// chain's web client; kept for the whole run.
struct Tree {
  MSCP_ControlPoint cp{};
  UPnPDevice device{};
  UPnPService service{};
  Tree(ILibWebClientModule* client, const char* control) {
    cp.WebClient = client;
    device.ControlPoint = &cp;
    device.RefCount = 1;
    service.ServiceType = const_cast<char*>("urn:schemas-upnp-org:service:ContentDirectory:1");
    service.ControlURL = const_cast<char*>(control);
    service.Parent = &device;
  }
};

class ClientChain : public kv_bench::NetnsWebClient {
 public:
  using NetnsWebClient::NetnsWebClient;

  // Seconds for every page, queued at once; the Browse connection writes
  // one at a time, each after the last answer, as python does.
  double Browse(Tree* tree, const std::string& object, Pages* p) {
    p->left = kPages;
    p->failed = 0;
    p->resultBytes = 0;
    auto t0 = std::chrono::steady_clock::now();
    pthread_mutex_lock(&upnp_mutex);
    for (int i = 0; i < kPages; ++i) {
      if (MSCP_Invoke_ContentDirectory_Browse(
              &tree->service, OnPage, p, object.c_str(), "BrowseDirectChildren", "*",
              static_cast<unsigned>(i * kPerPage), kPerPage, "") != 0) {
        std::lock_guard<std::mutex> l(p->lock);
        --p->left;
        ++p->failed;
      }
    }
    pthread_mutex_unlock(&upnp_mutex);
    ILibForceUnBlockChain(chain_);
    std::unique_lock<std::mutex> l(p->lock);
    p->changed.wait_for(l, std::chrono::seconds(120), [&] { return p->left == 0; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

pid_t StartServer(int i, const Lab& lab, const kv_bench::TempTree& tmp) {
  kv::RunOptions po;
  po.stdoutPath = tmp.path + "/" + kServers[i].name + ".log";
  po.stderrToStdout = true;
  if (i == 0) {
    const std::string conf = tmp.path + "/minidlna.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f,
                 "media_dir=A,%s/media\ndb_dir=%s/db\nlog_dir=%s/db\nport=8200\n"
                 "network_interface=%s\nfriendly_name=kvbench\ninotify=no\n",
                 tmp.path.c_str(), tmp.path.c_str(), tmp.path.c_str(), lab.Device(0).c_str());
    std::fclose(f);
    return kv::Start(InNetns(lab.servers[0], {"timeout", "1800", "minidlnad", "-d", "-f", conf,
                                              "-P", tmp.path + "/minidlna.pid"}),
                     po);
  }
  // Gerbera's generated configuration makes a Browse cost tens of
  // milliseconds per item on a folder this size; a minimal one without the
  // virtual layout answers in well under one.
  const std::string home = tmp.path + "/gerbera", conf = home + "/config.xml";
  FILE* f = std::fopen(conf.c_str(), "w");
  if (!f) return -1;
  const std::string text =
      kv_test::GerberaConfig(home, "kvbench", "uuid:6b0c2f3e-0000-4000-8000-00000000c0de");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return kv::Start(InNetns(lab.servers[1],
                           {"timeout", "1800", "gerbera", "-c", conf, "--home", home, "--interface",
                            lab.Device(1), "--port", "49494", "--add", tmp.path + "/media"}),
                   po);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 ? argv[1] : KV_BENCH_SOAP_PEER;
  if (geteuid() != 0) {
    std::printf("soap_browse: needs root for network namespaces, skipped\n");
    return 0;
  }
  for (const char* p : {"ip", "minidlnad", "gerbera", "ffmpeg", "python3", "timeout"}) {
    if (!OnPath(p)) {
      std::printf("soap_browse: %s missing, skipped\n", p);
      return 0;
    }
  }
  upnp_mutex_init();
  kv_bench::InitRecursiveMutex(&sem_response);

  kv_bench::TempTree tmp;
  const std::string items = tmp.path + "/media/items";
  RunQuiet({"mkdir", "-p", items, tmp.path + "/db", tmp.path + "/gerbera"});
  const std::string failed = kv_bench::MakeToneItems(tmp.path + "/tone.mp3", items, kItems);
  if (!failed.empty()) {
    std::printf("soap_browse: %s\n", failed.c_str());
    return 1;
  }
  Lab lab;
  if (!lab.ok) {
    std::printf("soap_browse: cannot make the namespaces\n");
    return 1;
  }
  pid_t servers[kLinks] = {-1, -1};
  int result = 0;
  kv_bench::Goals goals;
  {
    ClientChain chain(lab.client);
    for (int i = 0; i < kLinks && chain.ok(); ++i) {
      const ServerSpec& s = kServers[i];
      // One server at a time, each on a link that has been up for a while
      // (gerbera's UPnP library fails to bind on a link just made).
      std::this_thread::sleep_for(std::chrono::seconds(2));
      servers[i] = StartServer(i, lab, tmp);
      std::string out = tmp.path + "/folder.out";
      RunQuiet(InNetns(lab.client,
                       {"python3", script, "find", s.control, "items", std::to_string(kItems)}),
               out, 700000);
      std::string folder = kv_bench::ReadFile(out);
      folder.erase(folder.find_last_not_of("\r\n ") + 1);
      if (folder.empty()) {
        std::printf("soap_browse: %s did not list the folder\n", s.name);
        result = 1;
        continue;
      }
      Tree tree(chain.client(), s.control);
      std::vector<double> ours, python;
      std::size_t bytes = 0, theirBytes = 0;
      int oursFailed = 0, pythonFailed = 0;  // rounds, the warm-up included
      auto runOurs = [&] {
        Pages p;
        double seconds = chain.Browse(&tree, folder, &p);
        bytes = p.resultBytes;
        if (!p.failed && !p.left) return seconds;
        ++oursFailed;
        return kv_bench::kFailedRound;
      };
      auto runPython = [&] {
        bool ran = RunQuiet(InNetns(lab.client, {"python3", script, "run", s.control, folder,
                                                 std::to_string(kPages), std::to_string(kPerPage)}),
                            out, 120000);
        std::istringstream line(kv_bench::ReadFile(out));
        double seconds = 0;
        if (ran && line >> seconds >> theirBytes && seconds > 0) return seconds;
        ++pythonFailed;
        return kv_bench::kFailedRound;
      };
      kv_bench::Alternating(kRuns, runOurs, runPython, &ours, &python);
      double mo = kv_bench::Median(ours), mp = kv_bench::Median(python);
      std::printf(
          "soap_browse: %s, %d Browse pages of %d items (%d in the folder), median of %d "
          "runs\n",
          s.name, kPages, kPerPage, kItems, kRuns);
      std::printf("  MSCP Browse (SOAP, sink, Result)   %8.1f ms  %zu Result bytes\n", mo * 1000,
                  bytes);
      std::printf("  python http.client + xml.etree     %8.1f ms  %zu Result bytes\n", mp * 1000,
                  theirBytes);
      const std::string rounds = " of " + std::to_string(kRuns + 1) + " rounds failed";
      if (oursFailed) {
        goals.Failed((std::string("  ") + s.name + ": MSCP Browse").c_str(),
                     (std::to_string(oursFailed) + rounds + " (a page failed or did not come)").c_str());
      }
      if (pythonFailed) {
        goals.Failed((std::string("  ") + s.name + ": python").c_str(),
                     (std::to_string(pythonFailed) + rounds).c_str());
      }
      std::string what = std::string("  ") + s.name + ": control point / python, medians";
      goals.AtMost(what.c_str(), mo / mp, kGoal);
    }
  }
  for (pid_t pid : servers) {
    if (pid > 0) kv::Stop(pid, 3000, 5000);
  }
  return result ? result : goals.ExitCode();
}
