// The whole browsing path on a folder of 9,999 items: from
// kq_RMupnpChangeFolder with child count 9999 to the last return code (40
// Browse requests, DIDL-Lite parsed into media objects, pages copied into
// g_containerdata), against a bare fetch of the same 40 pages (the same
// StartingIndex and RequestedCount, POSTed with python's http.client on one
// kept-alive connection, the answers read and not parsed) and against
// GUPnP's control point (the same 40 Browse actions, each Result parsed by
// GUPnP-AV's DIDL-Lite parser). minidlna, gerbera and rygel serve the folder
// in one network namespace, one after the other (each server that is
// installed); per server the sides take turns after a warm-up, the one that
// goes first moving on every run, and the medians of 15 runs give both
// ratios: ours at most 1.05 times the bare fetch, and below GUPnP's. The
// quartiles of each run's ours / bare fetch show how far the runs spread.
// A second argument names the one server to measure (its program).
// Needs root, minidlna, ffmpeg and python3; without them it says so.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/media_server_configs.h"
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
constexpr int kRuns = 15;
constexpr double kFetchGoal = 1.05;  // ours / the bare fetch
constexpr double kGupnpGoal = 1.0;   // ours / GUPnP, below it

// The pages the browsing interface asks for when it enters a folder of
// `items` children: "start:count,..." (as SendListing cuts them).
std::string PagesOf(std::uint32_t items) {
  const std::uint32_t n = std::min(items, kRMupnpMaxRequested);
  std::string out;
  for (std::uint32_t start = 0; start < n; start += kRMupnpPageSize) {
    if (!out.empty()) out += ',';
    out += std::to_string(start) + ":" + std::to_string(std::min(kRMupnpPageSize, n - start));
  }
  return out;
}

// The servers, each with its own port in the server namespace.
struct Server {
  const char* program;
  const char* name;     // its friendly name
  const char* control;  // its ContentDirectory's control URL
  const char* location; // the start of its description URL
};
const Server kServers[] = {
    {"minidlnad", "kvpaged", "http://198.18.7.1:8200/ctl/ContentDir", "http://198.18.7.1:8200/"},
    {"gerbera", "kvpaged-gerbera", "http://198.18.7.1:49494/upnp/control/cds",
     "http://198.18.7.1:49494/"},
    {"rygel", "kvpaged-rygel", "http://198.18.7.1:49600/Control/MediaExport/RygelContentDirectory",
     "http://198.18.7.1:49600/"},
};

using kv_bench::RunQuiet;

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The bench as the controller: counts pages and codes.
struct Counts {
  std::mutex lock;
  std::condition_variable changed;
  int pages = 0, codes = 0, failures = 0;
} g_counts;

