// The setup pages' value labels: each setting's current value, in
// parentheses behind the setting's button on its setup page and behind
// "Label1" of the page where it is chosen. The value's text is the text of
// the choice page's button whose first event carries the value or command.
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/gui_alloc.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/text_helpers.h"

namespace {

// Returned when no page matches. p_UpdateSettings also passes it as a resolution, where it works
// because no table contains it.
constexpr RMuint32 kNoPage = 9999;
constexpr int kButtonWidth = 25;  // text and value of a button together
constexpr int kLabelWidth = 40;   // the same for a label
constexpr std::size_t kValueText = 256;
constexpr const char* kLabel = "Label1";

// Settings values (the controller's command ids).
enum : RMuint32 {
  kTvNtsc = 133,
  kTvPal = 134,
  kModeNtscHdmi = 285,
  kModeNtscSd = 286,
  kModeNtscComponent = 288,
  kModePalHdmi = 290,
  kModePalSd = 291,
  kModePalComponent = 293
};

// The text cut at its first "(": the value an earlier refresh appended.
std::string WithoutValue(const char* text) {
  std::string s = text ? text : "";
  // "Language (English)" becomes "Language ", with the space kept. A text whose own wording
  // contains "(" is cut there too.
  const std::size_t open = s.find('(');
  if (open != std::string::npos) s.erase(open);
  return s;
}

// "text(value)", text and value together at most `width` bytes.
std::string WithValue(const char* text, const char* value, int width) {
  // Stripping the old value first keeps values from piling up: "Mode(A)" with value "B" gives
  // "Mode(B)". The two buffers are there because limit_string shortens in place. The parentheses
  // are not counted, so a width of 25 allows 27 bytes.
  char a[GUI_TEXT_FIELD], b[kValueText];
  std::snprintf(a, sizeof a, "%s", WithoutValue(text).c_str());
  std::snprintf(b, sizeof b, "%s", value ? value : "");
  limit_string(a, b, width);
  return std::string(a) + "(" + b + ")";
}

// A button's text is an owned copy: the new text replaces it whole.
void ReplaceButtonText(guiButtonType* button, const std::string& text) {
  // The copy is made before the old text is freed, so running out of memory leaves the button with
  // its old text.
  char* copy = gui::StrDup(text.c_str());
  if (!copy) return;
  gui::Free(button->part.text);
  button->part.text = copy;
}

// One choice of a table: the setting's value and the command that stands for it.
struct Choice {
  RMuint32 value;
  const char* command;
};

// Returns null for a value that is not in the table; SetValueLabel takes that as the order to
// clean the button. `n` is written by hand in most calls and has to be changed together with the
// table.
const char* CommandOf(const Choice* table, std::size_t n, RMuint32 value) {
  for (std::size_t i = 0; i < n; ++i) {
    if (table[i].value == value) return table[i].command;
  }
  return nullptr;
}

// In this and the following tables the command must equal, letter for letter, the command of a
// button's first event on the choice page, since that button supplies the text shown.
constexpr Choice kNtscHdmi[] = {{215, "SET_HDMI_480I59_COMMAND"},
                                {216, "SET_HDMI_480P59_COMMAND"},
                                {217, "SET_HDMI_720P59_COMMAND"},
                                {218, "SET_HDMI_1080I59_COMMAND"},
                                {219, "SET_HDMI_1080P59_COMMAND"}};
constexpr Choice kNtscComponent[] = {{229, "SET_HDCOMPONENT_480I60_COMMAND"},
                                     {230, "SET_HDCOMPONENT_480P60_COMMAND"},
                                     {231, "SET_HDCOMPONENT_720P60_COMMAND"},
                                     {232, "SET_HDCOMPONENT_1080I60_COMMAND"}};
constexpr Choice kPalHdmi[] = {{210, "SET_HDMI_576I50_COMMAND"},
                               {211, "SET_HDMI_576P50_COMMAND"},
                               {212, "SET_HDMI_720P50_COMMAND"},
                               {213, "SET_HDMI_1080I50_COMMAND"},
                               {214, "SET_HDMI_1080P50_COMMAND"}};
constexpr Choice kPalComponent[] = {{233, "SET_HDCOMPONENT_576I50_COMMAND"},
                                    {234, "SET_HDCOMPONENT_576P50_COMMAND"},
                                    {235, "SET_HDCOMPONENT_720P50_COMMAND"},
                                    {236, "SET_HDCOMPONENT_1080I50_COMMAND"}};
constexpr Choice kPreview[] = {{0, "SETUP_PREVIEW_COMMAND_OFF"}, {1, "SETUP_PREVIEW_COMMAND_ON"}};
constexpr Choice kTvStandard[] = {{kTvNtsc, "TV_NTSC_COMMAND"}, {kTvPal, "TV_PAL_COMMAND"}};
constexpr Choice kTvFormat[] = {
    {130, "TV_4_3LETTERBOX_COMMAND"}, {131, "TV_4_3PANSCAN_COMMAND"}, {132, "TV_16_9_COMMAND"}};
constexpr Choice kAudio[] = {{150, "SET_ANALOG_DPCM_COMMAND"}, {151, "SET_ENCODED_DIGITAL_COMMAND"}};

// The HDMI audio choice's value: one digit from rate and bits, or "".
const char* HdmiAudioCode(RMuint32 rate, RMuint32 bits) {
  static const Choice k32[] = {{32000, "1"}, {44100, "2"}, {48000, "3"}, {88200, "4"},
                               {96000, "5"}, {176400, "6"}, {192000, "7"}};
  static const Choice kOther[] = {{48000, "8"}, {192000, "9"}};
  // 32 bits has its own table, and other depths share the second: 96000 at 32 bits gives "5",
  // 48000 gives "3" at 32 bits and "8" otherwise.
  const char* code = bits == 32 ? CommandOf(k32, sizeof k32 / sizeof *k32, rate)
                                : CommandOf(kOther, sizeof kOther / sizeof *kOther, rate);
  return code ? code : "";
}

}  // namespace

