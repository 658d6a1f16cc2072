// The media-server control point as the main program and the controller
// drive it.
#pragma once

#include <cstdio>

#include "rmdef.h"

// Runs the UPnP stack on the calling thread until RMupnpStop. Returns at
// once when RMupnpStop came first.
void RMupnpStart();
// Stops the stack; remembered when the stack is not running yet.
void RMupnpStop();
// Frees what the control point kept (server table, browse state).
void RMupnpExit();

// ---- Results handed to the controller -------------------------------------

enum : RMuint32 {
  RMUPNP_MAX_SERVERS = 64,
  RMUPNP_MAX_ITEMS = 512,
  RMUPNP_TEXT_SIZE = 1024,
};

// Return codes of a media-server request (p_upnp_returncode).
enum : int {
  RMUPNP_CODE_OK = 0,
  RMUPNP_CODE_NOT_ALLOWED = 500,
  RMUPNP_CODE_BAD_XML = 1000,
  RMUPNP_CODE_UNSUPPORTED_SERVER = 9994,
  RMUPNP_CODE_SERVER_DOWN = 9995,
  RMUPNP_CODE_TIMEOUT_WAIT = 9996,
  RMUPNP_CODE_EMPTY_FOLDER = 9997,
  RMUPNP_CODE_TIMEOUT_GIVE_UP = 9998,
  RMUPNP_CODE_STOPPED = 9999,
  RMUPNP_CODE_NONE = 10000,
};

struct typeRMupnpServerChange {
  RMuint8 added;  // 1 added, 0 removed
  char* name;     // owned by the device record; valid during the call
};

struct typeRMupnpContainerItem {
  char title[RMUPNP_TEXT_SIZE];
  char idOrUri[RMUPNP_TEXT_SIZE];  // container id, or the item's resource URI
  RMuint32 type;                   // 1 container, 0 item
  RMint64 size;                    // bytes, or the container's child count; -1 none
  char albumArtUri[RMUPNP_TEXT_SIZE];
  RMuint32 duration;               // seconds; all ones none
};

struct typeRMupnpContainerData {
  typeRMupnpContainerItem items[RMUPNP_MAX_ITEMS];
  RMuint32 count;
  RMuint32 atRoot;
  RMuint32 kq_total;
  RMuint32 kq_StartingIndex;
};

extern typeRMupnpContainerData g_containerdata;

// Browse operations started and not yet settled; read and written with
// upnp_mutex held.
extern int p_UPNP_lock;
// The last return code; RMUPNP_CODE_NONE when none waits.
extern int p_upnp_returncode;

// ---- Servers and browsing (callers hold upnp_mutex) ------------------------

// Writes at most RMUPNP_MAX_SERVERS names (the first in table order) and
// answers how many it wrote.
int RMupnpGetActiveServers(char* names[]);
int RMupnpIsServerActive(char* friendlyName);
int RMupnpGetServerKey(char* friendlyName, char* buffer, int size);
int RMupnpSetCurrentMediaServer(char* friendlyName);
void p_add_ignore_upnp();
void p_remove_ignore_upnp();
int RMupnpGetCurrentContainerContents();
int kq_RMupnpChangeFolder(char* objectId, RMuint32 childCount);
int RMupnpChangeFolder(char* title);
int RMupnpChangeToParentFolder();
int kq_RMupnpSort(int mode);
void kq_RMupnp_close_socket();
struct MSCP_ControlPoint;
void kq_RMupnp_close_socket_with_info(MSCP_ControlPoint* cp, char* ip, unsigned short port);

// ---- Notifications and the time-out timer ----------------------------------

void RMupnpServerChangeCallback(int added, char* name);
void RMupnpStartedCallback();
void RMupnpContainerBrowsedCallback(typeRMupnpContainerData* data);
void kq_RMupnpContainerBrowsedCallback(typeRMupnpContainerData* data);
void p_RMupnp_add_return_code(int code);
void p_waitForResponse_wakeup(int code);
void p_RMupnp_add_timer(RMuint32 ticks);
void p_RMupnp_add_timer_for_upnp_clean(RMuint32 ticks);
void p_RMupnp_remove_timer();
int p_get_UPNP_return_code();

// ---- Log (switched on and off by the controller's service popup) ----------

extern int kq_upnp_log_enable;
extern int kq_upnp_log_timestamp;
extern FILE* kq_upnp_log_file;
int kq_upnp_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int kq_upnp_log_fwrite(const void* buffer, int length);
// Switches the log off (its file flushed, closed and synced) or on (now as
// its start, into a new file at the host path when one is given; a file
// that cannot be made leaves the console only). Answers the new state.
int kq_upnp_log_switch(const char* hostPath);
