// The USB status icon of the five status pages: "usb_logo" when no storage
// is present, "usb_logo_f2" when it is. "/upgrade/check_usb.sh" decides by
// making "/tmp/_usb_mount_".
#include <unistd.h>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "gui/gui_navigation.h"

namespace {
// Keeps the USB icons in step with a check made by running a script and testing a marker path.
// p_CheckUSB and p_CheckUSBNoUpdate run the check on status pages and pass its result to the Apply
// methods, which act only when it differs from the state they remember. Drawing checks and silent
// checks remember separately, in m_usbConnect and m_usbConnectNoUpdate. Both set the icons through
// SetUsbIcons, whose last value RestoreUsbIcons applies again.
constexpr RMuint16 kUnknown = 0, kPresent = 1, kAbsent = 2;
constexpr const char* kMarker = "/tmp/_usb_mount_";
}  // namespace

bool RMkelvaroGuiNavigation::CheckUsbPresent() const {
  // A failed script counts as no storage, even if the marker exists.
  if (!kv::Run({"/upgrade/check_usb.sh"}).status.Ok()) return false;
  return access(kv::DevicePath(kMarker).c_str(), R_OK) == 0;
}

namespace {

bool IsStatusPage(const RMuint32* fixed, RMuint32 page) {
  return page == fixed[FIXED_SERVER_LIST_PAGE] || page == fixed[FIXED_MAIN_PAGE] ||
         page == fixed[FIXED_DLNA_FILE_LIST_PAGE] || page == fixed[FIXED_LOCAL_FILE_LIST_PAGE] ||
         page == fixed[FIXED_YOUTUBE_PAGE];
}

}  // namespace

// Sets both icons on all five pages, so they are right whichever page is opened next. Only the
// page now shown is drawn, and only if redraw is set.
void RMkelvaroGuiNavigation::SetUsbIcons(bool present, bool redraw) {
  const RMuint32 pages[5] = {m_fixedPages[FIXED_SERVER_LIST_PAGE], m_fixedPages[FIXED_MAIN_PAGE],
                             m_fixedPages[FIXED_DLNA_FILE_LIST_PAGE], m_fixedPages[FIXED_LOCAL_FILE_LIST_PAGE],
                             m_fixedPages[FIXED_YOUTUBE_PAGE]};
  m_usbIcons = present ? kPresent : kAbsent;
  for (RMuint32 page : pages) {
    const RMuint8 draw = redraw && page == m_currentPage ? 1 : 0;
    p_SetPageBitmap(page, "usb_logo", present ? 0 : 1, draw);
    p_SetPageBitmap(page, "usb_logo_f2", present ? 1 : 0, draw);
  }
}

// A description read again holds its own flags: the icons go back to what
// the checks saw last, before any page is drawn.
void RMkelvaroGuiNavigation::RestoreUsbIcons() {
  // Before the first result the state is kUnknown, and the description's own flags stand.
  if (m_usbIcons != kUnknown) SetUsbIcons(m_usbIcons == kPresent, false);
}

bool RMkelvaroGuiNavigation::UsbCheckDue() const { return IsStatusPage(m_fixedPages, m_currentPage); }

RMstatus RMkelvaroGuiNavigation::p_CheckUSB(RMuint8 mode) {
  // Tested before the call below, so that the script does not run on other pages.
  if (!UsbCheckDue()) return 1;
  return ApplyUsbCheck(mode, CheckUsbPresent());
}

RMstatus RMkelvaroGuiNavigation::ApplyUsbCheck(RMuint8 mode, bool present) {
  // Tested here too, so a result handed in while another page is shown changes neither state nor
  // icons.
  if (!UsbCheckDue()) return 1;
  if (mode != 1) {
    ApplyUsbCheckNoUpdate(present);
    return RM_OK;
  }
  if (present && (m_usbConnect == kUnknown || m_usbConnect == kAbsent)) {
    m_usbConnect = kPresent;
    SetUsbIcons(true, true);
  } else if (!present && (m_usbConnect == kUnknown || m_usbConnect == kPresent)) {
    // kUnknown counts as a change, so a first check that finds no storage also runs the eject
    // handling. Repeated absent results do not.
    m_usbConnect = kAbsent;
    SetUsbIcons(false, true);
    p_Deal_USB_Eject();
    if (m_usbEjectHook) m_usbEjectHook(m_usbEjectUser);
  }
  return RM_OK;
}

void RMkelvaroGuiNavigation::p_CheckUSBNoUpdate(RMuint8) {
  if (UsbCheckDue()) ApplyUsbCheckNoUpdate(CheckUsbPresent());
}

// Leaves m_usbConnect alone: if a silent check sees the storage go, the next check with mode 1
// still finds a change, draws the icons and runs the eject handling.
void RMkelvaroGuiNavigation::ApplyUsbCheckNoUpdate(bool present) {
  if (present && (m_usbConnectNoUpdate == kUnknown || m_usbConnectNoUpdate == kAbsent)) {
    m_usbConnectNoUpdate = kPresent;
    SetUsbIcons(true, false);
  } else if (!present && (m_usbConnectNoUpdate == kUnknown || m_usbConnectNoUpdate == kPresent)) {
    m_usbConnectNoUpdate = kAbsent;
    SetUsbIcons(false, false);
  }
}
