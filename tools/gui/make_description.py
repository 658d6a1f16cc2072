#!/usr/bin/env python3
"""Writes kelvaro's GUI description and its two locales.

    tools/gui/make_description.py [assets-dir]

assets/gui/kelvaro.xml, assets/language/{EN,DE}/message2.def and
message.def come from the tables below: every text of the description is a
%%NAME%% key, defined in both languages. Run it after a change and commit
its output with it. Pages and popups are laid out for a 1280 x 720 OSD."""
import os
import sys
from xml.sax.saxutils import quoteattr

ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")

WHITE, DIM, ORANGE, PANEL, BLUE = "0xFFFFFFFF", "0xC0D0D8E0", "0xFFF0A030", "0xC0202840", "0xFF2E5C8A"
TITLE_FONT, TEXT_FONT, SMALL_FONT = "KelvaroOSD127x36", "KelvaroOSD118x23", "KelvaroOSD112x20"

# ---- commands: every id the controller handles ------------------------------
COMMANDS = [
    (1, "ACTIVATE_OBJECT_COMMAND"), (10, "SHOW_DVB_SCAN_PAGE_COMMAND"), (11, "SHOW_MUSIC_PAGE_COMMAND"),
    (12, "SHOW_VIDEO_PAGE_COMMAND"), (13, "SHOW_PHOTO_PAGE_COMMAND"), (14, "SHOW_MESSAGE_COMMAND"),
    (16, "SHOW_FILE_INFO_COMMAND"), (17, "SHOW_NEXT_FILE_POPUP_COMMAND"), (18, "SHOW_DVD_INFO_COMMAND"),
    (19, "SHOW_VCD_INFO_COMMAND"), (20, "SHOW_CDDA_INFO_COMMAND"), (24, "SHOW_WMVHD_TIME_SEARCH_COMMAND"),
    (25, "SHOW_WMVHD_INFO_COMMAND"), (50, "LIST_ACTIVATE_ITEM_COMMAND"), (51, "LIST_UPDATE_ITEM_INFO_COMMAND"),
    (52, "LIST_REMOVE_ITEM_INFO_COMMAND"), (53, "LIST_NEXT_PAGE_COMMAND"), (54, "LIST_PREVIOUS_PAGE_COMMAND"),
    (55, "LIST_ACTIVATE_MAIN_COMMAND"), (56, "LIST_ACTIVATE_ITEM_COMMAND_2"), (61, "SLIDER_STEP_UP_COMMAND"),
    (62, "SLIDER_STEP_DOWN_COMMAND"), (102, "SHOW_OBJECT_COMMAND"), (103, "SHOW_SUBMENU_COMMAND"),
    (104, "HIDE_SUBMENU_COMMAND"), (105, "HIDE_POPUP_COMMAND"), (106, "SHOW_OBJECT_COMMAND_2"),
    (107, "SHOW_OBJECT_COMMAND_3"), (111, "SET_PARENTAL_LEVEL_1_COMMAND"), (112, "SET_PARENTAL_LEVEL_2_COMMAND"),
    (113, "SET_PARENTAL_LEVEL_3_COMMAND"), (114, "SET_PARENTAL_LEVEL_4_COMMAND"),
    (115, "SET_PARENTAL_LEVEL_5_COMMAND"), (116, "SET_PARENTAL_LEVEL_6_COMMAND"),
    (117, "SET_PARENTAL_LEVEL_7_COMMAND"), (118, "SET_PARENTAL_LEVEL_8_COMMAND"),
    (119, "SET_PARENTAL_LEVEL_OFF_COMMAND"), (120, "CLEAR_PASSWORD_COMMAND"),
    (121, "VERIFY_PASSWORD_CHANGE_COMMAND"), (122, "VERIFY_PASSWORD_COMMAND"),
    (123, "GET_PARENTAL_PASSWORD_COMMAND"), (124, "VERIFY_PASSWORD_COMMAND_2"), (125, "HIDE_POPUP_COMMAND_2"),
    (130, "TV_4_3LETTERBOX_COMMAND"), (131, "TV_4_3PANSCAN_COMMAND"), (132, "TV_16_9_COMMAND"),
    (133, "TV_NTSC_COMMAND"), (134, "TV_PAL_COMMAND"), (140, "SET_VCD_PBC_OFF_COMMAND"),
    (141, "SET_VCD_PBC_ON_COMMAND"), (144, "SET_JPEG_SOFTWARE_COMMAND"), (145, "SET_JPEG_HARDWARE_COMMAND"),
    (150, "SET_ANALOG_DPCM_COMMAND"), (151, "SET_ENCODED_DIGITAL_COMMAND"), (152, "SET_AUDIO_STEREO_COMMAND"),
    (154, "SET_AUDIO_MULTICHANNEL_COMMAND"), (160, "HIDE_OBJECT_COMMAND"),
    (161, "SHOW_SELECT_COMMAND_MAIN_VIDEO"), (162, "SHOW_SELECT_COMMAND_MAIN_MUSIC"),
    (163, "SHOW_SELECT_COMMAND_MAIN_PHOTO"), (164, "SHOW_SELECT_COMMAND_MAIN_SERVICE"),
    (165, "SHOW_SELECT_COMMAND_MAIN_SETUP"), (166, "SHOW_PAGE_COMMAND_SETUP"), (167, "SHOW_PAGE_COMMAND_SERVICE"),
    (168, "VERIFY_IP_COMMAND"), (169, "VERIFY_DHCP_COMMAND"), (170, "NOP_COMMAND"), (171, "CLEAR_IP_FIELD_COMMAND"),
    (172, "SYSTEM_UPGRADE_COMMAND"), (173, "SHOW_SELECT_COMMAND_KEYBOARD"), (174, "SHOW_DESELECT_COMMAND_KEYBOARD"),
    (175, "VERIFY_SAMBA_COMMAND"), (176, "SHOW_SYS_INFO_VERSION"), (177, "SHOW_SYS_INFO_NETWORK"),
    (178, "SHOW_SYS_INFO_MAC"), (179, "SHOW_SYS_INFO_DISK"), (190, "SHOW_SYS_INFO_SERVER"),
    (210, "SET_HDMI_576I50_COMMAND"), (211, "SET_HDMI_576P50_COMMAND"), (212, "SET_HDMI_720P50_COMMAND"),
    (213, "SET_HDMI_1080I50_COMMAND"), (214, "SET_HDMI_1080P50_COMMAND"), (215, "SET_HDMI_480I59_COMMAND"),
    (216, "SET_HDMI_480P59_COMMAND"), (217, "SET_HDMI_720P59_COMMAND"), (218, "SET_HDMI_1080I59_COMMAND"),
    (219, "SET_HDMI_1080P59_COMMAND"), (229, "SET_HDCOMPONENT_480I60_COMMAND"),
    (230, "SET_HDCOMPONENT_480P60_COMMAND"), (231, "SET_HDCOMPONENT_720P60_COMMAND"),
    (232, "SET_HDCOMPONENT_1080I60_COMMAND"), (233, "SET_HDCOMPONENT_576I50_COMMAND"),
    (234, "SET_HDCOMPONENT_576P50_COMMAND"), (235, "SET_HDCOMPONENT_720P50_COMMAND"),
    (236, "SET_HDCOMPONENT_1080I50_COMMAND"), (285, "SET_OUTPUT_NTSC_HDMI_COMMAND"),
    (286, "SET_OUTPUT_NTSC_SD_COMMAND"), (288, "SET_OUTPUT_NTSC_COMPONENT_COMMAND"),
    (290, "SET_OUTPUT_PAL_HDMI_COMMAND"), (291, "SET_OUTPUT_PAL_SD_COMMAND"),
    (293, "SET_OUTPUT_PAL_COMPONENT_COMMAND"), (298, "RESOLUTION_CONFIRMED_COMMAND"),
    (299, "RESTORE_PREVIOUS_RESOLUTION_COMMAND"), (300, "SET_FILE_DATE_COMMAND"), (301, "SET_FILE_SIZE_COMMAND"),
    (302, "SET_FILE_NAME_COMMAND"), (400, "SET_DVD_REGION_0_COMMAND"), (401, "SET_DVD_REGION_1_COMMAND"),
    (402, "SET_DVD_REGION_2_COMMAND"), (403, "SET_DVD_REGION_3_COMMAND"), (404, "SET_DVD_REGION_4_COMMAND"),
    (405, "SET_DVD_REGION_5_COMMAND"), (406, "SET_DVD_REGION_6_COMMAND"), (420, "COMPONENT_RESIZE_COMMAND"),
    (421, "HIDE_POPUP_IF_STOPPED_COMMAND"), (500, "PLAY_COMMAND"), (501, "STOP_COMMAND"), (502, "PLAY_COMMAND_2"),
    (503, "RETURN_COMMAND"), (504, "NEXT_COMMAND"), (505, "PREVIOUS_COMMAND"), (506, "INFO_COMMAND"),
    (510, "CLOSE_COMMAND"), (550, "PLAY_DISC_COMMAND"), (551, "ACTIVATE_MEDIA_SERVER_COMMAND"),
    (552, "LEAVE_MEDIA_SERVER_COMMAND"), (603, "CLEAR_RESUME_COMMAND"), (604, "WMVHD_SEARCH_COMMAND"),
    (700, "SET_MAIN_MENU_COMMAND"), (701, "SET_AUDIO_TRACK_COMMAND"), (800, "WATCH_DVB_COMMAND"),
    (801, "SCANDVB_DVBT_COMMAND"), (802, "SCANDVB_FILE_ITEM_COMMAND"), (803, "PLAY_SAMBA_COMMAND"),
    (804, "AUTO_SAMBA_COMMAND"), (807, "SHOW_SAMBA_USERID_COMMAND"), (808, "WATCH_ATSC_COMMAND"),
    (809, "SCANDVB_ATSC_COMMAND"), (900, "SHOW_HOSTNAME_POPUP_COMMAND"), (901, "VERIFY_HOSTNAME_COMMAND"),
    (902, "RESTORE_DEFAULTS_COMMAND"), (903, "STOP_TORRENT_ENTRY_COMMAND"), (904, "SHOW_BT_SETUP_COMMAND"),
    (905, "LEAVE_BT_COMMAND"), (906, "AUTO_BT_COMMAND"), (909, "SET_PREFER_NET_COMMAND"),
    (912, "LIST_POPUP_RETURN_COMMAND"), (913, "SHOW_RESET_POPUP_COMMAND"), (914, "SETUP_LANG_COMMAND"),
    (915, "BT_SETUP_APPLY"), (916, "WIRELESS_SCAN_COMMAND_QUICK"), (917, "QUICK_LIST_POPUP_RETURN_COMMAND"),
    (918, "QUICK_WIRELESS_SECURITY_COMMAND"), (919, "QUICK_VERIFY_WIRELESS_DHCP_COMMAND"),
    (920, "SETUP_FONTSIZE_COMMAND"), (921, "SETUP_PREVIEW_COMMAND_ON"), (922, "MARK_PAGE_TEXTS_COMMAND"),
    (923, "SHOW_SETUP_POPUP_COMMAND"), (924, "SHOW_PAGE_COMMAND"), (925, "SHOW_PAGE_COMMAND_2"),
    (926, "SETUP_PREVIEW_COMMAND_OFF"), (927, "SHOW_PAGE_COMMAND_SETUP_VIDEO"), (928, "SHOW_SYS_INFO_IPTOKEN"),
    (929, "START_BACK_MUSIC_COMMAND"), (930, "STOP_BACK_MUSIC_COMMAND"), (931, "START_USB_MUSIC_COMMAND"),
    (932, "HIDE_POPUP_LED_COMMAND"), (933, "UPDATE_SETTINGS_COMMAND"), (934, "SET_REPEAT_COMMAND"),
    (935, "SET_SORT_COMMAND"), (936, "REPLAY_VIDEO_COMMAND"), (937, "GENLIST_ACT_COMMAND"),
    (938, "GENLIST_UP_COMMAND"), (939, "GENLIST_DOWN_COMMAND"), (940, "SHOW_POPUP_COMMAND"),
    (941, "UPNP_TIMEOUT_COMMAND"), (942, "SET_HDMI_AUDIO_COMMAND"), (943, "GENLIST_EXIT_COMMAND"),
    (944, "HIDE_POPUP_FLUSH_COMMAND"), (945, "SLIDESHOW_FROM_HERE_COMMAND"), (946, "PHOTO_SLIDESHOW_TIME_COMMAND"),
    (947, "SECRET_POPUP_COMMAND"), (948, "PLAY_YOUTUBE_COMMAND"), (949, "LIST_ACTIVATE_ITEM_COMMAND_YT"),
    (950, "YT_USER_MANAGE_COMMAND"), (951, "YT_SET_TITLE_COMMAND"), (952, "YT_SET_TITLE2_COMMAND"),
    (953, "YT_SET_USER_COMMAND"), (954, "YT_SET_DURATION_COMMAND"), (955, "YT_SET_VIEWS_COMMAND"),
    (956, "YT_SET_RATE_COMMAND"), (957, "YT_SET_DESCRIPTION_COMMAND"),
    (1001, "SET_BACKGROUND_COMMAND"), (1002, "REMOVE_BACKGROUND_COMMAND"), (1004, "HIDE_POPUP_LED_COMMAND_2"),
    (1006, "HIDE_POPUP_LED_COMMAND_3"), (1007, "SCREENSAVER_DELAY_COMMAND"),
    (1012, "SET_QUICK_AUTH_MODE_COMMAND"),
]
# The disc menus' subtitle command: named for the WMV-HD menu reader, not one
# the controller acts on.
ALIASES = [(702, "SET_SUBTITLE_COMMAND")]

