// BitTorrent downloads: up to six download clients, one a slot, started
// from the torrent list a firmware script writes, and the agent thread that
// takes their status datagrams on UDP port 6880.
//
// One mutex (BtLock) guards the slots, current_torrent and the table of
// unsure pids on both threads. It is never held across a program run, a
// sleep or a row drawing. Start passes (BT_auto_start_all) run one at a time
// on a lock of their own, never taken with BtLock held.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>

#include "controller/bt_datagram.h"
#include "rmdef.h"

class DownloadsPart;

enum : unsigned {
  DEF_MAX_DL_TORRENT = 6,
  BT_PATH_SIZE = 256,
  BT_NAME_SIZE = 256,
  BT_PREFIX_SIZE = 16,
  BT_UNSURE_PIDS = 120,
  BT_UNSURE_KILL_HITS = 21,
  BT_TIMER_DATAGRAMS = 32,
  BT_AGENT_PORT = 6880,
  BT_FIRST_LISTEN_PORT = 6881,
};

// A stopping slot keeps its name, folder and port until its client has
// ended: no start takes it meanwhile.
enum : std::uint32_t { BT_SLOT_FREE = 0, BT_SLOT_STARTING = 1, BT_SLOT_RUNNING = 2, BT_SLOT_STOPPING = 3 };

struct BT_slot_t {
  char name[BT_NAME_SIZE];
  std::uint64_t done;
  std::uint64_t total;
  std::uint32_t connections;
  std::uint32_t speed;
  std::uint32_t spare;
  std::uint32_t eta;
  std::uint32_t max_download_rate;
  std::uint32_t max_upload_rate;
  std::int32_t pid;
  std::uint32_t listen_port;
  std::uint32_t max_concurrent;
  std::uint32_t state;
  std::uint32_t reserved;
};

struct BT_sys_conf_t {
  char torrent_folder[BT_PATH_SIZE];
  char download_folder[BT_PATH_SIZE];
  std::uint32_t initialised;  // 3 once set up
  std::uint32_t current_torrent;
  BT_slot_t slot[DEF_MAX_DL_TORRENT];
};

extern BT_sys_conf_t BT_sys_conf;
std::mutex& BtLock();

// Start-up and the end: the folders, the slots cleared (clients kept), the
// agent bound and started; the agent stopped and every client stopped.
// `gui` receives the row drawings and gives the settings.
void BT_sys_conf_init(DownloadsPart* gui);
// Only the controller that ran the initialisation ends it.
void BT_sys_conf_cleanup(DownloadsPart* gui);

int BT_start_torrent(const char* name);
void BT_auto_start_all();
int quick_stop_torrent(int slot);
void BT_stop_all(bool keepProcesses);
int p_stop_BT_entry(int slot);
int kill_pid(pid_t pid);
int check_pid_alive(pid_t pid);  // 1 alive, 0 dead, -1 never taken as either
void deal_unsure_pid(pid_t pid);
void bt_timer();
void bt_update_status(const BT_update_t& record);
// Renames folder + name to folder + name + suffix; a name or suffix that is
// not one component of the folder is refused (-1) before any path is made.
int change_file_name(const char* folder, const char* name, const char* suffix);
// The first 16 characters of a name.
void get_prefix_name(const char* name, char* out, std::size_t size);
// The check of every name from the list before a file operation: not empty,
// no "/", not "." or "..".
bool BT_name_is_one_component(const char* name);
// One component of digits, letters, "_" and "."; never a leading ".", at
// most 255 bytes.
bool BT_name_is_plain(const char* name);

// Redraws (clear 0) or empties a slot's row when the popup is shown.
void BT_draw_row(int slot, bool clear, bool onlyWhenShown);

// The agent (bt_agent.cpp).
bool BT_agent_start();
void BT_agent_stop();
// Handles one datagram of `len` bytes (the true size) from `source`
// (network byte order) as the agent does; answers discovers to `source`.
void BT_agent_handle(const unsigned char* bytes, std::size_t len, std::uint32_t source);

// For tests: the slot table back to its start state.
void BT_reset_for_test();
