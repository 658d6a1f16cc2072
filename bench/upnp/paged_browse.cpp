// The whole browsing path on a folder of 9,999 items: from
// kq_RMupnpChangeFolder with child count 9999 to the last return code (40
// Browse requests, DIDL-Lite parsed into media objects, pages copied into
// g_containerdata), against the same 40 POSTs with python's http.client on
// one kept-alive connection and against GUPnP's control point (the same
// 40 Browse actions, each Result parsed by GUPnP-AV's DIDL-Lite parser).
// minidlna serves the folder in a network namespace; the sides take turns,
// medians of 5 runs and both ratios.
// Needs root, minidlna, ffmpeg and python3; without them it says so.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "../../tests/support/netns_lab.h"
#include "bench_support.h"
#include "common/process_runner.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_controller.h"
#include "upnp/upnp_mutex.h"

pthread_mutex_t upnp_mutex;
void upnp_mutex_init() {}

namespace {

constexpr int kItems = 9999;
constexpr int kPages = 40;
constexpr int kPerPage = 256;
constexpr int kRuns = 5;
const char* const kControl = "http://198.18.7.1:8200/ctl/ContentDir";

using kv_bench::RunQuiet;

// The bench as the controller: counts pages and codes.
struct Counts {
  std::mutex lock;
  std::condition_variable changed;
  int pages = 0, codes = 0, failures = 0;
  bool serverSeen = false;
} g_counts;

bool Notify(void*, RMuint32 message, void*) {
  std::lock_guard<std::mutex> l(g_counts.lock);
  if (message == RMUPNP_MSG_SERVER_CHANGED) g_counts.serverSeen = true;
  if (message == RMUPNP_MSG_ITEMS_PAGE) ++g_counts.pages;
  if (message == RMUPNP_MSG_RESPONSE) {
    if (p_upnp_returncode != 0) ++g_counts.failures;
    if (p_upnp_returncode == 0 && p_UPNP_lock > 0) --p_UPNP_lock;
    p_upnp_returncode = RMUPNP_CODE_NONE;
    ++g_counts.codes;
  }
  g_counts.changed.notify_all();
  return true;
}
void NoTimer(void*, RMuint32, RMuint32) {}
void NoKill(void*, RMuint32, RMuint8) {}

// Seconds from the call to the folder's last return code.
double BrowseFolder(const std::string& id) {
  {
    std::lock_guard<std::mutex> l(g_counts.lock);
    g_counts.pages = g_counts.codes = g_counts.failures = 0;
  }
  std::string objectId = id;
  auto t0 = std::chrono::steady_clock::now();
  pthread_mutex_lock(&upnp_mutex);
  popDirectoryStackToRoot();  // each run enters the folder from the root
  int r = kq_RMupnpChangeFolder(&objectId[0], kItems);
  pthread_mutex_unlock(&upnp_mutex);
  if (r != 0) return -1;
  ILibForceUnBlockChain(BrowserChain);
  std::unique_lock<std::mutex> l(g_counts.lock);
  g_counts.changed.wait_for(l, std::chrono::seconds(120), [] { return g_counts.codes >= kPages; });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 ? argv[1] : KV_BENCH_SOAP_PEER;
  if (geteuid() != 0) {
    std::printf("paged_browse: needs root for network namespaces, skipped\n");
    return 0;
  }
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&upnp_mutex, &attr);
  static const RMupnpControllerHooks hooks = {Notify, NoTimer, NoKill};
  RMupnpSetControllerHooks(&hooks, nullptr);