// Compares just the length of `name`, so the first page whose name begins with it wins. "Setup_p"
// also fits "Setup_p_preview", which makes the order of the pages decide between them.
RMuint32 RMkelvaroGuiNavigation::p_pagename2pageindex(const char* name) {
  if (!name) return kNoPage;
  const std::size_t n = std::strlen(name);
  for (RMuint16 i = 0; i < m_nbOsdPages && i < GUI_MAX_PAGES; ++i) {
    if (m_osdPages[i] && m_osdPages[i]->name && std::strncmp(m_osdPages[i]->name, name, n) == 0) return i;
  }
  return kNoPage;
}

// The text of the page's first button whose first event has `key` in the
// field `which` (value or command).
static RMuint8 ButtonTextFor(guiOsdPageType* page, char* guiEventType::*which, const char* key, char* out,
                             std::size_t capacity) {
  // `which` is a pointer to member, so one search serves both the value and the command. Returning
  // 0 leaves `out` untouched; a match without a text gives an empty string and 1. Longer texts are
  // cut to `capacity`.
  if (!page || !key || !out || capacity == 0) return 0;
  for (RMuint16 b = 0; b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    // Looks at the first event alone; a button without events cannot match.
    const guiEventType* e = button && button->nbEvents ? button->events[0] : nullptr;
    if (!e || !(e->*which) || std::strcmp(e->*which, key) != 0) continue;
    std::snprintf(out, capacity, "%s", button->part.text ? button->part.text : "");
    return 1;
  }
  return 0;
}

// Finds the text by the event's value, for settings stored as a number or word. Returns 1 if
// found, and 0 for an unknown value, a missing page or before initialization.
RMuint8 RMkelvaroGuiNavigation::p_seting2string_value(RMuint16 pageIndex, const char* value, char* out,
                                                       std::size_t capacity) {
  return m_initialized ? ButtonTextFor(Page(pageIndex), &guiEventType::value, value, out, capacity) : 0;
}

// The same search by the event's command, for settings that CommandOf has turned into a command
// name.
RMuint8 RMkelvaroGuiNavigation::p_seting2string_command(RMuint16 pageIndex, const char* command, char* out,
                                                         std::size_t capacity) {
  return m_initialized ? ButtonTextFor(Page(pageIndex), &guiEventType::command, command, out, capacity) : 0;
}

// Replaces the value in parentheses, so it can be called again at each refresh. It applies to each
// button of that name and changes the text without drawing.
void RMkelvaroGuiNavigation::p_AppendPageButton(RMuint16 pageIndex, const char* buttonName, const char* value) {
  guiOsdPageType* page = Page(pageIndex);
  if (!m_initialized || !page || !buttonName) return;
  for (RMuint16 b = 0; b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    if (button && button->name && std::strcmp(button->name, buttonName) == 0)
      ReplaceButtonText(button, WithValue(button->part.text, value, kButtonWidth));
  }
}

// Strings get their text through the parser, not by an owned copy as buttons do, so without
// m_parser nothing happens.
void RMkelvaroGuiNavigation::p_AppendPageLabel(RMuint16 pageIndex, const char* stringName, const char* value) {
  guiOsdPageType* page = Page(pageIndex);
  if (!m_initialized || !page || !stringName || !m_parser) return;
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (s && s->name && std::strcmp(s->name, stringName) == 0)
      m_parser->SetStringText(s, WithValue(s->part.text, value, kLabelWidth).c_str());
  }
}

