// upnp_first_page: a media server's folder of 9,848 items entered from
// kelvaro's file list against the project's browse tool entering the same
// folder. minidlna serves it in a network namespace of its own, linked to
// the one kelvaro and the tool run in (as root, 198.18.9.0/24). kelvaro is
// the real program on the sample tree, driven by remote words into its FIFO:
// its figure runs from the SELECT word on the folder's row to the end of the
// drawing of the folder's first page, from the SDK's draw trace (the trace's
// times are the monotonic clock this program reads). The tool's figure is
// its own time from the request that enters the folder to its first page,
// one whole run of `kv-upnp-browse -i ls` per round: like kelvaro it enters
// the folder by the object id and child count of its parent's listing, so
// both send the same requests (by title the tool would first ask for the
// parent's entries once more). Rounds alternate the side
// that goes first; kelvaro goes back up between its rounds. The medians give
// kelvaro / tool, held to at most 1.2.
//
//   upnp_first_page [KELVARO [BROWSE_TOOL]]
//
// With KV_KEEP set the device tree stays, with kelvaro's output and its draw
// trace in its tmp/ (the trace's times show where a round's time went).
//
// Exit status: 0 when the goal is met, 3 when it is missed, 2 when the run
// itself failed; without root, minidlna or ffmpeg it says so and answers 0.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/netns_lab.h"
#include "base/remote_keys.h"
#include "bench_goal.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "kelvaro_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kItems = 9848;  // the browse pool's size
constexpr int kRounds = 21;
constexpr double kGoal = 1.2;
constexpr const char* kServer = "kvfirst";
constexpr const char* kFolder = "big";
constexpr const char* kFolders = "Browse Folders";  // minidlna's tree by folder
// The drawing has ended once no drawing call came for this long.
constexpr std::uint64_t kRestUs = 300000;
constexpr std::uint64_t kStepTimeoutUs = 60000000;
constexpr std::uint64_t kScanTimeoutUs = 600000000;
constexpr const char* kMainPage = "DisplayPage() pageId=0\n";
constexpr const char* kServerList = "DisplayPage() pageId=3\n";
constexpr const char* kServerFiles = "DisplayPage() pageId=30\n";
constexpr unsigned kServerRow = 3;  // after the home row, "USB" and Samba

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

void SleepUs(std::uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

std::uint64_t NumberAfter(const std::string& line, const char* key) {
  const std::size_t at = line.find(key);
  return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + std::strlen(key), nullptr, 10);
}

// The draw trace's list drawings, read as the file grows.
class ListTrace {
 public:
  explicit ListTrace(std::string path) : path_(std::move(path)) {}
  struct Drawn {
    std::uint64_t us = 0;
    unsigned rows = 0;
    int focus = -1;
  };
  // Reads what was added; answers whether any drawing call came, keeps the
  // last list drawing and the first one with at least `rows` rows.
  bool Poll() {
    if (!fd_) fd_ = kv::UniqueFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_) return false;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd_.Get(), buf, sizeof buf)) > 0) pending_.append(buf, static_cast<std::size_t>(n));
    bool drew = false;
    std::size_t start = 0, end;
    while ((end = pending_.find('\n', start)) != std::string::npos) {
      const std::string line = pending_.substr(start, end - start);
      start = end + 1;
      if (line.compare(0, 12, "{\"call\":\"gfx") != 0) continue;
      drew = true;
      if (line.compare(0, 21, "{\"call\":\"gfxDrawList\"") != 0) continue;
      last = {NumberAfter(line, "\"t\":"), unsigned(NumberAfter(line, "\"rows\":")), 0};
      const std::size_t f = line.find("\"focus\":");
      last.focus = f == std::string::npos ? -1 : std::atoi(line.c_str() + f + 8);
      if (wantRows && !firstWide.us && last.rows >= wantRows) firstWide = last;
    }
    pending_.erase(0, start);
    return drew;
  }
  // Waits until no drawing call has come for kRestUs.
  bool Rest() {
    const std::uint64_t end = kv::MonotonicMicros() + kStepTimeoutUs;
    std::uint64_t lastGrowth = kv::MonotonicMicros();
    while (kv::MonotonicMicros() < end) {
      if (Poll()) lastGrowth = kv::MonotonicMicros();
      if (kv::MonotonicMicros() - lastGrowth >= kRestUs) return true;
      SleepUs(2000);
    }
    return false;
  }
  Drawn last, firstWide;
  unsigned wantRows = 0;

 private:
  std::string path_;
  kv::UniqueFd fd_;
  std::string pending_;
};