  char tmpl[] = "/tmp/kvpaged-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string tmp = tmpl;
  const std::string items = tmp + "/media/items";
  RunQuiet({"mkdir", "-p", items, tmp + "/db"});
  if (!RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=0.1", "-metadata", "title=Tone",
                 tmp + "/tone.mp3"})) {
    std::printf("paged_browse: ffmpeg or its input missing, skipped\n");
    return 0;
  }
  for (int i = 0; i < kItems; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/item%05d.mp3", i);
    if (link((tmp + "/tone.mp3").c_str(), (items + name).c_str()) != 0) return 1;
  }
  int result = 0;
  {
    kv_test::NetnsLab lab;
    std::string client = lab.Add("pbc");
    std::string server = lab.Add("pbs");
    if (!lab.ok() || !lab.Link(client, "198.18.7.2/24", server, "198.18.7.1/24")) {
      std::printf("paged_browse: cannot make the namespaces\n");
      return 1;
    }
    {
      std::FILE* f = std::fopen((tmp + "/minidlna.conf").c_str(), "w");
      if (!f) return 1;
      std::fprintf(f,
                   "media_dir=A,%s/media\ndb_dir=%s/db\nlog_dir=%s/db\nport=8200\n"
                   "network_interface=%s\nfriendly_name=kvpaged\ninotify=no\n",
                   tmp.c_str(), tmp.c_str(), tmp.c_str(), lab.DeviceIn(server).c_str());
      std::fclose(f);
    }
    kv::RunOptions po;
    po.stdoutPath = tmp + "/minidlna.log";
    po.stderrToStdout = true;
    pid_t md = kv::Start(lab.In(server, {"timeout", "900", "minidlnad", "-d", "-f",
                                         tmp + "/minidlna.conf", "-P", tmp + "/md.pid"}),
                         po);
    std::string out = tmp + "/folder.out";
    RunQuiet(lab.In(client, {"python3", script, "find", kControl, "items", std::to_string(kItems)}),
             out, 700000);
    std::string folder = kv_bench::ReadFile(out);
    folder.erase(folder.find_last_not_of("\r\n ") + 1);
    std::thread upnp([&] {
      kv_test::ScopedNetns in(client);
      if (in.ok()) RMupnpStart();
    });
    bool seen = false;
    {
      std::unique_lock<std::mutex> l(g_counts.lock);
      seen = g_counts.changed.wait_for(l, std::chrono::seconds(30),
                                       [] { return g_counts.serverSeen; });
    }
    pthread_mutex_lock(&upnp_mutex);
    bool selected = seen && RMupnpSetCurrentMediaServer(const_cast<char*>("kvpaged")) == 0;
    pthread_mutex_unlock(&upnp_mutex);
    if (folder.empty() || !selected) {
      std::printf("paged_browse: minidlna did not list the folder or was not found\n");
      result = 1;
    } else {
      std::size_t theirBytes = 0;
      std::size_t gupnpObjects = 0;
      const std::string gupnp = KV_BENCH_GUPNP_PEER;
      auto sides = kv_bench::TakeTurns(
          kRuns, {[&] {
                    double s = BrowseFolder(folder);
                    if (s < 0 || g_counts.failures || g_counts.pages != kPages) result = 1;
                    return s;
                  },
                  [&] {
                    RunQuiet(lab.In(client, {"python3", script, "run", kControl, folder,
                                             std::to_string(kPages), std::to_string(kPerPage)}),
                             out, 120000);
                    std::istringstream line(kv_bench::ReadFile(out));
                    double seconds = 0;
                    line >> seconds >> theirBytes;
                    return seconds;
                  },
                  [&] {
                    // GUPnP's Python bindings are the system python's.
                    std::string gout = tmp + "/gupnp.out";
                    RunQuiet(
                        lab.In(client, {"/usr/bin/python3", gupnp, lab.DeviceIn(client), folder,
                                        std::to_string(kPages), std::to_string(kPerPage)}),
                        gout, 180000);
                    std::istringstream line(kv_bench::ReadFile(gout));
                    double seconds = 0;
                    line >> seconds >> gupnpObjects;
                    return seconds;
                  }});
      double ours = kv_bench::Median(sides[0]), theirs = kv_bench::Median(sides[1]);
      double gup = kv_bench::Median(sides[2]);
      double ratio = theirs > 0 ? ours / theirs : 0;
      double gratio = gup > 0 ? ours / gup : 0;
      std::printf("paged_browse: minidlna, a folder of %d items, %d pages, median of %d runs\n",
                  kItems, kPages, kRuns);
      std::printf("  browsing interface (Browse, DIDL to objects, pages)  %8.1f ms\n", ours * 1000);
      std::printf("  python http.client, one connection                   %8.1f ms\n",
                  theirs * 1000);
      std::printf("  GUPnP control point + DIDL-Lite parser                %8.1f ms  %zu objects\n",
                  gup * 1000, gupnpObjects);
      std::printf("  ratio %.2f (ours / plain client), target <= 1.10: %s\n", ratio,
                  ratio <= 1.10 ? "met" : "missed");
      if (gup > 0) {
        std::printf("  ratio %.2f (ours / GUPnP), target < 1.0: %s\n", gratio,
                    gratio < 1.0 ? "met" : "missed");
      } else {
        std::printf("  GUPnP side did not run (python3-gi with GUPnP 1.6 and GUPnP-AV 1.0)\n");
      }
      if (result) std::printf("  some pages failed\n");
    }
    RMupnpStop();
    upnp.join();
    RMupnpExit();
    if (md > 0) kv::Stop(md, 3000, 5000);
  }
  RunQuiet({"rm", "-rf", tmp});
  return result;
}
