// The ids of the GUI description's commands (its <commandList>), as the
// controller's command table and actions name them.
#pragma once

#include "rmdef.h"

// An enumerator is the description's name in CamelCase with "k" before it
// and the word COMMAND left out; a digit after a digit keeps its "_":
// SET_SORT_COMMAND -> kSetSort, LIST_ACTIVATE_ITEM_COMMAND_2 ->
// kListActivateItem2, TV_4_3LETTERBOX_COMMAND -> kTv4_3letterbox.
enum class CommandId : RMuint32 {
// Every id once, in the order of the ids: NAMED(enumerator = id, its name
// in the description), or UNNAMED(enumerator = id, what the command table
// does with an id the description does not name). The list makes these
// enumerators, kCommandNames and kUnnamedCommands.
#define KV_COMMAND_IDS(NAMED, UNNAMED)                                            \
  NAMED(kActivateObject = 1, "ACTIVATE_OBJECT_COMMAND")                           \
  NAMED(kShowDvbScanPage = 10, "SHOW_DVB_SCAN_PAGE_COMMAND")                      \
  NAMED(kShowMusicPage = 11, "SHOW_MUSIC_PAGE_COMMAND")                           \
  NAMED(kShowVideoPage = 12, "SHOW_VIDEO_PAGE_COMMAND")                           \
  NAMED(kShowPhotoPage = 13, "SHOW_PHOTO_PAGE_COMMAND")                           \
  NAMED(kShowMessage = 14, "SHOW_MESSAGE_COMMAND")                                \
  UNNAMED(kAccepted15 = 15, "accepted without an action")                         \
  NAMED(kShowFileInfo = 16, "SHOW_FILE_INFO_COMMAND")                             \
  NAMED(kShowNextFilePopup = 17, "SHOW_NEXT_FILE_POPUP_COMMAND")                  \
  NAMED(kShowDvdInfo = 18, "SHOW_DVD_INFO_COMMAND")                               \
  NAMED(kShowVcdInfo = 19, "SHOW_VCD_INFO_COMMAND")                               \
  NAMED(kShowCddaInfo = 20, "SHOW_CDDA_INFO_COMMAND")                             \
  NAMED(kShowWmvhdTimeSearch = 24, "SHOW_WMVHD_TIME_SEARCH_COMMAND")              \
  NAMED(kShowWmvhdInfo = 25, "SHOW_WMVHD_INFO_COMMAND")                           \
  NAMED(kListActivateItem = 50, "LIST_ACTIVATE_ITEM_COMMAND")                     \
  NAMED(kListUpdateItemInfo = 51, "LIST_UPDATE_ITEM_INFO_COMMAND")                \
  NAMED(kListRemoveItemInfo = 52, "LIST_REMOVE_ITEM_INFO_COMMAND")                \
  NAMED(kListNextPage = 53, "LIST_NEXT_PAGE_COMMAND")                             \
  NAMED(kListPreviousPage = 54, "LIST_PREVIOUS_PAGE_COMMAND")                     \
  NAMED(kListActivateMain = 55, "LIST_ACTIVATE_MAIN_COMMAND")                     \
  NAMED(kListActivateItem2 = 56, "LIST_ACTIVATE_ITEM_COMMAND_2")                  \
  NAMED(kSliderStepUp = 61, "SLIDER_STEP_UP_COMMAND")                             \
  NAMED(kSliderStepDown = 62, "SLIDER_STEP_DOWN_COMMAND")                         \
  UNNAMED(kAccepted100 = 100, "accepted without an action")                       \
  NAMED(kShowObject = 102, "SHOW_OBJECT_COMMAND")                                 \
  NAMED(kShowSubmenu = 103, "SHOW_SUBMENU_COMMAND")                               \
  NAMED(kHideSubmenu = 104, "HIDE_SUBMENU_COMMAND")                               \
  NAMED(kHidePopup = 105, "HIDE_POPUP_COMMAND")                                   \
  NAMED(kShowObject2 = 106, "SHOW_OBJECT_COMMAND_2")                              \
  NAMED(kShowObject3 = 107, "SHOW_OBJECT_COMMAND_3")                              \
  NAMED(kSetParentalLevel1 = 111, "SET_PARENTAL_LEVEL_1_COMMAND")                 \
  NAMED(kSetParentalLevel2 = 112, "SET_PARENTAL_LEVEL_2_COMMAND")                 \
  NAMED(kSetParentalLevel3 = 113, "SET_PARENTAL_LEVEL_3_COMMAND")                 \
  NAMED(kSetParentalLevel4 = 114, "SET_PARENTAL_LEVEL_4_COMMAND")                 \
  NAMED(kSetParentalLevel5 = 115, "SET_PARENTAL_LEVEL_5_COMMAND")                 \
  NAMED(kSetParentalLevel6 = 116, "SET_PARENTAL_LEVEL_6_COMMAND")                 \
  NAMED(kSetParentalLevel7 = 117, "SET_PARENTAL_LEVEL_7_COMMAND")                 \
  NAMED(kSetParentalLevel8 = 118, "SET_PARENTAL_LEVEL_8_COMMAND")                 \
  NAMED(kSetParentalLevelOff = 119, "SET_PARENTAL_LEVEL_OFF_COMMAND")             \
  NAMED(kClearPassword = 120, "CLEAR_PASSWORD_COMMAND")                           \
  NAMED(kVerifyPasswordChange = 121, "VERIFY_PASSWORD_CHANGE_COMMAND")            \
  NAMED(kVerifyPassword = 122, "VERIFY_PASSWORD_COMMAND")                         \
  NAMED(kGetParentalPassword = 123, "GET_PARENTAL_PASSWORD_COMMAND")              \
  NAMED(kVerifyPassword2 = 124, "VERIFY_PASSWORD_COMMAND_2")                      \
  NAMED(kHidePopup2 = 125, "HIDE_POPUP_COMMAND_2")                                \
  NAMED(kTv4_3letterbox = 130, "TV_4_3LETTERBOX_COMMAND")                         \
  NAMED(kTv4_3panscan = 131, "TV_4_3PANSCAN_COMMAND")                             \
  NAMED(kTv16_9 = 132, "TV_16_9_COMMAND")                                         \
  NAMED(kTvNtsc = 133, "TV_NTSC_COMMAND")                                         \
  NAMED(kTvPal = 134, "TV_PAL_COMMAND")                                           \
  NAMED(kSetVcdPbcOff = 140, "SET_VCD_PBC_OFF_COMMAND")                           \
  NAMED(kSetVcdPbcOn = 141, "SET_VCD_PBC_ON_COMMAND")                             \
  NAMED(kSetJpegSoftware = 144, "SET_JPEG_SOFTWARE_COMMAND")                      \
  NAMED(kSetJpegHardware = 145, "SET_JPEG_HARDWARE_COMMAND")                      \
  NAMED(kSetAnalogDpcm = 150, "SET_ANALOG_DPCM_COMMAND")                          \
  NAMED(kSetEncodedDigital = 151, "SET_ENCODED_DIGITAL_COMMAND")                  \
  NAMED(kSetAudioStereo = 152, "SET_AUDIO_STEREO_COMMAND")                        \
  NAMED(kSetAudioMultichannel = 154, "SET_AUDIO_MULTICHANNEL_COMMAND")            \
  NAMED(kHideObject = 160, "HIDE_OBJECT_COMMAND")                                 \
  NAMED(kShowSelectMainVideo = 161, "SHOW_SELECT_COMMAND_MAIN_VIDEO")             \
  NAMED(kShowSelectMainMusic = 162, "SHOW_SELECT_COMMAND_MAIN_MUSIC")             \
  NAMED(kShowSelectMainPhoto = 163, "SHOW_SELECT_COMMAND_MAIN_PHOTO")             \
  NAMED(kShowSelectMainService = 164, "SHOW_SELECT_COMMAND_MAIN_SERVICE")         \
  NAMED(kShowSelectMainSetup = 165, "SHOW_SELECT_COMMAND_MAIN_SETUP")             \
  NAMED(kShowPageSetup = 166, "SHOW_PAGE_COMMAND_SETUP")                          \
  NAMED(kShowPageService = 167, "SHOW_PAGE_COMMAND_SERVICE")                      \
  NAMED(kVerifyIp = 168, "VERIFY_IP_COMMAND")                                     \
  NAMED(kVerifyDhcp = 169, "VERIFY_DHCP_COMMAND")                                 \
  NAMED(kNop = 170, "NOP_COMMAND")                                                \
  NAMED(kClearIpField = 171, "CLEAR_IP_FIELD_COMMAND")                            \
  NAMED(kSystemUpgrade = 172, "SYSTEM_UPGRADE_COMMAND")                           \
  NAMED(kShowSelectKeyboard = 173, "SHOW_SELECT_COMMAND_KEYBOARD")                \
  NAMED(kShowDeselectKeyboard = 174, "SHOW_DESELECT_COMMAND_KEYBOARD")            \
  NAMED(kVerifySamba = 175, "VERIFY_SAMBA_COMMAND")                               \
  NAMED(kShowSysInfoVersion = 176, "SHOW_SYS_INFO_VERSION")                       \
  NAMED(kShowSysInfoNetwork = 177, "SHOW_SYS_INFO_NETWORK")                       \
  NAMED(kShowSysInfoMac = 178, "SHOW_SYS_INFO_MAC")                               \
  NAMED(kShowSysInfoDisk = 179, "SHOW_SYS_INFO_DISK")                             \
  NAMED(kShowSysInfoServer = 190, "SHOW_SYS_INFO_SERVER")                         \
  NAMED(kSetHdmi576i50 = 210, "SET_HDMI_576I50_COMMAND")                          \
  NAMED(kSetHdmi576p50 = 211, "SET_HDMI_576P50_COMMAND")                          \
  NAMED(kSetHdmi720p50 = 212, "SET_HDMI_720P50_COMMAND")                          \
  NAMED(kSetHdmi1080i50 = 213, "SET_HDMI_1080I50_COMMAND")                        \
  NAMED(kSetHdmi1080p50 = 214, "SET_HDMI_1080P50_COMMAND")                        \
  NAMED(kSetHdmi480i59 = 215, "SET_HDMI_480I59_COMMAND")                          \
  NAMED(kSetHdmi480p59 = 216, "SET_HDMI_480P59_COMMAND")                          \
  NAMED(kSetHdmi720p59 = 217, "SET_HDMI_720P59_COMMAND")                          \
  NAMED(kSetHdmi1080i59 = 218, "SET_HDMI_1080I59_COMMAND")                        \
  NAMED(kSetHdmi1080p59 = 219, "SET_HDMI_1080P59_COMMAND")                        \
  NAMED(kSetHdcomponent480i60 = 229, "SET_HDCOMPONENT_480I60_COMMAND")            \
  NAMED(kSetHdcomponent480p60 = 230, "SET_HDCOMPONENT_480P60_COMMAND")            \
  NAMED(kSetHdcomponent720p60 = 231, "SET_HDCOMPONENT_720P60_COMMAND")            \
  NAMED(kSetHdcomponent1080i60 = 232, "SET_HDCOMPONENT_1080I60_COMMAND")          \
  NAMED(kSetHdcomponent576i50 = 233, "SET_HDCOMPONENT_576I50_COMMAND")            \
  NAMED(kSetHdcomponent576p50 = 234, "SET_HDCOMPONENT_576P50_COMMAND")            \
  NAMED(kSetHdcomponent720p50 = 235, "SET_HDCOMPONENT_720P50_COMMAND")            \
  NAMED(kSetHdcomponent1080i50 = 236, "SET_HDCOMPONENT_1080I50_COMMAND")          \
  NAMED(kSetOutputNtscHdmi = 285, "SET_OUTPUT_NTSC_HDMI_COMMAND")                 \
  NAMED(kSetOutputNtscSd = 286, "SET_OUTPUT_NTSC_SD_COMMAND")                     \
  NAMED(kSetOutputNtscComponent = 288, "SET_OUTPUT_NTSC_COMPONENT_COMMAND")       \
  NAMED(kSetOutputPalHdmi = 290, "SET_OUTPUT_PAL_HDMI_COMMAND")                   \
  NAMED(kSetOutputPalSd = 291, "SET_OUTPUT_PAL_SD_COMMAND")                       \
  NAMED(kSetOutputPalComponent = 293, "SET_OUTPUT_PAL_COMPONENT_COMMAND")         \
  NAMED(kResolutionConfirmed = 298, "RESOLUTION_CONFIRMED_COMMAND")               \
  NAMED(kRestorePreviousResolution = 299, "RESTORE_PREVIOUS_RESOLUTION_COMMAND")  \
  NAMED(kSetFileDate = 300, "SET_FILE_DATE_COMMAND")                              \
  NAMED(kSetFileSize = 301, "SET_FILE_SIZE_COMMAND")                              \
  NAMED(kSetFileName = 302, "SET_FILE_NAME_COMMAND")                              \
  NAMED(kSetDvdRegion0 = 400, "SET_DVD_REGION_0_COMMAND")                         \
  NAMED(kSetDvdRegion1 = 401, "SET_DVD_REGION_1_COMMAND")                         \
  NAMED(kSetDvdRegion2 = 402, "SET_DVD_REGION_2_COMMAND")                         \
  NAMED(kSetDvdRegion3 = 403, "SET_DVD_REGION_3_COMMAND")                         \
  NAMED(kSetDvdRegion4 = 404, "SET_DVD_REGION_4_COMMAND")                         \
  NAMED(kSetDvdRegion5 = 405, "SET_DVD_REGION_5_COMMAND")                         \
  NAMED(kSetDvdRegion6 = 406, "SET_DVD_REGION_6_COMMAND")                         \
  NAMED(kComponentResize = 420, "COMPONENT_RESIZE_COMMAND")                       \
  NAMED(kHidePopupIfStopped = 421, "HIDE_POPUP_IF_STOPPED_COMMAND")               \
  NAMED(kPlay = 500, "PLAY_COMMAND")                                              \
  NAMED(kStop = 501, "STOP_COMMAND")                                              \
  NAMED(kPlay2 = 502, "PLAY_COMMAND_2")                                           \
  NAMED(kReturn = 503, "RETURN_COMMAND")                                          \
  NAMED(kNext = 504, "NEXT_COMMAND")                                              \
  NAMED(kPrevious = 505, "PREVIOUS_COMMAND")                                      \
  NAMED(kInfo = 506, "INFO_COMMAND")                                              \
  NAMED(kClose = 510, "CLOSE_COMMAND")                                            \
  NAMED(kPlayDisc = 550, "PLAY_DISC_COMMAND")                                     \
  NAMED(kActivateMediaServer = 551, "ACTIVATE_MEDIA_SERVER_COMMAND")              \
  NAMED(kLeaveMediaServer = 552, "LEAVE_MEDIA_SERVER_COMMAND")                    \
  NAMED(kClearResume = 603, "CLEAR_RESUME_COMMAND")                               \
  NAMED(kWmvhdSearch = 604, "WMVHD_SEARCH_COMMAND")                               \
  NAMED(kSetMainMenu = 700, "SET_MAIN_MENU_COMMAND")                              \
  NAMED(kSetAudioTrack = 701, "SET_AUDIO_TRACK_COMMAND")                          \
  NAMED(kSetSubtitle = 702, "SET_SUBTITLE_COMMAND")                               \
  NAMED(kWatchDvb = 800, "WATCH_DVB_COMMAND")                                     \
  NAMED(kScandvbDvbt = 801, "SCANDVB_DVBT_COMMAND")                               \
  NAMED(kScandvbFileItem = 802, "SCANDVB_FILE_ITEM_COMMAND")                      \
  NAMED(kPlaySamba = 803, "PLAY_SAMBA_COMMAND")                                   \
  NAMED(kAutoSamba = 804, "AUTO_SAMBA_COMMAND")                                   \
  NAMED(kShowSambaUserid = 807, "SHOW_SAMBA_USERID_COMMAND")                      \
  NAMED(kWatchAtsc = 808, "WATCH_ATSC_COMMAND")                                   \
  NAMED(kScandvbAtsc = 809, "SCANDVB_ATSC_COMMAND")                               \
  NAMED(kShowHostnamePopup = 900, "SHOW_HOSTNAME_POPUP_COMMAND")                  \
  NAMED(kVerifyHostname = 901, "VERIFY_HOSTNAME_COMMAND")                         \
  NAMED(kRestoreDefaults = 902, "RESTORE_DEFAULTS_COMMAND")                       \
  NAMED(kStopTorrentEntry = 903, "STOP_TORRENT_ENTRY_COMMAND")                    \
  NAMED(kShowBtSetup = 904, "SHOW_BT_SETUP_COMMAND")                              \
  NAMED(kLeaveBt = 905, "LEAVE_BT_COMMAND")                                       \
  NAMED(kAutoBt = 906, "AUTO_BT_COMMAND")                                         \
  NAMED(kSetPreferNet = 909, "SET_PREFER_NET_COMMAND")                            \
  NAMED(kListPopupReturn = 912, "LIST_POPUP_RETURN_COMMAND")                      \
  NAMED(kShowResetPopup = 913, "SHOW_RESET_POPUP_COMMAND")                        \
  NAMED(kSetupLang = 914, "SETUP_LANG_COMMAND")                                   \
  NAMED(kBtSetupApply = 915, "BT_SETUP_APPLY")                                    \
  NAMED(kWirelessScanQuick = 916, "WIRELESS_SCAN_COMMAND_QUICK")                  \
  NAMED(kQuickListPopupReturn = 917, "QUICK_LIST_POPUP_RETURN_COMMAND")           \
  NAMED(kQuickWirelessSecurity = 918, "QUICK_WIRELESS_SECURITY_COMMAND")          \
  NAMED(kQuickVerifyWirelessDhcp = 919, "QUICK_VERIFY_WIRELESS_DHCP_COMMAND")     \
  NAMED(kSetupFontsize = 920, "SETUP_FONTSIZE_COMMAND")                           \
  NAMED(kSetupPreviewOn = 921, "SETUP_PREVIEW_COMMAND_ON")                        \
  NAMED(kMarkPageTexts = 922, "MARK_PAGE_TEXTS_COMMAND")                          \
  NAMED(kShowSetupPopup = 923, "SHOW_SETUP_POPUP_COMMAND")                        \
  NAMED(kShowPage = 924, "SHOW_PAGE_COMMAND")                                     \
  NAMED(kShowPage2 = 925, "SHOW_PAGE_COMMAND_2")                                  \
  NAMED(kSetupPreviewOff = 926, "SETUP_PREVIEW_COMMAND_OFF")                      \
  NAMED(kShowPageSetupVideo = 927, "SHOW_PAGE_COMMAND_SETUP_VIDEO")               \
  NAMED(kShowSysInfoIptoken = 928, "SHOW_SYS_INFO_IPTOKEN")                       \
  NAMED(kStartBackMusic = 929, "START_BACK_MUSIC_COMMAND")                        \
  NAMED(kStopBackMusic = 930, "STOP_BACK_MUSIC_COMMAND")                          \
  NAMED(kStartUsbMusic = 931, "START_USB_MUSIC_COMMAND")                          \
  NAMED(kHidePopupLed = 932, "HIDE_POPUP_LED_COMMAND")                            \
  NAMED(kUpdateSettings = 933, "UPDATE_SETTINGS_COMMAND")                         \
  NAMED(kSetRepeat = 934, "SET_REPEAT_COMMAND")                                   \
  NAMED(kSetSort = 935, "SET_SORT_COMMAND")                                       \
  NAMED(kReplayVideo = 936, "REPLAY_VIDEO_COMMAND")                               \
  NAMED(kGenlistAct = 937, "GENLIST_ACT_COMMAND")                                 \
  NAMED(kGenlistUp = 938, "GENLIST_UP_COMMAND")                                   \
  NAMED(kGenlistDown = 939, "GENLIST_DOWN_COMMAND")                               \
  NAMED(kShowPopup = 940, "SHOW_POPUP_COMMAND")                                   \
  NAMED(kUpnpTimeout = 941, "UPNP_TIMEOUT_COMMAND")                               \
  NAMED(kSetHdmiAudio = 942, "SET_HDMI_AUDIO_COMMAND")                            \
  NAMED(kGenlistExit = 943, "GENLIST_EXIT_COMMAND")                               \
  NAMED(kHidePopupFlush = 944, "HIDE_POPUP_FLUSH_COMMAND")                        \
  NAMED(kSlideshowFromHere = 945, "SLIDESHOW_FROM_HERE_COMMAND")                  \
  NAMED(kPhotoSlideshowTime = 946, "PHOTO_SLIDESHOW_TIME_COMMAND")                \
  NAMED(kSecretPopup = 947, "SECRET_POPUP_COMMAND")                               \
  NAMED(kPlayYoutube = 948, "PLAY_YOUTUBE_COMMAND")                               \
  NAMED(kListActivateItemYt = 949, "LIST_ACTIVATE_ITEM_COMMAND_YT")               \
  NAMED(kYtUserManage = 950, "YT_USER_MANAGE_COMMAND")                            \
  NAMED(kYtSetTitle = 951, "YT_SET_TITLE_COMMAND")                                \
  NAMED(kYtSetTitle2 = 952, "YT_SET_TITLE2_COMMAND")                              \
  NAMED(kYtSetUser = 953, "YT_SET_USER_COMMAND")                                  \
  NAMED(kYtSetDuration = 954, "YT_SET_DURATION_COMMAND")                          \
  NAMED(kYtSetViews = 955, "YT_SET_VIEWS_COMMAND")                                \
  NAMED(kYtSetRate = 956, "YT_SET_RATE_COMMAND")                                  \
  NAMED(kYtSetDescription = 957, "YT_SET_DESCRIPTION_COMMAND")                    \
  NAMED(kSetBackground = 1001, "SET_BACKGROUND_COMMAND")                          \
  NAMED(kRemoveBackground = 1002, "REMOVE_BACKGROUND_COMMAND")                    \
  UNNAMED(kGetIpToken = 1003, "runs the IP token script")                         \
  NAMED(kHidePopupLed2 = 1004, "HIDE_POPUP_LED_COMMAND_2")                        \
  UNNAMED(kProcessIpToken = 1005, "runs the codec token script")                  \
  NAMED(kHidePopupLed3 = 1006, "HIDE_POPUP_LED_COMMAND_3")                        \
  NAMED(kScreensaverDelay = 1007, "SCREENSAVER_DELAY_COMMAND")                    \
  NAMED(kQuickWirelessNext = 1010, "QUICK_WIRELESS_NEXT_COMMAND")                 \
  NAMED(kQuickWirelessPrev = 1011, "QUICK_WIRELESS_PREV_COMMAND")                 \
  NAMED(kSetQuickAuthMode = 1012, "SET_QUICK_AUTH_MODE_COMMAND")

// Turns one list entry into one enumerator and drops its text: kWatchDvb = 800 with
// "WATCH_DVB_COMMAND" becomes "kWatchDvb = 800,". The whole "kName = N" travels as a single macro
// argument, which works because it holds no comma. The comma is part of the expansion, so entries
// follow each other in the list without separators, and the one left after the last entry is
// allowed before the closing brace of an enum.
#define KV_COMMAND_ENUMERATOR(declaration, text) declaration,
  // Both kinds of entry go through the same macro, so an id without a name in the description,
  // such as kAccepted15, is as much an enumerator as the named ones. To add a command, add one
  // line to the list at the place its number gives it, with a backslash on each line but the last.
  // A repeated enumerator fails to compile, but a repeated number does not: C++ lets two
  // enumerators share a value, so both would silently mean the same command. The explicit values
  // make the numbers independent of the line order.
  KV_COMMAND_IDS(KV_COMMAND_ENUMERATOR, KV_COMMAND_ENUMERATOR)
#undef KV_COMMAND_ENUMERATOR
};

