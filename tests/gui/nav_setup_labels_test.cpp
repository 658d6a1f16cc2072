// The setup pages' value labels on the shipped description (EN): every
// setting's value text from its choice page, behind the setting's button and
// the choice page's "Label1", refreshed without piling up.
#include <functional>
#include <string>

#include "gui/gui_alloc.h"
#include "nav_authored.h"

namespace {

// Runs the navigation's p_UpdateSettings calls and reads back the text they leave on page buttons
// and labels. A test either calls one updater with a raw value, or fills host.setup through
// SetDefaults and calls p_UpdateSettings, which takes the values from the host. Those calls go
// through Quiet, which keeps their printed output out of the test log, and TextOn then fetches the
// result by page and object name. Later tests call the page lookup, the value lookup and the
// append and clean helpers directly.
class SetupLabels : public guitest::AuthoredNav {
 protected:
  // A page button's or string's text.
  std::string TextOn(const char* pageName, const char* name) {
    guiOsdPageType* page = PageNamed(pageName);
    // The two results in angle brackets keep a missing page apart from a missing object, so a
    // wrong name cannot pass as an empty value.
    if (!page) return "<no page>";
    for (RMuint16 i = 0; i < page->nbButtons; ++i)
      if (page->buttons[i] && std::strcmp(page->buttons[i]->name, name) == 0) return page->buttons[i]->part.text;
    for (RMuint16 i = 0; i < page->nbStrings; ++i)
      if (page->strings[i] && std::strcmp(page->strings[i]->name, name) == 0) return page->strings[i]->part.text;
    return "<none>";
  }
  void Quiet(const std::function<void()>& f) {
    // Google Test allows one stdout capture at a time, so f must not start another. A failed
    // EXPECT inside f still fails the test, but its message ends up in printed instead of on the
    // console.
    testing::internal::CaptureStdout();
    f();
    // Each call replaces the text, so printed holds the output of the last Quiet only.
    printed = testing::internal::GetCapturedStdout();
  }
  void SetDefaults() {
    host.haveSetup = true;
    guiSetupValues& v = host.setup;
    std::snprintf(v.language, sizeof v.language, "DE");
    v.previewOn = 1;
    v.slideTime = 5;
    v.saverDelay = 300;
    v.audioOut = 151;
    v.hdmiRate = 48000;
    v.hdmiAbit = 32;
    std::snprintf(v.preferNet, sizeof v.preferNet, "wire");
    std::snprintf(v.netIP, sizeof v.netIP, "198.18.0.5");
    std::snprintf(v.wlanIP, sizeof v.wlanIP, "DHCP");
    v.tvStandard = 134;
    v.tvType = 132;
    // Mode 290 fills the PAL page's HDMI button, where hdmiResolution 212 reads "720p". The PAL
    // component button stays empty in this mode, although componentResolution is set.
    v.activeVideoOutput = 290;
    v.hdmiResolution = 212;
    v.componentResolution = 234;
  }
  std::string printed;
};

// One nav serves all rows, so a row starts from the texts its predecessors left. Rows that expect
// an empty value build on this: after preview 1 has put "(On)" on the button, preview 7, which has
// no choice, must leave none. Not every unlisted input ends empty, though: standard 5 reads
// "(NTSC)" and a rate of 44100 reads "(48 kHz)".
TEST_F(SetupLabels, EveryRowOfTheTableFindsItsText) {
  struct Row {
    std::function<void()> set;
    const char* page;
    const char* object;
    const char* expected;
  } rows[] = {
      {[&] { nav->p_UpdateSettings_screensaver_wait_time(300); }, "Setup_p", "setup_player_screensaver_wait_time",
       "Screen saver: (5 minutes)"},
      {[&] { nav->p_UpdateSettings_screensaver_wait_time(300); }, "Setup_p_screensaver_wait_time", "Label1",
       "Current: (5 minutes)"},
      {[&] { nav->p_UpdateSettings_slidetime(5); }, "Setup_p", "setup_player_slidetime", "Slide time: (5 seconds)"},
      {[&] { nav->p_UpdateSettings_slidetime(5); }, "Setup_p_slidetime", "Label1", "Current: (5 seconds)"},
      {[&] { nav->p_UpdateSettings_preview(1); }, "Setup_p", "setup_player_preview", "Previews: (On)"},
      {[&] { nav->p_UpdateSettings_preview(0); }, "Setup_p_preview", "Label1", "Current: (Off)"},
      {[&] { nav->p_UpdateSettings_preview(7); }, "Setup_p", "setup_player_preview", "Previews: "},
      {[&] { nav->p_UpdateSettings_tv_std(134); }, "Setup_t", "setup_tv_standard", "Standard: (PAL)"},
      {[&] { nav->p_UpdateSettings_tv_std(133); }, "Setup_t_std", "Label1", "Current: (NTSC)"},
      {[&] { nav->p_UpdateSettings_tv_std(5); }, "Setup_t", "setup_tv_standard", "Standard: (NTSC)"},
      {[&] { nav->p_UpdateSettings_tv_format(131); }, "Setup_t", "setup_tv_format", "Picture: (4:3 pan and scan)"},
      {[&] { nav->p_UpdateSettings_tv_format(132); }, "Setup_t_format", "Label1", "Current: (16:9)"},
      {[&] { nav->p_UpdateSettings_tv_format(1); }, "Setup_t", "setup_tv_format", "Picture: (16:9)"},
      {[&] { nav->p_UpdateSettings_audio(151); }, "Setup_a", "setup_audio_optical", "Digital output: (Encoded)"},
      {[&] { nav->p_UpdateSettings_audio(150); }, "Setup_a_opt", "Label1", "Current: (PCM)"},
      {[&] { nav->p_UpdateSettings_hdmi_audio(48000, 16); }, "Setup_a", "setup_audio_hdmi",
       "HDMI audio: (48 kHz 16 bit)"},
      {[&] { nav->p_UpdateSettings_hdmi_audio(48000, 32); }, "Setup_a_hdmi", "Label1", "Current: (48 kHz)"},
      {[&] { nav->p_UpdateSettings_hdmi_audio(44100, 16); }, "Setup_a", "setup_audio_hdmi", "HDMI audio: (48 kHz)"},
      {[&] { nav->p_UpdateSettings_lang("DE"); }, "Setup_s", "setup_system_language", "Language: (Deutsch)"},
      {[&] { nav->p_UpdateSettings_lang("DE"); }, "Setup_s_lang", "Label1", "Current: (Deutsch)"},
      {[&] { nav->p_UpdateSettings_lang("EN"); }, "Setup_s_lang_2", "Label1", "Current: (English)"},
      {[&] { nav->p_UpdateSettings_NTSC_HDMI(217); }, "Setup_c_ntsc", "Setup_c_conn_ntsc_hdmi", "HDMI: (720p)"},
      {[&] { nav->p_UpdateSettings_NTSC_HDMI(217); }, "Setup_c_ntsc_HDMI", "Label1", "<none>"},
      {[&] { nav->p_UpdateSettings_NTSC_HDMI(220); }, "Setup_c_ntsc", "Setup_c_conn_ntsc_hdmi", "HDMI: "},
      {[&] { nav->p_UpdateSettings_NTSC_Component(229); }, "Setup_c_ntsc", "Setup_c_conn_ntsc_comp",
       "Component: (480i)"},
      {[&] { nav->p_UpdateSettings_NTSC_SD(0); }, "Setup_c_ntsc", "Setup_c_conn_ntsc_std", "Composite: (480p)"},
      {[&] { nav->p_UpdateSettings_NTSC_SD(1); }, "Setup_c_ntsc", "Setup_c_conn_ntsc_std", "Composite: "},
      {[&] { nav->p_UpdateSettings_PAL_HDMI(213); }, "Setup_c_pal", "Setup_c_conn_pal_hdmi", "HDMI: (1080i)"},
      {[&] { nav->p_UpdateSettings_PAL_Component(234); }, "Setup_c_pal", "Setup_c_conn_pal_comp",
       "Component: (576p)"},
      {[&] { nav->p_UpdateSettings_PAL_Component(9999); }, "Setup_c_pal", "Setup_c_conn_pal_comp", "Component: "},
      {[&] { nav->p_UpdateSettings_PAL_SD(0); }, "Setup_c_pal", "Setup_c_conn_pal_std", "Composite: (576p)"},
      {[&] { nav->p_UpdateSettings_wire_network("198.18.0.5"); }, "Setup_n", "setup_network_wire",
       "Wired: (198.18.0.5)"},
      {[&] { nav->p_UpdateSettings_wire_network(nullptr); }, "Setup_n", "setup_network_wire", "Wired: "},
      {[&] { nav->p_UpdateSettings_wireless_network("DHCP"); }, "Setup_n", "setup_network_wireless",
       "Wireless: (DHCP)"},
      {[&] { nav->p_UpdateSettings_prefer_network("wire"); }, "Setup_n", "setup_network_prefer",
       "Preferred network: (Wired)"},
      {[&] { nav->p_UpdateSettings_prefer_network("wireless"); }, "Setup_n_prefer", "Label1", "Current: (Wireless)"},
      {[&] { nav->p_UpdateSettings_prefer_network("wlan"); }, "Setup_n", "setup_network_prefer",
       "Preferred network: "},
      {[&] { nav->p_UpdateSettings_prefer_network(nullptr); }, "Setup_n_prefer", "Label1", "Current: "},
  };
  for (const Row& r : rows) {
    Quiet(r.set);
    EXPECT_EQ(TextOn(r.page, r.object), r.expected) << r.page << " " << r.object;
  }
}

TEST_F(SetupLabels, RefreshingTwiceLeavesOneValueOnEachButtonAndLabel) {
  SetDefaults();
  // The second round meets labels that are already filled. Unless the old value is removed before
  // the new one is added, "Language: (Deutsch)" would gain a second parenthesis.
  for (int round = 0; round < 2; ++round) Quiet([&] { EXPECT_EQ(nav->p_UpdateSettings(), RM_OK); });
  struct Expect {
    const char* page;
    const char* object;
    const char* text;
  } expected[] = {
      {"Setup_s", "setup_system_language", "Language: (Deutsch)"},
      {"Setup_s_lang", "Label1", "Current: (Deutsch)"},
      {"Setup_s_lang_2", "Label1", "Current: (Deutsch)"},
      {"Setup_p", "setup_player_preview", "Previews: (On)"},
      {"Setup_p", "setup_player_slidetime", "Slide time: (5 seconds)"},
      {"Setup_p", "setup_player_screensaver_wait_time", "Screen saver: (5 minutes)"},
      {"Setup_a", "setup_audio_optical", "Digital output: (Encoded)"},
      {"Setup_a", "setup_audio_hdmi", "HDMI audio: (48 kHz)"},
      {"Setup_n", "setup_network_wire", "Wired: (198.18.0.5)"},
      {"Setup_n", "setup_network_wireless", "Wireless: "},
      {"Setup_n", "setup_network_prefer", "Preferred network: (Wired)"},
      {"Setup_n_prefer", "Label1", "Current: (Wired)"},
      {"Setup_t", "setup_tv_standard", "Standard: (PAL)"},
      {"Setup_t", "setup_tv_format", "Picture: (16:9)"},
      {"Setup_c_pal", "Setup_c_conn_pal_hdmi", "HDMI: (720p)"},
      {"Setup_c_pal", "Setup_c_conn_pal_comp", "Component: "},
      {"Setup_c_ntsc", "Setup_c_conn_ntsc_hdmi", "HDMI: "},
  };
  for (const Expect& e : expected) EXPECT_EQ(TextOn(e.page, e.object), e.text) << e.page << " " << e.object;
  EXPECT_NE(printed.find("p_UpdateSettings_wire_network(198.18.0.5)\n"), std::string::npos) << printed;

  // The wireless network preferred: its address shows, the wired one goes.
  std::snprintf(host.setup.preferNet, sizeof host.setup.preferNet, "wlan");
  // Mode 288 moves the value to the NTSC component button, where 232 reads "1080i". The PAL HDMI
  // button must lose the "(720p)" it got in the rounds above.
  host.setup.activeVideoOutput = 288;
  host.setup.componentResolution = 232;
  Quiet([&] { nav->p_UpdateSettings(); });
  EXPECT_EQ(TextOn("Setup_n", "setup_network_wireless"), "Wireless: (DHCP)");
  EXPECT_EQ(TextOn("Setup_n", "setup_network_wire"), "Wired: ");
  // "wlan" brings up the wireless address but matches no choice for the preferred network, where
  // the value is "wireless", so this button ends empty.
  EXPECT_EQ(TextOn("Setup_n", "setup_network_prefer"), "Preferred network: ");
  EXPECT_EQ(TextOn("Setup_c_ntsc", "Setup_c_conn_ntsc_comp"), "Component: (1080i)");
  EXPECT_EQ(TextOn("Setup_c_pal", "Setup_c_conn_pal_hdmi"), "HDMI: ");
}

TEST_F(SetupLabels, OutputModesWithoutALineLeaveEveryOutputClean) {
  SetDefaults();
  const char* outputs[][2] = {{"Setup_c_ntsc", "Setup_c_conn_ntsc_hdmi"}, {"Setup_c_ntsc", "Setup_c_conn_ntsc_comp"},
                              {"Setup_c_ntsc", "Setup_c_conn_ntsc_std"},  {"Setup_c_pal", "Setup_c_conn_pal_hdmi"},
                              {"Setup_c_pal", "Setup_c_conn_pal_comp"},   {"Setup_c_pal", "Setup_c_conn_pal_std"}};
  // The order matters, because the modes share the same pages. 286 and 291 each leave one output
  // with a value, and 287 after 291 has to bring the count back from 1 to 0.
  for (RMuint32 mode : {286u, 291u, 287u, 289u, 292u, 0u}) {
    host.setup.activeVideoOutput = mode;
    Quiet([&] { nav->p_UpdateSettings(); });
    int withValue = 0;
    for (auto& o : outputs) withValue += TextOn(o[0], o[1]).find('(') != std::string::npos;
    EXPECT_EQ(withValue, mode == 286 || mode == 291 ? 1 : 0) << mode;
  }
  // Without settings the outputs are still cleaned first.
  host.setup.activeVideoOutput = 291;
  // Mode 291 first puts a value on an output, so that the next call has something to clear.
  // Returning RM_ERROR must not keep the old value on the button.
  Quiet([&] { nav->p_UpdateSettings(); });
  host.haveSetup = false;
  Quiet([&] { EXPECT_EQ(nav->p_UpdateSettings(), RM_ERROR); });
  EXPECT_EQ(TextOn("Setup_c_pal", "Setup_c_conn_pal_std"), "Composite: ");
}

TEST_F(SetupLabels, ALabelLosesItsOwnParenthesisAtTheFirstRefresh) {
  const RMuint32 page = nav->p_pagename2pageindex("Setup_s_lang");
  // The label's own text holds a parenthesis here. The refresh cuts from the first "(" on, so "
  // and more" is lost too: "Now (old) and more" shrinks to "Now " and then becomes "Now
  // (English)".
  nav->p_SetPageLabel(page, "Label1", "Now (old) and more", 0);
  Quiet([&] { nav->p_UpdateSettings_lang("EN"); });
  EXPECT_EQ(TextOn("Setup_s_lang", "Label1"), "Now (English)");
  nav->p_CleanPageLabel(RMuint16(page), "Label1");
  EXPECT_EQ(TextOn("Setup_s_lang", "Label1"), "Now ");
}

TEST_F(SetupLabels, PagesAreFoundByPrefixInTableOrder) {
  // The first page whose name starts with the given text wins. "Setup_c" gives "Setup_c_ntsc", and
  // "Setup_p" gives itself because it stands before the longer names such as "Setup_p_slidetime".
  // Moving a longer name ahead of its prefix in the description would change what the lookup
  // returns.
  for (const auto& c : {std::pair<const char*, const char*>{"Setup_p", "Setup_p"}, {"Setup_s_lang", "Setup_s_lang"},
                        {"Setup_c", "Setup_c_ntsc"}}) {
    const guiOsdPageType* page = nav->Page(nav->p_pagename2pageindex(c.first));
    EXPECT_STREQ(page ? page->name : "", c.second) << c.first;
  }
  // 9999 means no page, for an unknown name as well as for null, and must not be used as an index.
  EXPECT_EQ(nav->p_pagename2pageindex("Nowhere"), 9999u);
  EXPECT_EQ(nav->p_pagename2pageindex(nullptr), 9999u);
  char out[64];
  const RMuint16 slides = RMuint16(nav->p_pagename2pageindex("Setup_p_slidetime"));
  EXPECT_EQ(nav->p_seting2string_value(slides, "10", out, sizeof out), 1);
  EXPECT_STREQ(out, "10 seconds");
  EXPECT_EQ(nav->p_seting2string_value(slides, "11", out, sizeof out), 0);
  // The size counts the terminator: with 4, three characters fit, which gives "3 s", and the
  // result is still 1.
  EXPECT_EQ(nav->p_seting2string_command(slides, "PHOTO_SLIDESHOW_TIME_COMMAND", out, 4), 1);
  EXPECT_STREQ(out, "3 s");
}

TEST_F(SetupLabels, LongValuesStayWithinTheirWidths) {
  // A long button text keeps its text; the value keeps what fits of 25.
  guiOsdPageType* player = PageNamed("Setup_p");
  ASSERT_NE(player, nullptr);
  for (RMuint16 b = 0; b < player->nbButtons; ++b) {
    guiButtonType* button = player->buttons[b];
    if (!button || std::strcmp(button->name, "setup_player_screensaver_wait_time") != 0) continue;
    // Releasing with gui::Free and copying with gui::StrDup keeps the button's text in one
    // allocator.
    gui::Free(button->part.text);
    button->part.text = gui::StrDup("Screen saver after: ");
  }
  // The button's own text and the value share 25 characters, the parentheses not counted. "Screen
  // saver after: " takes 20, so 5 remain: "10 " and the two dots that mark a cut value.
  nav->p_AppendPageButton(RMuint16(nav->p_pagename2pageindex("Setup_p")), "setup_player_screensaver_wait_time",
                          "10 minutes");
  EXPECT_EQ(TextOn("Setup_p", "setup_player_screensaver_wait_time"), "Screen saver after: (10 ..)");
  const RMuint16 audio = RMuint16(nav->p_pagename2pageindex("Setup_a"));
  nav->p_AppendPageButton(audio, "setup_audio_optical", "0123456789");
  EXPECT_EQ(TextOn("Setup_a", "setup_audio_optical"), "Digital output: (0123456..)");
  const RMuint16 net = RMuint16(nav->p_pagename2pageindex("Setup_n"));
  const std::string longValue(300, 'v');
  nav->p_AppendPageButton(net, "setup_network_wire", longValue.c_str());
  EXPECT_EQ(TextOn("Setup_n", "setup_network_wire"), "Wired: (" + std::string(16, 'v') + "..)");
  // Labels get 40 characters instead of 25: "Current: " takes 9 and leaves 31, which is 29 letters
  // and two dots.
  nav->p_AppendPageLabel(RMuint16(nav->p_pagename2pageindex("Setup_t_std")), "Label1", longValue.c_str());
  EXPECT_EQ(TextOn("Setup_t_std", "Label1"), "Current: (" + std::string(29, 'v') + "..)");
}

}  // namespace
