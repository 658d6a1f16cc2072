// idle_cpu: CPU time kelvaro takes while idle, against coreutils sleep.
//
//   idle_cpu [--seconds N] [--warmup S] [--limit PERCENT] [--root DIR] [--keep]
//            [--wait-for TEXT] [--window no|yes|both] [KELVARO]
//
// Builds a sample device tree (tools/make-demo-root into a temporary folder,
// or takes DIR), runs "kelvaro /media/sample /tmp/remote.fifo" there with
// DEVICE_ROOT set, the tree as working directory and the remote FIFO held
// open, and "sleep" as the baseline beside it: both run at once (inside a
// network namespace of their own when run as root) and are measured over the
// same N seconds (10) after S seconds (1) of start-up, from the run time of
// every thread in /proc/<pid>/task/*/schedstat (nanoseconds) together with
// the children's: those waited for (cutime and cstime of /proc/<pid>/stat)
// and every descendant still running. The warm-up starts once kelvaro's
// output holds TEXT (at most 60 s; by default the main page drawn, so that
// the USB check of the main page runs in the window). kelvaro runs without
// a display, then (--window both, the default) again with its screen
// window up on an X server of the benchmark's own (Xvfb), counted with the
// window's program. Exit status: 0 when kelvaro's share of wall time is at
// most PERCENT (1) in every run, 3 above it, 2 when a run itself failed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

#include "bench_goal.h"
#include "common/fd.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "kelvaro_tree.h"
#include "proc_stat.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

// What kelvaro prints once its main page is drawn.
constexpr const char* kMainPageDrawn = "DisplayPage() pageId=0\n";

struct Options {
  double seconds = 10.0;
  double warmup = 1.0;
  double limitPercent = 1.0;
  std::string root;  // empty: a temporary tree
  bool keep = false;
  std::string kelvaro = KV_KELVARO_PATH;
  std::string waitFor = kMainPageDrawn;
  bool bare = true;    // a run without a display
  bool window = true;  // a run with the screen window on Xvfb
};

// One program's CPU time over the measured window.
struct Measure {
  bool ok = false;
  double wall = 0;            // seconds
  std::uint64_t runNs = 0;    // on the CPU, every thread and every child
  std::uint64_t ownNs = 0;    // its own threads alone
  std::string error;

  double Share() const { return wall > 0 ? 100.0 * static_cast<double>(runNs) / 1e9 / wall : 0; }
};

volatile sig_atomic_t g_interrupted = 0;

void OnSignal(int) { g_interrupted = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: idle_cpu [--seconds N] [--warmup S] [--limit PERCENT] [--root DIR] [--keep] "
               "[--wait-for TEXT] [--window no|yes|both] [KELVARO]\n"
               "  --seconds N      measure each program N seconds (default 10)\n"
               "  --warmup S       let each program start for S seconds first (default 1)\n"
               "  --limit PERCENT  kelvaro's largest share of wall time (default 1)\n"
               "  --root DIR       use this device tree instead of a new one\n"
               "  --keep           keep the temporary device tree\n"
               "  --wait-for TEXT  start the warm-up once kelvaro's output holds TEXT\n"
               "                   (default: the main page drawn)\n"
               "  --window WHICH   no: without a display; yes: with the screen window on\n"
               "                   Xvfb; both (default): one run each\n"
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
    } else if (a == "--window") {
      const std::string w = next ? next : "";
      if (w != "no" && w != "yes" && w != "both") return false;
      o->bare = w != "yes";
      o->window = w != "no";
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

// A started program being measured.
struct Subject {
  explicit Subject(const char* name) : label(name) {}
  const char* label;
  pid_t pid = -1;
  std::uint64_t before = 0;
  std::uint64_t ownBefore = 0;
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
    if (ok && !(Alive(s, "during start-up") && kvbench::ReadTreeRunTimeNs(s->pid, &s->before) &&
                 kvbench::ReadRunTimeNs(s->pid, &s->ownBefore))) ok = false;
  }
  const std::uint64_t t0 = kv::MonotonicMicros();
  if (ok && !SleepSeconds(o.seconds)) {
    ok = false;
    a->m.error = b->m.error = "interrupted";
  }
  const double wall = static_cast<double>(kv::MonotonicMicros() - t0) / 1e6;
  for (Subject* s : both) {
    std::uint64_t after = 0, ownAfter = 0;
    kvbench::ProcCpu stat;
    if (ok && kvbench::ReadRunTimeNs(s->pid, &ownAfter) && kvbench::ReadTreeRunTimeNs(s->pid, &after) &&
        kvbench::ReadProcCpu(s->pid, &stat) && stat.state != 'Z' && Alive(s, "while measured")) {
      s->m.wall = wall;
      s->m.runNs = after - s->before;
      s->m.ownNs = ownAfter - s->ownBefore;
      s->m.ok = true;
    } else if (s->m.error.empty()) {
      s->m.error = "could not be measured";
    }
    if (kv::IsOwnChild(s->pid)) kv::Stop(s->pid, 2000);
  }
}

