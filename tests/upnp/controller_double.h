// Test double of the controller at the UPnP boundary: registers the hook
// table, records every message with a copy of what it carried during the
// call and every timer call, and runs scripted reactions inside the call.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "upnp/rmupnp.h"
#include "upnp/upnp_controller.h"

namespace upnp_test {

struct DoubleEntry {
  std::string title, idOrUri, albumArtUri;
  RMuint32 type = 0;
  RMint64 size = 0;
  RMuint32 duration = 0;
};

struct DoubleMessage {
  RMuint32 message = 0;
  // RMUPNP_MSG_SERVER_CHANGED
  int added = -1;
  bool nameNull = false;
  std::string name;
  // RMUPNP_MSG_ITEMS_PAGE / RMUPNP_MSG_ITEMS
  RMuint32 count = 0, atRoot = 0, total = 0, start = 0;
  std::vector<DoubleEntry> entries;
  // RMUPNP_MSG_RESPONSE: the code taken from p_upnp_returncode
  int code = 0;
};

struct DoubleTimerCall {
  bool set = false;  // SetTimer, else KillTimer
  RMuint32 id = 0;
  RMuint32 ticks = 0;
  RMuint8 all = 0;
};

class ControllerDouble {
 public:
  ControllerDouble();  // registers itself
  ~ControllerDouble();
  ControllerDouble(const ControllerDouble&) = delete;
  ControllerDouble& operator=(const ControllerDouble&) = delete;

  std::vector<DoubleMessage> Messages();
  std::vector<DoubleMessage> Of(RMuint32 message);
  std::vector<int> Codes();
  std::vector<DoubleTimerCall> Timers();
  // Timers armed now (id -> ticks).
  std::map<RMuint32, RMuint32> Armed();
  void Clear();

  // The controller's answer handling for code 0: 1 off p_UPNP_lock (not
  // below 0) and p_RMupnp_remove_timer.
  bool settleOnSuccess = true;
  // Runs inside the call, after the message was recorded (upnp_mutex held
  // by the caller as the stack holds it).
  std::function<void(const DoubleMessage&)> reaction;
  // Answered by notify: false acts as if no controller were there.
  bool present = true;

 private:
  static bool Notify(void* user, RMuint32 message, void* data);
  static void SetTimer(void* user, RMuint32 id, RMuint32 ticks);
  static void KillTimer(void* user, RMuint32 id, RMuint8 all);

  std::mutex lock_;
  std::vector<DoubleMessage> messages_;
  std::vector<DoubleTimerCall> timers_;
  std::map<RMuint32, RMuint32> armed_;
};

}  // namespace upnp_test
