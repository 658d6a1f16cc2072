// The daemon's states against what its outside world answers: link flags,
// address texts (also as formatted from four address bytes), wireless,
// failing starts, children that end with any status or by a signal, that
// cannot be stopped, and the clock. Each input byte is one event (top three
// bits the kind, low five bits its argument); the states must never wait on
// or signal a pid they did not start or already reaped, and the state stays
// one of the five.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_world.h"
#include "linkwarden/interface_probe.h"

namespace {

enum Event : std::uint8_t { Link, Address, Flags, ChildEnds, Stoppable, Clock, Pass, PassToo };

// The `index`-th child that still runs, newest first (modulo their
// number), or 0 when none runs.
pid_t Running(const FakeWorld& w, unsigned index) {
  std::vector<pid_t> running;
  for (auto it = w.started.rbegin(); it != w.started.rend(); ++it) {
    if (w.children.at(*it).running) running.push_back(*it);
  }
  return running.empty() ? 0 : running[index % running.size()];
}

// How a child ends: exit statuses the stand-ins give (0, 1, 127 for a
// program that cannot run, 143 after SIGTERM), else by a signal.
void EndChild(FakeChild& c, unsigned how) {
  static const int kCodes[] = {0, 1, 127, 143};
  c.running = false;
  c.exited = how < 4;
  c.code = how < 4 ? kCodes[how] : 0;
}

void SetAddress(FakeWorld& w, unsigned arg, const std::uint8_t*& p, const std::uint8_t* end) {
  if (arg == 0) {
    w.ip = "0.0.0.0";
  } else if (arg == 1 && end - p >= 4) {
    char text[16];
    format_ipv4(p, text, sizeof text);
    w.ip = text;
    p += 4;
  } else {
    std::size_t n = arg < static_cast<std::size_t>(end - p) ? arg : static_cast<std::size_t>(end - p);
    w.ip.assign(reinterpret_cast<const char*>(p), n);
    p += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FakeWorld w("veth0", (data[0] & 1) != 0);
  cm_start(&w.cm, &w.hooks);
  const std::uint8_t* p = data + 1;
  const std::uint8_t* end = data + size;
  while (p < end) {
    const std::uint8_t b = *p++;
    const unsigned arg = b & 31;
    switch (static_cast<Event>(b >> 5)) {
      case Link: w.link = static_cast<int>(arg % 3) - 1; break;
      case Address: SetAddress(w, arg, p, end); break;
      case Flags:
        w.ipReadable = (arg & 1) == 0;
        w.wireless = (arg & 2) != 0;
        w.startFails = (arg & 4) != 0;
        break;
      case ChildEnds:
        if (pid_t pid = Running(w, arg & 3)) EndChild(w.children.at(pid), arg >> 2);
        break;
      case Stoppable:
        for (auto& entry : w.children) entry.second.stoppable = (arg & 1) == 0;
        break;
      case Clock: w.now += static_cast<std::int64_t>(arg) * 4; break;
      case Pass:
      case PassToo: w.Pass(); break;
    }
    if (w.cm.state < 0 || w.cm.state >= kLinkStateCount) std::abort();
    if (w.texts.size() > 4096) w.texts.clear();
  }
  for (auto& entry : w.children) entry.second.stoppable = true;
  cm_stop_children(&w.cm, &w.hooks);
  if (!w.violations.empty()) std::abort();
  return 0;
}
