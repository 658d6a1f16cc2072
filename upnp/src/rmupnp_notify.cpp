// The stack's messages and timer calls towards the controller, through the
// hook table the controller registers.
#include <cstdio>
#include <mutex>

#include "upnp/rmupnp.h"
#include "upnp/upnp_controller.h"

// Passes messages and timer calls to the controller through a hook table that is copied under a
// lock and called after the lock is released. A response code travels through p_upnp_returncode:
// p_waitForResponse_wakeup stores it and sends a message, and p_get_UPNP_return_code fetches it.
// While p_UPNP_lock is above zero, requests to stop the timer are ignored.
int p_UPNP_lock = 0;
int p_upnp_returncode = 0;

namespace {

std::mutex g_hooksLock;
RMupnpControllerHooks g_hooks = {};
void* g_user = nullptr;
bool g_registered = false;
bool g_saidMissing = false;

// A copy of the table, so a call never runs under g_hooksLock.
bool Hooks(RMupnpControllerHooks* out, void** user) {
  std::lock_guard<std::mutex> l(g_hooksLock);
  if (!g_registered) {
    // Printed once, until RMupnpSetControllerHooks is called again.
    if (!g_saidMissing) std::printf("upnp: no controller registered\n");
    g_saidMissing = true;
    return false;
  }
  *out = g_hooks;
  *user = g_user;
  return true;
}

bool Send(RMuint32 message, void* data) {
  RMupnpControllerHooks h;
  void* user;
  if (!Hooks(&h, &user) || !h.notify) return false;
  return h.notify(user, message, data);
}

// Message 0 without data asks the controller whether it is there; its answer decides.
bool ControllerThere() {
  RMupnpControllerHooks h;
  void* user;
  return Hooks(&h, &user) && h.notify && h.notify(user, 0, nullptr);
}

}  // namespace

// NULL unregisters. A call that copied the table earlier may still be running afterwards, so user
// must outlive it.
void RMupnpSetControllerHooks(const RMupnpControllerHooks* hooks, void* user) {
  std::lock_guard<std::mutex> l(g_hooksLock);
  g_registered = hooks != nullptr;
  g_hooks = hooks ? *hooks : RMupnpControllerHooks{};
  g_user = hooks ? user : nullptr;
  g_saidMissing = false;
}

void RMupnpServerChangeCallback(int added, char* name) {
  if (!ControllerThere()) return;
  std::printf("server: %s was %s\n", name ? name : "", added ? "ADDED" : "REMOVED");
  // Lives on this stack frame, so the receiver may use it only during the call.
  typeRMupnpServerChange change = {static_cast<RMuint8>(added ? 1 : 0), name};
  Send(RMUPNP_MSG_SERVER_CHANGED, &change);
}

void RMupnpStartedCallback() { Send(RMUPNP_MSG_BROWSING_STARTED, nullptr); }

void RMupnpContainerBrowsedCallback(typeRMupnpContainerData* data) { Send(RMUPNP_MSG_ITEMS, data); }

void kq_RMupnpContainerBrowsedCallback(typeRMupnpContainerData* data) {
  Send(RMUPNP_MSG_ITEMS_PAGE, data);
}

void p_RMupnp_add_return_code(int code) {
  // Stored before the message goes out, so a controller that reads it on arrival finds this code.
  p_upnp_returncode = code;
  std::printf("p_RMupnp_add_return_code(%d)\n", code);
  Send(RMUPNP_MSG_RESPONSE, nullptr);
}

void p_waitForResponse_wakeup(int code) {
  p_RMupnp_remove_timer();
  p_RMupnp_add_return_code(code);
}

void p_RMupnp_add_timer(RMuint32 ticks) {
  RMupnpControllerHooks h;
  void* user;
  if (Hooks(&h, &user) && h.set_timer) h.set_timer(user, RMUPNP_TIMER_UPNP, ticks);
}

void p_RMupnp_add_timer_for_upnp_clean(RMuint32 ticks) {
  RMupnpControllerHooks h;
  void* user;
  if (Hooks(&h, &user) && h.set_timer) h.set_timer(user, RMUPNP_TIMER_UPNP_CLEAN_JOB, ticks);
}

void p_RMupnp_remove_timer() {
  if (p_UPNP_lock > 0) {
    std::printf("p_RMupnp_remove_timer() ignore!\n");
    return;
  }
  std::printf("p_RMupnp_remove_timer() do it!\n");
  RMupnpControllerHooks h;
  void* user;
  if (Hooks(&h, &user) && h.kill_timer) h.kill_timer(user, RMUPNP_TIMER_UPNP, 0);
}

// Reading uses the code up: a second call gives RMUPNP_CODE_NONE.
int p_get_UPNP_return_code() {
  int code = p_upnp_returncode;
  p_upnp_returncode = RMUPNP_CODE_NONE;
  return code;
}