void RMkelvaroGuiNavigation::p_CleanPageButton(RMuint16 pageIndex, const char* buttonName) {
  guiOsdPageType* page = Page(pageIndex);
  if (!m_initialized || !page || !buttonName) return;
  for (RMuint16 b = 0; b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    // A text without "(" has no value to remove and is not reallocated.
    if (button && button->name && std::strcmp(button->name, buttonName) == 0 && button->part.text &&
        std::strchr(button->part.text, '('))
      ReplaceButtonText(button, WithoutValue(button->part.text));
  }
}

void RMkelvaroGuiNavigation::p_CleanPageLabel(RMuint16 pageIndex, const char* stringName) {
  guiOsdPageType* page = Page(pageIndex);
  if (!m_initialized || !page || !stringName || !m_parser) return;
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (s && s->name && std::strcmp(s->name, stringName) == 0)
      m_parser->SetStringText(s, WithoutValue(s->part.text).c_str());
  }
}

// One setting: its value's text from the choice page (by event value or by
// event command), on the choice page's label and the setup page's button.
// A null key cleans the button.
void RMkelvaroGuiNavigation::SetValueLabel(const char* setupPage, const char* button, const char* choicePage,
                                           const char* key, bool byCommand, bool withLabel) {
  // The setup page is needed in both cases, the choice page only when there is a value to look up.
  // Cleaning therefore works even if the choice page does not exist.
  const RMuint32 setup = p_pagename2pageindex(setupPage);
  if (setup == kNoPage) {
    std::printf("find (%s) page error\n", setupPage);
    return;
  }
  // Only the setup page's button is cleaned; the label on the choice page keeps its text.
  if (!key) {
    p_CleanPageButton(RMuint16(setup), button);
    return;
  }
  const RMuint32 choice = p_pagename2pageindex(choicePage);
  if (choice == kNoPage) {
    std::printf("find (%s) page error\n", choicePage);
    return;
  }
  char text[GUI_TEXT_FIELD];
  const RMuint8 found = byCommand ? p_seting2string_command(RMuint16(choice), key, text, sizeof text)
                                  : p_seting2string_value(RMuint16(choice), key, text, sizeof text);
  // A key that no button carries leaves the earlier value on display, unlike the null key above.
  if (!found) return;
  if (withLabel) p_AppendPageLabel(RMuint16(choice), kLabel, text);
  p_AppendPageButton(RMuint16(setup), button, text);
}

