// The web client fetching a big folder from minidlna in a network
// namespace: 40 Browse requests of 256 items each, queued at once, against
// the same 40 POSTs with python's http.client on one connection and with
// one curl run (--next). Median of 5 runs each, and the ratio to the
// fastest plain client. Needs root (namespaces), minidlna, ffmpeg, curl and
// python3; without them it says so and ends with 0.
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
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "common/process_runner.h"
#include "upnp/upnp_mutex.h"
#include "upnp/web_client.h"

pthread_mutex_t upnp_mutex;
void upnp_mutex_init() {}

namespace {

constexpr int kItems = 10240;
constexpr int kPages = 40;
constexpr int kPerPage = 256;
constexpr int kRuns = 5;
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

bool Run(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
         std::int64_t timeoutMs = 60000) {
  kv::RunOptions o;
  o.stdoutPath = out;
  o.stderrPath = "/dev/null";
  o.timeoutMs = timeoutMs;
  return kv::Run(argv, o).status.Ok();
}

std::vector<std::string> In(const std::string& ns, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"ip", "netns", "exec", ns});
  return argv;
}

bool Have(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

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
    ok = Run({"ip", "netns", "add", server}) && Run({"ip", "netns", "add", client}) &&
         Run({"ip", "-n", server, "link", "set", "lo", "up"}) &&
         Run({"ip", "-n", client, "link", "set", "lo", "up"}) &&
         Run({"ip", "-n", server, "link", "add", "kvba", "type", "veth", "peer", "name", "kvbb",
              "netns", client}) &&
         Run({"ip", "-n", server, "addr", "add", std::string(kServer) + "/24", "dev", "kvba"}) &&
         Run({"ip", "-n", client, "addr", "add", std::string(kClient) + "/24", "dev", "kvbb"}) &&
         Run({"ip", "-n", server, "link", "set", "kvba", "up"}) &&
         Run({"ip", "-n", client, "link", "set", "kvbb", "up"});
  }
  ~Namespaces() {
    Run({"ip", "netns", "del", server});
    Run({"ip", "netns", "del", client});
  }
};

struct TempTree {
  std::string path;
  TempTree() {
    char tmpl[] = "/tmp/kvbench-XXXXXX";
    path = mkdtemp(tmpl) ? tmpl : "";
  }
  ~TempTree() {
    if (!path.empty()) Run({"rm", "-rf", path});
  }
};

std::string ReadAll(const std::string& path) { return kv_bench::ReadFile(path); }

std::string Curl(const Namespaces& ns, const TempTree& tmp, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"curl", "-s", "--max-time", "30"};
  argv.insert(argv.end(), args.begin(), args.end());
  Run(In(ns.client, argv), tmp.path + "/curl.out");
  return ReadAll(tmp.path + "/curl.out");
}

std::string CurlBrowse(const Namespaces& ns, const TempTree& tmp, const std::string& object,
                       int page) {
  return Curl(
      ns, tmp,
      {"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
       "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"", "--data-binary",
       Body(object, page), "http://" + std::string(kServer) + ":8200/ctl/ContentDir"});
}