# ---- texts: key -> (English, German) ------------------------------------------
T = {}


def text(key, en, de):
    T[key] = (en, de)
    return "%%" + key + "%%"


# ---- XML helpers -------------------------------------------------------------------
def attrs(**kw):
    return " ".join("%s=%s" % (k.rstrip("_"), quoteattr(str(v))) for k, v in kw.items() if v is not None)


def events(*evs):
    if not evs:
        return ""
    out = "<eventList>"
    for name, command, link, value in evs:
        out += "<event %s/>" % attrs(name=name, command=command, link=link, value=value)
    return out + "</eventList>"


def ev(name, command, link=None, value=None):
    return (name, command, link, value)


BUTTON_SIZES = {(360, 60), (600, 60), (180, 50), (200, 48), (300, 44), (320, 36), (680, 44), (120, 48), (200, 44),
                (360, 56)}


def button(name, x, y, label, evs=(), w=240, h=60, file=None, sel=None, font=TEXT_FONT, visible=None, **kw):
    if file is None:
        if (w, h) == (240, 60):
            file, sel = "bitmaps/button.png", "bitmaps/button_sel.png"
        else:
            assert (w, h) in BUTTON_SIZES, (name, w, h)
            file, sel = "bitmaps/button_%dx%d.png" % (w, h), "bitmaps/button_%dx%d_sel.png" % (w, h)
    return "<button %s>%s</button>\n" % (
        attrs(name=name, file=file, selectedFile=sel, x=x, y=y, width=w, height=h, foregroundcolor=WHITE,
              text=label, fontfile=font, textalign="ALIGN_CENTER", zIndex=1, visible=visible, **kw), events(*evs))


def string(name, x, y, w, h, label, font=TEXT_FONT, colour=WHITE, evs=(), transparent="TRUE", **kw):
    return "<string %s>%s</string>\n" % (
        attrs(name=name, text=label, x=x, y=y, width=w, height=h, foregroundcolor=colour,
              transparentbackground=transparent, fontfile=font, **kw), events(*evs))


# ---- input fields of the setup dialogs: typed with the digit keys (FIELD)
# or on the on-screen keyboard (SELECT opens it on the field).
def field(name, x, y, w, length, kind="STRING_FIELD", keyboard=False, **kw):
    evs = [ev("OnActivate", "SHOW_SELECT_COMMAND_KEYBOARD")] if keyboard else ()
    return string(name, x, y, w, 44, "", type=kind, maxLength=length, backgroundcolor="0xFF000000",
                  outlinecolor=ORANGE, transparent="FALSE", evs=evs, **kw)
# ---- end of the input fields


def bitmap(name, file, x, y, **kw):
    return "<bitmap %s/>\n" % attrs(name=name, file=file, x=x, y=y, **kw)


def page(name, body, file="bitmaps/setup.jpg", selected=None, evs=()):
    return "<osdPage %s>%s%s</osdPage>\n" % (attrs(name=name, file=file, selectedObject=selected), events(*evs), body)


def lists(*parts):
    return "<buttonList>%s</buttonList>" % "".join(parts) if parts else ""


def strings(*parts):
    return "<stringList>%s</stringList>" % "".join(parts) if parts else ""


def bitmaps(*parts):
    return "<bitmapList>%s</bitmapList>" % "".join(parts) if parts else ""


def title(key, en, de):
    return string("Title", 80, 60, 900, 50, text(key, en, de), font=TITLE_FONT)


def hint():
    return string("Hint", 80, 660, 1000, 30, text("HINT", "Arrows choose, SELECT opens, RETURN goes back",
                                                  "Pfeile wählen, SELECT öffnet, RETURN zurück"),
                  font=SMALL_FONT, colour=DIM)


LOGO = bitmap("Logo", "bitmaps/logo.png", 1060, 40, transparentcolor="0xFF00FF", usetransparentcolor="TRUE")
USB = (bitmap("usb_logo", "bitmaps/usb_logo.png", 1170, 650) +
       bitmap("usb_logo_f2", "bitmaps/usb_logo_f2.png", 1170, 650, visible="FALSE"))
# The background music icons, beside the USB icon on the same five pages.
MUSIC = (bitmap("bg_music_logo", "bitmaps/bg_music_logo.png", 1090, 650) +
         bitmap("bg_music_logo_f2", "bitmaps/bg_music_logo_f2.png", 1090, 650, visible="FALSE"))
BACK = ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "MainPage")


def column(names, x=120, y=180, step=76, w=360):
    """Buttons one under the other: (name, key, en, de, events)."""
    out = []
    for i, (name, key, en, de, evs) in enumerate(names):
        out.append(button(name, x, y + i * step, text(key, en, de), evs, w=w))
    return out


def choice_page(name, key, en, de, parent, choices, label=True):
    """A setup choice page: "Label1" shows the current value (the output
    resolutions show theirs on the setup page only); one button a choice."""
    current = [string("Label1", 560, 180, 600, 40, text("CURRENT", "Current: ", "Aktuell: "), colour=ORANGE)]
    body = strings(title(key, en, de), *(current if label else []), hint())
    rows = []
    for i, (cname, ckey, cen, cde, command, value) in enumerate(choices):
        rows.append(button(cname, 120, 180 + i * 70, text(ckey, cen, cde),
                           [ev("OnActivate", command, None, value)], w=360, h=56))
    return page(name, lists(*rows) + body + bitmaps(LOGO), selected=choices[0][0],
                evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", parent)])


def setup_page(name, key, en, de, rows):
    """A setup page: one value-carrying button a setting, linking to its choice
    page, or showing its popup (the object command shows pages only)."""
    out = []
    for i, (bname, bkey, ben, bde, link) in enumerate(rows):
        command = "SHOW_POPUP_COMMAND" if link.endswith("Popup") else "ACTIVATE_OBJECT_COMMAND"
        out.append(button(bname, 120, 180 + i * 76, text(bkey, ben, bde), [ev("OnActivate", command, link)], w=600))
    return page(name, lists(*out) + strings(title(key, en, de), hint()) + bitmaps(LOGO), selected=rows[0][0],
                evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "Setup_page")])


def file_list_page(name, key, en, de, list_name, ltype="LISTTYPE_FILE", list_evs=(), evs=None):
    list_attrs = attrs(
        name=list_name, type=ltype, x=80, y=LIST_TOP, width=760, height=LIST_HEIGHT, backgroundcolor="0x90000000",
        foregroundcolor=WHITE, outlinecolor=ORANGE, fontfile=TEXT_FONT, iconWidth=32, iconheight=32,
        scrollIndicator="bitmaps/arrow.png", scrollIndicatorWidth=32)
    if list_evs:
        body = "<Lists><list %s>%s</list></Lists>" % (list_attrs, events(*list_evs))
    else:
        body = "<Lists><list %s/></Lists>" % list_attrs
    info = strings(title(key, en, de),
                   string("FileName", 880, LIST_TOP, 360, 30, text("FILE_NAME", "Name", "Name"),
                          evs=[ev("OnUpdate", "SET_FILE_NAME_COMMAND")]),
                   string("FileSize", 880, LIST_TOP + 40, 360, 30, text("FILE_SIZE", "Size", "Größe"),
                          evs=[ev("OnUpdate", "SET_FILE_SIZE_COMMAND")]),
                   string("FileDate", 880, LIST_TOP + 80, 360, 30, text("FILE_DATE", "Date", "Datum"),
                          evs=[ev("OnUpdate", "SET_FILE_DATE_COMMAND")]),
                   hint())
    return page(name, body + info + bitmaps(LOGO, USB, MUSIC), file="bitmaps/list.jpg", selected=list_name,
                evs=evs or [BACK])


# The list pages' background draws its header line at y 150: the boxes and
# the texts beside them start below it.
LIST_TOP, LIST_HEIGHT = 170, 440

# ---- pages --------------------------------------------------------------------------
PAGES = []
PAGES.append(page("MainPage", lists(*column([
    ("VideoButton", "MAIN_VIDEO", "Video", "Video",
     [ev("OnActivate", "SHOW_SELECT_COMMAND_MAIN_VIDEO", "Server_list_page")]),
    ("MusicButton", "MAIN_MUSIC", "Music", "Musik",
     [ev("OnActivate", "SHOW_SELECT_COMMAND_MAIN_MUSIC", "Server_list_page")]),
    ("PhotoButton", "MAIN_PHOTO", "Photo", "Foto",
     [ev("OnActivate", "SHOW_SELECT_COMMAND_MAIN_PHOTO", "Server_list_page")]),
    ("ServicesButton", "MAIN_SERVICES", "Services", "Dienste",
     [ev("OnActivate", "SHOW_PAGE_COMMAND_SERVICE", "Serv_general_page")]),
    ("SetupButton", "MAIN_SETUP", "Setup", "Einstellungen",
     [ev("OnActivate", "SHOW_PAGE_COMMAND_SETUP", "Setup_page")]),
], y=190, step=80, w=240)) + strings(
    string("MainTitle", 120, 90, 700, 50, text("MAIN_TITLE", "Kelvaro Media Player", "Kelvaro Mediaplayer"),
           font=TITLE_FONT),
    # On the pages' hint line, below the popups (the keyboard ends at 660).
    string("MainHint", 120, 660, 900, 30, text("MAIN_HINT", "Use the arrow keys to choose, SELECT to open",
                                               "Mit den Pfeiltasten wählen, mit SELECT öffnen"),
           font=SMALL_FONT, colour=DIM)) + bitmaps(LOGO, USB, MUSIC),
    file="bitmaps/background.jpg", selected="VideoButton"))
# The splash picture carries the logo itself.
PAGES.append(page("SplashPage", "", file="bitmaps/splash.jpg"))
PAGES.append(page("LanguagePage", strings(title("LANGUAGE_TITLE", "Language", "Sprache"), hint()) +
                  "<Lists><list %s><listItems>%s</listItems></list></Lists>" % (
                      attrs(name="LanguageList", type="LISTTYPE_STATIC", x=120, y=180, width=420, height=200,
                            backgroundcolor="0x90000000", foregroundcolor=WHITE, outlinecolor=ORANGE,
                            fontfile=TEXT_FONT),
                      "".join("<item %s>%s</item>" % (attrs(text=text(k, en, de)),
                                                      events(ev("OnActivate", "SETUP_LANG_COMMAND", None, v)))
                              for k, en, de, v in [("LANGUAGE_EN", "English", "English", "EN"),
                                                   ("LANGUAGE_DE", "Deutsch", "Deutsch", "DE")])),
                  selected="LanguageList"))
PAGES.append(page("Server_list_page", strings(title("SERVER_TITLE", "Media servers", "Medienserver"), hint()) +
                  "<Lists><list %s>%s</list></Lists>" % (attrs(
                      name="ServerList", type="LISTTYPE_DYNAMIC", x=80, y=LIST_TOP, width=760, height=LIST_HEIGHT,
                      backgroundcolor="0x90000000", foregroundcolor=WHITE, outlinecolor=ORANGE, fontfile=TEXT_FONT,
                      iconWidth=32, iconheight=32),
                      # A row's data word names its source; the main activation
                      # runs the event of that source.
                      events(ev("OnActivate", "LIST_ACTIVATE_MAIN_COMMAND"),
                             ev("OnActivateMediaServer", "ACTIVATE_MEDIA_SERVER_COMMAND"),
                             ev("OnActivateDisc", "PLAY_DISC_COMMAND"),
                             ev("OnActivateSamba", "PLAY_SAMBA_COMMAND"))) +
                  lists(button("LocalSourceButton", 900, LIST_TOP, text("SOURCE_USB", "USB storage", "USB-Speicher"),
                               [ev("OnActivate", "ACTIVATE_OBJECT_COMMAND", "LocalFileListPage")], w=300, h=44),
                        button("SambaSourceButton", 900, LIST_TOP + 76, text("SOURCE_SAMBA", "Network shares", "Netzfreigaben"),
                               [ev("OnActivate", "PLAY_SAMBA_COMMAND")], w=300, h=44)) + bitmaps(LOGO, USB, MUSIC),
                  file="bitmaps/list.jpg", selected="ServerList", evs=[BACK]))