// For the output lines: looked up by command, with no label on the choice page. A null command,
// from a resolution outside the table, cleans the button.
void RMkelvaroGuiNavigation::SetOutputLabel(const char* setupPage, const char* button, const char* choicePage,
                                            const char* command) {
  SetValueLabel(setupPage, button, choicePage, command, true, false);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_screensaver_wait_time(RMuint32 seconds) {
  // The event's value is compared as text, so 300 has to appear there as "300". The signed
  // conversion turns 0xFFFFFFFF into "-1".
  const std::string value = std::to_string(RMint32(seconds));
  SetValueLabel("Setup_p", "setup_player_screensaver_wait_time", "Setup_p_screensaver_wait_time", value.c_str(),
                false, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_slidetime(RMuint32 seconds) {
  const std::string value = std::to_string(RMint32(seconds));
  SetValueLabel("Setup_p", "setup_player_slidetime", "Setup_p_slidetime", value.c_str(), false, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_preview(RMuint32 on) {
  // A value other than 0 or 1 gives a null command and so removes the value from the button.
  SetValueLabel("Setup_p", "setup_player_preview", "Setup_p_preview", CommandOf(kPreview, 2, on), true, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_tv_std(RMuint32 standard) {
  // Here, as for the TV format and the analog or digital audio output, a value outside the table
  // changes nothing and the earlier text stays.
  if (const char* c = CommandOf(kTvStandard, 2, standard))
    SetValueLabel("Setup_t", "setup_tv_standard", "Setup_t_std", c, true, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_tv_format(RMuint32 format) {
  if (const char* c = CommandOf(kTvFormat, 3, format))
    SetValueLabel("Setup_t", "setup_tv_format", "Setup_t_format", c, true, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_audio(RMuint32 output) {
  if (const char* c = CommandOf(kAudio, 2, output))
    SetValueLabel("Setup_a", "setup_audio_optical", "Setup_a_opt", c, true, true);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_hdmi_audio(RMuint32 rate, RMuint32 bits) {
  // Looked up by event value, because HdmiAudioCode joins rate and depth into one digit: 192000 at
  // 32 bits searches for "7".
  SetValueLabel("Setup_a", "setup_audio_hdmi", "Setup_a_hdmi", HdmiAudioCode(rate, bits), false, true);
}

// The languages are spread over two choice pages, so both are searched and both labels are set,
// whichever page holds the button. The three pages must exist before anything is changed.
void RMkelvaroGuiNavigation::p_UpdateSettings_lang(const char* language) {
  const RMuint32 setup = p_pagename2pageindex("Setup_s");
  const RMuint32 first = p_pagename2pageindex("Setup_s_lang");
  const RMuint32 second = p_pagename2pageindex("Setup_s_lang_2");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_s");
  if (first == kNoPage) return (void)std::printf("find (%s) page 1 error\n", "Setup_s_lang");
  if (second == kNoPage) return (void)std::printf("find (%s) page 2 error\n", "Setup_s_lang_2");
  if (!language) return;
  char text[GUI_TEXT_FIELD];
  // The second page is tried only if the first has no match, so `text` holds the first page's
  // wording if both have one.
  if (!p_seting2string_value(RMuint16(first), language, text, sizeof text) &&
      !p_seting2string_value(RMuint16(second), language, text, sizeof text))
    return;
  p_AppendPageLabel(RMuint16(first), kLabel, text);
  p_AppendPageLabel(RMuint16(second), kLabel, text);
  p_AppendPageButton(RMuint16(setup), "setup_system_language", text);
}

void RMkelvaroGuiNavigation::p_UpdateSettings_NTSC_HDMI(RMuint32 resolution) {
  // For example 217 gives "SET_HDMI_720P59_COMMAND"; the text of the button with that command then
  // appears behind the HDMI button of the NTSC page. The other three output methods differ only in
  // table and pages.
  SetOutputLabel("Setup_c_ntsc", "Setup_c_conn_ntsc_hdmi", "Setup_c_ntsc_HDMI", CommandOf(kNtscHdmi, 5, resolution));
}

void RMkelvaroGuiNavigation::p_UpdateSettings_NTSC_Component(RMuint32 resolution) {
  SetOutputLabel("Setup_c_ntsc", "Setup_c_conn_ntsc_comp", "Setup_c_ntsc_comp",
                 CommandOf(kNtscComponent, 4, resolution));
}

void RMkelvaroGuiNavigation::p_UpdateSettings_PAL_HDMI(RMuint32 resolution) {
  SetOutputLabel("Setup_c_pal", "Setup_c_conn_pal_hdmi", "Setup_c_pal_HDMI", CommandOf(kPalHdmi, 5, resolution));
}

void RMkelvaroGuiNavigation::p_UpdateSettings_PAL_Component(RMuint32 resolution) {
  SetOutputLabel("Setup_c_pal", "Setup_c_conn_pal_comp", "Setup_c_pal_comp", CommandOf(kPalComponent, 4, resolution));
}

// The standard-definition lines carry no choice page: the text is fixed.
void RMkelvaroGuiNavigation::p_UpdateSettings_NTSC_SD(RMuint32 value) {
  const RMuint32 setup = p_pagename2pageindex("Setup_c_ntsc");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_c_ntsc");
  // 0 means that this output is in use; another value, such as kNoPage from p_UpdateSettings,
  // removes the text.
  if (value == 0) p_AppendPageButton(RMuint16(setup), "Setup_c_conn_ntsc_std", "480p");
  else p_CleanPageButton(RMuint16(setup), "Setup_c_conn_ntsc_std");
}

void RMkelvaroGuiNavigation::p_UpdateSettings_PAL_SD(RMuint32 value) {
  const RMuint32 setup = p_pagename2pageindex("Setup_c_pal");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_c_pal");
  if (value == 0) p_AppendPageButton(RMuint16(setup), "Setup_c_conn_pal_std", "576p");
  else p_CleanPageButton(RMuint16(setup), "Setup_c_conn_pal_std");
}

void RMkelvaroGuiNavigation::p_UpdateSettings_wire_network(const char* address) {
  std::printf("p_UpdateSettings_wire_network(%s)\n", address ? address : "");
  const RMuint32 setup = p_pagename2pageindex("Setup_n");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_n");
  // The address is shown as it is, with no choice page involved. A null or empty one removes the
  // old address.
  if (address && address[0]) p_AppendPageButton(RMuint16(setup), "setup_network_wire", address);
  else p_CleanPageButton(RMuint16(setup), "setup_network_wire");
}

void RMkelvaroGuiNavigation::p_UpdateSettings_wireless_network(const char* address) {
  std::printf("p_UpdateSettings_wireless_network(%s)\n", address ? address : "");
  const RMuint32 setup = p_pagename2pageindex("Setup_n");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_n");
  if (address && address[0]) p_AppendPageButton(RMuint16(setup), "setup_network_wireless", address);
  else p_CleanPageButton(RMuint16(setup), "setup_network_wireless");
}

void RMkelvaroGuiNavigation::p_UpdateSettings_prefer_network(const char* value) {
  const RMuint32 setup = p_pagename2pageindex("Setup_n");
  const RMuint32 choice = p_pagename2pageindex("Setup_n_prefer");
  if (setup == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_n");
  if (choice == kNoPage) return (void)std::printf("find (%s) page error\n", "Setup_n_prefer");
  char text[GUI_TEXT_FIELD];
  // Unlike SetValueLabel, this method has an unknown value clear both the label and the button.
  if (value && p_seting2string_value(RMuint16(choice), value, text, sizeof text)) {
    p_AppendPageLabel(RMuint16(choice), kLabel, text);
    p_AppendPageButton(RMuint16(setup), "setup_network_prefer", text);
    return;
  }
  // An unknown value shows none rather than an old one.
  p_CleanPageLabel(RMuint16(choice), kLabel);
  p_CleanPageButton(RMuint16(setup), "setup_network_prefer");
}

// Refreshes the value labels in two passes: the six output lines are cleared first, then the
// stored settings are read and only the active output is filled in. If reading fails, the output
// lines stay empty and the other labels keep their old values.
RMstatus RMkelvaroGuiNavigation::p_UpdateSettings() {
  // In no resolution table and not 0, so it clears the HDMI and component lines as well as the two
  // standard-definition ones.
  const RMuint32 none = kNoPage;
  p_UpdateSettings_NTSC_HDMI(none);
  p_UpdateSettings_NTSC_SD(none);
  p_UpdateSettings_NTSC_Component(none);
  p_UpdateSettings_PAL_HDMI(none);
  p_UpdateSettings_PAL_SD(none);
  p_UpdateSettings_PAL_Component(none);
  guiSetupValues v{};
  if (!m_owner || m_owner->GetSetupValues(&v) != RM_OK) return RM_ERROR;
  // Ends the four texts by force before they are compared and printed as strings; one that fills
  // its array loses its last character.
  v.language[sizeof v.language - 1] = v.preferNet[sizeof v.preferNet - 1] = '\0';
  v.netIP[sizeof v.netIP - 1] = v.wlanIP[sizeof v.wlanIP - 1] = '\0';
  p_UpdateSettings_lang(v.language);
  p_UpdateSettings_preview(v.previewOn);
  p_UpdateSettings_slidetime(v.slideTime);
  p_UpdateSettings_screensaver_wait_time(v.saverDelay);
  p_UpdateSettings_audio(v.audioOut);
  p_UpdateSettings_hdmi_audio(v.hdmiRate, v.hdmiAbit);
  // Only the preferred connection shows its address and the other is cleared. Anything but "wire"
  // counts as wireless.
  if (std::strcmp(v.preferNet, "wire") == 0) {
    p_UpdateSettings_wire_network(v.netIP);
    p_UpdateSettings_wireless_network(nullptr);
  } else {
    p_UpdateSettings_wireless_network(v.wlanIP);
    p_UpdateSettings_wire_network(nullptr);
  }
  p_UpdateSettings_prefer_network(v.preferNet);
  p_UpdateSettings_tv_std(v.tvStandard);
  p_UpdateSettings_tv_format(v.tvType);
  // For example, output 290 with resolution 212 becomes "SET_HDMI_720P50_COMMAND" and marks the
  // HDMI button of the PAL page. The standard-definition cases pass 0, which is their sign for
  // being in use.
  switch (v.activeVideoOutput) {
    case kModeNtscHdmi: p_UpdateSettings_NTSC_HDMI(v.hdmiResolution); break;
    case kModeNtscSd: p_UpdateSettings_NTSC_SD(0); break;
    case kModeNtscComponent: p_UpdateSettings_NTSC_Component(v.componentResolution); break;
    case kModePalHdmi: p_UpdateSettings_PAL_HDMI(v.hdmiResolution); break;
    case kModePalSd: p_UpdateSettings_PAL_SD(0); break;
    case kModePalComponent: p_UpdateSettings_PAL_Component(v.componentResolution); break;
    default: break;  // 287, 289, 292: no line shows a value
  }
  return RM_OK;
}
