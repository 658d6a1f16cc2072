// idle_cpu: CPU time kelvaro takes while idle, against coreutils sleep.
//
//   idle_cpu [--seconds N] [--warmup S] [--limit PERCENT] [--root DIR] [--keep]
//            [--wait-for TEXT] [KELVARO]
//
// Builds a sample device tree (tools/make-demo-root into a temporary folder,
// or takes DIR), runs "kelvaro /media/sample /tmp/remote.fifo" there with
// DEVICE_ROOT set, the tree as working directory and the remote FIFO held
// open, and "sleep" as the baseline beside it: both run at once (inside a
// network namespace of their own when run as root) and are measured over the
// same N seconds (10) after S seconds (1) of start-up, from the run time of
// every thread in /proc/<pid>/task/*/schedstat (nanoseconds). With
// --wait-for, the warm-up starts once kelvaro's output holds TEXT (at most
// 60 s; e.g. the main page drawn). Exit status:
// 0 when kelvaro's share of wall time is at most PERCENT (1), 1 above it, 2
// when the run itself failed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "proc_stat.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  double seconds = 10.0;
  double warmup = 1.0;
  double limitPercent = 1.0;
  std::string root;  // empty: a temporary tree
  bool keep = false;
  std::string kelvaro = KV_KELVARO_PATH;
  std::string waitFor;  // empty: no wait before the warm-up
};

// One program's CPU time over the measured window.
struct Measure {
  bool ok = false;
  double wall = 0;            // seconds
  std::uint64_t runNs = 0;    // on the CPU, every thread
  std::string error;

  double Share() const { return wall > 0 ? 100.0 * static_cast<double>(runNs) / 1e9 / wall : 0; }
};

volatile sig_atomic_t g_interrupted = 0;

void OnSignal(int) { g_interrupted = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: idle_cpu [--seconds N] [--warmup S] [--limit PERCENT] [--root DIR] [--keep] "
               "[--wait-for TEXT] [KELVARO]\n"
               "  --seconds N      measure each program N seconds (default 10)\n"
               "  --warmup S       let each program start for S seconds first (default 1)\n"
               "  --limit PERCENT  kelvaro's largest share of wall time (default 1)\n"
               "  --root DIR       use this device tree instead of a new one\n"
               "  --keep           keep the temporary device tree\n"
               "  --wait-for TEXT  start the warm-up once kelvaro's output holds TEXT\n"
               "  KELVARO          the program (default %s)\n",
               KV_KELVARO_PATH);
}

bool ParseSeconds(const char* text, double max, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > max) return false;
  *out = v;
  return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  bool havePath = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--seconds" || a == "--warmup" || a == "--limit") {
      double* target = a == "--seconds" ? &o->seconds : a == "--warmup" ? &o->warmup
                                                                        : &o->limitPercent;
      if (!ParseSeconds(next, a == "--limit" ? 100.0 : 86400.0, target)) {
        std::fprintf(stderr, "idle_cpu: %s needs a number\n", a.c_str());
        return false;
      }
      ++i;
    } else if (a == "--root") {
      if (!next) return false;
      o->root = next;
      ++i;
    } else if (a == "--wait-for") {
      if (!next) return false;
      o->waitFor = next;
      ++i;
    } else if (a == "--keep") {
      o->keep = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (!havePath) {
      o->kelvaro = a;
      havePath = true;
    } else {
      return false;
    }
  }
  if (o->seconds <= 0) {
    std::fprintf(stderr, "idle_cpu: --seconds must be above 0\n");
    return false;
  }
  return true;
}

// Sleeps real time (never scaled); false when interrupted by SIGINT/SIGTERM.
bool SleepSeconds(double s) {
  const std::uint64_t end = kv::MonotonicMicros() + static_cast<std::uint64_t>(s * 1e6);
  while (!g_interrupted) {
    std::uint64_t now = kv::MonotonicMicros();
    if (now >= end) return true;
    std::uint64_t left = end - now;
    if (left > 100000) left = 100000;
    timespec ts{0, static_cast<long>(left * 1000)};
    nanosleep(&ts, nullptr);
  }
  return false;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// A started program being measured.
struct Subject {
  explicit Subject(const char* name) : label(name) {}
  const char* label;
  pid_t pid = -1;
  std::uint64_t before = 0;
  Measure m;
};

bool Alive(Subject* s, const char* when) {
  kv::ExitStatus st = kv::Wait(s->pid, 0);
  if (st.kind == kv::ExitStatus::Kind::TimedOut) return true;
  s->m.error = std::string("ended ") + when + " (" + st.Describe() + ")";
  return false;
}

bool StartSubject(Subject* s, const std::vector<std::string>& argv, const std::string& logPath) {
  kv::RunOptions ro;
  ro.stdoutPath = logPath;
  ro.stderrToStdout = true;
  int error = 0;
  s->pid = kv::Start(argv, ro, &error);
  if (s->pid < 0) s->m.error = std::string("cannot start: ") + std::strerror(error);
  return s->pid >= 0;
}

// Waits until the file holds `text`; false after `seconds` or when the
// subject ended.
bool WaitForText(Subject* s, const std::string& file, const std::string& text, double seconds) {
  const std::uint64_t end = kv::MonotonicMicros() + static_cast<std::uint64_t>(seconds * 1e6);
  while (!g_interrupted && kv::MonotonicMicros() < end) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (all.str().find(text) != std::string::npos) return true;
    if (!Alive(s, "before its output showed the text")) return false;
    SleepSeconds(0.05);
  }
  s->m.error = "never printed \"" + text + "\"";
  return false;
}

