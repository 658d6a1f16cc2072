// What the controller does with a media server's return code: the request
// count (p_UPNP_lock) goes down with each answer and to 0 on a failure;
// the screen says what happened.
#include <cstdio>

#include "common/time_scale.h"
#include "controller/sources_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"
#include "upnp/rmupnp.h"

namespace {

// Codes the stack itself produces besides the table's.
enum : int {
  kCodeSocketError = -1,
  kCodeRequestError = -2,
  kCodeNoAnswer = 5,
  kCodeCancelled = 6,
};

constexpr RMuint32 kCaptionUpnp = 1016;
constexpr RMuint32 kBodyNotAllowed = 84;
constexpr RMuint32 kBodyServerDown = 87;
constexpr RMuint32 kBodyUnsupported = 88;
constexpr RMuint32 kEventTimeout = 25;
constexpr RMuint32 kEventWait = 22;
constexpr RMuint32 kEventEmptyFolder = 5;
constexpr RMuint32 kUpnpTicks = 150;

void LowerRequestCount() {
  if (p_UPNP_lock > 0) --p_UPNP_lock;
}

bool InTable(int code) {
  switch (code) {
    case RMUPNP_CODE_OK:
    case RMUPNP_CODE_NOT_ALLOWED:
    case RMUPNP_CODE_BAD_XML:
    case RMUPNP_CODE_UNSUPPORTED_SERVER:
    case RMUPNP_CODE_SERVER_DOWN:
    case RMUPNP_CODE_TIMEOUT_WAIT:
    case RMUPNP_CODE_EMPTY_FOLDER:
    case RMUPNP_CODE_TIMEOUT_GIVE_UP:
    case RMUPNP_CODE_STOPPED:
    case RMUPNP_CODE_NONE:
      return true;
    default:
      return false;
  }
}

// The stack's own codes, and SOAP faults, while a request is counted: a
// socket error is a server that went down, a failed or unanswered request
// the time-out failure, any other fault a refusal. Without a counted
// request they stay unknown.
int TableCode(int code) {
  if (p_UPNP_lock <= 0 || InTable(code)) return code;
  switch (code) {
    case kCodeSocketError: return RMUPNP_CODE_SERVER_DOWN;
    case kCodeRequestError:
    case kCodeNoAnswer: return RMUPNP_CODE_TIMEOUT_GIVE_UP;
    case kCodeCancelled: return kCodeCancelled;
    default: return RMUPNP_CODE_NOT_ALLOWED;
  }
}

}  // namespace

// The failure paths: the browsing ends, the main page comes back with the
// reason, and no request stays counted.
void SourcesPart::UpnpFailure(RMuint32 messageBody, bool closeSocket, bool hidePopup, bool ignoreServer) {
  p_RMupnp_remove_timer();
  if (closeSocket) kq_RMupnp_close_socket();
  if (hidePopup && m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP)
    ShowPopup(m_pnav->m_currentObject, 0);
  SetPlayerMode(KELVARO_MODE_MAIN);
  DisplayMainPage();
  if (messageBody) {
    p_ShowMessage(kCaptionUpnp, int(messageBody), kMessageSeconds);
  } else if (m_pnav) {
    m_pnav->p_GenericEvent(kEventTimeout);
  }
  ResetIsoReading();
  mediaServerName[0] = '\0';
  if (ignoreServer) p_add_ignore_upnp();
  p_UPNP_lock = 0;
  p_RMupnp_remove_timer();
}

RMstatus SourcesPart::p_Handle_UPNP_response(int code) {
  std::printf("p_Handle_UPNP_response(%d)\n", code);
  switch (TableCode(code)) {
    case RMUPNP_CODE_OK:
      std::printf("p_Handle_UPNP_responsed() RMupnpGetCurrentContainerContents() ok\n");
      if (p_upnp_timeout_popup) {
        p_upnp_timeout_popup = 0;
        if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
      }
      LowerRequestCount();
      p_RMupnp_remove_timer();
      break;
    case RMUPNP_CODE_NOT_ALLOWED:
      // The box stays until a key confirms it: no wait on the UPnP thread.
      std::printf("p_Handle_UPNP_responsed() No Authority! do nothing\n");
      p_ShowMessage(kCaptionUpnp, kBodyNotAllowed, 0);
      LowerRequestCount();
      break;
    case RMUPNP_CODE_BAD_XML:
      std::printf("\t>> MMSC_Error_XmlNotWellFormed\n");
      UpnpFailure(0, true, true, false);
      break;
    case RMUPNP_CODE_UNSUPPORTED_SERVER:
      std::printf("p_Handle_UPNP_responsed() UPNP_UNSUPPORT_SERVER\n");
      UpnpFailure(kBodyUnsupported, false, false, true);
      break;
    case RMUPNP_CODE_SERVER_DOWN:
      std::printf("p_Handle_UPNP_responsed() UPNP_SERVER_DOWN\n");
      UpnpFailure(kBodyServerDown, true, false, false);
      break;
    case RMUPNP_CODE_TIMEOUT_WAIT:
      std::printf("p_Handle_UPNP_responsed() Timeout and wait\n");
      p_RMupnp_add_timer(kUpnpTicks);
      if (m_pnav) m_pnav->p_GenericEvent(kEventWait);
      if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
      break;
    case RMUPNP_CODE_EMPTY_FOLDER:
      std::printf("p_Handle_UPNP_responsed() empty dir\n");
      if (m_pnav) m_pnav->p_GenericEvent(kEventEmptyFolder);
      kv::SleepNominalMicros(1000000);
      p_Handle_GOUP();
      LowerRequestCount();
      break;
    case RMUPNP_CODE_TIMEOUT_GIVE_UP:
      std::printf("p_Handle_UPNP_responsed() Timeout\n");
      UpnpFailure(0, true, true, false);
      break;
    case RMUPNP_CODE_STOPPED:
      std::printf("p_Handle_UPNP_responsed() user stop\n");
      break;
    case kCodeCancelled:
      // A cancelled request is answered: counted off, the screen stays.
      std::printf("p_Handle_UPNP_responsed() cancelled\n");
      LowerRequestCount();
      p_RMupnp_remove_timer();
      break;
    default:
      std::printf("p_Handle_UPNP_responsed() Unknown\n");
      break;
  }
  return RM_OK;
}
