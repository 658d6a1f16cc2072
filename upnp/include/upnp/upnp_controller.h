// How the UPnP stack reaches the application's controller: a table of
// hooks with a user pointer, registered by the controller at start. The
// stack includes nothing of the controller; with no table registered every
// call does nothing (said once on stdout).
#pragma once

#include "rmdef.h"

// Messages the stack sends (the controller's message values).
enum : RMuint32 {
  RMUPNP_MSG_SERVER_CHANGED = 632,  // data: typeRMupnpServerChange*
  RMUPNP_MSG_ITEMS = 633,           // data: typeRMupnpContainerData*
  RMUPNP_MSG_BROWSING_STARTED = 634,
  RMUPNP_MSG_RESPONSE = 641,        // no data: the code is in p_upnp_returncode
  RMUPNP_MSG_ITEMS_PAGE = 642,      // data: typeRMupnpContainerData*
};

// The controller's GUI timers the stack arms (ticks of 100 ms).
enum : RMuint32 {
  RMUPNP_TIMER_UPNP = 19,
  RMUPNP_TIMER_UPNP_CLEAN_JOB = 20,
};

struct RMupnpControllerHooks {
  // Runs the controller's handler for the message before it returns.
  // Answers false when no controller is there (nothing was delivered).
  bool (*notify)(void* user, RMuint32 message, void* data);
  void (*set_timer)(void* user, RMuint32 id, RMuint32 ticks);
  void (*kill_timer)(void* user, RMuint32 id, RMuint8 all);
};

// Registers the table (copied) and its user pointer; null unregisters.
void RMupnpSetControllerHooks(const RMupnpControllerHooks* hooks, void* user);