// Both programs run at the same time, so the same machine load weighs on
// both: after the warm-up their run times are read around one window.
void MeasureSideBySide(Subject* a, Subject* b, const Options& o) {
  Subject* both[] = {a, b};
  bool ok = SleepSeconds(o.warmup);
  if (!ok) a->m.error = b->m.error = "interrupted";
  for (Subject* s : both) {
    if (ok && !(Alive(s, "during start-up") && kvbench::ReadRunTimeNs(s->pid, &s->before))) ok = false;
  }
  const std::uint64_t t0 = kv::MonotonicMicros();
  if (ok && !SleepSeconds(o.seconds)) {
    ok = false;
    a->m.error = b->m.error = "interrupted";
  }
  const double wall = static_cast<double>(kv::MonotonicMicros() - t0) / 1e6;
  for (Subject* s : both) {
    std::uint64_t after = 0;
    kvbench::ProcCpu stat;
    if (ok && kvbench::ReadRunTimeNs(s->pid, &after) && kvbench::ReadProcCpu(s->pid, &stat) && stat.state != 'Z' &&
        Alive(s, "while measured")) {
      s->m.wall = wall;
      s->m.runNs = after - s->before;
      s->m.ok = true;
    } else if (s->m.error.empty()) {
      s->m.error = "could not be measured";
    }
    if (kv::IsOwnChild(s->pid)) kv::Stop(s->pid, 2000);
  }
}

// A network namespace of its own (as root), so that the programs' network
// traffic stays inside it; its loopback is up.
class Namespace {
 public:
  Namespace() {
    if (geteuid() != 0) return;
    const std::string name = "kv-idle-" + std::to_string(getpid());
    if (!kv::Run({"ip", "netns", "add", name}).status.Ok()) return;
    name_ = name;
    kv::Run({"ip", "-n", name_, "link", "set", "lo", "up"});
  }
  ~Namespace() {
    if (!name_.empty()) kv::Run({"ip", "netns", "delete", name_});
  }
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  // The words that run a program inside it ("ip netns exec" executes the
  // program in its own place, so the pid is the program's).
  std::vector<std::string> Prefix() const {
    if (name_.empty()) return {};
    return {"ip", "netns", "exec", name_};
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// Makes the sample tree with the project's builder; answers its path.
bool MakeTree(std::string* root) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string templ = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kv-idle-cpu.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::fprintf(stderr, "idle_cpu: cannot make a folder in %s: %s\n", templ.c_str(),
                 std::strerror(errno));
    return false;
  }
  *root = buf.data();
  kv::RunOptions ro;
  ro.stdoutPath = "/dev/null";
  ro.timeoutMs = 120000;
  kv::RunResult r = kv::Run({"bash", KV_MAKE_DEMO_ROOT, *root}, ro);
  if (!r.status.Ok()) {
    std::fprintf(stderr, "idle_cpu: %s failed: %s\n", KV_MAKE_DEMO_ROOT,
                 r.status.Describe().c_str());
    return false;
  }
  return true;
}

// The remote FIFO, opened read-write so that it has a writer from the start
// and never blocks this process (Linux opens a FIFO O_RDWR at once).
kv::UniqueFd HoldFifo(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (mkfifo(path.c_str(), 0600) != 0) {
      std::fprintf(stderr, "idle_cpu: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
      return kv::UniqueFd();
    }
  } else if (!S_ISFIFO(st.st_mode)) {
    std::fprintf(stderr, "idle_cpu: %s is not a FIFO\n", path.c_str());
    return kv::UniqueFd();
  }
  kv::UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) std::fprintf(stderr, "idle_cpu: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
  return fd;
}

// A path to `target` that the runner leaves alone: relative to the device
// tree (the working directory), so DEVICE_ROOT does not remap it.
std::string RelativeProgram(const fs::path& target, const fs::path& root) {
  std::string rel = fs::relative(target, root).string();
  if (rel.empty()) rel = target.string();
  if (rel.rfind("../", 0) != 0) rel = "./" + rel;
  return rel;
}

void Print(const char* label, const Measure& m) {
  std::printf("  %-18s %10.3f ms on the CPU  %8.4f %% of %.2f s\n", label, static_cast<double>(m.runNs) / 1e6,
              m.Share(), m.wall);
}

