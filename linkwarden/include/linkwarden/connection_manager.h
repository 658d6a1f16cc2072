// The daemon's single record and the hooks through which its states reach
// the interface, the clock and the child programs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

enum LinkState {
  STATE_NOTCONN = 0,
  STATE_NOIP = 1,
  STATE_SCANNING = 2,
  STATE_RESCANNING = 3,
  STATE_IDLE = 4,
};
constexpr int kLinkStateCount = 5;

// Interface names: at most 15 bytes and the terminator.
constexpr std::size_t kInterfaceNameSize = 16;

struct ConnectionManager {
  int state;
  int next_state;
  int dhcp;                  // 1: "-dhcp" was the second argument
  pid_t dhcp_client;         // "/sbin/udhcpc", 0 when none
  pid_t static_script;       // "/upgrade/setup_static_ip.sh"
  pid_t scan_script;         // "/upgrade/samba_do_scan.sh"
  pid_t remount_script;      // "/upgrade/mount_history_samba.sh"
  pid_t wireless_script;     // "/upgrade/wireless_p1.sh"
  pid_t address_clear;       // "/sbin/ifconfig"; -1 when starting it failed
  std::int64_t idle_since;   // seconds on a monotonic clock
  char interface[kInterfaceNameSize];
};

// What a non-blocking look at a child found.
struct ChildCheck {
  bool running;
  bool exited;     // ended normally: exit_code is valid
  int exit_code;
};

// Everything the states do outside the record. The daemon wires these to
// the real probes and the process runner; unit tests script them.
struct LinkHooks {
  void* user;
  int (*link_status)(void* user, const char* ifname);
  bool (*get_ip)(void* user, const char* ifname, char* ip, std::size_t size);
  bool (*is_wireless)(void* user, const char* ifname);
  pid_t (*run_program)(void* user, const char* path, const char* const* args, int count);
  int (*terminate_process)(void* user, pid_t pid);
  ChildCheck (*check_child)(void* user, pid_t pid);
  void (*create_trigger)(void* user);
  std::int64_t (*now_seconds)(void* user);
};

// The hooks over the real interface, clock and runner.
const LinkHooks* default_link_hooks();