// One word, once kelvaro has read it from the FIFO.
bool WriteWord(int fd, RMuint32 word) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                  static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  if (write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) return false;
  const std::uint64_t end = kv::MonotonicMicros() + kStepTimeoutUs;
  int unread = -1;
  while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 && kv::MonotonicMicros() < end) SleepUs(200);
  return unread == 0;
}

// A key, then the release word, so that the next press of the same key is
// not dropped as a repeat.
bool Press(int fd, RMuint32 key) { return WriteWord(fd, key) && WriteWord(fd, 0); }

// Waits until `log` holds `what` more than `before` times.
bool WaitForLog(const std::string& log, const std::string& what, std::size_t before, std::uint64_t timeoutUs) {
  const std::uint64_t end = kv::MonotonicMicros() + timeoutUs;
  while (Count(ReadAll(log), what) <= before) {
    if (kv::MonotonicMicros() > end) return false;
    SleepUs(20000);
  }
  return true;
}

// The served tree: kFolder holding kItems links of one tiny clip.
bool MakeMedia(const std::string& media) {
  const std::string folder = media + "/" + kFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string clip = media + "/../clip.mp4";
  kv::RunOptions quiet;
  quiet.stdoutPath = quiet.stderrPath = "/dev/null";
  if (!kv::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.2",
                "-pix_fmt", "yuv420p", clip},
               quiet)
           .status.Ok())
    return false;
  for (unsigned i = 0; i < kItems; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/clip%04u.mp4", i);
    if (link(clip.c_str(), (folder + name).c_str()) != 0) return false;
  }
  return true;
}

struct Run {
  fs::path root, kelvaro, tool;
  kv_test::NetnsLab lab;
  std::string kv, md, log, tracePath, toolOut;
  kv::UniqueFd fifo;
  pid_t server = -1, player = -1;

  ~Run() {
    if (player > 0) kv::Stop(player, 2000);
    if (server > 0) kv::Stop(server, 3000, 5000);
  }

  // Says why and keeps kelvaro's output beside the tree, which goes.
  bool Fail(const char* why) const {
    const std::string kept = "/tmp/upnp_first_page-kelvaro.log";
    std::error_code ec;
    if (!log.empty()) fs::copy_file(log, kept, fs::copy_options::overwrite_existing, ec);
    std::fprintf(stderr, "upnp_first_page: %s (kelvaro's output: %s)\n", why, kept.c_str());
    return false;
  }

  bool StartServer() {
    kv = lab.Add("fpk");
    md = lab.Add("fpm");
    if (!lab.ok() || !lab.Link(kv, "198.18.9.2/24", md, "198.18.9.1/24")) return Fail("no namespaces");
    const std::string tmp = (root / "tmp").string();
    fs::create_directories(tmp + "/mddb");
    std::ofstream(tmp + "/minidlna.conf") << "media_dir=V," << tmp << "/served\ndb_dir=" << tmp
                                          << "/mddb\nlog_dir=" << tmp << "/mddb\nport=8200\nnetwork_interface="
                                          << lab.DeviceIn(md) << "\nfriendly_name=" << kServer << "\ninotify=no\n";
    kv::RunOptions po;
    po.stdoutPath = "/tmp/minidlna.out";
    po.stderrToStdout = true;
    server = kv::Start(lab.In(md, {"timeout", "1800", "minidlnad", "-d", "-f", tmp + "/minidlna.conf", "-P",
                                   tmp + "/minidlna.pid"}),
                       po);
    if (server <= 0) return Fail("minidlna does not start");
    std::fprintf(stderr, "upnp_first_page: minidlna scans %u files\n", kItems);
    if (!WaitForLog(tmp + "/minidlna.out", " finished (", 0, kScanTimeoutUs)) return Fail("minidlna's scan never finished");
    return true;
  }

