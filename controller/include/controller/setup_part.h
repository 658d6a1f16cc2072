// The setup part of the controller: video outputs and resolution changes,
// the network, Samba and wireless dialogs, the download limits, language,
// parental control, system information and upgrade, and the service popup
// (setup/).
#pragma once

#include <atomic>

#include "controller/gui_core.h"
#include "controller/video_outputs.h"
#include "dcc.h"

class SetupPart : public virtual GuiCore {
 public:
  // The secret typed into a password string is forgotten (after use).
  void ForgetSecrets();
  // The named string of a popup: its text set (then the popup shown when
  // `show`), or copied out within `capacity` (RM_ERROR, empty, when it does
  // not fit or the string is missing).
  RMstatus p_SetPopupLabel(RMuint32 popupId, const char* name, const char* text, int show);
  RMstatus p_GetPopupLabel(RMuint32 popupId, const char* name, char* out, std::size_t capacity);
  RMstatus p_apply_BT_setup();
  RMstatus p_show_BT_setup();
  RMstatus p_update_BT_setup();
  RMstatus ReenableDisplay();
  RMstatus p_SetLanguage(const char* value);
  RMstatus GetIpToken();
  RMstatus ProcessIpToken();
  bool check_host(const char* host);
  bool check_mount_result(const char* path);
  RMstatus p_ClearIPField();
  RMstatus p_SetPreferNet(const char* value);
  // The wired dialog's octet fields filled from the stored address, gateway,
  // netmask and DNS before it opens (other popups: nothing).
  void p_ShowStoredWiredAddress(RMuint32 popupId);
  RMstatus p_VerifyDHCP();
  RMstatus p_VerifyHostname();
  RMstatus p_VerifyIP();
  RMstatus GetParentalLevelClearance(RMuint32 level);
  RMstatus GetParentalLevelPassword(RMuint32 popupId);
  RMstatus VerifyPassword();
  RMstatus VerifyPasswordChange();
  // Appends the settings summary to `out` (capacity bytes with its end):
  // RM_ERROR when it had to be cut (it then ends after the last whole item).
  RMstatus p_GetPlayerSettings(char* out, std::size_t capacity);
  // The id form: a popup id (65536-131071) and the page shown once confirmed.
  RMstatus p_ConfirmResolutionChange(RMuint32 popupId, RMuint32 pageId);
  RMstatus p_ConfirmResolutionChange(const char* popupName, RMuint32 returnId);
  RMstatus p_RestorePreviousResolution();
  RMstatus p_SaveNewResolution();
  RMstatus p_VerifySambaDN();
  RMstatus p_VerifySambaIP();
  RMstatus CheckForSecretCode(RMremoteKey key);
  void p_secret_1_function();
  void p_secret_2_function();
  void p_secret_3_function();
  void p_secret_4_function();
  void p_secret_5_function();
  void p_secret_6_function();
  void p_secret_7_function();
  // The hidden service popup's item named by the value ("1" to "7").
  void p_secret_function(const char* value);
  RMstatus p_check_wireless_card();
  RMstatus p_show_system_info(RMuint32 commandId, const char* value) override;
  RMstatus p_SystemUpgrade();
  RMstatus ApplyVideoOutChange();
  RMuint32 GetActiveVideoOutput(RMuint32 activeOutput, RMuint8 unused = 0);
  RMbool GetAutoSwitchState();
  RMstatus GetCommandFromTvFormat(RMuint32 standard, DCCVideoConnector connector, EMhwlibColorSpace colorSpace,
                                  RMuint32* command, RMuint32* tvout, RMuint32* component, RMuint32* dvi,
                                  RMuint32* hdmi, RMuint32* scart);
  RMstatus HandleComponentResize();
  RMstatus SetActiveVideoOutput(RMuint32 value);
  RMstatus SetDVIHDMIAutoEDID(RMuint32 value);
  RMstatus SetTVOut(RMuint32 commandId);
  RMstatus SetTVStandard(RMuint32 commandId, RMuint8 apply, RMuint8 save);
  RMstatus SetTVType(RMuint32 commandId);
  RMstatus p_SetHDMIAudio(const char* value);
  RMstatus p_SetMode(RMuint32 standard, RMuint32 output, RMuint32 resolution);
  // HDMI and component (p_set_hdmi) or HDMI alone (p_set_hdmi2) in a mode.
  RMstatus p_set_hdmi(const char* mode);
  RMstatus p_set_hdmi2(const char* mode);
  // The wireless scan's records, from a device path, into the navigation.
  void handle_iwpriv_get_site_survey(const char* file);
  RMstatus kq_ListPopupSet(RMuint32 callerPopupId, const char* fieldName, RMuint32 first, const char* text,
                           RMuint32 listPopupId);
  RMbool p_CheckWirelessSecurity(RMuint32 popupId);
  RMstatus p_QuickListPopupReturn(const char* value);
  RMstatus p_QuickSetWirelessSecurity(RMuint32 unused);
  RMstatus p_QuickVerifyWirelessIP(int dhcp);
  RMstatus p_QuickWirelessPage(RMuint8 next);
  RMstatus p_ReadWirelessSecurityKey(RMuint32 popupId, int n, char* out, std::size_t capacity);
  RMstatus p_ShowWirelessSecurity(RMuint32 popupId, const char* text);
  RMstatus p_wireless_scan_quick(char* text);
  // The WEP mode chosen on "WepAuthMode" (-1: none).
  void SetQuickWepMode(RMint32 mode) { wepMode = mode; }
  RMuint32 QuickListFirst() const { return quickFirst; }
  RMuint32 PendingTvOut() const { return m_pendingTvOut; }
  void SetPendingTvOut(RMuint32 commandId) { m_pendingTvOut = commandId; }
  RMuint8 ResolutionPending() const { return m_resolutionPending; }
  RMuint8 ResolutionConfirmed() const { return m_resolutionConfirmed; }
  RMuint8 PasswordOK() const { return passwordOK; }
  const char* ParentalPassword() const { return m_settings.parentalPassword; }
  // The wireless dialog's addresses and network name.
  char wlanGateway[20] = {};
  char wlanNetmask[20] = {};
  char wlanDNS[20] = {};
  char wlanESSID[33] = {};  // network names reach 32 characters

