// The command table's actions that hand on to the setup, network, output,
// disc-menu, DVB, download, background-music and video-site services.
#pragma once

#include "controller/gui_controller.h"

// Gathers the command actions that reach into the other services behind one calling convention: a
// controller, the command's description, and a status back. The public handlers share that exact
// signature, so a table can hold them as plain function pointers of one type. They are static and
// the struct has no data members, so no object is needed and nothing can be remembered here
// between two commands; lasting state belongs to the controller or to the service called. The
// private helpers take the controller as an argument for the same reason.
struct ServiceCommands {
  using G = RMkelvaroGui;
  using I = typeCommandInfo;
  // Information displays.
  static RMstatus ScanFilePicker(G& g, I& i);
  static RMstatus DiscInfo(G& g, I& i);
  static RMstatus WmvHDTimeSearch(G& g, I& i);
  static RMstatus WmvHDInfo(G& g, I& i);
  static RMstatus SystemInfo(G& g, I& i);
  // Parental control.
  static RMstatus ParentalLevel(G& g, I& i);
  static RMstatus ClearPassword(G& g, I& i);
  static RMstatus CheckPassword(G& g, I& i);
  static RMstatus LevelPassword(G& g, I& i);
  // Outputs.
  static RMstatus TvStandard(G& g, I& i);
  static RMstatus HdmiResolution(G& g, I& i);
  static RMstatus ComponentResolution(G& g, I& i);
  static RMstatus ActiveOutput(G& g, I& i);
  static RMstatus ResolutionConfirmed(G& g, I& i);
  // The controller can also go back without this command: TIMER_RESOLUTION is fixed at 100 ticks
  // of 100 ms, and after those ten seconds its action calls p_RestorePreviousResolution.
  static RMstatus RestoreResolution(G& g, I& i);
  static RMstatus ComponentResize(G& g, I& i);
  static RMstatus HdmiAudio(G& g, I& i);
  // Setup values.
  static RMstatus VcdPbc(G& g, I& i);
  static RMstatus Language(G& g, I& i);
  static RMstatus FontSize(G& g, I& i);
  static RMstatus Preview(G& g, I& i);
  static RMstatus SlideTime(G& g, I& i);
  static RMstatus Defaults(G& g, I& i);
  // Network, keyboard, upgrade, Samba.
  static RMstatus VerifyIP(G& g, I& i);
  static RMstatus VerifyDHCP(G& g, I& i);
  static RMstatus ClearIPField(G& g, I& i);
  static RMstatus SystemUpgrade(G& g, I& i);
  static RMstatus KeyboardOpen(G& g, I& i);
  static RMstatus KeyboardClose(G& g, I& i);
  static RMstatus VerifySamba(G& g, I& i);
  static RMstatus AutoSamba(G& g, I& i);
  static RMstatus SambaUsers(G& g, I& i);
  static RMstatus HostNamePopup(G& g, I& i);
  static RMstatus VerifyHostname(G& g, I& i);
  static RMstatus PreferNet(G& g, I& i);
  static RMstatus ListPopupReturn(G& g, I& i);
  static RMstatus ResetAndShowPopup(G& g, I& i);
  static RMstatus GeneralPage(G& g, I& i);
  static RMstatus QuickScan(G& g, I& i);
  static RMstatus QuickChoice(G& g, I& i);
  static RMstatus QuickSecurity(G& g, I& i);
  static RMstatus QuickDhcp(G& g, I& i);
  static RMstatus QuickPage(G& g, I& i);
  static RMstatus IpToken(G& g, I& i);
  // Disc menus, lists and playing.
  static RMstatus FileAttribute(G& g, I& i);
  static RMstatus MenuSearch(G& g, I& i);
  static RMstatus AudioStream(G& g, I& i);
  static RMstatus Sort(G& g, I& i);
  static RMstatus Replay(G& g, I& i);
  static RMstatus SlideShowHere(G& g, I& i);
  static RMstatus GenListRun(G& g, I& i);
  static RMstatus GenListMove(G& g, I& i);
  // DVB.
  static RMstatus WatchDvb(G& g, I& i);
  static RMstatus ScanDvb(G& g, I& i);
  static RMstatus ScanFileItem(G& g, I& i);
  // Downloads.
  static RMstatus StopTorrent(G& g, I& i);
  static RMstatus DownloadSetup(G& g, I& i);
  static RMstatus DownloadsOff(G& g, I& i);
  static RMstatus AutoDownloads(G& g, I& i);
  static RMstatus DownloadApply(G& g, I& i);
  // Background music and pictures.
  static RMstatus MusicHere(G& g, I& i);
  static RMstatus MusicStop(G& g, I& i);
  static RMstatus MusicFrom(G& g, I& i);
  static RMstatus BackgroundSet(G& g, I& i);
  static RMstatus BackgroundRemove(G& g, I& i);
  // Video site.
  static RMstatus Youtube(G& g, I& i);
  static RMstatus YoutubeRow(G& g, I& i);
  static RMstatus YoutubeMenu(G& g, I& i);
  static RMstatus YoutubeAttribute(G& g, I& i);

  // The resolution commands of the HDMI or the component output.
  struct OutputResolutions;

 private:
  // Takes no id from the caller, so the answer depends on the controller's state at the moment of
  // the call. Elsewhere a popup counts as focused when GuiIdBand of the navigation's
  // m_currentObject is GUI_ID_POPUP.
  static RMuint32 FocusedPopup(G& g);
  static void HideFocusedPopup(G& g);
  static RMstatus ShowObject(G& g, RMuint32 id);
  static void RememberResolution(G& g);
  // Output and resolution are both plain RMuint32 values: the compiler accepts them in the wrong
  // order, so check the order at every call.
  static RMstatus ChangeResolution(G& g, I& i, RMuint32 output, RMuint32 resolution);
  // The table of resolutions comes in by const reference, which is why the forward declaration
  // above is enough for this header; passing it by value would need the full type wherever the
  // function is called or defined.
  static RMstatus OutputResolution(G& g, I& i, const OutputResolutions& r);
  // Has no command argument, so its work cannot depend on which command led to it.
  static RMstatus CloseMusicMenu(G& g);
};