bool Notify(void*, RMuint32 message, void*) {
  std::lock_guard<std::mutex> l(g_counts.lock);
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

// Starts server `i` serving tmp/media on `device` in namespace `ns`.
pid_t StartServer(int i, const kv_test::NetnsLab& lab, const std::string& ns,
                  const std::string& tmp) {
  const std::string device = lab.DeviceIn(ns);
  kv::RunOptions po;
  po.stdoutPath = tmp + "/" + kServers[i].program + ".log";
  po.stderrToStdout = true;
  std::vector<std::string> argv;
  if (i == 0) {
    if (!WriteText(tmp + "/minidlna.conf",
                   "media_dir=A," + tmp + "/media\ndb_dir=" + tmp + "/db\nlog_dir=" + tmp +
                       "/db\nport=8200\nnetwork_interface=" + device +
                       "\nfriendly_name=kvpaged\ninotify=no\n")) {
      return -1;
    }
    argv = {"minidlnad", "-d", "-f", tmp + "/minidlna.conf", "-P", tmp + "/md.pid"};
  } else if (i == 1) {
    const std::string home = tmp + "/gerbera";
    RunQuiet({"mkdir", "-p", home});
    if (!WriteText(home + "/config.xml",
                   kv_test::GerberaConfig(home, kServers[1].name,
                                          "uuid:6b0c2f3e-0000-4000-8000-0000000a9e00"))) {
      return -1;
    }
    argv = {"gerbera", "-c", home + "/config.xml", "--home", home, "--interface", device,
            "--port", "49494", "--add", tmp + "/media"};
  } else {
    const std::string home = tmp + "/rygel";
    RunQuiet({"mkdir", "-p", home});
    if (!WriteText(home + "/rygel.conf",
                   kv_test::RygelConfig(device, tmp + "/media", kServers[2].name, 49600))) {
      return -1;
    }
    argv = {"env", "HOME=" + home, "XDG_CACHE_HOME=" + home, "XDG_CONFIG_HOME=" + home, "rygel"};
  }
  argv.insert(argv.begin(), {"timeout", "1800"});
  return kv::Start(lab.In(ns, argv), po);
}

// Whether the browser lists the server and selects it.
bool Select(const char* name) {
  for (int i = 0; i < 240; ++i) {
    pthread_mutex_lock(&upnp_mutex);
    bool ok = RMupnpSetCurrentMediaServer(const_cast<char*>(name)) == 0;
    pthread_mutex_unlock(&upnp_mutex);
    if (ok) return true;
    usleep(250000);
  }
  return false;
}

// The lower quartile, median and upper quartile of `v`, sorted in place.
void PrintQuartiles(const char* what, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  const std::size_t last = v.size() - 1;
  std::printf("%s: quartiles %.3f, %.3f, %.3f (lowest %.3f, highest %.3f)\n", what, v[last / 4],
              kv_bench::Median(v), v[last - last / 4], v.front(), v.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 && *argv[1] ? argv[1] : KV_BENCH_SOAP_PEER;
  const std::string only = argc > 2 ? argv[2] : "";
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
  kv_bench::Goals goals;
  {
    kv_test::NetnsLab lab;
    std::string client = lab.Add("pbc");
    std::string server = lab.Add("pbs");
    if (!lab.ok() || !lab.Link(client, "198.18.7.2/24", server, "198.18.7.1/24")) {
      std::printf("paged_browse: cannot make the namespaces\n");
      return 1;
    }
    constexpr int kCount = static_cast<int>(sizeof kServers / sizeof kServers[0]);
    std::string out = tmp + "/folder.out";
    std::thread upnp([&] {
      kv_test::ScopedNetns in(client);
      if (in.ok()) RMupnpStart();
    });
    const std::string gupnp = KV_BENCH_GUPNP_PEER;
    // One server at a time, so that none scans or serves beside another's
    // measurement (rygel announces itself only once its scan is done).
    for (int i = 0; i < kCount; ++i) {
      if (!only.empty() && only != kServers[i].program) continue;
      if (!kv_bench::OnPath(kServers[i].program)) {
        std::printf("paged_browse: %s missing, not measured\n", kServers[i].program);
        continue;
      }
      pid_t pid = StartServer(i, lab, server, tmp);
      RunQuiet(lab.In(client, {"python3", script, "find", kServers[i].control, "items",
                               std::to_string(kItems)}),
               out, 700000);
      std::string folder = kv_bench::ReadFile(out);
      folder.erase(folder.find_last_not_of("\r\n ") + 1);
      if (folder.empty() || !Select(kServers[i].name)) {
        std::printf("paged_browse: %s did not list the folder or was not found\n",
                    kServers[i].program);
        result = 1;
        if (pid > 0) kv::Stop(pid, 3000, 5000);
        continue;
      }
      const char* control = kServers[i].control;
      const std::string pages = PagesOf(kItems);
      const bool withGupnp = RunQuiet({"/usr/bin/python3", gupnp, "--check"});
      std::size_t fetchBytes = 0;
      long fetchTotal = 0;
      std::size_t gupnpObjects = 0;
      int failedRounds[3] = {0, 0, 0};
      // A round that failed answers kFailedRound and is counted.
      auto judged = [&](int side, bool ok, double seconds) {
        if (ok && seconds > 0) return seconds;
        ++failedRounds[side];
        return kv_bench::kFailedRound;
      };
      std::vector<std::function<double()>> runs = {
          [&] {
            double s = BrowseFolder(folder);
            return judged(0, s > 0 && !g_counts.failures && g_counts.pages == kPages, s);
          },
          [&] {
            bool ran = RunQuiet(lab.In(client, {"python3", script, "fetch", control, folder, pages}), out,
                                120000);
            std::istringstream line(kv_bench::ReadFile(out));
            double seconds = 0;
            fetchTotal = 0;
            line >> seconds >> fetchBytes >> fetchTotal;
            return judged(1, ran && fetchTotal == kItems, seconds);
          }};
      if (withGupnp) {
        runs.push_back([&] {
          // GUPnP's Python bindings are the system python's.
          std::string gout = tmp + "/gupnp.out";
          bool ran = RunQuiet(lab.In(client, {"/usr/bin/python3", gupnp, lab.DeviceIn(client), folder,
                                              pages, kServers[i].location}),
                              gout, 180000);
          std::istringstream line(kv_bench::ReadFile(gout));
          double seconds = 0;
          gupnpObjects = 0;
          line >> seconds >> gupnpObjects;
          return judged(2, ran && gupnpObjects == static_cast<std::size_t>(kItems), seconds);
        });
      }
      auto sides = kv_bench::TakeTurns(kRuns, runs);
      double ours = kv_bench::Median(sides[0]), fetch = kv_bench::Median(sides[1]);
      double gup = withGupnp ? kv_bench::Median(sides[2]) : kv_bench::kFailedRound;
      std::printf("paged_browse: %s, a folder of %d items, %d pages, medians of %d runs\n",
                  kServers[i].program, kItems, kPages, kRuns);
      std::printf("  browsing interface (Browse, DIDL to objects, pages)  %8.1f ms\n", ours * 1000);
      std::printf("  bare fetch of the same pages (python http.client)    %8.1f ms  %zu bytes\n",
                  fetch * 1000, fetchBytes);
      if (withGupnp) {
        std::printf("  GUPnP control point + DIDL-Lite parser                %8.1f ms  %zu objects\n",
                    gup * 1000, gupnpObjects);
      }
      std::vector<double> perRun;
      for (std::size_t k = 0; k < sides[0].size() && k < sides[1].size(); ++k) {
        if (sides[0][k] > 0 && sides[1][k] > 0) perRun.push_back(sides[0][k] / sides[1][k]);
      }
      PrintQuartiles("  ours / bare fetch, each run", perRun);
      const char* sideNames[3] = {"browsing interface", "bare fetch", "GUPnP"};
      for (int side = 0; side < 3; ++side) {
        if (!failedRounds[side]) continue;
        // The warm-up round is counted too.
        std::string what = std::string("  ") + kServers[i].program + ": " + sideNames[side];
        std::string why = std::to_string(failedRounds[side]) + " of " + std::to_string(kRuns + 1) +
                          " rounds failed" + (side == 0 ? " (a page failed or did not come)" : "");
        goals.Failed(what.c_str(), why.c_str());
      }
      std::string what = std::string("  ") + kServers[i].program + ": ours / bare fetch";
      goals.AtMost(what.c_str(), ours / fetch, kFetchGoal);
      if (withGupnp) {
        // Below GUPnP's: at most the largest value under the goal.
        what = std::string("  ") + kServers[i].program + ": ours / GUPnP (below)";
        goals.AtMost(what.c_str(), ours / gup, std::nextafter(kGupnpGoal, 0.0));
      } else {
        std::printf("  GUPnP side not measured: python3-gi with GUPnP 1.6 and GUPnP-AV 1.0 missing\n");
      }
      if (pid > 0) kv::Stop(pid, 3000, 5000);
    }
    RMupnpStop();
    upnp.join();
    RMupnpExit();
  }
  RunQuiet({"rm", "-rf", tmp});
  return result ? result : goals.ExitCode();
}