PAGES.append(page("Serv_TV_page", strings(title("SERV_TV_TITLE", "Television", "Fernsehen"), hint()) +
                  lists(*column([
                      ("WatchDvbButton", "WATCH_DVB", "Watch DVB-T", "DVB-T ansehen", [ev("OnActivate", "WATCH_DVB_COMMAND")]),
                      ("ScanDvbButton", "SCAN_DVB", "Scan DVB-T channels (8 MHz)", "DVB-T-Sender suchen (8 MHz)",
                       [ev("OnActivate", "SCANDVB_DVBT_COMMAND", None, "8")]),
                      ("ScanDvb7Button", "SCAN_DVB7", "Scan DVB-T channels (7 MHz)", "DVB-T-Sender suchen (7 MHz)",
                       [ev("OnActivate", "SCANDVB_DVBT_COMMAND", None, "7")]),
                      ("ScanDvb6Button", "SCAN_DVB6", "Scan DVB-T channels (6 MHz)", "DVB-T-Sender suchen (6 MHz)",
                       [ev("OnActivate", "SCANDVB_DVBT_COMMAND", None, "6")]),
                      ("ScanAtscButton", "SCAN_ATSC", "Scan ATSC channels", "ATSC-Sender suchen",
                       [ev("OnActivate", "SCANDVB_ATSC_COMMAND")]),
                      ("WatchAtscButton", "WATCH_ATSC", "Watch ATSC", "ATSC ansehen", [ev("OnActivate", "WATCH_ATSC_COMMAND")]),
                      ("ScanFileButton", "SCAN_DVB_FILE", "Scan from a channel list file",
                       "Sender nach einer Frequenzliste suchen",
                       [ev("OnActivate", "SHOW_DVB_SCAN_PAGE_COMMAND", "Serv_DVB_scan_page")]),
                  ], y=172, step=64, w=600)) + bitmaps(LOGO), selected="WatchDvbButton",
                  evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "Serv_general_page")]))
PAGES.append(page("Serv_general_page", strings(title("SERV_TITLE", "Services", "Dienste"), hint()) +
                  lists(*column([
                      ("ServTvButton", "SERV_TV", "Television", "Fernsehen",
                       [ev("OnActivate", "ACTIVATE_OBJECT_COMMAND", "Serv_TV_page")]),
                      ("ServYoutubeButton", "SERV_YOUTUBE", "Video site", "Videoportal",
                       [ev("OnActivate", "PLAY_YOUTUBE_COMMAND")]),
                      ("ServBtButton", "SERV_BT", "Downloads", "Downloads",
                       [ev("OnActivate", "SHOW_BT_SETUP_COMMAND", "Serv_BT_Popup")]),
                      ("ServSambaButton", "SERV_SAMBA", "Network shares", "Netzfreigaben",
                       [ev("OnActivate", "AUTO_SAMBA_COMMAND")]),
                      ("ServSambaUsersButton", "SERV_SAMBA_USERS", "Share users", "Freigabe-Benutzer",
                       [ev("OnActivate", "SHOW_SAMBA_USERID_COMMAND", "SAMBA_SERVER_USERID_Popup")]),
                      ("ServInfoButton", "SERV_INFO", "System information", "Systeminformation",
                       [ev("OnActivate", "SHOW_SYS_INFO_VERSION", None, "0")]),
                  ], w=600)) + bitmaps(LOGO), selected="ServTvButton", evs=[BACK]))


def out_menu(name, key, en, de, rows):
    items = "<menuitem %s/>" % attrs(name=name + "Title", text=text(key, en, de), index=0)
    for i, (iname, ikey, ien, ide, command) in enumerate(rows, start=1):
        items += "<menuitem %s><buttonList>%s</buttonList></menuitem>" % (
            attrs(name=iname, text=text(ikey, ien, ide), index=i),
            button("B" + iname, 700, 200 + i * 50, text(ikey, ien, ide), [ev("OnActivate", command)], w=300, h=44))
    return "<menu %s><menuitemList>%s</menuitemList></menu>" % (
        attrs(name=name, x=680, y=180, width=340, height=360, visible="FALSE", backgroundcolor=PANEL,
              foregroundcolor=WHITE, outlinecolor=ORANGE, menuOutlineColor=BLUE, fontfile=TEXT_FONT), items)


setup_items = [("SetupSystem", "SETUP_SYSTEM", "System", "System", "Setup_s"),
               ("SetupPlayer", "SETUP_PLAYER", "Player", "Wiedergabe", "Setup_p"),
               ("SetupNetwork", "SETUP_NETWORK", "Network", "Netzwerk", "Setup_n"),
               ("SetupAudio", "SETUP_AUDIO", "Audio", "Ton", "Setup_a"),
               ("SetupTv", "SETUP_TV", "Television", "Fernseher", "Setup_t"),
               ("SetupVideo", "SETUP_VIDEO", "Video output", "Videoausgang", None),
               ("SetupGeneral", "SETUP_GENERAL", "General", "Allgemein", "Setup_general_page")]
menu_items = ""
for i, (n, k, en, de, link) in enumerate(setup_items):
    evl = [ev("OnActivate", "ACTIVATE_OBJECT_COMMAND", link)] if link else [ev("OnActivate", "SHOW_PAGE_COMMAND_SETUP_VIDEO")]
    menu_items += "<menuitem %s>%s</menuitem>" % (attrs(name=n, text=text(k, en, de), index=i), events(*evl))
setup_menu = "<menu %s><menuitemList>%s</menuitemList></menu>" % (
    attrs(name="SetupMenu", x=120, y=180, width=480, height=360, backgroundcolor=PANEL, foregroundcolor=WHITE,
          outlinecolor=ORANGE, menuOutlineColor=BLUE, fontfile=TEXT_FONT), menu_items)
# The setup page of the root (it holds the video-output menus). The general
# setup page is a page of its own: a page matches the first fixed name it
# equals, so the two names must differ.
PAGES.append(page("Setup_page", "<menuList>%s%s%s</menuList>" % (
    setup_menu,
    out_menu("NTSCVideoSettingsMenu", "OUT_NTSC", "NTSC outputs", "NTSC-Ausgänge", [
        ("OutNtscHdmi", "OUT_HDMI", "HDMI", "HDMI", "SET_OUTPUT_NTSC_HDMI_COMMAND"),
        ("OutNtscComp", "OUT_COMPONENT", "Component", "Komponente", "SET_OUTPUT_NTSC_COMPONENT_COMMAND"),
        ("OutNtscSd", "OUT_SD", "Composite", "Composite", "SET_OUTPUT_NTSC_SD_COMMAND")]),
    out_menu("PALVideoSettingsMenu", "OUT_PAL", "PAL outputs", "PAL-Ausgänge", [
        ("OutPalHdmi", "OUT_HDMI", "HDMI", "HDMI", "SET_OUTPUT_PAL_HDMI_COMMAND"),
        ("OutPalComp", "OUT_COMPONENT", "Component", "Komponente", "SET_OUTPUT_PAL_COMPONENT_COMMAND"),
        ("OutPalSd", "OUT_SD", "Composite", "Composite", "SET_OUTPUT_PAL_SD_COMMAND")])) +
    strings(title("SETUP_TITLE", "Setup", "Einstellungen"), hint()) + bitmaps(LOGO),
    selected="SetupMenu", evs=[BACK]))
PAGES.append(page("Setup_general_page", strings(title("SETUP_GENERAL_TITLE", "General", "Allgemein"), hint()) +
                  lists(*column([
                      ("HostnameButton", "HOSTNAME", "Player name", "Gerätename",
                       [ev("OnActivate", "SHOW_HOSTNAME_POPUP_COMMAND", "SetupHostnamePopup", "Setup_general_page")]),
                      ("UpgradeButton", "UPGRADE", "Upgrade", "Aktualisierung",
                       [ev("OnActivate", "SHOW_POPUP_COMMAND", "SetupUpgradePopup")]),
                      ("DefaultsButton", "DEFAULTS", "Factory settings", "Werkseinstellungen",
                       [ev("OnActivate", "RESTORE_DEFAULTS_COMMAND")]),
                  ], w=600)) + bitmaps(LOGO), selected="HostnameButton",
                  evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "Setup_page")]))
PAGES.append(setup_page("Setup_s", "SETUP_SYSTEM_TITLE", "System", "System", [
    ("setup_system_language", "SETUP_LANGUAGE", "Language: ", "Sprache: ", "Setup_s_lang"),
    # Parental control and system information.
    ("setup_system_parental", "SETUP_PARENTAL", "Parental control", "Kindersicherung", "Setup_s_parental"),
    ("setup_system_info", "SETUP_SYSINFO", "System information", "Systeminformation", "Setup_s_info")]))