  bool StartKelvaro() {
    fifo = kvbench::HoldFifo((root / "tmp/remote.fifo").string());
    if (!fifo) return false;
    tracePath = (root / "tmp/upnp_first_page.trace").string();
    setenv("SIM_TRACE", tracePath.c_str(), 1);
    std::vector<std::string> argv = kvbench::Words(KV_EMULATOR_WORDS);
    argv.insert(argv.end(), {kvbench::RelativeProgram(kelvaro, root), "/media/sample", "/tmp/remote.fifo"});
    kv::RunOptions ro;
    ro.stdoutPath = "/tmp/upnp_first_page-kelvaro.log";
    ro.stderrToStdout = true;
    player = kv::Start(lab.In(kv, argv), ro);
    log = (root / "tmp/upnp_first_page-kelvaro.log").string();
    if (player <= 0) return Fail("kelvaro does not start");
    if (!WaitForLog(log, kMainPage, 0, kStepTimeoutUs)) return Fail("no main page");
    if (!WaitForLog(log, std::string("server: ") + kServer + " was ADDED", 0, kStepTimeoutUs))
      return Fail("the server never joined the device list");
    return true;
  }

  // The tool's listing of `folders` (one run): its time to the first page
  // of the last one, -1 on failure; *out keeps what it printed.
  double Tool(const std::vector<std::string>& folders, std::string* out = nullptr, double* lastMs = nullptr,
              double* topMs = nullptr) {
    std::vector<std::string> argv = kvbench::Words(KV_EMULATOR_WORDS);
    argv.insert(argv.end(), {tool.string(), "-w", "30", "-i", "ls", kServer});
    argv.insert(argv.end(), folders.begin(), folders.end());
    kv::RunOptions ro;
    ro.stdoutPath = "/tmp/upnp_first_page-tool.out";
    ro.stderrPath = "/dev/null";
    ro.timeoutMs = 120000;
    const kv::RunResult r = kv::Run(lab.In(kv, argv), ro);
    const std::string text = ReadAll((root / "tmp/upnp_first_page-tool.out").string());
    if (!r.status.Ok()) {
      std::fprintf(stderr, "upnp_first_page: kv-upnp-browse: %s; it printed:\n%.2000s\n", r.status.Describe().c_str(),
                   text.c_str());
      return -1;
    }
    if (out) *out = text;
    const std::size_t last = text.find("LastPageMs\t");
    if (lastMs) *lastMs = last == std::string::npos ? -1 : std::atof(text.c_str() + last + 11);
    const std::size_t top = text.find("TopPageMs\t");
    if (topMs) *topMs = top == std::string::npos ? -1 : std::atof(text.c_str() + top + 10);
    const std::size_t at = text.find("FirstPageMs\t");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 12);
  }

  // A key and the drawing it causes, to rest.
  bool Key(ListTrace* trace, RMuint32 key) { return Press(fifo.Get(), key) && trace->Rest(); }

  // Keys to the server's tree by folder, with the focus on kFolder's row.
  bool ToFolderRow(ListTrace* trace) {
    std::string root;
    if (Tool({}, &root) < 0) return Fail("the tool does not list the server's root");
    const std::size_t at = root.find(std::string("\tcontainer\t") + kFolders + "\t");
    const std::size_t line = at == std::string::npos ? std::string::npos : root.rfind('\n', at);
    if (at == std::string::npos) return Fail("the server has no tree by folder");
    const unsigned index = unsigned(std::atoi(root.c_str() + (line == std::string::npos ? 0 : line + 1)));
    if (!trace->Rest()) return Fail("the drawing never rests");
    std::size_t pages = Count(ReadAll(log), kServerFiles);
    if (!Key(trace, RM_HW_VIDEOS) || !WaitForLog(log, kServerList, 0, kStepTimeoutUs)) return Fail("no server list");
    for (unsigned i = 0; i < kServerRow; ++i) {
      if (!Key(trace, RM_HW_DOWN)) return Fail("DOWN drew nothing");
    }
    if (!Key(trace, RM_HW_SELECT) || !WaitForLog(log, kServerFiles, pages++, kStepTimeoutUs) || !trace->Rest())
      return Fail("the server's root was not listed");
    // Row 0 goes up: the server's row i is row i + 1.
    for (unsigned i = 0; i <= index; ++i) {
      if (!Key(trace, RM_HW_DOWN)) return Fail("DOWN drew nothing");
    }
    if (!Key(trace, RM_HW_SELECT) || !WaitForLog(log, kServerFiles, pages, kStepTimeoutUs) || !trace->Rest())
      return Fail("the tree by folder was not listed");
    // The go-up row and the folder alone.
    if (trace->last.rows != 2) return Fail("another row than the tree by folder was entered");
    return Key(trace, RM_HW_DOWN) || Fail("DOWN drew nothing");
  }

  // SELECT on kFolder's row to its first page drawn (ms), then back up
  // with the focus on the row again; -1 on failure.
  double Kelvaro(ListTrace* trace) {
    trace->Poll();
    trace->firstWide = {};
    trace->wantRows = 3;  // more than the go-up row and the folder's
    const std::uint64_t t0 = kv::MonotonicMicros();
    if (!Press(fifo.Get(), RM_HW_SELECT)) return -1;
    const std::uint64_t end = t0 + kStepTimeoutUs;
    while (!trace->firstWide.us && kv::MonotonicMicros() < end) {
      trace->Poll();
      SleepUs(500);
    }
    const std::uint64_t drawn = trace->firstWide.us;
    trace->wantRows = 0;
    if (!drawn || !trace->Rest()) return -1;
    // The go-up row has the focus; going up brings it back to the folder's row.
    if (!Key(trace, RM_HW_SELECT)) return -1;
    if (trace->last.focus == 0 && !Key(trace, RM_HW_DOWN)) return -1;
    return drawn > t0 ? double(drawn - t0) / 1000.0 : 0.0;
  }
};

