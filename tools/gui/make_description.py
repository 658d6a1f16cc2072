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


def file_list_page(name, key, en, de, list_name, ltype="LISTTYPE_FILE", list_evs=()):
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
    return page(name, body + info + bitmaps(LOGO, USB), file="bitmaps/list.jpg", selected=list_name,
                evs=[BACK])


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
    string("MainHint", 120, 640, 900, 30, text("MAIN_HINT", "Use the arrow keys to choose, SELECT to open",
                                               "Mit den Pfeiltasten wählen, mit SELECT öffnen"),
           font=SMALL_FONT, colour=DIM)) + bitmaps(LOGO, USB),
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
                               [ev("OnActivate", "PLAY_SAMBA_COMMAND")], w=300, h=44)) + bitmaps(LOGO, USB),
                  file="bitmaps/list.jpg", selected="ServerList", evs=[BACK]))
PAGES.append(page("Serv_TV_page", strings(title("SERV_TV_TITLE", "Television", "Fernsehen"), hint()) +
                  lists(*column([
                      ("WatchDvbButton", "WATCH_DVB", "Watch DVB-T", "DVB-T ansehen", [ev("OnActivate", "WATCH_DVB_COMMAND")]),
                      ("ScanDvbButton", "SCAN_DVB", "Scan DVB-T channels", "DVB-T-Sender suchen",
                       [ev("OnActivate", "SCANDVB_DVBT_COMMAND", None, "474")]),
                  ], w=600)) + bitmaps(LOGO), selected="WatchDvbButton",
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
                       [ev("OnActivate", "SHOW_HOSTNAME_POPUP_COMMAND", "Keyboard_b_Popup", "Setup_general_page")]),
                      ("UpgradeButton", "UPGRADE", "Upgrade", "Aktualisierung",
                       [ev("OnActivate", "SHOW_POPUP_COMMAND", "SetupUpgradePopup")]),
                      ("DefaultsButton", "DEFAULTS", "Factory settings", "Werkseinstellungen",
                       [ev("OnActivate", "RESTORE_DEFAULTS_COMMAND")]),
                  ], w=600)) + bitmaps(LOGO), selected="HostnameButton",
                  evs=[ev("OnReturn", "ACTIVATE_OBJECT_COMMAND", "Setup_page")]))
PAGES.append(setup_page("Setup_s", "SETUP_SYSTEM_TITLE", "System", "System", [
    ("setup_system_language", "SETUP_LANGUAGE", "Language: ", "Sprache: ", "Setup_s_lang")]))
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
PAGES.append(setup_page("Setup_n", "SETUP_NETWORK_TITLE", "Network", "Netzwerk", [
    ("setup_network_wire", "SETUP_WIRE", "Wired: ", "Kabel: ", "Setup_n"),
    ("setup_network_wireless", "SETUP_WIRELESS", "Wireless: ", "Funk: ", "SetupWirelessPopup")]))
PAGES.append(setup_page("Setup_a", "SETUP_AUDIO_TITLE", "Audio", "Ton", [
    ("setup_audio_optical", "SETUP_OPTICAL", "Digital output: ", "Digitalausgang: ", "Setup_a_opt"),
    ("setup_audio_hdmi", "SETUP_HDMI_AUDIO", "HDMI audio: ", "HDMI-Ton: ", "Setup_a_hdmi")]))
PAGES.append(choice_page("Setup_a_opt", "SETUP_OPTICAL_TITLE", "Digital output", "Digitalausgang", "Setup_a", [
    ("AudioPcm", "AUDIO_PCM", "PCM", "PCM", "SET_ANALOG_DPCM_COMMAND", None),
    ("AudioRaw", "AUDIO_RAW", "Encoded", "Codiert", "SET_ENCODED_DIGITAL_COMMAND", None)]))
PAGES.append(choice_page("Setup_a_hdmi", "SETUP_HDMI_AUDIO_TITLE", "HDMI audio", "HDMI-Ton", "Setup_a", [
    ("Hdmi%s" % code, "HDMI_AUDIO_%s" % code, label, label, "SET_HDMI_AUDIO_COMMAND", code)
    for code, label in [("2", "44.1 kHz"), ("3", "48 kHz"), ("5", "96 kHz"), ("7", "192 kHz"), ("8", "48 kHz 16 bit")]]))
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
PAGES.append(file_list_page("LocalFileListPage", "LOCAL_TITLE", "Files", "Dateien", "FileList",
                            list_evs=FILE_LIST_EVENTS))
