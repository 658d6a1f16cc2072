// Scripted interface, clock and children for the state table: every hook
// answers from the record and notes what the states asked for.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "linkwarden/connection_manager.h"
#include "linkwarden/messages.h"
#include "linkwarden/state_table.h"

// Runs the state table without a network or real processes: the hooks get the world back from
// their user pointer and answer from its plain fields. Programs the states start become FakeChild
// records keyed by invented pids. A test ends them with End, moves the states on with Pass or
// PassUntil, then reads what was started, terminated or printed. A wait or signal on an unknown or
// reaped pid is only noted in violations, so the test has to check that list itself.
struct FakeChild {
  std::string path;
  std::vector<std::string> args;
  bool running = true;
  bool exited = true;  // when it ends: normally (else by a signal)
  int code = 0;
  // When false, Terminate returns -1 and the child stays running and unreaped.
  bool stoppable = true;  // terminate_process succeeds
  bool reaped = false;
};

struct FakeWorld {
  int link = 0;
  bool ipReadable = true;
  std::string ip = "0.0.0.0";
  bool wireless = false;
  std::int64_t now = 1000;
  // Run then returns -1 and leaves no record, so neither children nor started grows.
  bool startFails = false;
  pid_t nextPid = 100;

  std::map<pid_t, FakeChild> children;
  std::vector<pid_t> started;
  std::vector<pid_t> terminated;
  std::vector<std::string> violations;  // waits or signals the daemon must never make
  int triggers = 0;
  std::string texts;

  LinkHooks hooks{};
  ConnectionManager cm{};

  // Both the hooks and the message sink keep this object's address, which is why copying is
  // deleted and the destructor unregisters the sink.
  explicit FakeWorld(const char* ifname = "veth0", bool dhcp = true) {
    hooks.user = this;
    hooks.link_status = [](void* u, const char*) { return Self(u)->link; };
    hooks.get_ip = [](void* u, const char*, char* ip, std::size_t size) {
      FakeWorld* w = Self(u);
      if (!w->ipReadable) return false;
      std::snprintf(ip, size, "%s", w->ip.c_str());
      return true;
    };
    hooks.is_wireless = [](void* u, const char*) { return Self(u)->wireless; };
    hooks.run_program = [](void* u, const char* path, const char* const* args, int count) {
      return Self(u)->Run(path, args, count);
    };
    hooks.terminate_process = [](void* u, pid_t pid) { return Self(u)->Terminate(pid); };
    hooks.check_child = [](void* u, pid_t pid) { return Self(u)->Check(pid); };
    hooks.create_trigger = [](void* u) { ++Self(u)->triggers; };
    hooks.now_seconds = [](void* u) { return Self(u)->now; };
    cm_init(&cm, ifname, dhcp);
    set_message_sink([](void* u, const char* text) { Self(u)->texts += text; }, this);
  }
  ~FakeWorld() { set_message_sink(nullptr, nullptr); }
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  static FakeWorld* Self(void* u) { return static_cast<FakeWorld*>(u); }

  pid_t Run(const char* path, const char* const* args, int count) {
    if (startFails) return -1;
    pid_t pid = nextPid++;
    FakeChild c;
    c.path = path;
    for (int i = 0; i < count; ++i) c.args.emplace_back(args[i]);
    children[pid] = c;
    started.push_back(pid);
    return pid;
  }

  int Terminate(pid_t pid) {
    // Noted before the checks, so refused and invalid requests show up here too.
    terminated.push_back(pid);
    auto it = children.find(pid);
    if (pid <= 0 || it == children.end()) {
      violations.push_back("signalled pid " + std::to_string(pid));
      return -1;
    }
    if (it->second.reaped) violations.push_back("signalled reaped pid " + std::to_string(pid));
    if (!it->second.stoppable) return -1;
    it->second.running = false;
    it->second.reaped = true;  // terminate_process waits for it
    return 0;
  }

  // Behaves like a wait that does not block: the first check after the end reaps the child, and a
  // second is a violation. After End(100, 3), Check(100) gives {false, true, 3}, then {false,
  // false, 0}.
  ChildCheck Check(pid_t pid) {
    auto it = children.find(pid);
    if (pid <= 0 || it == children.end()) {
      violations.push_back("waited on pid " + std::to_string(pid));
      return {false, false, 0};
    }
    FakeChild& c = it->second;
    if (c.reaped) {
      violations.push_back("waited on reaped pid " + std::to_string(pid));
      return {false, false, 0};
    }
    if (c.running) return {true, false, 0};
    c.reaped = true;
    return {false, c.exited, c.code};
  }

  // Children started with `path`, oldest first.
  std::vector<pid_t> Started(const std::string& path) const {
    std::vector<pid_t> out;
    for (pid_t p : started) {
      if (children.at(p).path == path) out.push_back(p);
    }
    return out;
  }
  // 0 means none was started, since pids count up from 100.
  pid_t Last(const std::string& path) const {
    auto v = Started(path);
    return v.empty() ? 0 : v.back();
  }
  // The child stays unreaped until the states check it; an unknown pid throws.
  void End(pid_t pid, int code = 0) {
    children.at(pid).running = false;
    children.at(pid).code = code;
  }

  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) cm_pass(&cm, &hooks);
  }
  // Passes until the state is `state` (at most `limit` passes).
  bool PassUntil(int state, int limit = 20) {
    for (int i = 0; i < limit; ++i) {
      // Equal fields mean no change is pending. The return after the loop asks for the state
      // alone, so one reached on the last pass still counts.
      if (cm.state == state && cm.next_state == state) return true;
      Pass();
    }
    return cm.state == state;
  }
  std::string TakeTexts() {
    std::string t;
    t.swap(texts);
    return t;
  }
};
