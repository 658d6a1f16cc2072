// kv-upnp-browse: lists the MediaServers one M-SEARCH finds, or sends one
// raw ContentDirectory Browse to a server named by its friendly name.
//
//   kv-upnp-browse [-w SECONDS] servers
//   kv-upnp-browse [-w SECONDS] soap NAME OBJECTID [START COUNT]
//   kv-upnp-browse [-w SECONDS] [-s title|date] [-i] ls NAME [FOLDER/...]
//
// "ls" walks by title through the browsing interface the controller uses
// (with -i the last folder is entered by the object id and child count its
// parent's listing gave, as the player enters a row, when that parent was
// listed) and prints one tab-separated line per entry of the last folder (index,
// type, title, size or child count, duration, id or URI), each return code,
// "N of M shown" when the folder has more children than were listed, and
// the times to the first and the last page and to the page of its first
// entries (pages may come in any order).
//
// Standard output carries only that; the library's trace lines go to
// standard error.
//
// Exit status: 0, 1 for an unknown server, 2 for a failed Browse (its code
// is printed), 64 for a wrong command line.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "upnp/mscp.h"
#include "upnp/rmupnp_browser.h"
#include "upnp/upnp_controller.h"
#include "upnp/upnp_mutex.h"

namespace {

std::FILE* g_listing = stdout;  // the tool's own output

constexpr int kExitUnknownServer = 1;
constexpr int kExitBrowseFailed = 2;
constexpr int kExitUsage = 64;
constexpr int kBrowseTimeoutMs = 30000;

using Clock = std::chrono::steady_clock;

struct Server {
  std::string name, udn, location, control;
  double announcedMs;
  UPnPDevice* device;
};

// Touched on the chain's thread with upnp_mutex held, read under it.
std::vector<Server> g_servers;
Clock::time_point g_start;

struct BrowseOutcome {
  bool done = false;
  int code = 0;
  unsigned numberReturned = 0, totalMatches = 0, updateID = 0;
  std::size_t resultBytes = 0;
  Clock::time_point at;
} g_outcome;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void OnAdded(UPnPDevice* d) {
  UPnPDevice* root = MSCP_Root(d);
  UPnPService* cd = MSCP_GetService_ContentDirectory(d);
  g_servers.push_back({d->FriendlyName ? d->FriendlyName : "", d->UDN ? d->UDN : "",
                       root->LocationURL ? root->LocationURL : "",
                       cd && cd->ControlURL ? cd->ControlURL : "", MsSince(g_start), d});
}

void OnRemoved(UPnPDevice* d) {
  for (auto it = g_servers.begin(); it != g_servers.end(); ++it) {
    if (it->device == d) {
      g_servers.erase(it);
      return;
    }
  }
}

void OnBrowse(UPnPService*, int code, void*, char* result, unsigned numberReturned,
              unsigned totalMatches, unsigned updateID) {
  g_outcome.code = code;
  g_outcome.numberReturned = numberReturned;
  g_outcome.totalMatches = totalMatches;
  g_outcome.updateID = updateID;
  g_outcome.resultBytes = result ? std::strlen(result) : 0;
  g_outcome.at = Clock::now();
  g_outcome.done = true;
}

// The library traces on standard output: those lines go to standard error,
// and the tool writes its listing to what standard output was.
void SeparateListing() {
  std::fflush(stdout);
  int out = dup(STDOUT_FILENO);
  std::FILE* listing = out >= 0 ? fdopen(out, "w") : nullptr;
  if (!listing) {
    if (out >= 0) close(out);
    return;
  }
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fclose(listing);
    return;
  }
  g_listing = listing;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kv-upnp-browse [-w SECONDS] servers\n"
               "       kv-upnp-browse [-w SECONDS] soap NAME OBJECTID [START COUNT]\n"
               "       kv-upnp-browse [-w SECONDS] [-s title|date] [-i] ls NAME [FOLDER/...]\n");
  return kExitUsage;
}

bool Number(const char* text, unsigned* value) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end || v > 0xFFFFFFFFul || text[0] == '-') return false;
  *value = static_cast<unsigned>(v);
  return true;
}