// The cast is needed because a scoped enum does not convert to an integer by itself. It loses
// nothing, since the enum's underlying type is RMuint32: kWatchDvb gives 800. Being constexpr, the
// result can also stand where a constant is required, such as a case label in a switch over raw
// command numbers. It is the direction to prefer when a raw number meets an enumerator, because it
// makes no claim that the number is one of the listed ids.
constexpr RMuint32 CommandNumber(CommandId id) { return static_cast<RMuint32>(id); }
// Compares as numbers, so the raw value is never turned into a CommandId and a number that is not
// in the list simply matches nothing. For example, 808 matches kWatchAtsc and 800 does not, which
// is how WatchDVB chooses between the ATSC table and the DVB-T one. The argument order is enforced
// by the types: a plain integer does not convert to the scoped enum, so a call with the two
// swapped does not compile.
constexpr bool IsCommand(RMuint32 number, CommandId id) { return number == CommandNumber(id); }

// The id of one list entry's "kName = N": an enum that starts with it has N
// + 1 as its next value, which needs no second copy of the name.
#define KV_COMMAND_ID(declaration)                     \
  [] {                                                 \
    enum : RMuint32 { declaration, kNextId };          \
    return CommandId(kNextId - 1);                     \
  }()

// Each named id with its name in the description, in the order of the ids.
struct CommandName {
  // Holds the typed id and not the raw number, so comparing it with a number from the GUI needs
  // IsCommand or CommandNumber. It comes before the name because KV_COMMAND_NAME fills the struct
  // by position, id first and text second; changing the order of the fields means changing that
  // macro too. The value is taken from the same list entry as the enumerator, so the two cannot
  // differ: the entry for kStop carries 501 in both places.
  CommandId id;
  // Points to a string literal, which lives as long as the program, so nobody frees it and a copy
  // of the struct may keep the pointer. The text has to be stored because it cannot be rebuilt
  // from the enumerator, which has lost the word COMMAND and the place where it stood:
  // kShowSelectMainVideo is "SHOW_SELECT_COMMAND_MAIN_VIDEO", while kShowSysInfoMac is
  // "SHOW_SYS_INFO_MAC" without that word. Comparing two names needs a comparison of the text, not
  // of the pointers.
  const char* name;
};
// Makes one braced CommandName with its trailing comma. For kStop = 501 the lambda of
// KV_COMMAND_ID declares a local enum with kStop as 501 and kNextId as 502, and returns
// CommandId(501). Each entry has a lambda of its own, so the repeated kNextId never clashes, and
// the local kStop only hides nothing but itself inside that body. The step to the next value also
// sets a limit: an id equal to the largest RMuint32 would not compile, as kNextId would no longer
// fit.
#define KV_COMMAND_NAME(declaration, name) {KV_COMMAND_ID(declaration), name},
// Leaves out an entry completely, its comma included. That is why the macros that produce elements
// carry the comma themselves: with separators written in the list, a skipped entry would leave two
// commas in a row, which an initialiser does not allow. It takes both parameters although it uses
// neither, because the list calls whatever it is given with two arguments. Each of the two arrays
// below passes it for the kind of entry that it does not want.
#define KV_COMMAND_SKIP(declaration, text)
// An index here is not an id: element 0 is id 1 and element 1 is id 10, and id 15 is absent
// because it is an UNNAMED entry, so 14 is followed by 16. Look ids up by search. The elements
// rise by id only because the list lines do; no check enforces it, and a line in the wrong place
// compiles, so code that relies on the order, such as a binary search, relies on the list being
// kept sorted. The inline keyword gives all source files that include the header one shared array.
inline constexpr CommandName kCommandNames[] = {KV_COMMAND_IDS(KV_COMMAND_NAME, KV_COMMAND_SKIP)};

// The ids the command table handles that the description leaves unnamed.
#define KV_COMMAND_UNNAMED(declaration, text) KV_COMMAND_ID(declaration),
// Holds 15, 100, 1003 and 1005. An entry is either NAMED or UNNAMED, so this array and
// kCommandNames share no entry and together cover the whole list. The description text of an
// UNNAMED entry serves the reader only, as each macro that receives it drops it. When the GUI
// description gives one of these ids a name, changing its list line to NAMED moves it to the other
// array and leaves the enumerator as it was. At least one UNNAMED entry must remain, since an
// array cannot take its size from an empty initialiser.
inline constexpr CommandId kUnnamedCommands[] = {KV_COMMAND_IDS(KV_COMMAND_SKIP, KV_COMMAND_UNNAMED)};

#undef KV_COMMAND_UNNAMED
#undef KV_COMMAND_SKIP
#undef KV_COMMAND_NAME
#undef KV_COMMAND_ID