void Print(const char* label, const Measure& m) {
  std::printf("  %-18s %10.3f ms on the CPU  %8.4f %% of %.2f s (own threads %.3f ms, children %.3f ms)\n", label,
              static_cast<double>(m.runNs) / 1e6, m.Share(), m.wall, static_cast<double>(m.ownNs) / 1e6,
              static_cast<double>(m.runNs - std::min(m.runNs, m.ownNs)) / 1e6);
}

// One run of kelvaro beside sleep; `display` empty: none. 2 when the run
// failed, else 0 with the goal judged.
int MeasureKelvaro(const Options& o, const fs::path& kelvaro, const fs::path& rootPath, const std::string& display,
                   kv_bench::Goals* goals) {
  // Without a display the screen window stays closed; with one it opens.
  unsetenv("SIM_WINDOW");
  if (display.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", display.c_str(), 1);
  }
  kvbench::Namespace ns;
  std::vector<std::string> argv = ns.Prefix();
  for (const std::string& w : kvbench::Words(KV_EMULATOR_WORDS)) argv.push_back(w);
  argv.push_back(kvbench::RelativeProgram(kelvaro, rootPath));
  argv.push_back("/media/sample");
  argv.push_back("/tmp/remote.fifo");
  std::vector<std::string> sleepArgv = ns.Prefix();
  sleepArgv.push_back("sleep");
  sleepArgv.push_back(std::to_string(static_cast<long long>(o.warmup + o.seconds) + 30));
  std::printf("idle_cpu: %s in %s beside sleep, %s, %.1f s after %.1f s of start-up, %s\n", kelvaro.c_str(),
              rootPath.c_str(), display.empty() ? "no display" : ("screen window on Xvfb " + display).c_str(),
              o.seconds, o.warmup,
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
  goals->AtMost(display.empty() ? "  kelvaro and its children, % of wall time"
                                 : "  kelvaro, its children and the screen window, % of wall time",
                k.m.Share(), o.limitPercent);
  std::fflush(stdout);
  return 0;
}

int Bench(const Options& o, const fs::path& kelvaro, const std::string& root) {
  std::error_code ec;
  fs::path rootPath = fs::canonical(root, ec);
  if (ec || !fs::is_directory(rootPath / "media/sample")) {
    std::fprintf(stderr, "idle_cpu: %s has no media/sample\n", root.c_str());
    return 2;
  }
  if (!kvbench::EnterTree(rootPath)) {
    std::fprintf(stderr, "idle_cpu: cannot enter %s\n", rootPath.c_str());
    return 2;
  }
  kv::UniqueFd fifo = kvbench::HoldFifo((rootPath / "tmp/remote.fifo").string());
  if (!fifo) return 2;

  kv_bench::Goals goals;
  int rc = 0;
  if (o.bare) rc = std::max(rc, MeasureKelvaro(o, kelvaro, rootPath, "", &goals));
  if (o.window && rc != 2) {
    kvbench::XDisplay display;
    if (display.Name().empty()) return 2;
    rc = std::max(rc, MeasureKelvaro(o, kelvaro, rootPath, display.Name(), &goals));
  }
  return rc == 2 ? 2 : goals.ExitCode();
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
  if (made && !kvbench::MakeDemoTree(KV_MAKE_DEMO_ROOT, &root)) {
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