 protected:
  RMstatus ConfirmLoop(RMuint32 popupId, RMuint32 pageId);
  RMstatus QuickChooseNext(RMuint32 record);
  // Stores the checked addresses (four texts), the name and the security.
  RMstatus QuickStore(RMuint32 popupId, const char* const* addresses, const char* essid);
  RMuint32 tvOut = kTvOutNtsc;
  // What a resolution change remembers until it is confirmed or undone.
  struct ResolutionMemory {
    RMuint32 standard = 0, tvOut = 0, hdmi = 0, component = 0, output = 0, focused = 0;
  } m_oldResolution;
  RMuint8 m_resolutionPending = 0;
  RMuint8 m_resolutionConfirmed = 0;
  std::atomic<RMuint32> m_pendingTvOut{0};
  RMuint8 passwordOK = 0;
  // The level command (111-118) waiting for its password check; 0: none.
  RMuint32 m_pendingParentalLevel = 0;
  // What SetTVType last gave the decoder, applied again after a mode change.
  RMuint32 m_tvTypeApplied = 774;
  RMuint32 m_scalingApplied = 2;
  // The last keys on the main page (CheckForSecretCode).
  static constexpr RMuint8 kSecretCodeKeys = 6;
  RMremoteKey m_codeKeys[kSecretCodeKeys] = {};
  RMuint8 m_codeCount = 0;
  RMint32 wepMode = -1;
  RMuint32 quickFirst = 0;   // the list popup page's first record
  RMint32 quickChosen = -1;  // the record chosen from the list popup
};
