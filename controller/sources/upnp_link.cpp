// The UPnP stack's messages and timer calls, delivered to the controller
// in context.gui; nothing is delivered while that field is not set.
#include "controller/upnp_link.h"

#include "base/context.h"
#include "controller/gui_controller.h"
#include "upnp/upnp_controller.h"

static_assert(RMUPNP_MSG_SERVER_CHANGED == static_cast<RMuint32>(KELVARO_MESSAGE_MEDIA_SERVER_CHANGED), "632");
static_assert(RMUPNP_MSG_ITEMS == static_cast<RMuint32>(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS), "633");
static_assert(RMUPNP_MSG_BROWSING_STARTED == static_cast<RMuint32>(KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED), "634");
static_assert(RMUPNP_MSG_RESPONSE == static_cast<RMuint32>(KELVARO_MESSAGE_UPNP_RESPONSE), "641");
static_assert(RMUPNP_MSG_ITEMS_PAGE == static_cast<RMuint32>(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE), "642");

namespace {

// The registered controller, when it is the one in the context.
RMkelvaroGui* Current(void* user) {
  auto* gui = static_cast<RMkelvaroGui*>(user);
  return gui && context.gui == gui ? gui : nullptr;
}

// Message 0 asks whether a controller is there.
bool Notify(void* user, RMuint32 message, void* data) {
  RMkelvaroGui* gui = Current(user);
  if (!gui) return false;
  if (message != 0) gui->Notify(static_cast<typeKelvaroMessage>(message), data);
  return true;
}

void SetTimer(void* user, RMuint32 id, RMuint32 ticks) {
  if (RMkelvaroGui* gui = Current(user)) gui->SetTimer(id, ticks);
}

void KillTimer(void* user, RMuint32 id, RMuint8 all) {
  if (RMkelvaroGui* gui = Current(user)) gui->KillTimer(id, all);
}

}  // namespace

void RMupnpLinkController(RMkelvaroGui* gui) {
  static const RMupnpControllerHooks hooks = {Notify, SetTimer, KillTimer};
  RMupnpSetControllerHooks(gui ? &hooks : nullptr, gui);
}