// Polls under upnp_mutex until `done` holds or the time is up.
template <typename F>
bool WaitLocked(F done, int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pthread_mutex_lock(&upnp_mutex);
    bool ok = done();
    pthread_mutex_unlock(&upnp_mutex);
    if (ok || Clock::now() >= until) return ok;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int ListServers() {
  pthread_mutex_lock(&upnp_mutex);
  for (const Server& s : g_servers) {
    std::fprintf(g_listing, "%s\t%s\t%s\t%s\t%.0f\n", s.name.c_str(), s.udn.c_str(), s.location.c_str(),
                s.control.c_str(), s.announcedMs);
  }
  pthread_mutex_unlock(&upnp_mutex);
  return 0;
}

int Browse(const std::string& name, const char* objectID, unsigned start, unsigned count,
           int waitMs) {
  const Server* found = nullptr;
  auto find = [&] {
    for (const Server& s : g_servers) {
      if (s.name == name) found = &s;
    }
    return found != nullptr;
  };
  if (!WaitLocked(find, waitMs)) {
    std::fprintf(stderr, "kv-upnp-browse: no server named \"%s\"\n", name.c_str());
    return kExitUnknownServer;
  }
  pthread_mutex_lock(&upnp_mutex);
  double announcedMs = found->announcedMs;
  UPnPService* cd = MSCP_GetService_ContentDirectory(found->device);
  Clock::time_point sent = Clock::now();
  int queued = MSCP_Invoke_ContentDirectory_Browse(cd, OnBrowse, nullptr, objectID,
                                                   "BrowseDirectChildren", "*", start, count, "");
  pthread_mutex_unlock(&upnp_mutex);
  if (queued != 0) {
    std::fprintf(g_listing, "Browse failed: %d (not sent)\n", queued);
    return kExitBrowseFailed;
  }
  if (!WaitLocked([] { return g_outcome.done; }, kBrowseTimeoutMs)) {
    std::fprintf(g_listing, "Browse failed: no answer in %d ms\n", kBrowseTimeoutMs);
    return kExitBrowseFailed;
  }
  if (g_outcome.code != 0) {
    std::fprintf(g_listing, "Browse failed: %d\n", g_outcome.code);
    return kExitBrowseFailed;
  }
  std::fprintf(g_listing, "NumberReturned\t%u\nTotalMatches\t%u\nUpdateID\t%u\nResultBytes\t%zu\n"
              "AnnouncedMs\t%.0f\nBrowseMs\t%.1f\n",
              g_outcome.numberReturned, g_outcome.totalMatches, g_outcome.updateID,
              g_outcome.resultBytes, announcedMs,
              std::chrono::duration<double, std::milli>(g_outcome.at - sent).count());
  return 0;
}


// ---- ls: the browsing interface, with this tool as its controller ----------

struct Listing {
  bool print = false;       // the last folder's pages are printed
  RMuint32 shown = 0;       // entries printed
  RMuint32 children = 0;    // children the printed folder has, as far as known
  std::size_t codes = 0;    // return codes seen
  int failure = 0;          // the first code other than 0
  bool firstPage = false;
  bool topPage = false;     // the page that starts at index 0 came
  Clock::time_point sent, first, last, top;
  // The containers of the folder listed last without printing (for -i).
  struct Folder {
    std::string title, id;
    RMuint32 children;
  };
  std::vector<Folder> folders;
} g_ls;

bool LsNotify(void*, RMuint32 message, void* data) {
  if (message == RMUPNP_MSG_ITEMS_PAGE && data && !g_ls.print) {
    auto* d = static_cast<typeRMupnpContainerData*>(data);
    if (d->kq_StartingIndex == 0) g_ls.folders.clear();
    for (RMuint32 i = 0; i < d->count && i < RMUPNP_MAX_ITEMS; ++i) {
      const typeRMupnpContainerItem& e = d->items[i];
      if (e.type == 1) g_ls.folders.push_back({e.title, e.idOrUri, e.size > 0 ? static_cast<RMuint32>(e.size) : 0});
    }
  } else if (message == RMUPNP_MSG_ITEMS_PAGE && data && g_ls.print) {
    auto* d = static_cast<typeRMupnpContainerData*>(data);
    for (RMuint32 i = 0; i < d->count; ++i) {
      const typeRMupnpContainerItem& e = d->items[i];
      std::fprintf(g_listing, "%u\t%s\t%s\t%lld\t%d\t%s\n", d->kq_StartingIndex + i,
                  e.type ? "container" : "item", e.title, static_cast<long long>(e.size),
                  static_cast<int>(e.duration), e.idOrUri);
    }
    g_ls.shown += d->count;
    std::int32_t known = RMupnpTopFolder() ? RMupnpTopFolder()->childCount : 0;
    g_ls.children = std::max<RMuint32>(d->kq_total, known > 0 ? static_cast<RMuint32>(known) : 0);
    g_ls.last = Clock::now();
    if (!g_ls.firstPage) g_ls.first = g_ls.last;
    g_ls.firstPage = true;
    if (d->kq_StartingIndex == 0 && !g_ls.topPage) {
      g_ls.top = g_ls.last;
      g_ls.topPage = true;
    }
  } else if (message == RMUPNP_MSG_RESPONSE) {
    int code = p_upnp_returncode;
    p_upnp_returncode = RMUPNP_CODE_NONE;
    if (g_ls.print) std::fprintf(g_listing, "code\t%d\n", code);
    if (code == 0 && p_UPNP_lock > 0) --p_UPNP_lock;
    if (code != 0 && !g_ls.failure) g_ls.failure = code;
    ++g_ls.codes;
  }
  return true;
}
void LsSetTimer(void*, RMuint32, RMuint32) {}
void LsKillTimer(void*, RMuint32, RMuint8) {}

// Requests one listing of the top folder sends.
std::size_t PagesOfTop() {
  std::int32_t c = RMupnpTopFolder() ? RMupnpTopFolder()->childCount : 0;
  if (c <= 0) return 1;
  std::uint32_t n = static_cast<std::uint32_t>(c) < kRMupnpMaxRequested ? c : kRMupnpMaxRequested;
  return (n + kRMupnpPageSize - 1) / kRMupnpPageSize;
}

// Runs one operation and waits for its `expected` codes (or a failure).
bool Step(const std::function<int()>& op, const std::function<std::size_t()>& expected) {
  std::size_t before;
  pthread_mutex_lock(&upnp_mutex);
  before = g_ls.codes;
  g_ls.sent = Clock::now();
  int r = op();
  pthread_mutex_unlock(&upnp_mutex);
  if (r != 0) {
    std::fprintf(g_listing, "code\t%d\n", r);
    return false;
  }
  return WaitLocked([&] { return g_ls.failure || g_ls.codes >= before + expected(); },
                    kBrowseTimeoutMs) && !g_ls.failure;
}

// The last folder's entry in its parent's listing, when that was listed.
const Listing::Folder* ListedFolder(const std::string& title) {
  for (const Listing::Folder& f : g_ls.folders) {
    if (f.title == title && !f.id.empty()) return &f;
  }
  return nullptr;
}

int ListFolder(const std::string& name, const std::vector<std::string>& folders, int sortMode,
               bool byId, int waitMs) {
  static const RMupnpControllerHooks hooks = {LsNotify, LsSetTimer, LsKillTimer};
  RMupnpSetControllerHooks(&hooks, nullptr);
  std::thread upnp([] { RMupnpStart(); });
  int status = 0;
  std::string n = name;
  bool selected = WaitLocked([&] { return RMupnpSetCurrentMediaServer(&n[0]) == 0; }, waitMs);
  if (!selected) {
    std::fprintf(stderr, "kv-upnp-browse: no server named \"%s\"\n", name.c_str());
    status = kExitUnknownServer;
  }
  std::vector<std::string> titles = folders;
  for (std::size_t k = 0; status == 0 && k < titles.size(); ++k) {
    bool last = k + 1 == titles.size() && sortMode == 0;
    const Listing::Folder* entry = byId && k > 0 && k + 1 == titles.size() ? ListedFolder(titles[k]) : nullptr;
    g_ls.print = last;
    if (entry) {
      std::string id = entry->id;
      const RMuint32 children = entry->children;
      if (!Step([&] { return kq_RMupnpChangeFolder(&id[0], children); }, [] { return PagesOfTop(); })) {
        status = kExitBrowseFailed;
      }
      continue;
    }
    // The by-title answer, then the listing of the folder it entered.
    if (!Step([&] { return RMupnpChangeFolder(&titles[k][0]); },
              [] { return static_cast<std::size_t>(1) + PagesOfTop(); })) {
      status = kExitBrowseFailed;
    }
  }
  if (status == 0 && (titles.empty() || sortMode != 0)) {
    g_ls.print = true;
    if (!Step([&] { return sortMode ? kq_RMupnpSort(sortMode) : RMupnpGetCurrentContainerContents(); },
              [] { return PagesOfTop(); })) {
      status = kExitBrowseFailed;
    }
  }
  if (g_ls.children > g_ls.shown) {
    std::fprintf(g_listing, "%u of %u shown\n", g_ls.shown, g_ls.children);
  }
  if (g_ls.firstPage) {
    std::fprintf(g_listing, "FirstPageMs\t%.1f\nLastPageMs\t%.1f\n",
                std::chrono::duration<double, std::milli>(g_ls.first - g_ls.sent).count(),
                std::chrono::duration<double, std::milli>(g_ls.last - g_ls.sent).count());
  }
  if (g_ls.topPage) {
    std::fprintf(g_listing, "TopPageMs\t%.1f\n", std::chrono::duration<double, std::milli>(g_ls.top - g_ls.sent).count());
  }
  RMupnpStop();
  upnp.join();
  RMupnpExit();
  return status;
}

std::vector<std::string> SplitFolders(const char* path) {
  std::vector<std::string> out;
  std::string p = path ? path : "";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    if (slash > start) out.push_back(p.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  SeparateListing();
  int waitSeconds = 5;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-w") == 0) {
    unsigned w = 0;
    if (!Number(argv[i + 1], &w) || w > 3600) return Usage();
    waitSeconds = static_cast<int>(w);
    i += 2;
  }
  int sortMode = 0;
  if (i + 1 < argc && std::strcmp(argv[i], "-s") == 0) {
    if (std::strcmp(argv[i + 1], "title") == 0) {
      sortMode = 1;
    } else if (std::strcmp(argv[i + 1], "date") == 0) {
      sortMode = 3;
    } else {
      return Usage();
    }
    i += 2;
  }
  bool byId = false;
  if (i < argc && std::strcmp(argv[i], "-i") == 0) {
    byId = true;
    ++i;
  }
  if (i >= argc) return Usage();
  std::string command = argv[i++];
  if (command == "ls") {
    if (argc - i != 1 && argc - i != 2) return Usage();
    upnp_mutex_init();
    return ListFolder(argv[i], SplitFolders(argc - i == 2 ? argv[i + 1] : ""), sortMode, byId,
                      waitSeconds * 1000);
  }
  if (sortMode || byId) return Usage();
  unsigned start = 0, count = 0;
  if (command == "soap") {
    if (argc - i != 2 && argc - i != 4) return Usage();
    if (argc - i == 4 && (!Number(argv[i + 2], &start) || !Number(argv[i + 3], &count))) {
      return Usage();
    }
  } else if (command != "servers" || i != argc) {
    return Usage();
  }
  upnp_mutex_init();
  ILibChain* chain = ILibCreateChain();
  g_start = Clock::now();
  MSCP_ControlPoint* cp = chain ? MSCP_CreateControlPoint(chain, OnAdded, OnRemoved) : nullptr;
  if (!cp) {
    std::fprintf(stderr, "kv-upnp-browse: the control point could not be made\n");
    return kExitBrowseFailed;
  }
  std::thread loop([chain] { ILibStartChain(chain); });
  int status;
  if (command == "servers") {
    std::this_thread::sleep_for(std::chrono::seconds(waitSeconds));
    status = ListServers();
  } else {
    status = Browse(argv[i], argv[i + 1], start, count, waitSeconds * 1000);
  }
  ILibStopChain(chain);
  loop.join();
  return status;
}