int Bench(const Options& o, const fs::path& kelvaro, const std::string& root) {
  std::error_code ec;
  fs::path rootPath = fs::canonical(root, ec);
  if (ec || !fs::is_directory(rootPath / "media/sample")) {
    std::fprintf(stderr, "idle_cpu: %s has no media/sample\n", root.c_str());
    return 2;
  }
  // The programs see the tree as the device, in real time.
  setenv("DEVICE_ROOT", rootPath.c_str(), 1);
  const char* path = std::getenv("PATH");
  std::string newPath = (rootPath / "usr/bin").string() + ":" + (path ? path : "/usr/bin:/bin");
  setenv("PATH", newPath.c_str(), 1);
  for (const char* v : {"SIM_TIME_SCALE", "SIM_FAIL", "SIM_TRACE", "SIM_SNAPSHOT"}) unsetenv(v);
  if (chdir(rootPath.c_str()) != 0) {
    std::fprintf(stderr, "idle_cpu: cannot enter %s\n", rootPath.c_str());
    return 2;
  }
  kv::UniqueFd fifo = HoldFifo((rootPath / "tmp/remote.fifo").string());
  if (!fifo) return 2;

  Namespace ns;
  std::vector<std::string> argv = ns.Prefix();
  for (const std::string& w : Words(KV_EMULATOR_WORDS)) argv.push_back(w);
  argv.push_back(RelativeProgram(kelvaro, rootPath));
  argv.push_back("/media/sample");
  argv.push_back("/tmp/remote.fifo");
  std::vector<std::string> sleepArgv = ns.Prefix();
  sleepArgv.push_back("sleep");
  sleepArgv.push_back(std::to_string(static_cast<long long>(o.warmup + o.seconds) + 30));
  std::printf("idle_cpu: %s in %s beside sleep, %.1f s after %.1f s of start-up, %s\n", kelvaro.c_str(),
              rootPath.c_str(), o.seconds, o.warmup,
              ns.Name().empty() ? "in this network namespace (not root)" : ("in network namespace " + ns.Name()).c_str());
  std::fflush(stdout);

  Subject k("kelvaro"), s("sleep");
  if (!StartSubject(&k, argv, "/tmp/idle_cpu-kelvaro.log") || !StartSubject(&s, sleepArgv, "/tmp/idle_cpu-sleep.log")) {
    for (Subject* x : {&k, &s}) {
      if (x->pid >= 0 && kv::IsOwnChild(x->pid)) kv::Stop(x->pid, 2000);
    }
  } else if (!o.waitFor.empty() &&
             !WaitForText(&k, (rootPath / "tmp/idle_cpu-kelvaro.log").string(), o.waitFor, 60.0)) {
    for (Subject* x : {&k, &s}) {
      if (kv::IsOwnChild(x->pid)) kv::Stop(x->pid, 2000);
    }
  } else {
    MeasureSideBySide(&k, &s, o);
  }
  for (Subject* x : {&k, &s}) {
    if (!x->m.ok) {
      std::fprintf(stderr, "idle_cpu: %s %s; its output: %s/tmp/idle_cpu-%s.log\n", x->label, x->m.error.c_str(),
                   rootPath.c_str(), x->label);
      return 2;
    }
  }
  Print("sleep (baseline):", s.m);
  Print("kelvaro:", k.m);
  // The baseline may never run in the window: the ratio is then bounded
  // by the clock's resolution, 1 ns, and printed as that bound.
  if (s.m.runNs > 0) {
    std::printf("  kelvaro / sleep:   %.1f\n", static_cast<double>(k.m.runNs) / static_cast<double>(s.m.runNs));
  } else {
    std::printf("  kelvaro / sleep:   > %.0f (sleep was never on the CPU in the window; taken as 1 ns)\n",
                static_cast<double>(k.m.runNs));
  }
  const bool met = k.m.Share() <= o.limitPercent;
  std::printf("  target: kelvaro at most %.3g %% of wall time: %s\n", o.limitPercent, met ? "met" : "MISSED");
  return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    Usage();
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  std::error_code ec;
  fs::path kelvaro = fs::canonical(o.kelvaro, ec);
  if (ec || access(kelvaro.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "idle_cpu: no kelvaro at %s (give its path)\n", o.kelvaro.c_str());
    return 2;
  }
  std::string root = o.root;
  const bool made = root.empty();
  if (made && !MakeTree(&root)) {
    if (!root.empty() && !o.keep) fs::remove_all(root);
    return 2;
  }
  int rc = Bench(o, kelvaro, root);
  if (g_interrupted) rc = 2;
  if (made) {
    if (o.keep) {
      std::printf("idle_cpu: device tree kept in %s\n", root.c_str());
    } else {
      fs::remove_all(root, ec);
      if (ec) std::fprintf(stderr, "idle_cpu: cannot remove %s: %s\n", root.c_str(), ec.message().c_str());
    }
  }
  return rc;
}