// The id of the folder container titled "items" under "Browse Folders".
std::string FolderId(const std::string& answer) {
  std::size_t t = answer.find("&gt;items&lt;");
  if (t == std::string::npos) return "";
  std::size_t c = answer.rfind("container id=\"", t);
  if (c == std::string::npos) return "";
  c += 14;
  return answer.substr(c, answer.find('"', c) - c);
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

class ClientChain {
 public:
  explicit ClientChain(const std::string& ns) {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    thread_ = std::thread([&, ns] {
      int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
      bool in = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
      if (fd >= 0) close(fd);
      ILibChain* chain = in ? ILibCreateChain() : nullptr;
      if (chain) client_ = ILibCreateWebClient(5, chain);
      {
        std::lock_guard<std::mutex> l(m);
        chain_ = chain;
        ready = true;
      }
      cv.notify_all();
      if (chain) ILibStartChain(chain);
    });
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return ready; });
  }
  ~ClientChain() {
    if (chain_) ILibStopChain(chain_);
    thread_.join();
  }
  bool ok() const { return chain_ && client_; }

  // Seconds for all pages, queued at once.
  double Fetch(const std::string& object, Fetcher* f) {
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
      std::string head = "POST /ctl/ContentDir HTTP/1.1\r\nHost: " + std::string(kServer) +
                         ":8200\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
                         "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
                         "Content-Length: " +
                         std::to_string(bodies[static_cast<std::size_t>(i)].size()) + "\r\n\r\n";
      char* h = static_cast<char*>(std::malloc(head.size()));
      std::memcpy(h, head.data(), head.size());
      const std::string& b = bodies[static_cast<std::size_t>(i)];
      char* body = static_cast<char*>(std::malloc(b.size()));
      std::memcpy(body, b.data(), b.size());
      ILibWebClient_PipelineRequestEx(client_, &to, h, static_cast<int>(head.size()), 0, body,
                                      static_cast<int>(b.size()), 0, OnPage, f,
                                      reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    }
    pthread_mutex_unlock(&upnp_mutex);
    ILibForceUnBlockChain(chain_);
    std::unique_lock<std::mutex> l(f->lock);
    f->changed.wait_for(l, std::chrono::seconds(120), [&] { return f->left == 0; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

 private:
  ILibChain* chain_ = nullptr;
  ILibWebClientModule* client_ = nullptr;
  std::thread thread_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = argc > 1 ? argv[1] : KV_BENCH_FETCH_PEER;
  if (geteuid() != 0) {
    std::printf("webclient_fetch: needs root for network namespaces, skipped\n");
    return 0;
  }
  for (const char* p : {"ip", "minidlnad", "ffmpeg", "curl", "python3"}) {
    if (!Have(p)) {
      std::printf("webclient_fetch: %s missing, skipped\n", p);
      return 0;
    }
  }
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&upnp_mutex, &attr);
  pthread_mutex_init(&sem_response, &attr);

  TempTree tmp;
  const std::string items = tmp.path + "/media/items";
  Run({"mkdir", "-p", items, tmp.path + "/db"});
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1",
            "-metadata", "title=Tone", tmp.path + "/tone.mp3"})) {
    std::printf("webclient_fetch: ffmpeg failed\n");
    return 1;
  }
  // One file under 10,240 names: minidlna lists every path.
  for (int i = 0; i < kItems; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "/item%05d.mp3", i);
    if (link((tmp.path + "/tone.mp3").c_str(), (items + name).c_str()) != 0) {
      std::printf("webclient_fetch: cannot link the items\n");
      return 1;
    }
  }
  Namespaces ns;
  if (!ns.ok) {
    std::printf("webclient_fetch: cannot make the namespaces\n");
    return 1;
  }
  const std::string conf = tmp.path + "/minidlna.conf";
  {
    FILE* f = std::fopen(conf.c_str(), "w");
    std::fprintf(f,
                 "media_dir=A,%s/media\ndb_dir=%s/db\nlog_dir=%s/db\nport=8200\n"
                 "network_interface=kvba\nfriendly_name=kvbench\ninotify=no\n",
                 tmp.path.c_str(), tmp.path.c_str(), tmp.path.c_str());
    std::fclose(f);
  }
  kv::RunOptions po;
  po.stdoutPath = tmp.path + "/minidlna.log";
  po.stderrToStdout = true;
  pid_t server = kv::Start(In(ns.server, {"timeout", "900", "minidlnad", "-d", "-f", conf, "-P",
                                          tmp.path + "/minidlna.pid"}),
                           po);
  // Wait until the whole folder is scanned.
  std::string folder;
  for (int i = 0; i < 600; ++i) {
    if (folder.empty()) folder = FolderId(CurlBrowse(ns, tmp, "64", 0));
    if (!folder.empty() &&
        CurlBrowse(ns, tmp, folder, 0).find("<TotalMatches>" + std::to_string(kItems) + "<") !=
            std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  int result = 0;
  {
    ClientChain chain(ns.client);
    if (folder.empty() || !chain.ok()) {
      std::printf("webclient_fetch: minidlna did not list the folder\n");
      result = 1;
    } else {
      std::vector<double> ours, python, curl;
      std::size_t bytes = 0;
      std::vector<std::string> curlArgs{"curl", "-s", "--max-time", "60"};
      for (int i = 0; i < kPages; ++i) {
        if (i) curlArgs.push_back("--next");
        curlArgs.insert(curlArgs.end(),
                        {"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
                         "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                         "--data-binary", Body(folder, i), "-o", "/dev/null", "-w",
                         "%{time_total} %{size_download}\\n",
                         "http://" + std::string(kServer) + ":8200/ctl/ContentDir"});
      }
      for (int run = 0; run < kRuns; ++run) {
        Fetcher f;
        ours.push_back(chain.Fetch(folder, &f));
        bytes = 0;
        for (const Page& p : f.pages) {
          if (!p.done || p.status != 200) result = 1;
          bytes += p.bytes;
        }
        std::string out = tmp.path + "/python.out";
        Run(In(ns.client,
               {"python3", script, "--host", kServer, "--port", "8200", "--object", folder,
                "--pages", std::to_string(kPages), "--count", std::to_string(kPerPage)}),
            out, 120000);
        python.push_back(std::atof(ReadAll(out).c_str()));
        Run(In(ns.client, curlArgs), tmp.path + "/curl.times", 120000);
        std::istringstream times(ReadAll(tmp.path + "/curl.times"));
        double total = 0, t = 0;
        std::size_t size = 0;
        while (times >> t >> size) total += t;
        curl.push_back(total);
      }
      double mo = Median(ours), mp = Median(python), mc = Median(curl);
      double fastest = std::min(mp, mc);
      double ratio = fastest > 0 ? mo / fastest : 0;
      std::printf(
          "webclient_fetch: minidlna, %d Browse pages of %d items (%d in the folder, %zu bytes), "
          "median of %d runs\n",
          kPages, kPerPage, kItems, bytes, kRuns);
      std::printf("  web client (queued at once)     %8.1f ms\n", mo * 1000);
      std::printf("  python http.client (1 conn.)    %8.1f ms\n", mp * 1000);
      std::printf("  curl --next (one run)           %8.1f ms\n", mc * 1000);
      std::printf("  ratio %.2f (web client / fastest plain client), target <= 1.10: %s\n", ratio,
                  ratio <= 1.10 ? "met" : "missed");
      if (result) std::printf("  some pages failed\n");
    }
  }
  if (server > 0) kv::Stop(server, 3000, 5000);
  return result;
}