PAGES.append(file_list_page("YoutubePage", "YOUTUBE_TITLE", "Video site", "Videoportal", "YoutubeList"))
PAGES.append(file_list_page("DLNAServerFileList", "DLNA_TITLE", "Media server", "Medienserver", "DLNAFileList",
                            list_evs=FILE_LIST_EVENTS))
PAGES.append(page("ScreenSaverPage", bitmaps(bitmap("SaverLogo", "bitmaps/saver_logo.png", 480, 312)),
                  file="bitmaps/saver.jpg"))


# ---- popups -----------------------------------------------------------------------------
def popup(name, body, x=400, y=240, file="bitmaps/popup.png", selected=None, evs=()):
    return "<popup %s>%s%s</popup>\n" % (attrs(name=name, file=file, x=x, y=y, selectedObject=selected,
                                                usetransparentcolor="FALSE"), events(*evs), body)


def ok_cancel(x, y, ok=("HIDE_POPUP_COMMAND", None), cancel=("HIDE_POPUP_COMMAND", None), prefix=""):
    return (button(prefix + "OkButton", x + 20, y, text("OK", "OK", "OK"), [ev("OnActivate", ok[0], ok[1])], w=180, h=50) +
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


def keyboard(name, keys):
    out = [string("KeyboardTitle", 300, 150, 680, 40, text("KB_TITLE", "Enter text", "Text eingeben"),
                  font=TITLE_FONT),
           string("KeyboardInput", 300, 200, 680, 40, "", type="STRING_LANG", maxLength=64,
                  backgroundcolor="0xFF000000", outlinecolor=ORANGE, transparent="FALSE")]
    btns = []
    for i, k in enumerate(keys):
        btns.append(button("Key_%d" % i, 300 + (i % 10) * 68, 260 + (i // 10) * 56, k,
                           [ev("OnActivate", "SHOW_SELECT_COMMAND_KEYBOARD", None, k)], w=64, h=48,
                           file="bitmaps/key.png", sel="bitmaps/key_sel.png", font=SMALL_FONT))
    btns.append(button("KeyOk", 300 + 8 * 68, 260 + 2 * 56, text("OK", "OK", "OK"),
                       [ev("OnActivate", "SHOW_DESELECT_COMMAND_KEYBOARD")], w=120, h=48))
    return popup(name, strings(*out) + lists(*btns), x=280, y=130, file="bitmaps/popup_large.png", selected="Key_0")


# A popup holds 28 buttons: 26 letters, one mark and OK.
POPUPS.append(keyboard("Keyboard_b_Popup", list("ABCDEFGHIJKLMNOPQRSTUVWXYZ.")))
POPUPS.append(keyboard("Keyboard_l_Popup", list("abcdefghijklmnopqrstuvwxyz.")))
POPUPS.append(popup("ProgressBoxPopup", strings(
    string("ProgressCaption", 420, 260, 440, 40, text("PROGRESS", "Working...", "Bitte warten..."),
           textalign="ALIGN_CENTER"),
    string("ProgressText", 420, 320, 440, 40, "0 %", textalign="ALIGN_CENTER"))))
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
POPUPS.append(popup("SecretFuncPopup", strings(string("SecretTitle", 420, 260, 440, 40,
                                                      text("SECRET", "Service", "Service"), textalign="ALIGN_CENTER")) +
                    lists(*[button("Secret%d" % i, 440 + ((i - 1) % 2) * 220, 320 + ((i - 1) // 2) * 56,
                                   text("SECRET_%d" % i, "Item %d" % i, "Punkt %d" % i),
                                   [ev("OnActivate", "SECRET_POPUP_COMMAND", None, str(i))], w=200, h=48)
                            for i in range(1, 5)]), selected="Secret1"))
POPUPS.append(simple_popup("NewMessagePopup", "NEWMSG", "Message", "Meldung", "NEWMSG_TEXT", "", "", two=False))
POPUPS.append(simple_popup("NewMessagePopup2", "NEWMSG2", "Question", "Frage", "NEWMSG_TEXT", "", ""))
POPUPS.append(simple_popup("Serv_BT_Setup_Popup", "BT_SETUP", "Download setup", "Download-Einstellungen",
                           "BT_SETUP_TEXT", "Apply the settings?", "Einstellungen übernehmen?",
                           command="BT_SETUP_APPLY", link="Serv_general_page"))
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
POPUPS.append(simple_popup("QuickListPopup", "QUICK_LIST", "Networks found", "Gefundene Netze", "QUICK_LIST_TEXT",
                           "Choose a network", "Netz wählen", command="QUICK_LIST_POPUP_RETURN_COMMAND"))
POPUPS.append(simple_popup("QuickSetupWirelessSecurityPopup", "WL_SEC", "Wireless security", "Funk-Sicherheit",
                           "WL_SEC_TEXT", "Enter the key", "Schlüssel eingeben",
                           command="QUICK_WIRELESS_SECURITY_COMMAND"))
POPUPS.append(simple_popup("QuickSetupWirelessPopup", "WL", "Wireless network", "Funknetz", "WL_DHCP_TEXT",
                           "Get an address automatically?", "Adresse automatisch beziehen?",
                           command="QUICK_VERIFY_WIRELESS_DHCP_COMMAND"))
POPUPS.append(simple_popup("WepAuthMode", "WEP", "Authentication", "Authentifizierung", "WEP_TEXT",
                           "Open or shared key", "Offen oder gemeinsamer Schlüssel",
                           command="SET_QUICK_AUTH_MODE_COMMAND"))
POPUPS.append(simple_popup("SetupUpgradePopup", "UPGRADE", "Upgrade", "Aktualisierung", "UPGRADE_TEXT",
                           "Install the new firmware?", "Neue Firmware installieren?", command="SYSTEM_UPGRADE_COMMAND"))
POPUPS.append(simple_popup("SetupGenIptokenPopup", "IPTOKEN", "IP token", "IP-Token", "IPTOKEN_TEXT",
                           "Make a new token?", "Neues Token erzeugen?", command="SHOW_SYS_INFO_IPTOKEN"))
POPUPS.append(simple_popup("SetupProcessIptokenPopup", "IPTOKEN", "IP token", "IP-Token", "IPTOKEN_WAIT",
                           "Please wait", "Bitte warten", two=False))
POPUPS.append(simple_popup("ConfirmResolutionChangePopup", "RESOLUTION", "New resolution", "Neue Auflösung",
                           "RESOLUTION_TEXT", "Keep this resolution?", "Diese Auflösung behalten?",
                           command="RESOLUTION_CONFIRMED_COMMAND"))
POPUPS.append(simple_popup("UpnpTimeoutPopup", "UPNP_TIMEOUT", "Media server", "Medienserver", "UPNP_TIMEOUT_TEXT",
                           "No answer yet. Keep waiting?", "Noch keine Antwort. Weiter warten?",
                           command="UPNP_TIMEOUT_COMMAND"))
for i in range(1, 9):
    name = "InstantFuncPopup" if i == 1 else "InstantFuncPopup%d" % i
    POPUPS.append(popup(name, strings(string("InstantTitle", 420, 260, 440, 40,
                                             text("INSTANT_%d" % i, "Options %d" % i, "Optionen %d" % i),
                                             textalign="ALIGN_CENTER")) + lists(
        button("Repeat%d" % i, 440, 320, text("REPEAT", "Repeat", "Wiederh."),
               [ev("OnActivate", "SET_REPEAT_COMMAND")], w=200, h=48),
        button("Sort%d" % i, 660, 320, text("SORT", "Sort", "Sortieren"),
               [ev("OnActivate", "SET_SORT_COMMAND", None, "0")], w=200, h=48),
        button("BgMusic%d" % i, 440, 380, text("BG_MUSIC", "Music", "Musik"),
               [ev("OnActivate", "START_BACK_MUSIC_COMMAND")], w=200, h=48),
        button("Close%d" % i, 660, 380, text("CLOSE", "Close", "Schließen"),
               [ev("OnActivate", "HIDE_POPUP_COMMAND")], w=200, h=48)), selected="Repeat%d" % i))
POPUPS.append(popup("GenListPopup", strings(string("GenListTitle", 300, 150, 680, 40,
                                                   text("GENLIST", "Choose", "Auswählen"), font=TITLE_FONT)) + lists(
    *[button("GenItem%d" % i, 300, 200 + i * 48, "", [ev("OnActivate", "GENLIST_ACT_COMMAND", None, str(i))],
             w=680, h=44) for i in range(6)],
    button("GenUp", 300, 500, text("UP", "Up", "Auf"), [ev("OnActivate", "GENLIST_UP_COMMAND")], w=200, h=44),
    button("GenDown", 540, 500, text("DOWN", "Down", "Ab"), [ev("OnActivate", "GENLIST_DOWN_COMMAND")], w=200, h=44),
    button("GenExit", 780, 500, text("CLOSE", "Close", "Schließen"), [ev("OnActivate", "GENLIST_EXIT_COMMAND")],
           w=200, h=44)), x=280, y=130, file="bitmaps/popup_large.png", selected="GenItem0"))
POPUPS.append(simple_popup("ReplayPopup", "REPLAY", "Resume", "Fortsetzen", "REPLAY_TEXT",
                           "Resume where you stopped?", "An der letzten Stelle fortsetzen?",
                           command="REPLAY_VIDEO_COMMAND", link=None))
POPUPS.append(popup("SambaPasswordPopup", strings(
    string("SambaCaption", 420, 260, 440, 40, text("SAMBA_PASSWORD", "Password", "Kennwort"), textalign="ALIGN_CENTER"),
    string("SambaPassword", 440, 336, 400, 40, "", type="STRING_PASSWORD", maxLength=32,
           backgroundcolor="0xFF000000", outlinecolor=ORANGE, transparent="FALSE"),
    # The server and share of the protected share chosen.
    string("ServerNameField", 420, 296, 210, 30, "", font=SMALL_FONT, colour=DIM, maxLength=40),
    string("ShareNameField", 640, 296, 210, 30, "", font=SMALL_FONT, colour=DIM, maxLength=40)) +
    lists(ok_cancel(400, 400, ok=("VERIFY_SAMBA_COMMAND", None))),
    selected="OkButton"))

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
EVENT_BITMAPS = bitmap("ShortMessage", "bitmaps/shortmsg.png", 950, 30, event="OnShortMsg")
TEXT_TABLES = "".join("<textTable %s><textItemList>%s</textItemList></textTable>" % (
    attrs(name=n, x=860, y=520, width=380, height=160, columns=2, backgroundcolor="0xA0000000", fontfile=SMALL_FONT),
    "".join("<textItem %s/>" % attrs(name=n + str(r), text=text(k, en, de), row=r, column=0, foregroundcolor=WHITE)
            for r, (k, en, de) in enumerate(rows)))
    for n, rows in [("PhotoInfoTable", [("PHOTO_NAME", "Name", "Name"), ("PHOTO_SIZE", "Size", "Größe"),
                                         ("PHOTO_DATE", "Date", "Datum")]),
                    ("PhotoInfoTable_s", [("PHOTO_NAME", "Name", "Name")])])
ICONS = ("<icon %s/>" % attrs(name="FolderIcon", file="bitmaps/folder.png", id=1003) +
         "<icon %s/>" % attrs(name="FileIcon", file="bitmaps/file.png", id=1004))
GLOBAL = events(ev("OnClear", "HIDE_POPUP_COMMAND"), ev("OnFileInfo", "SHOW_FILE_INFO_COMMAND"))

doc = ['<?xml version="1.0" encoding="UTF-8"?>\n',
       "<!-- kelvaro's GUI description, written by tools/gui/make_description.py: change the script\n"
       "     and run it again. Texts written %%NAME%% come from the locale's message2.def. -->\n",
       '<RMPLAYER_GUI %s>\n' % attrs(mainPage="MainPage", initLangPage="LanguagePage", url="gui",
                                    messagePopup="MessageBoxPopup", splashPage="SplashPage",
                                    setupPage="Setup_page", screenSaverPage="ScreenSaverPage"),
       '<screenFormat width="1280" height="720" default="TRUE"/>\n<commandList>\n']
for cid, name in COMMANDS + ALIASES:
    doc.append('<command %s/>\n' % attrs(name=name, id=cid))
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
    4: ("Starting the music", "Musik wird gestartet"), 5: ("Network not connected", "Netzwerk nicht verbunden"),
    6: ("Upgrade finished", "Aktualisierung beendet"), 7: ("Upgrade failed", "Aktualisierung fehlgeschlagen"),
    8: ("Settings saved", "Einstellungen gespeichert"), 9: ("No media found", "Keine Medien gefunden"),
    10: ("USB storage removed", "USB-Speicher entfernt"), 11: ("Loading the list", "Liste wird geladen"),
    12: ("Sorting", "Wird sortiert"), 43: ("..", ".."),
    80: ("Enter the WEP key", "WEP-Schlüssel eingeben"), 81: ("Enter the WPA key", "WPA-Schlüssel eingeben"),
    305: ("This function is not available", "Diese Funktion ist nicht verfügbar"),
    1000: ("Message", "Meldung"), 1007: ("Network shares", "Netzfreigaben"),
    28: ("The share is ready: open it under Network shares", "Die Freigabe ist bereit: unter Netzfreigaben öffnen"),
    65: ("This is not a share (//server/share)", "Das ist keine Freigabe (//Server/Freigabe)"),
    70: ("Searching for network shares", "Netzfreigaben werden gesucht"),
    79: ("Stopping the downloads", "Downloads werden beendet"),
    1015: ("Shares with a password", "Freigaben mit Kennwort"), 1017: ("Ready shares", "Bereite Freigaben"),
    1016: ("The media server reported an error", "Der Medienserver meldet einen Fehler"),
}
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