# ---- parental control and system information pages ----
def rows_page(name, key, en, de, parent, rows, label=False):
    """Buttons one under the other (LEFT and RIGHT activate on setup pages):
    (name, key, en, de, events); with `label`, "Label1" shows the current
    value beside them."""
    out = []
    for i, (bname, bkey, ben, bde, evs) in enumerate(rows):
        out.append(button(bname, 120, 176 + i * 48, text(bkey, ben, bde), evs, w=300, h=44))
    current = [string("Label1", 480, 180, 680, 40, text("CURRENT", "Current: ", "Aktuell: "), colour=ORANGE)] \
        if label else []
    return page(name, lists(*out) + strings(title(key, en, de), *current, hint()) + bitmaps(LOGO),
                selected=rows[0][0], evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", parent)])


# ---- end of parental control and system information pages ----
LANGS = [("LangEn", "LANGUAGE_EN", "English", "English", "SETUP_LANG_COMMAND", "EN"),
         ("LangDe", "LANGUAGE_DE", "Deutsch", "Deutsch", "SETUP_LANG_COMMAND", "DE")]
PAGES.append(choice_page("Setup_s_lang", "SETUP_LANGUAGE_TITLE", "Language", "Sprache", "Setup_s", LANGS))
PAGES.append(choice_page("Setup_s_lang_2", "SETUP_LANGUAGE_TITLE", "Language", "Sprache", "Setup_s", LANGS))
PAGES.append(setup_page("Setup_p", "SETUP_PLAYER_TITLE", "Player", "Wiedergabe", [
    ("setup_player_preview", "SETUP_PREVIEW", "Previews: ", "Vorschau: ", "Setup_p_preview"),
    ("setup_player_slidetime", "SETUP_SLIDETIME", "Slide time: ", "Bilddauer: ", "Setup_p_slidetime"),
    ("setup_player_screensaver_wait_time", "SETUP_SAVER", "Screen saver: ", "Schoner nach: ",
     "Setup_p_screensaver_wait_time")]))
PAGES.append(choice_page("Setup_p_preview", "SETUP_PREVIEW_TITLE", "Previews", "Vorschau", "Setup_p", [
    ("PreviewOn", "ON", "On", "Ein", "SETUP_PREVIEW_COMMAND_ON", None),
    ("PreviewOff", "OFF", "Off", "Aus", "SETUP_PREVIEW_COMMAND_OFF", None)]))
PAGES.append(choice_page("Setup_p_slidetime", "SETUP_SLIDETIME_TITLE", "Slide time", "Bilddauer", "Setup_p", [
    ("Slide%d" % s, "SECONDS_%d" % s, "%d seconds" % s, "%d Sekunden" % s, "PHOTO_SLIDESHOW_TIME_COMMAND", str(s))
    for s in (3, 5, 10, 20)]))
PAGES.append(choice_page("Setup_p_screensaver_wait_time", "SETUP_SAVER_TITLE", "Screen saver", "Bildschirmschoner",
                         "Setup_p", [("SaverOff", "OFF", "Off", "Aus", "SCREENSAVER_DELAY_COMMAND", "0")] + [
    ("Saver%d" % m, "MINUTES_%d" % m, "%d minute%s" % (m, "" if m == 1 else "s"), "%d Minute%s" % (m, "" if m == 1 else "n"),
     "SCREENSAVER_DELAY_COMMAND", str(m * 60))
    for m in (1, 5, 10)]))
# ---- network setup page: addresses, preferred network, shares
PAGES.append(setup_page("Setup_n", "SETUP_NETWORK_TITLE", "Network", "Netzwerk", [
    ("setup_network_wire", "SETUP_WIRE", "Wired: ", "Kabel: ", "SetupIPPopup"),
    ("setup_network_wireless", "SETUP_WIRELESS", "Wireless: ", "Funk: ", "SetupWirelessPopup"),
    ("setup_network_prefer", "SETUP_PREFER", "Preferred network: ", "Bevorzugtes Netz: ", "Setup_n_prefer"),
    ("setup_network_samba_name", "SETUP_SAMBA_NAME", "Share by name", "Freigabe nach Name", "Serv_SAMBA_c_Popup"),
    ("setup_network_samba_ip", "SETUP_SAMBA_IP", "Share by address", "Freigabe nach Adresse", "Serv_SAMBA_ip_Popup")]))
# ---- end of the network setup page
PAGES.append(setup_page("Setup_a", "SETUP_AUDIO_TITLE", "Audio", "Ton", [
    ("setup_audio_optical", "SETUP_OPTICAL", "Digital output: ", "Digitalausgang: ", "Setup_a_opt"),
    ("setup_audio_hdmi", "SETUP_HDMI_AUDIO", "HDMI audio: ", "HDMI-Ton: ", "Setup_a_hdmi")]))
PAGES.append(choice_page("Setup_a_opt", "SETUP_OPTICAL_TITLE", "Digital output", "Digitalausgang", "Setup_a", [
    ("AudioPcm", "AUDIO_PCM", "PCM", "PCM", "SET_ANALOG_DPCM_COMMAND", None),
    ("AudioRaw", "AUDIO_RAW", "Encoded", "Codiert", "SET_ENCODED_DIGITAL_COMMAND", None)]))
# HDMI audio: every choice of the sample-rate table, in two columns.
PAGES.append(rows_page("Setup_a_hdmi", "SETUP_HDMI_AUDIO_TITLE", "HDMI audio", "HDMI-Ton", "Setup_a", [
    ("Hdmi%s" % code, "HDMI_AUDIO_%s" % code, label, label, [ev("OnActivate", "SET_HDMI_AUDIO_COMMAND", "Setup_a", code)])
    for code, label in [("1", "32 kHz"), ("2", "44.1 kHz"), ("3", "48 kHz"), ("4", "88.2 kHz"), ("5", "96 kHz"),
                        ("6", "176.4 kHz"), ("7", "192 kHz"), ("8", "48 kHz 16 bit"), ("9", "192 kHz 16 bit")]], label=True))
PAGES.append(setup_page("Setup_t", "SETUP_TV_TITLE", "Television", "Fernseher", [
    ("setup_tv_standard", "SETUP_TV_STD", "Standard: ", "Norm: ", "Setup_t_std"),
    ("setup_tv_format", "SETUP_TV_FORMAT", "Picture: ", "Bildformat: ", "Setup_t_format")]))
PAGES.append(choice_page("Setup_t_std", "SETUP_TV_STD_TITLE", "TV standard", "Fernsehnorm", "Setup_t", [
    ("StdNtsc", "TV_NTSC", "NTSC", "NTSC", "TV_NTSC_COMMAND", None),
    ("StdPal", "TV_PAL", "PAL", "PAL", "TV_PAL_COMMAND", None)]))
PAGES.append(choice_page("Setup_t_format", "SETUP_TV_FORMAT_TITLE", "Picture format", "Bildformat", "Setup_t", [
    ("FmtLetterbox", "TV_LETTERBOX", "4:3 letterbox", "4:3 Letterbox", "TV_4_3LETTERBOX_COMMAND", None),
    ("FmtPanscan", "TV_PANSCAN", "4:3 pan and scan", "4:3 Pan-Scan", "TV_4_3PANSCAN_COMMAND", None),
    ("Fmt169", "TV_WIDE", "16:9", "16:9", "TV_16_9_COMMAND", None)]))
for std, sd, hdmi, comp in [("ntsc", "480p", [("480I59", "480i"), ("480P59", "480p"), ("720P59", "720p"),
                                               ("1080I59", "1080i"), ("1080P59", "1080p")],
                             [("480I60", "480i"), ("480P60", "480p"), ("720P60", "720p"), ("1080I60", "1080i")]),
                            ("pal", "576p", [("576I50", "576i"), ("576P50", "576p"), ("720P50", "720p"),
                                              ("1080I50", "1080i"), ("1080P50", "1080p")],
                             [("576I50", "576i"), ("576P50", "576p"), ("720P50", "720p"), ("1080I50", "1080i")])]:
    S = std.upper()
    PAGES.append(setup_page("Setup_c_" + std, "SETUP_VIDEO_%s_TITLE" % S, "Video output (%s)" % S,
                            "Videoausgang (%s)" % S, [
        ("Setup_c_conn_%s_hdmi" % std, "CONN_HDMI", "HDMI: ", "HDMI: ", "Setup_c_%s_HDMI" % std),
        ("Setup_c_conn_%s_comp" % std, "CONN_COMPONENT", "Component: ", "Komponente: ", "Setup_c_%s_comp" % std),
        ("Setup_c_conn_%s_std" % std, "CONN_SD", "Composite: ", "Composite: ", "Setup_c_" + std)]))
    PAGES.append(choice_page("Setup_c_%s_HDMI" % std, "SETUP_HDMI_%s_TITLE" % S, "HDMI resolution",
                             "HDMI-Auflösung", "Setup_c_" + std, [
        ("Hdmi" + S + r, "RES_" + label.upper(), label, label, "SET_HDMI_%s_COMMAND" % r, None) for r, label in hdmi],
        label=False))
    PAGES.append(choice_page("Setup_c_%s_comp" % std, "SETUP_COMP_%s_TITLE" % S, "Component resolution",
                             "Komponenten-Auflösung", "Setup_c_" + std, [
        ("Comp" + S + r, "RES_" + label.upper(), label, label, "SET_HDCOMPONENT_%s_COMMAND" % r, None)
        for r, label in comp], label=False))
# Setup pages are found by name prefix in table order: the root's setup
# page ("Setup_page") must come after the player's pages ("Setup_p...").
_setup_root = next(i for i, p in enumerate(PAGES) if 'name="Setup_page"' in p)
_player_last = max(i for i, p in enumerate(PAGES) if 'name="Setup_p' in p and 'name="Setup_page"' not in p)
PAGES.insert(_player_last, PAGES.pop(_setup_root))
# A file list's selection moves run its "OnSelect": the strings beside it
# show the focused file's name, size and date (or time).
FILE_LIST_EVENTS = [ev("OnActivate", "LIST_ACTIVATE_ITEM_COMMAND"), ev("OnSelect", "LIST_UPDATE_ITEM_INFO_COMMAND")]
# Go-up at the top of a local folder leads back to the device list.
PAGES.append(file_list_page("LocalFileListPage", "LOCAL_TITLE", "Files", "Dateien", "FileList",
                            list_evs=FILE_LIST_EVENTS,
                            evs=[BACK, ev("OnGOUP", "ACTIVATE_OBJECT_COMMAND", "Server_list_page")]))


# The video site: the list right of the thumbnail (x 100, y 250, 300 x 300),
# the focused video's strings under it (commands 951-957, the title's second
# half in the string after the first), the rating pictures beside the category.
def youtube_page():
    list_attrs = attrs(
        name="YoutubeList", type="LISTTYPE_FILE", x=440, y=LIST_TOP, width=800, height=280,
        backgroundcolor="0x90000000", foregroundcolor=WHITE, outlinecolor=ORANGE, fontfile=TEXT_FONT, iconWidth=32,
        iconheight=32, scrollIndicator="bitmaps/arrow.png", scrollIndicatorWidth=32)
    body = "<Lists><list %s>%s</list></Lists>" % (list_attrs, events(*FILE_LIST_EVENTS_YT))

    def info(name, x, y, w, command, h=30, font=TEXT_FONT):
        return string(name, x, y, w, h, "", font=font, evs=[ev("OnUpdate", command)])
    texts = strings(title("YOUTUBE_TITLE", "Video site", "Videoportal"),
                    info("YtTitle", 440, 460, 800, "YT_SET_TITLE_COMMAND"),
                    info("YtTitle2", 440, 490, 800, "YT_SET_TITLE2_COMMAND"),
                    info("YtUser", 440, 522, 390, "YT_SET_USER_COMMAND", font=SMALL_FONT),
                    info("YtDuration", 840, 522, 190, "YT_SET_DURATION_COMMAND", font=SMALL_FONT),
                    info("YtViews", 1040, 522, 200, "YT_SET_VIEWS_COMMAND", font=SMALL_FONT),
                    info("YtCategory", 440, 552, 390, "YT_SET_RATE_COMMAND", font=SMALL_FONT),
                    info("YtDescription", 440, 584, 800, "YT_SET_DESCRIPTION_COMMAND", h=60, font=SMALL_FONT),
                    hint())
    rates = "".join(bitmap("yt_rate%d" % n, "bitmaps/yt_rate%d.png" % n, 840, 555, visible="FALSE")
                    for n in range(6))
    marks = bitmap("youtube_text", "bitmaps/youtube_text.png", 100, 190)
    return page("YoutubePage", body + texts + bitmaps(LOGO, USB, MUSIC, marks, rates), file="bitmaps/list.jpg",
                selected="YoutubeList", evs=[BACK])


FILE_LIST_EVENTS_YT = [ev("OnActivate", "LIST_ACTIVATE_ITEM_COMMAND_YT"), ev("OnSelect", "LIST_UPDATE_ITEM_INFO_COMMAND")]
PAGES.append(youtube_page())
PAGES.append(file_list_page("DLNAServerFileList", "DLNA_TITLE", "Media server", "Medienserver", "DLNAFileList",
                            list_evs=FILE_LIST_EVENTS))
PAGES.append(page("ScreenSaverPage", bitmaps(bitmap("SaverLogo", "bitmaps/saver_logo.png", 480, 312)),
                  file="bitmaps/saver.jpg"))


# ---- popups -----------------------------------------------------------------------------
def popup(name, body, x=400, y=240, file="bitmaps/popup.png", selected=None, evs=()):
    return "<popup %s>%s%s</popup>\n" % (attrs(name=name, file=file, x=x, y=y, selectedObject=selected,
                                                usetransparentcolor="FALSE"), events(*evs), body)


def ok_cancel(x, y, ok=("HIDE_POPUP_COMMAND", None), cancel=("HIDE_POPUP_COMMAND", None), prefix="", okValue=None,
              okUp=None):
    return (button(prefix + "OkButton", x + 20, y, text("OK", "OK", "OK"), [ev("OnActivate", ok[0], ok[1], okValue)],
                   w=180, h=50, keyup=okUp) +
            button(prefix + "CancelButton", x + 240, y, text("CANCEL", "Cancel", "Abbrechen"),
                   [ev("OnActivate", cancel[0], cancel[1])], w=180, h=50))


def simple_popup(name, key, en, de, bkey, ben, bde, command="HIDE_POPUP_COMMAND", link=None, two=True):
    body = strings(string("Caption", 420, 260, 440, 40, text(key, en, de), textalign="ALIGN_CENTER"),
                   string("Text", 420, 310, 440, 40, text(bkey, ben, bde), font=SMALL_FONT, colour=DIM,
                          textalign="ALIGN_CENTER"))
    buttons = ok_cancel(400, 400, ok=(command, link)) if two else button(
        "OkButton", 550, 400, text("OK", "OK", "OK"), [ev("OnActivate", command, link)], w=180, h=50)
    return popup(name, body + lists(buttons), selected="OkButton")


POPUPS = []
POPUPS.append(popup("MessageBoxPopup", strings(
    string("MessageCaption", 420, 260, 440, 40, text("MESSAGE_CAPTION", "Message", "Meldung"), maxLength=60,
           textalign="ALIGN_CENTER")) + lists(
    button("MessageOk", 440, 400, text("MESSAGE_OK", "OK", "OK"), [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=180, h=50),
    button("MessageCancel", 660, 400, text("MESSAGE_CANCEL", "Cancel", "Abbrechen"),
           [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=180, h=50)), selected="MessageOk"))


# ---- on-screen keyboard: the key caps are the popup's picture, each under
# its cell of the controller's keyboard map (origin 60, 300 on the OSD); the
# picture starts 120 pixels above the keys for the title and the typed text.
def keyboard(name, picture):
    out = [string("KeyboardTitle", 80, 190, 760, 40, text("KB_TITLE", "Enter text", "Text eingeben"),
                  font=TITLE_FONT),
           string("KeyboardInput", 80, 240, 760, 44, "", type="STRING_LANG", maxLength=26,
                  backgroundcolor="0xFF000000", outlinecolor=ORANGE, transparent="FALSE")]
    return popup(name, strings(*out), x=60, y=180, file="bitmaps/%s" % picture,
                 evs=[ev("OnReturn", "SHOW_DESELECT_COMMAND_KEYBOARD")])


POPUPS.append(keyboard("Keyboard_b_Popup", "keyboard_b.png"))
POPUPS.append(keyboard("Keyboard_l_Popup", "keyboard_l.png"))
# ---- end of the on-screen keyboard
# The progress popup: its button 0 blinks while the action runs. The
# upgrade draws its bar at x 200-700, y 400-410: the texts stand above it
# and the button beside it, on the screen-wide popup.
POPUPS.append(popup("ProgressBoxPopup", strings(
    string("Caption", 200, 310, 500, 36, text("PROGRESS", "Working...", "Bitte warten...")),
    string("Body", 200, 350, 500, 36, "", font=SMALL_FONT)) + lists(
    button("ProgressBusy", 820, 341, "...", w=200, h=48)), x=140, y=290, file="bitmaps/popup_wide.png"))
# Media information: five strings, 28 buttons (the repeat mark at 6, the
# time-line segments at 7-26, the seven state buttons at 0-5 and 27). The
# popup ends above the pages' hint line (y 660).
MI_Y = 450
mi_strings = strings(*[string(n, 160 + i * 0, 520 + i * 0, 10, 10, "", font=SMALL_FONT) for i, n in []] + [
    string("file_name", 160, MI_Y + 20, 700, 30, text("MI_FILE", "File", "Datei")),
    string("file_size", 880, MI_Y + 20, 240, 30, "", font=SMALL_FONT),
    string("current_time", 160, MI_Y + 100, 160, 30, "00:00:00", font=SMALL_FONT, type="STRING_TIME_HMS"),
    string("end_time", 980, MI_Y + 100, 160, 30, "00:00:00", font=SMALL_FONT, type="STRING_TIME_HMS"),
    string("speed", 880, MI_Y + 60, 120, 30, "", font=SMALL_FONT)])
# Button 6 is the repeat mark and 7-26 the time line; the seventh state
# symbol is button 27 (the popup reads them by name).
states = [("state_play", "\u25b6"), ("state_pause", "II"), ("state_stop", "\u25a0"), ("state_ff", "\u25b6\u25b6"),
          ("state_fr", "\u25c0\u25c0"), ("state_skip_f", "\u25b6|")]
mi_buttons = []
for i, (s, symbol) in enumerate(states):
    mi_buttons.append(button(s, 160 + i * 56, MI_Y + 140, text(s.upper(), symbol, symbol), w=48, h=48,
                             file="bitmaps/state.png", sel="bitmaps/state_on.png", font=SMALL_FONT))
mi_buttons.append(button("repeat_mark", 560, MI_Y + 140, text("REPEAT", "Repeat", "Wiederh."), w=120, h=48,
                         font=SMALL_FONT))
for i in range(20):
    mi_buttons.append(button("segment_%d" % i, 330 + i * 32, MI_Y + 112, "", w=30, h=12, file="bitmaps/segment.png",
                             sel="bitmaps/segment_on.png"))
mi_buttons.append(button("state_skip_r", 496, MI_Y + 140, text("STATE_SKIP_R", "|\u25c0", "|\u25c0"), w=48, h=48,
                         file="bitmaps/state.png", sel="bitmaps/state_on.png", font=SMALL_FONT))
POPUPS.append(popup("MediaInfoPopup", mi_strings + lists(*mi_buttons), x=140, y=MI_Y, file="bitmaps/popup_wide.png"))
# The service items one under the other, named after what they do: only UP,
# DOWN and SELECT reach them.
SECRET_ITEMS = [("HDMI modes", "HDMI-Modi"), ("All messages", "Alle Meldungen"), ("All screens", "Alle Seiten"),
                ("Play URL", "URL abspielen"), ("Server log", "Server-Log"), ("Log package", "Log-Paket"),
                ("Flash test", "Flash-Test")]
POPUPS.append(popup("SecretFuncPopup", strings(string("SecretTitle", 300, 150, 680, 40,
                                                      text("SECRET", "Service", "Service"), textalign="ALIGN_CENTER")) +
                    lists(*[button("Secret%d" % i, 490, 156 + i * 52, text("SECRET_%d" % i, *SECRET_ITEMS[i - 1]),
                                   [ev("OnActivate", "SECRET_POPUP_COMMAND", None, str(i))], w=300, h=44)
                            for i in range(1, 8)]), x=280, y=130, file="bitmaps/popup_large.png", selected="Secret1"))
# Text message boxes: "Caption" and rows "Line<r><c>" of label and value.
def text_box_popup(name, key, en, de):
    rows = [string("Caption", 300, 150, 680, 40, text(key, en, de), font=TITLE_FONT, maxLength=40)]
    for r in range(7):
        for c in range(2):
            rows.append(string("Line%d%d" % (r, c), 300 + c * 300, 200 + r * 40, 300 if c == 0 else 380, 36, " ",
                               font=SMALL_FONT, maxLength=40))
    return popup(name, strings(*rows) + lists(button("OkButton", 540, 500, text("OK", "OK", "OK"),
                                                     [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=200, h=48)),
                 x=280, y=130, file="bitmaps/popup_large.png", selected="OkButton")


POPUPS.append(text_box_popup("NewMessagePopup", "NEWMSG", "Message", "Meldung"))
POPUPS.append(text_box_popup("NewMessagePopup2", "NEWMSG2", "Information", "Information"))
# ---- end of text message boxes and parental popups ----
# ---- download limits: three numbers typed with the digit keys.
POPUPS.append(popup("Serv_BT_Setup_Popup", strings(
    string("Caption", 300, 144, 680, 40, text("BT_SETUP", "Download setup", "Download-Einstellungen"), font=TITLE_FONT),
    *[x for i, (k, en, de) in enumerate([("BT_LINKS", "Connections", "Verbindungen"),
                                          ("BT_UPLOAD", "Upload (KB/s)", "Hochladen (KB/s)"),
                                          ("BT_DOWNLOAD", "Download (KB/s)", "Herunterladen (KB/s)")])
      for x in (string("BtLabel%d" % i, 300, 210 + i * 60, 300, 44, text(k, en, de)),
                field("input%d" % i, 620, 210 + i * 60, 200, 10, keydown="OkButton" if i == 2 else None))]) +
    lists(ok_cancel(400, 470, ok=("BT_SETUP_APPLY", "Serv_general_page"), okValue="1", okUp="input2")),
    x=280, y=130, file="bitmaps/popup_large.png", selected="input0"))
# ---- end of the download limits
# The download popup: row k is the strings "BT_k_0" ... "BT_k_5" (name,
# progress, size, speed, peers, time left) and a stop button; start, the
# limits and leaving below.
BT_X, BT_Y, BT_STEP = 280, 120, 50
bt_strings = [string("BtTitle", 300, 136, 680, 40, text("BT_LIST", "Downloads", "Downloads"), font=TITLE_FONT)]
for k in range(6):
    y = 190 + k * BT_STEP
    bt_strings.append(string("BT_%d_0" % k, 300, y, 230, 40, "", maxLength=16))
    for c, (x, w) in enumerate([(535, 70), (610, 70), (685, 70), (760, 50), (815, 45)], start=1):
        bt_strings.append(string("BT_%d_%d" % (k, c), x, y, w, 40, "", font=SMALL_FONT, maxLength=4))
# The limits in force, "(L:links, U:upK, D:downK)", under the buttons.
bt_strings.append(string("setup_now", 300, 552, 680, 36, "", font=SMALL_FONT, colour=DIM, maxLength=48,
                         textalign="ALIGN_CENTER"))
bt_buttons = [button("BtStop%d" % k, 864, 186 + k * BT_STEP, text("BT_STOP", "Stop", "Stopp"),
                     [ev("OnActivate", "STOP_TORRENT_ENTRY_COMMAND", None, str(k))], w=120, h=48)
              for k in range(6)]
bt_buttons += [button("BtStart", 300, 500, text("BT_START", "Start", "Starten"), [ev("OnActivate", "AUTO_BT_COMMAND")],
                      w=200, h=44),
               button("BtLimits", 540, 500, text("BT_LIMITS", "Limits", "Grenzen"),
                      [ev("OnActivate", "BT_SETUP_APPLY", "Serv_BT_Setup_Popup", "0")], w=200, h=44),
               button("BtLeave", 780, 500, text("CLOSE", "Close", "Schließen"),
                      [ev("OnActivate", "LEAVE_BT_COMMAND", "Serv_general_page")], w=200, h=44)]
POPUPS.append(popup("Serv_BT_Popup", strings(*bt_strings) + lists(*bt_buttons), x=BT_X, y=BT_Y,
                    file="bitmaps/popup_large.png", selected="BtStart"))
# The box's Samba accounts: strings 1-6 hold up to six user names.
POPUPS.append(popup("SAMBA_SERVER_USERID_Popup", strings(
    string("Caption", 300, 150, 680, 40, text("SAMBA_USER", "Share users", "Freigabe-Benutzer"), font=TITLE_FONT),
    *[string("UserId%d" % k, 320, 200 + (k - 1) * 48, 640, 40, "", maxLength=24) for k in range(1, 7)]) + lists(
    button("OkButton", 540, 500, text("CLOSE", "Close", "Schließen"), [ev("OnActivate", "HIDE_POPUP_COMMAND")],
           w=200, h=44)), x=280, y=130, file="bitmaps/popup_large.png", selected="OkButton"))
# The list popup: its first string is the title; row k is button k (hidden
# until the list is set up) with string 2k + 1 (the name) and 2k + 2 (the
# security) beside it; button 7 closes the list with nothing chosen.
LIST_ROW_Y, LIST_ROW_STEP = 194, 50
list_strings = [string("ListTitle", 300, 144, 680, 40, text("LIST_TITLE", "Choose", "Auswählen"), font=TITLE_FONT)]
for k in range(7):
    y = LIST_ROW_Y + k * LIST_ROW_STEP
    list_strings.append(string("ListName%d" % k, 436, y, 340, 48, "", maxLength=32))
    list_strings.append(string("ListSecurity%d" % k, 780, y, 200, 48, "", font=SMALL_FONT, colour=DIM, maxLength=24))
list_buttons = [button("ListChoice%d" % k, 300, LIST_ROW_Y + k * LIST_ROW_STEP, str(k + 1),
                       [ev("OnActivate", "LIST_POPUP_RETURN_COMMAND", None, str(k))], w=120, h=48, visible="FALSE")
                for k in range(7)]
list_buttons.append(button("ListClose", 780, LIST_ROW_Y + 7 * LIST_ROW_STEP + 8, text("CLOSE", "Close", "Schließen"),
                           [ev("OnActivate", "LIST_POPUP_RETURN_COMMAND", None, "9999")], w=200, h=44))
POPUPS.append(popup("ListPopup", strings(*list_strings) + lists(*list_buttons), x=280, y=130,
                    file="bitmaps/popup_large.png", selected="ListChoice0"))
POPUPS.append(simple_popup("SetupWirelessSecurityPopup", "WL_SEC", "Wireless security", "Funk-Sicherheit",
                           "WL_SEC_TEXT", "Enter the key", "Schlüssel eingeben"))
POPUPS.append(simple_popup("SetupWirelessPopup", "WL", "Wireless network", "Funknetz", "WL_TEXT",
                           "Scan for networks?", "Nach Netzen suchen?", command="WIRELESS_SCAN_COMMAND_QUICK"))
# ---- network, Samba and wireless dialogs ----------------------------------------
def dialog(name, key, en, de, rows, buttons, selected, evs=()):
    """A large dialog: a caption, then rows of a label and its fields."""
    out = [string("Caption", 300, 144, 680, 40, text(key, en, de), font=TITLE_FONT)]
    for row in rows:
        out.extend(row)
    return popup(name, strings(*out) + lists(*buttons), x=280, y=130, file="bitmaps/popup_large.png",
                 selected=selected, evs=evs)


def label(name, y, key, en, de, x=300, w=230):
    return string(name, x, y, w, 44, text(key, en, de))


def octets(prefix, y, last_down=None):
    """Four octet fields "<prefix>0".."<prefix>3" of an address row."""
    return [field("%s%d" % (prefix, i), 540 + i * 90, y, 80, 3, keydown=last_down) for i in range(4)]


def keyed(name, y, length, kind="STRING_LANG", **kw):
    return field(name, 540, y, 420, length, kind=kind, keyboard=True, **kw)


ADDRESS_ROWS = [("IP", "ADDR_IP", "Address", "Adresse"), ("GW", "ADDR_GW", "Gateway", "Gateway"),
                ("NM", "ADDR_NM", "Netmask", "Netzmaske"), ("DN", "ADDR_DN", "Name server", "Namensserver")]


def address_rows(y0, down):
    rows = []
    for g, (prefix, key, en, de) in enumerate(ADDRESS_ROWS):
        y = y0 + g * 56
        rows.append([label("%sLabel" % prefix, y, key, en, de)] + octets(prefix, y, down if g == 3 else None))
    return rows


# The dialogs opened from the setup pages, added after the other popups.
NETWORK_DIALOGS = []
# The wired address: OK stores the fixed address, DHCP the automatic one,
# Clear empties the fields.
NETWORK_DIALOGS.append(dialog("SetupIPPopup", "WIRED_TITLE", "Wired network", "Kabelnetz", address_rows(200, "OkButton"), [
    button("OkButton", 300, 470, text("OK", "OK", "OK"), [ev("OnActivate", "VERIFY_IP_COMMAND")], w=120, h=48,
           keyup="DN0"),
    button("DhcpButton", 440, 470, text("DHCP", "DHCP", "DHCP"), [ev("OnActivate", "VERIFY_DHCP_COMMAND")], w=120,
           h=48, keyup="DN0"),
    button("ClearButton", 580, 470, text("CLEAR", "Clear", "Leeren"), [ev("OnActivate", "CLEAR_IP_FIELD_COMMAND")],
           w=120, h=48, keyup="DN0"),
    button("CancelButton", 720, 470, text("CANCEL", "Cancel", "Abbrechen"), [ev("OnActivate", "HIDE_POPUP_COMMAND")],
           w=120, h=48, keyup="DN0")], "IP0"))
# The host name, typed on the keyboard (the label before a field is the
# keyboard's title).
NETWORK_DIALOGS.append(popup("SetupHostnamePopup", strings(
    string("Caption", 420, 250, 440, 40, text("HOSTNAME_TITLE", "Player name", "Gerätename"), textalign="ALIGN_CENTER"),
    string("HostLabel", 420, 296, 440, 30, text("HOSTNAME_HINT", "Letters, digits, - and _", "Buchstaben, Ziffern, - und _"),
           font=SMALL_FONT, colour=DIM),
    field("hostInput", 440, 334, 400, 19, kind="STRING_LANG", keyboard=True, keydown="OkButton")) +
    lists(ok_cancel(400, 400, ok=("VERIFY_HOSTNAME_COMMAND", None), okUp="hostInput")), selected="hostInput"))
# Samba by server name and by server address.
ACCOUNT = [("uidInput", "SAMBA_USER_LABEL", "User", "Benutzer", "STRING_LANG"),
           ("passwdInput", "SAMBA_PASSWORD_LABEL", "Password", "Kennwort", "STRING_PASSWORD")]


def samba_rows(first, y0):
    rows = []
    for i, (name, key, en, de, kind) in enumerate(first + ACCOUNT):
        y = y0 + i * 64
        last = i == len(first) + len(ACCOUNT) - 1
        rows.append([label(name + "Label", y, key, en, de), keyed(name, y, 26, kind=kind,
                                                               keydown="OkButton" if last else None)])
    return rows


def samba_buttons(value):
    return [button("OkButton", 420, 500, text("OK", "OK", "OK"), [ev("OnActivate", "VERIFY_SAMBA_COMMAND", None, value)],
                   w=180, h=50, keyup="passwdInput"),
            button("CancelButton", 660, 500, text("CANCEL", "Cancel", "Abbrechen"),
                   [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=180, h=50, keyup="passwdInput")]


NETWORK_DIALOGS.append(dialog("Serv_SAMBA_c_Popup", "SAMBA_NAME_TITLE", "Network share by name", "Netzfreigabe nach Name",
                     samba_rows([("ServerNameField", "SAMBA_SERVER_LABEL", "Server", "Server", "STRING_LANG"),
                                 ("ShareNameField", "SAMBA_SHARE_LABEL", "Share", "Freigabe", "STRING_LANG")], 200),
                     samba_buttons("name"), "ServerNameField"))
NETWORK_DIALOGS.append(dialog("Serv_SAMBA_ip_Popup", "SAMBA_IP_TITLE", "Network share by address", "Netzfreigabe nach Adresse",
                     [[label("IPLabel", 200, "SAMBA_ADDRESS_LABEL", "Server address", "Serveradresse")] +
                      octets("IP", 200, "shareInput")] +
                     samba_rows([("shareInput", "SAMBA_SHARE_LABEL", "Share", "Freigabe", "STRING_LANG")], 264),
                     samba_buttons("IP"), "IP0"))
# The quick wireless set-up: the networks found, seven a page (row k is
# button "Apply<k>Button" with strings "ssid<k>" and "security<k>"), then the
# WEP mode or the key, then the network with its address.
quick_rows = [string("QuickListTitle", 300, 144, 680, 40, text("QUICK_LIST", "Networks found", "Gefundene Netze"),
                     font=TITLE_FONT)]
quick_buttons = []
for k in range(7):
    y = 190 + k * 50
    quick_rows.append(string("ssid%d" % k, 436, y, 340, 48, "", maxLength=32, visible="FALSE"))
    quick_rows.append(string("security%d" % k, 780, y, 200, 48, "", font=SMALL_FONT, colour=DIM, maxLength=24,
                             visible="FALSE"))
    quick_buttons.append(button("Apply%dButton" % k, 300, y, str(k + 1),
                                [ev("OnActivate", "QUICK_LIST_POPUP_RETURN_COMMAND", None, str(k))], w=120, h=48,
                                visible="FALSE"))
quick_buttons += [
    button("Prev", 300, 550, text("PREV", "Back", "Zurück"), [ev("OnActivate", "QUICK_WIRELESS_PREV_COMMAND")], w=120,
           h=48, keyup="Apply0Button"),
    button("Next", 440, 550, text("NEXT", "More", "Weiter"), [ev("OnActivate", "QUICK_WIRELESS_NEXT_COMMAND")], w=120,
           h=48, keyup="Apply0Button"),
    button("Exit", 860, 550, text("CLOSE", "Close", "Schließen"), [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=120,
           h=48, keyup="Apply0Button")]
POPUPS.append(popup("QuickListPopup", strings(*quick_rows) + lists(*quick_buttons), x=280, y=130,
                    file="bitmaps/popup_large.png", selected="Apply0Button"))
POPUPS.append(popup("QuickSetupWirelessSecurityPopup", strings(
    string("Caption", 420, 250, 440, 40, text("QUICK_WL_KEY", "Wireless key", "Funkschlüssel"), textalign="ALIGN_CENTER"),
    string("KeyLabel", 420, 296, 440, 30, text("WL_KEY_LABEL", "Key", "Schlüssel"), font=SMALL_FONT, colour=DIM),
    field("input0", 440, 334, 400, 127, kind="STRING_PASSWORD", keyboard=True, keydown="OkButton")) +
    lists(ok_cancel(400, 400, ok=("QUICK_WIRELESS_SECURITY_COMMAND", None), okUp="input0")), selected="input0"))
POPUPS.append(dialog("QuickSetupWirelessPopup", "QUICK_WL", "Wireless network", "Funknetz", [
    [label("EssidLabel", 190, "WL_ESSID", "Network", "Netz"), keyed("essidInput", 190, 32)],
    [label("KeyLabel", 240, "WL_SECURITY", "Security", "Sicherheit"),
     string("keyInput", 540, 240, 420, 44, "", maxLength=160)]] + address_rows(296, "OkButton")[:4], [
    button("OkButton", 420, 540, text("WL_DHCP", "Connect (DHCP)", "Verbinden (DHCP)"),
           [ev("OnActivate", "QUICK_VERIFY_WIRELESS_DHCP_COMMAND")], w=180, h=50, keyup="DN0"),
    button("CancelButton", 660, 540, text("CANCEL", "Cancel", "Abbrechen"), [ev("OnActivate", "HIDE_POPUP_COMMAND")],
           w=180, h=50, keyup="DN0")], "essidInput"))
WEP_MODES = [("WEP64PASS", "WEP 64 passphrase", "WEP 64 Passphrase"), ("WEP128PASS", "WEP 128 passphrase", "WEP 128 Passphrase"),
             ("WEP64ASCII", "WEP 64 ASCII", "WEP 64 ASCII"), ("WEP128ASCII", "WEP 128 ASCII", "WEP 128 ASCII"),
             ("WEP64HEX", "WEP 64 hexadecimal", "WEP 64 hexadezimal"), ("WEP128HEX", "WEP 128 hexadecimal", "WEP 128 hexadezimal")]
POPUPS.append(popup("WepAuthMode", strings(
    string("Caption", 300, 144, 680, 40, text("WEP", "WEP key kind", "Art des WEP-Schlüssels"), font=TITLE_FONT)) +
    lists(*[button("Wep%d" % i, 300 + (i % 2) * 340, 210 + (i // 2) * 70, text("WEP_MODE_%d" % i, en, de),
                   [ev("OnActivate", "SET_QUICK_AUTH_MODE_COMMAND", None, str(i))], w=300, h=44)
            for i, (_, en, de) in enumerate(WEP_MODES)]), x=280, y=130, file="bitmaps/popup_large.png",
    selected="Wep0"))
COMMANDS += [(1010, "QUICK_WIRELESS_NEXT_COMMAND"), (1011, "QUICK_WIRELESS_PREV_COMMAND")]
# ---- end of the network, Samba and wireless dialogs
POPUPS.append(simple_popup("SetupUpgradePopup", "UPGRADE", "Upgrade", "Aktualisierung", "UPGRADE_TEXT",
                           "Install the new firmware?", "Neue Firmware installieren?", command="SYSTEM_UPGRADE_COMMAND"))
POPUPS.append(simple_popup("SetupGenIptokenPopup", "IPTOKEN", "IP token", "IP-Token", "IPTOKEN_TEXT",
                           "Make a new token?", "Neues Token erzeugen?", command="SHOW_SYS_INFO_IPTOKEN"))
POPUPS.append(simple_popup("SetupProcessIptokenPopup", "IPTOKEN", "IP token", "IP-Token", "IPTOKEN_WAIT",
                           "Please wait", "Bitte warten", two=False))
# OK keeps the new resolution, Cancel brings the previous one back.
POPUPS.append(popup("ConfirmResolutionChangePopup", strings(
    string("Caption", 420, 260, 440, 40, text("RESOLUTION", "New resolution", "Neue Auflösung"), textalign="ALIGN_CENTER"),
    string("Text", 420, 310, 440, 40, text("RESOLUTION_TEXT", "Keep this resolution?", "Diese Auflösung behalten?"),
           font=SMALL_FONT, colour=DIM, textalign="ALIGN_CENTER")) +
    lists(ok_cancel(400, 400, ok=("RESOLUTION_CONFIRMED_COMMAND", None),
                    cancel=("RESTORE_PREVIOUS_RESOLUTION_COMMAND", None))), selected="OkButton"))
POPUPS.append(simple_popup("UpnpTimeoutPopup", "UPNP_TIMEOUT", "Media server", "Medienserver", "UPNP_TIMEOUT_TEXT",
                           "No answer yet. Keep waiting?", "Noch keine Antwort. Weiter warten?",
                           command="UPNP_TIMEOUT_COMMAND"))
# The video site's instant menus: 6 on a folder, 7 on a video, 8 while one
# plays; each button runs YT_USER_MANAGE_COMMAND with its item digit.
YT_ITEMS = {0: ("YT_SUBSCRIBE", "Subscribe", "Abonnieren"), 1: ("YT_UNSUBSCRIBE", "Unsubscribe", "Abbestellen"),
            2: ("YT_SAVE", "Save now", "Speichern"), 3: ("YT_CACHED", "Cached/online", "Puffer/online"),
            4: ("YT_HD", "HD/SD", "HD/SD"), 5: ("YT_SEARCH", "Search", "Suchen"),
            6: ("YT_FAVORITE", "Favourite", "Favorit"), 7: ("YT_SAVE_AFTER", "Save after", "Danach sp."),
            8: ("YT_PREVIEWS", "Previews", "Vorschau")}
YT_MENUS = {6: [0, 1, 5, 3, 4, 8], 7: [2, 6, 7, 0, 5, 3], 8: [2, 7, 4, 3]}
# Their captions: on a folder row, on a video row, while a video plays.
YT_MENU_TITLES = {6: ("Video site", "Videoportal"), 7: ("This video", "Dieses Video"),
                  8: ("The playing video", "Das laufende Video")}


def youtube_menu(i):
    # One column: while an instant menu is open only UP, DOWN and SELECT move.
    buttons = []
    for n, item in enumerate(YT_MENUS[i]):
        key, en, de = YT_ITEMS[item]
        buttons.append(button("Yt%d_%d" % (i, item), 540, 220 + n * 52, text(key, en, de),
                              [ev("OnActivate", "YT_USER_MANAGE_COMMAND", None, str(item))], w=200, h=44))
    buttons.append(button("Close%d" % i, 540, 220 + len(YT_MENUS[i]) * 52,
                          text("CLOSE", "Close", "Schließen"), [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=200, h=44))
    return popup("InstantFuncPopup%d" % i, strings(string("InstantTitle", 300, 160, 680, 40,
                                                          text("YT_MENU_%d" % i, *YT_MENU_TITLES[i]),
                                                          textalign="ALIGN_CENTER")) + lists(*buttons),
                 x=280, y=130, file="bitmaps/popup_large.png", selected="Yt%d_%d" % (i, YT_MENUS[i][0]))


for i in range(1, 9):
    name = "InstantFuncPopup" if i == 1 else "InstantFuncPopup%d" % i
    if i in YT_MENUS:
        POPUPS.append(youtube_menu(i))
        continue
    # One column: while an instant menu is open only UP, DOWN and SELECT move.
    items = [("Repeat", text("REPEAT", "Repeat", "Wiederh."), ev("OnActivate", "SET_REPEAT_COMMAND")),
             ("Sort", text("SORT", "Sort", "Sortieren"), ev("OnActivate", "SET_SORT_COMMAND", None, "0")),
             ("BgMusic", text("BG_MUSIC", "Music", "Musik"), ev("OnActivate", "START_BACK_MUSIC_COMMAND")),
             ("BgMusicStop", text("BG_MUSIC_STOP", "Stop music", "Musik aus"),
              ev("OnActivate", "STOP_BACK_MUSIC_COMMAND")),
             ("Close", text("CLOSE", "Close", "Schließen"), ev("OnActivate", "HIDE_POPUP_COMMAND"))]
    POPUPS.append(popup(name, strings(string("InstantTitle", 300, 160, 680, 40,
                                             text("INSTANT_%d" % i, "Options %d" % i, "Optionen %d" % i),
                                             textalign="ALIGN_CENTER")) + lists(
        *[button("%s%d" % (key, i), 540, 230 + n * 56, label, [event], w=200, h=44)
          for n, (key, label, event) in enumerate(items)]),
        x=280, y=130, file="bitmaps/popup_large.png", selected="Repeat%d" % i))
POPUPS.append(popup("GenListPopup", strings(string("GenListTitle", 300, 150, 680, 40,
                                                   text("GENLIST", "Choose", "Auswählen"), font=TITLE_FONT)) + lists(
    *[button("GenItem%d" % i, 300, 200 + i * 48, "", [ev("OnActivate", "GENLIST_ACT_COMMAND", None, str(i))],
             w=680, h=44) for i in range(6)],
    button("GenUp", 300, 500, text("UP", "Up", "Auf"), [ev("OnActivate", "GENLIST_UP_COMMAND")], w=200, h=44),
    button("GenDown", 540, 500, text("DOWN", "Down", "Ab"), [ev("OnActivate", "GENLIST_DOWN_COMMAND")], w=200, h=44),
    button("GenExit", 780, 500, text("CLOSE", "Close", "Schließen"), [ev("OnActivate", "GENLIST_EXIT_COMMAND")],
           w=200, h=44)), x=280, y=130, file="bitmaps/popup_large.png", selected="GenItem0"))
# The resume question: both answers play the file asked about, "0" from the
# kept position, "1" from its start. While it is open the key filter passes
# only UP, DOWN and SELECT, so the answers lie one above the other.
POPUPS.append(popup("ReplayPopup", strings(
    string("Caption", 420, 260, 440, 40, text("REPLAY", "Resume", "Fortsetzen"), textalign="ALIGN_CENTER"),
    string("Text", 420, 310, 440, 40, text("REPLAY_TEXT", "Resume where you stopped?",
                                           "An der letzten Stelle fortsetzen?"), font=SMALL_FONT, colour=DIM,
           textalign="ALIGN_CENTER")) + lists(
    button("OkButton", 550, 356, text("REPLAY_RESUME", "Resume", "Fortsetzen"),
           [ev("OnActivate", "REPLAY_VIDEO_COMMAND", None, "0")], w=180, h=50) +
    button("RestartButton", 550, 414, text("REPLAY_RESTART", "Restart", "Von vorn"),
           [ev("OnActivate", "REPLAY_VIDEO_COMMAND", None, "1")], w=180, h=50)), selected="OkButton"))
POPUPS.append(popup("SambaPasswordPopup", strings(
    string("SambaCaption", 420, 260, 440, 40, text("SAMBA_PASSWORD", "Password", "Kennwort"), textalign="ALIGN_CENTER"),
    string("SambaPassword", 440, 336, 400, 40, "", type="STRING_PASSWORD", maxLength=32,
           backgroundcolor="0xFF000000", outlinecolor=ORANGE, transparent="FALSE"),
    # The server and share of the protected share chosen.
    string("ServerNameField", 420, 296, 210, 30, "", font=SMALL_FONT, colour=DIM, maxLength=40),
    string("ShareNameField", 640, 296, 210, 30, "", font=SMALL_FONT, colour=DIM, maxLength=40)) +
    lists(ok_cancel(400, 400, ok=("VERIFY_SAMBA_COMMAND", None))),
    selected="OkButton"))

# ---- parental control and system information: pages and popups ----
PAGES.append(rows_page("Setup_s_parental", "SETUP_PARENTAL_TITLE", "Parental control", "Kindersicherung", "Setup_s",
                       [("ParentalLevel%d" % n, "PARENTAL_LEVEL_%d" % n, "Level %d" % n, "Stufe %d" % n,
                         [ev("OnActivate", "SET_PARENTAL_LEVEL_%d_COMMAND" % n, "ParentalPasswordPopup")])
                        for n in range(1, 9)] +
                       [("ParentalChange", "PARENTAL_CHANGE", "Change password", "Passwort ändern",
                         [ev("OnActivate", "SHOW_POPUP_COMMAND", "ParentalChangePopup")]),
                        ("ParentalCheck", "PARENTAL_CHECK", "Check password", "Passwort prüfen",
                         [ev("OnActivate", "GET_PARENTAL_PASSWORD_COMMAND", "ParentalCheckPopup")])]))
PAGES.append(rows_page("Setup_s_info", "SETUP_SYSINFO_TITLE", "System information", "Systeminformation", "Setup_s",
                       [("InfoSoftware", "INFO_SW", "Software", "Software",
                         [ev("OnActivate", "SHOW_SYS_INFO_VERSION", None, "Software")]),
                        ("InfoHardware", "INFO_HW", "Hardware", "Hardware",
                         [ev("OnActivate", "SHOW_SYS_INFO_NETWORK", None, "Hardware")]),
                        ("InfoNetwork", "INFO_NET", "Wired network", "Kabelnetz",
                         [ev("OnActivate", "SHOW_SYS_INFO_MAC", None, "Network")]),
                        ("InfoDisk", "INFO_DISK", "Disks", "Laufwerke",
                         [ev("OnActivate", "SHOW_SYS_INFO_DISK", None, "Disks")]),
                        ("InfoWireless", "INFO_WLAN", "Wireless network", "Funknetz",
                         [ev("OnActivate", "SHOW_SYS_INFO_SERVER", None, "Wireless")]),
                        ("InfoSettings", "INFO_SETTINGS", "Player settings", "Einstellungen",
                         [ev("OnActivate", "SHOW_SYS_INFO_IPTOKEN", None, "Settings")])]))
# Parental password entry, check and change.
PASSWORD = dict(font=TEXT_FONT, type="STRING_PASSWORD", maxLength=4, backgroundcolor="0xFF000000", outlinecolor=ORANGE,
                transparent="FALSE")


def password_popup(name, key, en, de, fields, command, retry):
    body = [string("Caption", 420, 250, 440, 40, text(key, en, de), textalign="ALIGN_CENTER")]
    for i, (fname, fkey, fen, fde) in enumerate(fields):
        body.append(string(fname + "Label", 420, 300 + i * 34, 200, 30, text(fkey, fen, fde), font=SMALL_FONT))
        last = i == len(fields) - 1
        body.append(string(fname, 640, 300 + i * 34, 200, 30, "####", keydown="OkButton" if last else None, **PASSWORD))
    return popup(name, strings(*body) + lists(ok_cancel(400, 410, ok=(command, retry))), selected=fields[0][0])


POPUPS.append(password_popup("ParentalPasswordPopup", "PARENTAL_ENTER", "Enter the password", "Passwort eingeben",
                             [("Password", "PASSWORD", "Password", "Passwort")], "VERIFY_PASSWORD_COMMAND",
                             "ParentalWrongPopup"))
POPUPS.append(password_popup("ParentalCheckPopup", "PARENTAL_ENTER", "Enter the password", "Passwort eingeben",
                             [("Password", "PASSWORD", "Password", "Passwort")], "VERIFY_PASSWORD_COMMAND_2",
                             "ParentalWrongPopup"))
POPUPS.append(password_popup("ParentalChangePopup", "PARENTAL_CHANGE", "Change password", "Passwort ändern",
                             [("OldPassword", "PASSWORD_OLD", "Old", "Alt"), ("NewPassword", "PASSWORD_NEW", "New", "Neu"),
                              ("ConfirmPassword", "PASSWORD_CONFIRM", "Again", "Wiederholen")],
                             "VERIFY_PASSWORD_CHANGE_COMMAND", "ParentalWrongPopup"))
POPUPS.append(simple_popup("ParentalWrongPopup", "PARENTAL_WRONG", "Parental control", "Kindersicherung",
                           "PARENTAL_WRONG_TEXT", "Wrong password", "Falsches Passwort", two=False))
# ---- end of parental control and system information ----

# ---- the rest ------------------------------------------------------------------------------
# The arrows step a slider through its volume events.
SLIDER_EVENTS = events(ev("OnVolumeUp", "SLIDER_STEP_UP_COMMAND"), ev("OnVolumeDown", "SLIDER_STEP_DOWN_COMMAND"))
SLIDERS = "".join("<slider %s>%s</slider>" % (attrs(name=n, text=text(k, en, de), id=i, x=390, y=650, width=500,
                                                    height=40, value=v, min=lo, max=hi, backgroundcolor=PANEL,
                                                    foregroundcolor=ORANGE, fontfile=SMALL_FONT), SLIDER_EVENTS)
                  for n, k, en, de, i, v, lo, hi in [
                      ("VolumeSlider", "VOLUME", "Volume", "Lautstärke", 256, 20, 0, 31),
                      ("BrightnessSlider", "BRIGHTNESS", "Brightness", "Helligkeit", 257, 0, 0, 32),
                      ("ContrastSlider", "CONTRAST", "Contrast", "Kontrast", 258, 16, 0, 32),
                      ("SaturationSlider", "SATURATION", "Saturation", "Sättigung", 259, 16, 0, 32)])
# Short messages: right under the logo, clear of it and of the page title.
EVENT_BITMAPS = bitmap("ShortMessage", "bitmaps/shortmsg.png", 970, 96, event="OnShortMsg")
TEXT_TABLES = "".join("<textTable %s><textItemList>%s</textItemList></textTable>" % (
    attrs(name=n, x=860, y=520, width=380, height=160, columns=2, backgroundcolor="0xA0000000", fontfile=SMALL_FONT),
    "".join("<textItem %s/>" % attrs(name=n + str(r), text=text(k, en, de), row=r, column=0, foregroundcolor=WHITE)
            for r, (k, en, de) in enumerate(rows)))
    for n, rows in [("PhotoInfoTable", [("PHOTO_NAME", "Name", "Name"), ("PHOTO_SIZE", "Size", "Größe"),
                                         ("PHOTO_DATE", "Date", "Datum")]),
                    ("PhotoInfoTable_s", [("PHOTO_NAME", "Name", "Name")])])
# The DVB tables: the channel watched, the channel information, the message box.
TEXT_TABLES += "".join("<textTable %s><textItemList>%s</textItemList></textTable>" % (
    attrs(name=n, x=x, y=y, width=w, height=h, columns=1, backgroundcolor="0xA0000000", fontfile=TEXT_FONT),
    "".join("<textItem %s/>" % attrs(name=n + str(r), text=text(k, en, de), row=r, column=0, foregroundcolor=WHITE)
            for r, (k, en, de) in enumerate(rows)))
    for n, x, y, w, h, rows in [
        ("WatchDVBTable", 1040, 40, 180, 50, [("DVB_CHANNEL", "CH1", "CH1")]),
        ("DVBInfoTable", 80, 560, 520, 90, [("DVB_TOTAL", "Total number of channels: ", "Anzahl der Sender: "),
                                            ("DVB_CURRENT", "Current channel: ", "Aktueller Sender: ")]),
        ("DVBMessageTable", 400, 300, 480, 60, [("DVB_MESSAGE", "Please wait", "Bitte warten")])])
ICONS = ("<icon %s/>" % attrs(name="FolderIcon", file="bitmaps/folder.png", id=1003) +
         "<icon %s/>" % attrs(name="FileIcon", file="bitmaps/file.png", id=1004))
GLOBAL = events(ev("OnClear", "HIDE_POPUP_COMMAND"), ev("OnFileInfo", "SHOW_FILE_INFO_COMMAND"))

POPUPS.extend(NETWORK_DIALOGS)  # the network and Samba dialogs
# The preferred network's choices, after the other pages.
PAGES.append(choice_page("Setup_n_prefer", "SETUP_PREFER_TITLE", "Preferred network", "Bevorzugtes Netz", "Setup_n", [
    ("PreferWire", "PREFER_WIRE", "Wired", "Kabel", "SET_PREFER_NET_COMMAND", "wire"),
    ("PreferWireless", "PREFER_WIRELESS", "Wireless", "Funk", "SET_PREFER_NET_COMMAND", "wireless")]))
doc = ['<?xml version="1.0" encoding="UTF-8"?>\n',
       "<!-- kelvaro's GUI description, written by tools/gui/make_description.py: change the script\n"
       "     and run it again. Texts written %%NAME%% come from the locale's message2.def. -->\n",
       '<RMPLAYER_GUI %s>\n' % attrs(mainPage="MainPage", initLangPage="LanguagePage", url="gui",
                                    messagePopup="MessageBoxPopup", splashPage="SplashPage",
                                    setupPage="Setup_page", screenSaverPage="ScreenSaverPage"),
       '<screenFormat width="1280" height="720" default="TRUE"/>\n<commandList>\n']
for cid, name in COMMANDS + ALIASES:
    doc.append('<command %s/>\n' % attrs(name=name, id=cid))
# ---- the DVB scan-file picker (appended: page ids before it stay)
# The scan-file picker: a file list from "/mnt/"; a chosen file is scanned.
PAGES.append(file_list_page("Serv_DVB_scan_page", "DVB_SCAN_FILE_TITLE", "Channel list files", "Frequenzlisten",
                            "ScanFileList", list_evs=[ev("OnActivate", "SCANDVB_FILE_ITEM_COMMAND"),
                                                      ev("OnSelect", "LIST_UPDATE_ITEM_INFO_COMMAND")],
                            evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "Serv_TV_page")]))
# ---- end of the DVB scan-file picker
doc.append("</commandList>\n<osdPageList>\n" + "".join(PAGES) + "</osdPageList>\n")
doc.append("<popupList>\n" + "".join(POPUPS) + "</popupList>\n")
doc.append("<iconList>%s</iconList>\n<eventBitmapList>%s</eventBitmapList>\n" % (ICONS, EVENT_BITMAPS))
doc.append("<sliderList>%s</sliderList>\n<textTableList>%s</textTableList>\n%s\n</RMPLAYER_GUI>\n" % (
    SLIDERS, TEXT_TABLES, GLOBAL))
with open(os.path.join(ASSETS, "gui", "kelvaro.xml"), "w", encoding="utf-8") as f:
    f.write("".join(doc))

# ---- locales -----------------------------------------------------------------------------------
MESSAGES = {
    1: ("Please wait...", "Bitte warten..."), 2: ("Setting the background", "Hintergrund wird gesetzt"),
    3: ("The file cannot be played", "Die Datei kann nicht abgespielt werden"),
    4: ("Starting the music", "Musik wird gestartet"), 5: ("This folder is empty", "Dieser Ordner ist leer"),
    6: ("Music stopped", "Musik gestoppt"), 7: ("Not possible now", "Jetzt nicht möglich"),
    8: ("Repeat off", "Wiederholen aus"), 9: ("Repeat this file", "Diese Datei wiederholen"),
    10: ("Repeat all", "Alle wiederholen"), 11: ("Sound off", "Ton aus"),
    # 12 is the busy message of every wait: a folder read, the site's programs, a seek, a sort.
    12: ("Please wait", "Bitte warten"), 24: ("USB storage removed", "USB-Speicher entfernt"), 43: ("..", ".."),
    80: ("Enter the WEP key", "WEP-Schlüssel eingeben"), 81: ("Enter the WPA key", "WPA-Schlüssel eingeben"),
    305: ("This function is not available", "Diese Funktion ist nicht verfügbar"),
    1000: ("Message", "Meldung"), 1007: ("Network shares", "Netzfreigaben"),
    # DVB: the scan's progress, no tuner, no channel table.
    800: ("Scanning for channels...", "Sendersuche läuft..."), 801: ("No TV tuner found", "Kein TV-Empfänger gefunden"),
    802: ("No channels yet: scan first", "Noch keine Sender: bitte zuerst suchen"),
    28: ("The share is ready: open it under Network shares", "Die Freigabe ist bereit: unter Netzfreigaben öffnen"),
    65: ("This is not a share (//server/share)", "Das ist keine Freigabe (//Server/Freigabe)"),
    70: ("Searching for network shares", "Netzfreigaben werden gesucht"),
    79: ("Stopping the downloads", "Downloads werden beendet"),
    1015: ("Shares with a password", "Freigaben mit Kennwort"), 1017: ("Ready shares", "Bereite Freigaben"),
    1016: ("The media server reported an error", "Der Medienserver meldet einen Fehler"),
    # The USB eject message, in the files but missing here.
    24: ("USB storage removed", "USB-Speicher entfernt"),
    # The video site.
    34: ("HD video on", "HD-Video an"), 35: ("HD video off", "HD-Video aus"),
    36: ("Cached player on", "Zwischenspeicher an"), 37: ("Online player on", "Direktwiedergabe an"),
    38: ("Saving the video", "Video wird gespeichert"), 39: ("Downloading the video", "Video wird geladen"),
    40: ("Previews on", "Vorschaubilder an"), 41: ("Previews off", "Vorschaubilder aus"),
    42: ("No HD video, trying SD", "Kein HD-Video, SD wird versucht"),
    89: ("No USB disk to save to", "Kein USB-Speicher zum Sichern"),
    90: ("The video is not available", "Das Video ist nicht verfügbar"),
    91: ("User name", "Benutzername"), 92: ("Search", "Suche"),
}
# ---- messages of the service walk-through, the upgrade, the language switch,
# parental control, system information and the outputs (codes not set above) ----
SYSTEM_MESSAGES = {
    13: ("No music in the list", "Keine Musik in der Liste"), 14: ("Connecting", "Verbindung wird aufgebaut"),
    15: ("Connected", "Verbunden"), 16: ("Sorted by name, A to Z", "Nach Name sortiert, A bis Z"), 17: ("Sorted by name, Z to A", "Nach Name sortiert, Z bis A"),
    18: ("Sorted by date, oldest first", "Nach Datum sortiert, älteste zuerst"), 19: ("Sorted by date, newest first", "Nach Datum sortiert, neueste zuerst"), 20: ("Resuming", "Wiedergabe wird fortgesetzt"),
    21: ("The folder is not there", "Der Ordner ist nicht vorhanden"), 22: ("The media server is busy", "Der Medienserver ist beschäftigt"),
    23: ("Opening the file", "Datei wird geöffnet"), 24: ("USB storage removed", "USB-Speicher entfernt"),
    25: ("The media server does not answer", "Der Medienserver antwortet nicht"), 26: ("The disc cannot be read", "Die Disc kann nicht gelesen werden"),
    27: ("Too many files in this folder", "Zu viele Dateien in diesem Ordner"), 28: ("Paused", "Pause"), 29: ("Fast forward", "Vorlauf"),
    30: ("Fast rewind", "Rücklauf"), 31: ("Slow motion", "Zeitlupe"), 32: ("Repeat on", "Wiederholen ein"),
    33: ("Repeat off", "Wiederholen aus"), 51: ("The address is not valid", "Die Adresse ist ungültig"),
    52: ("The netmask is not valid", "Die Netzmaske ist ungültig"),
    53: ("The gateway is not valid", "Das Gateway ist ungültig"), 54: ("The DNS server is not valid", "Der DNS-Server ist ungültig"),
    55: ("The name is not valid", "Der Name ist ungültig"), 56: ("The share cannot be mounted", "Die Freigabe kann nicht eingebunden werden"),
    57: ("The server is not reachable", "Der Server ist nicht erreichbar"), 58: ("Done", "Fertig"),
    59: ("The share was not found", "Die Freigabe wurde nicht gefunden"), 60: ("Access denied", "Zugriff verweigert"),
    61: ("The player name is not valid", "Der Gerätename ist ungültig"),
    62: ("The player name was saved", "Der Gerätename wurde gespeichert"),
    63: ("The key is not valid", "Der Schlüssel ist ungültig"), 64: ("The user is not valid", "Der Benutzer ist ungültig"),
    65: ("The password is not valid", "Das Passwort ist ungültig"), 67: ("Mounted", "Eingebunden"),
    68: ("Unmounted", "Ausgehängt"), 69: ("No share found", "Keine Freigabe gefunden"),
    70: ("Scanning the network", "Netzwerk wird durchsucht"), 71: ("Not enough memory", "Nicht genug Speicher"),
    74: ("No wireless network found", "Kein Funknetz gefunden"), 75: ("Connecting to the wireless network", "Verbindung zum Funknetz"),
    76: ("Connected to the wireless network", "Mit dem Funknetz verbunden"),
    77: ("The wireless network cannot be reached", "Das Funknetz ist nicht erreichbar"),
    78: ("Applying the settings", "Einstellungen werden übernommen"), 79: ("Stopping", "Wird beendet"),
    82: ("Choose the security", "Sicherheit wählen"), 83: ("No wireless card found", "Keine Funkkarte gefunden"),
    84: ("The server does not answer", "Der Server antwortet nicht"), 85: ("The folder is empty", "Der Ordner ist leer"),
    86: ("Please wait", "Bitte warten"), 87: ("The item cannot be played", "Der Eintrag kann nicht abgespielt werden"),
    88: ("The server list changed", "Die Serverliste hat sich geändert"),
    100: ("Upgrading. Never switch off!", "Aktualisierung. Niemals ausschalten!"),
    101: ("No upgrade image found", "Kein Aktualisierungsabbild gefunden"),
    102: ("The upgrade image is damaged", "Das Aktualisierungsabbild ist beschädigt"),
    103: ("The upgrade image does not fit this player", "Das Abbild passt nicht zu diesem Gerät"),
    104: ("The upgrade could not be started", "Die Aktualisierung konnte nicht starten"),
    105: ("The upgrade gave no result", "Die Aktualisierung lieferte kein Ergebnis"),
    106: ("Writing the flash failed", "Das Schreiben des Flash-Speichers schlug fehl"),
    107: ("Upgrade done: the player restarts", "Aktualisierung fertig: das Gerät startet neu"),
    108: ("The disk is full", "Der Datenträger ist voll"), 109: ("The disk cannot be written", "Der Datenträger ist schreibgeschützt"),
    110: ("The upgrade version is not newer", "Die Version ist nicht neuer"),
    120: ("Enter the password", "Passwort eingeben"), 121: ("Wrong password", "Falsches Passwort"),
    122: ("The password was changed", "Das Passwort wurde geändert"),
    201: ("The setting was saved", "Die Einstellung wurde gespeichert"),
    202: ("Only with the HDMI output", "Nur mit dem HDMI-Ausgang"),
    301: ("This language is not installed", "Diese Sprache ist nicht installiert"),
    302: ("Unknown language", "Unbekannte Sprache"), 303: ("The language was changed", "Die Sprache wurde geändert"),
    304: ("The player restarts", "Das Gerät startet neu"), 800: ("Working...", "Bitte warten..."),
    801: ("Writing the log package", "Protokollpaket wird geschrieben"),
    802: ("The log package was written", "Das Protokollpaket wurde geschrieben"),
    # 1011-1014 name the items of the settings summary.
    1011: ("Language", "Sprache"), 1012: ("Preview", "Vorschau"), 1013: ("Video", "Video"),
    1014: ("Audio", "Audio"),
    1003: ("Wireless setup", "Funknetz-Einrichtung"), 1006: ("Factory settings", "Werkseinstellungen"),
    1008: ("System upgrade", "Systemaktualisierung"), 1009: ("Language", "Sprache"), 1010: ("Video", "Video"),
    1018: ("HDMI audio", "HDMI-Ton"),
}
for code, texts in SYSTEM_MESSAGES.items():
    MESSAGES.setdefault(code, texts)
# ---- end of the system messages ----
# The storage-removed message was written into the locale files by hand: the
# generator keeps it.
MESSAGES.setdefault(24, ("USB storage removed", "USB-Speicher entfernt"))
# ---- messages of the network, Samba and wireless dialogs
MESSAGES.update({
    51: ("The address is not valid", "Die Adresse ist ungültig"),
    52: ("The gateway is not valid", "Das Gateway ist ungültig"),
    53: ("The netmask is not valid", "Die Netzmaske ist ungültig"),
    54: ("The name server is not valid", "Der Namensserver ist ungültig"),
    55: ("The share name is not valid", "Der Freigabename ist ungültig"),
    56: ("The user name is not valid", "Der Benutzername ist ungültig"),
    57: ("The password is not valid", "Das Kennwort ist ungültig"),
    58: ("Share mounted", "Freigabe eingebunden"),
    59: ("The share could not be mounted", "Die Freigabe konnte nicht eingebunden werden"),
    61: ("Letters, digits, - and _ only, at most 19", "Nur Buchstaben, Ziffern, - und _, höchstens 19"),
    62: ("The player name is set", "Der Gerätename ist gesetzt"),
    63: ("The network name is not valid", "Der Netzname ist ungültig"),
    64: ("The server name is not valid", "Der Servername ist ungültig"),
    65: ("The wireless scan did not answer", "Die Funksuche hat nicht geantwortet"),
    78: ("Checking the server", "Der Server wird geprüft"),
    120: ("The token was refused", "Das Token wurde abgelehnt"),
    121: ("The token could not be made", "Das Token konnte nicht erzeugt werden"),
    122: ("The token could not be processed", "Das Token konnte nicht verarbeitet werden"),
    1001: ("Wired network", "Kabelnetz"), 1002: ("Wireless network", "Funknetz"),
    1005: ("Player name", "Gerätename"), 1009: ("System", "System"),
})
# ---- end of the dialogs' messages
# ---- messages of the slide shows (a picture not shown, stopped, paused, going on)
MESSAGES.update({
    30: ("The picture cannot be shown", "Das Bild kann nicht gezeigt werden"),
    31: ("Slide show stopped", "Diashow beendet"), 32: ("Paused", "Angehalten"), 33: ("Playing", "Wiedergabe"),
})
# ---- end of the slide shows' messages
for lang, col in (("EN", 0), ("DE", 1)):
    d = os.path.join(ASSETS, "language", lang)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "message2.def"), "w", encoding="utf-8") as f:
        for key in sorted(T):
            f.write("%s=%s\n" % (key, T[key][col]))
    with open(os.path.join(d, "message.def"), "w", encoding="utf-8") as f:
        f.write("# Numbered messages: four-digit code, one separator, the text.\n")
        for code in sorted(MESSAGES):
            f.write("%04d %s\n" % (code, MESSAGES[code][col]))