int Bench(Run& run) {
  const std::string media = (run.root / "tmp/served").string();
  if (!MakeMedia(media)) {
    std::printf("upnp_first_page: ffmpeg missing or the media not made, skipped\n");
    return 0;
  }
  if (!kvbench::EnterTree(run.root) || !run.StartServer() || !run.StartKelvaro()) return 2;
  ListTrace trace(run.tracePath);
  if (!run.ToFolderRow(&trace)) return 2;
  std::vector<double> kelvaro, tool, toolLast, toolTop;
  bool failed = false;
  kv_bench::Alternating(
      kRounds,
      [&] {
        const double ms = run.Kelvaro(&trace);
        failed = failed || ms < 0;
        return ms;
      },
      [&] {
        double last = -1, top = -1;
        const double ms = run.Tool({std::string(kFolders) + "/" + kFolder}, nullptr, &last, &top);
        toolLast.push_back(last);
        toolTop.push_back(top);
        failed = failed || ms < 0;
        return ms;
      },
      &kelvaro, &tool);
  if (failed) {
    for (std::size_t i = 0; i < kelvaro.size() || i < tool.size(); ++i) {
      std::fprintf(stderr, "round %zu: kelvaro %.1f ms, tool %.1f ms\n", i, i < kelvaro.size() ? kelvaro[i] : 0.0,
                   i < tool.size() ? tool[i] : 0.0);
    }
    run.Fail("a round failed");
    return 2;
  }
  const double k = kv_bench::MedianOf(kelvaro), t = kv_bench::MedianOf(tool);
  std::printf("upnp_first_page: minidlna, %u items: kelvaro SELECT to first page drawn %.1f ms, kv-upnp-browse "
              "to first page %.1f ms, to the page of its first entries %.1f ms, to its last %.1f ms (medians of %d)\n",
              kItems, k, t, kv_bench::MedianOf(toolTop), kv_bench::MedianOf(toolLast), kRounds);
  kv_bench::Goals goals;
  goals.AtMost("kelvaro / kv-upnp-browse", t > 0 ? k / t : kv_bench::kFailedRound, kGoal);
  return goals.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::printf("upnp_first_page: needs root for network namespaces, skipped\n");
    return 0;
  }
  std::error_code ec;
  const fs::path kelvaro = fs::canonical(argc > 1 ? argv[1] : KV_KELVARO_PATH, ec);
  const fs::path tool = fs::canonical(argc > 2 ? argv[2] : KV_BROWSE_TOOL_PATH, ec);
  if (ec || access(kelvaro.c_str(), X_OK) != 0 || access(tool.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "upnp_first_page: no kelvaro or kv-upnp-browse (give their paths)\n");
    return 2;
  }
  std::string root;
  int rc = 2;
  if (kvbench::MakeDemoTree(KV_MAKE_DEMO_ROOT, &root)) {
    Run run;
    run.root = fs::canonical(root);
    run.kelvaro = kelvaro;
    run.tool = tool;
    rc = Bench(run);
  }
  if (!root.empty() && !std::getenv("KV_KEEP")) fs::remove_all(root, ec);
  return rc;
}
