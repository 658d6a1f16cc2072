// The controller's browse road on the shipped description: the device list
// the periodic update builds, the activation of a source by its row, and
// the calls into the navigation's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/time_scale.h"
#include "controller_fixture.h"
#include "rmremote.h"
#include "sim/sim_core.h"
#include "upnp/ilib_containers.h"
#include "upnp/rmupnp_browser.h"

namespace {

using controllertest::KnownServersTest;

// A copy of what one list row shows. The tests keep such copies while the page rebuilds its list,
// so old and new rows can be compared.
struct Row {
  std::string text;
  bool icon;
  uintptr_t tag;
  bool operator==(const Row& o) const { return text == o.text && icon == o.icon && tag == o.tag; }
};

// Lets a failed comparison print the row's values.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.text << ", " << (r.icon ? "icon" : "-") << ", " << r.tag << "}";
}

// The tests set the medium and the player in ctx_, add servers to the known-devices table and let
// gui.Update() rebuild the device list from them. Calls that print go through Quiet, which hands
// back the output, so a test can check the messages as well as the state.
class BrowseTest : public KnownServersTest {
 protected:
  // A folder medium, as the main loop's first pass finds it.
  void FolderMedium() {
    ctx_.mediaChecked = 1;
    ctx_.discType = DISC_TYPE_ISO9660;
    // State 0 is the folder mode, in which the medium is a mounted folder and not a disc in the
    // drive.
    ctx_.discState = 0;
  }
  // Sends the keys in order and returns what they printed together, so a failed check can show the
  // whole sequence.
  std::string Keys(RMkelvaroGui& gui, std::initializer_list<RMremoteKey> keys) {
    return Quiet([&] {
      for (RMremoteKey k : keys) gui.SendKey(k);
    });
  }
  RMstatus Command(RMkelvaroGui& gui, RMuint32 id, RMuint32 link, RMuint8 valid, std::string* out = nullptr) {
    typeCommandInfo info{id, link, valid, nullptr};
    // Starts as an error, so RM_OK can come only from the handler's own answer.
    RMstatus r = RM_ERROR;
    const std::string printed = Quiet([&] { r = gui.CommandHandler(&info); });
    if (out) *out = printed;
    return r;
  }
  // The device list's rows as the page holds them.
  std::vector<Row> DeviceRows(RMkelvaroGui& gui) {
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    guiListType list;
    std::vector<Row> rows;
    // A page without a list gives no rows, so a test that expects some fails on the row count and
    // not on an unset list.
    if (nav->GetList(nav->FixedPage(FIXED_SERVER_LIST_PAGE), &list) != RM_OK) return rows;
    for (RMuint16 i = 0; i < list.nbItems; ++i)
      rows.push_back({list.items[i]->row.text, list.items[i]->row.icon[0] != '\0', list.items[i]->tag});
    return rows;
  }
  std::string Message(RMkelvaroGui& gui, RMuint32 code) {
    // The message texts can end in a line break, which the list rows do not have; without the trim
    // the two would not compare equal.
    std::string text = gui.Navigation()->p_LocaleMessage(code);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  RMuint32 ServerListPage(RMkelvaroGui& gui) { return gui.Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE); }
  // On a folder medium with a player: VIDEOS' device list, then SELECT on its
  // "USB" row; answers what the keys printed.
  std::string OpenUsbRow(RMkelvaroGui& gui, controllertest::KeyPlayer* player) {
    // The context keeps this pointer after the call, so the caller's player has to live as long as
    // the gui uses it.
    ctx_.player = player;
    FolderMedium();
    EXPECT_EQ(Command(gui, 12, ServerListPage(gui), 1), RM_OK);
    // The medium has changed, so the list must be rebuilt before the keys are sent. Row 0 has the
    // focus then, and one DOWN reaches "USB" in row 1.
    Quiet([&] { gui.Update(); });
    return Keys(gui, {RM_HW_DOWN, RM_HW_SELECT});
  }
};

TEST_F(BrowseTest, DeviceListHasTheFixedRowsThenEveryNamedServer) {
  RMkelvaroGui& gui = Started();
  AddServer("uuid:a", "Alpha");
  // A server without a name gets no row, so three servers give two rows below.
  AddServer("uuid:b", nullptr);
  AddServer("uuid:c", "Gamma");
  FolderMedium();
  Quiet([&] { gui.Update(); });
  // Bit value 1 marks a device list that still has to be rebuilt; the pass that builds the list
  // clears it.
  EXPECT_EQ(gui.UpdateFlags() & 1u, 0u);
  const std::vector<Row> rows = DeviceRows(gui);
  // Three fixed rows and the two named servers. The tags tell the kinds of row apart: 256, 4 and
  // 128 for the fixed ones, 64 for a server.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (Row{Message(gui, 43), false, 256}));
  EXPECT_EQ(rows[1], (Row{"USB", true, 4}));
  EXPECT_EQ(rows[2], (Row{Message(gui, 1007), true, 128}));
  EXPECT_FALSE(rows[2].text.empty());
  // The test does not rely on the order of the servers, so it sorts the names before comparing.
  std::vector<std::string> names{rows[3].text, rows[4].text};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Gamma"}));
  EXPECT_EQ(rows[3].tag, 64u);
  EXPECT_TRUE(rows[3].icon && rows[4].icon);
  // The folder's name is the medium's.
  EXPECT_STREQ(gui.VolumeName(), ctx_.mediaDevice ? ctx_.mediaDevice : "");
}

TEST_F(BrowseTest, DeviceListFollowsTheMediumAndWaitsForAnOpenPopup) {
  RMkelvaroGui& gui = Started();
  ctx_.discType = DISC_TYPE_NO_DISC;
  Quiet([&] { gui.Update(); });
  const std::vector<Row> noDisc = DeviceRows(gui);
  ASSERT_EQ(noDisc.size(), 3u);
  // Without a disc the USB row stays in its place and keeps its tag, and merely loses its icon, so
  // the rows after it do not move.
  EXPECT_EQ(noDisc[1], (Row{"USB", false, 4}));
  // Another medium with a popup open: the list waits until it is gone.
  AddServer("uuid:a", "Alpha");
  FolderMedium();
  const RMuint32 popup = gui.Navigation()->FixedPopup(FIXED_MESSAGE_POPUP);
  Quiet([&] { gui.ShowPopup(popup, 1); });
  ASSERT_EQ(gui.Navigation()->m_currentObject, popup);
  Quiet([&] { gui.Update(); });
  // The change is noticed but put off: the flag stays set while the old three rows remain. A
  // second pass with the popup still open must not build the list either.
  EXPECT_EQ(gui.UpdateFlags() & 1u, 1u);
  EXPECT_EQ(DeviceRows(gui).size(), 3u);
  Quiet([&] { gui.Update(); });
  EXPECT_EQ(DeviceRows(gui).size(), 3u);
  Quiet([&] { gui.ShowPopup(popup, 0); });
  Quiet([&] { gui.Update(); });
  EXPECT_EQ(gui.UpdateFlags() & 1u, 0u);
  const std::vector<Row> rows = DeviceRows(gui);
  // Once the popup is closed, the waiting flag makes the next pass build the list: three fixed
  // rows and Alpha.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (Row{"USB", true, 4}));
  EXPECT_EQ(rows[3], (Row{"Alpha", true, 64}));
  // Nothing changed: the next pass leaves the list alone.
  const std::string out = Quiet([&] { gui.Update(); });
  EXPECT_EQ(gui.UpdateFlags(), 0u);
}

TEST_F(BrowseTest, SixtyFourRowsHoldSixtyOneServers) {
  RMkelvaroGui& gui = Started();
  // Static, so the character data handed to AddServer outlives the test body. The vector is filled
  // completely before the first c_str() is taken, because growing it moves the strings and can
  // invalidate earlier pointers.
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 64; ++i) names.push_back("server " + std::to_string(i));
  for (int i = 0; i < 64; ++i) AddServer("uuid:" + std::to_string(i), names[i].c_str());
  FolderMedium();
  Quiet([&] { gui.Update(); });
  const std::vector<Row> rows = DeviceRows(gui);
  // With 64 servers and three fixed rows, 67 rows would be wanted. The list stops at 64, so rows 3
  // to 63 hold 61 servers and the last three servers are left out.
  ASSERT_EQ(rows.size(), 64u);
  for (size_t i = 3; i < rows.size(); ++i) EXPECT_EQ(rows[i].tag, 64u) << i;
}

TEST_F(BrowseTest, ItemsRedrawIsClearedOnTheMainPageAndAfterTheRedraw) {
  RMkelvaroGui& gui = Started();
  static typeRMupnpContainerData data;
  Quiet([&] { gui.Notify(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS, &data); });
  // Bit value 2 marks server items that still have to be drawn. The notification sets it and also
  // brings up the file list page.
  EXPECT_EQ(gui.UpdateFlags() & 2u, 2u);
  EXPECT_EQ(Page(gui), "DLNAServerFileList");
  Quiet([&] { gui.UpdateMediaServerItems(); });
  EXPECT_EQ(gui.UpdateFlags() & 2u, 0u);
  Quiet([&] { gui.DisplayMainPage(); });
  // The second round leaves for the main page before the items are drawn. The next pass must then
  // drop the flag, since the list it was meant for is no longer shown.
  Quiet([&] { gui.Notify(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS, &data); });
  Quiet([&] { gui.DisplayMainPage(); });
  Quiet([&] { gui.Update(); });
  EXPECT_EQ(gui.UpdateFlags() & 2u, 0u);
}

// SELECT on a server row: the row's kind runs the media-server activation,
// which browses with the kind of the main selection.
TEST_F(BrowseTest, ServerRowBrowsesWithTheKindOfTheMainSelection) {
  // The commands 11, 12 and 13 set the selections 162, 161 and 163, each with its own kind of
  // file. Selection 164 has no kind, so its activation reports an error and does not browse.
  struct Case {
    RMuint32 command;  // the main selection's command, or 164
    RMuint32 selection;
    RMguiFileType kind;
  } cases[] = {
      {11, 162, GUI_FILE_AUDIO}, {12, 161, GUI_FILE_VIDEO}, {13, 163, GUI_FILE_PICTURE}, {164, 164, GUI_FILE_ANY}};
  RMkelvaroGui& gui = Started();
  AddServer("uuid:a", "Alpha");
  FolderMedium();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Quiet([&] { gui.DisplayMainPage(); });
    // A marker that shows afterwards whether the activation wrote a kind: it must survive in the
    // 164 case and be replaced in the others.
    gui.Navigation()->m_readingKind = 99;
    // Command 164 is sent without a page to go to, so the server list is opened by a separate
    // call. The other commands carry the page as their link.
    if (c.command == 164) {
      Command(gui, 164, 0, 0);
      Quiet([&] { gui.ShowPage(ServerListPage(gui)); });
    } else {
      EXPECT_EQ(Command(gui, c.command, ServerListPage(gui), 1), RM_OK);
    }
    ASSERT_EQ(Page(gui), "Server_list_page");
    EXPECT_EQ(gui.MainSelect(), c.selection);
    Quiet([&] { gui.Update(); });
    ASSERT_EQ(DeviceRows(gui).size(), 4u);
    // Three steps down pass "USB" and the third fixed row and end on row 3, the only server.
    const std::string out = Keys(gui, {RM_HW_DOWN, RM_HW_DOWN, RM_HW_DOWN, RM_HW_SELECT});
    EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_FILES) << out;
    EXPECT_STREQ(gui.MediaServerName(), "Alpha");
    EXPECT_EQ(gui.MainSelect(), c.selection);
    // The mode and the server's name are set even here; the selection is looked at later, when the
    // kind for the browse is needed.
    if (c.kind == GUI_FILE_ANY) {
      EXPECT_NE(out.find("ActivateMediaServer() error!!!! (MainSelectType=default)"), std::string::npos) << out;
      EXPECT_EQ(out.find("BrowseMediaServer()"), std::string::npos) << out;
      EXPECT_EQ(gui.Navigation()->m_readingKind, 99u);
    } else {
      EXPECT_EQ(gui.Navigation()->m_readingKind, c.kind) << out;
    }
    // The server is not reachable here: the browse fails and the page stays.
    EXPECT_EQ(Page(gui), "Server_list_page");
  }
}

TEST_F(BrowseTest, BrowseOfAnUnknownServerFailsAndKeepsThePage) {
  RMkelvaroGui& gui = Started();
  EXPECT_EQ(Command(gui, 12, ServerListPage(gui), 1), RM_OK);
  // No server of this name was added. The call prints the name first and then fails in the lookup,
  // so the kind stays 99 and the page stays up.
  gui.SetMediaServerName("Gone");
  gui.Navigation()->m_readingKind = 99;
  // Starts as RM_OK, so the error checked below has to come from the call.
  RMstatus r = RM_OK;
  const std::string out = Quiet([&] { r = gui.BrowseMediaServer(0, GUI_FILE_VIDEO); });
  EXPECT_EQ(r, RM_ERROR);
  EXPECT_NE(out.find("BrowseMediaServer() set server=(Gone)\n"), std::string::npos) << out;
  EXPECT_EQ(gui.Navigation()->m_readingKind, 99u);
  EXPECT_EQ(Page(gui), "Server_list_page");
  // Without a known-devices table as well.
  MS_KnownDevicesTable = nullptr;
  Quiet([&] { r = gui.BrowseMediaServer(0, GUI_FILE_VIDEO); });
  EXPECT_EQ(r, RM_ERROR);
  EXPECT_EQ(Page(gui), "Server_list_page");
  // No focused row: nothing to activate.
  gui.Navigation()->m_currentObject = 0;
  Quiet([&] { r = gui.ActivateMediaServer(0); });
  EXPECT_EQ(r, RM_ERROR);
}

TEST_F(BrowseTest, PlayDiscListsTheUsbFolderOnAFolderMedium) {
  tree_.Write("/USB/Movies/clip.mp4", "x");
  tree_.Write("/USB/song.mp3", "x");
  controllertest::KeyPlayer player(&ctx_);
  RMkelvaroGui& gui = Started();
  std::string out = OpenUsbRow(gui, &player);
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_DISC) << out;
  EXPECT_EQ(gui.MainSelect(), 161u);
  EXPECT_EQ(Page(gui), "LocalFileListPage") << out;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/");
  EXPECT_EQ(nav->m_readingKind, GUI_FILE_VIDEO);
  // Both entries directly under /USB count, the folder Movies and song.mp3, although the kind read
  // is video. The clip inside Movies does not, as the folder itself has not been entered.
  EXPECT_EQ(nav->m_isoData.numItems, 2u);
}

// Beside the file list the strings show the focused row's name, size and
// date as the focus moves; the go-up row shows none.
TEST_F(BrowseTest, FileInformationFollowsTheFocusedRow) {
  tree_.Write("/USB/Movies/clip.mp4", "x");
  // The folder and the file sit side by side so that the size can be compared: "N/A" for the
  // folder, a real value for the 3000 bytes.
  tree_.Write("/USB/trailer.mp4", std::string(3000, 'x'));
  controllertest::KeyPlayer player(&ctx_);
  RMkelvaroGui& gui = Started();
  OpenUsbRow(gui, &player);
  ASSERT_EQ(Page(gui), "LocalFileListPage");
  // What a key leaves beside the list: the texts of its last three string
  // replacements, or none when the strings were hidden after them.
  const std::string trace = tree_.Host("/tmp/info-trace.jsonl");
  auto shown = [&](RMremoteKey key) {
    // The trace covers this one key and is closed before the file is read back below.
    sim_trace_open(trace.c_str());
    Keys(gui, {key});
    sim_trace_open(nullptr);
    std::vector<std::string> texts;
    std::istringstream in(guitest::ReadFile(trace));
    for (std::string line; std::getline(in, line);) {
      // Hiding cancels the replacements traced before it, so what remains in texts is what is
      // still visible after the key.
      if (line.find("\"call\":\"gfxHideString\"") != std::string::npos) texts.clear();
      if (line.find("\"call\":\"gfxReplaceString\"") == std::string::npos) continue;
      // The 8 is the length of the marker itself, from its first quote to the quote that opens the
      // value. The value runs to the next quote, so "text":"Movies" gives Movies.
      const size_t at = line.find("\"text\":\"") + 8;
      texts.push_back(line.substr(at, line.find('"', at) - at));
    }
    // The key may redraw other strings first; the name, size and date are replaced last, so the
    // final three are kept.
    if (texts.size() > 3) texts.erase(texts.begin(), texts.end() - 3);
    return texts;
  };
  struct Row {
    RMremoteKey key;
    const char* name;
    bool folder;
  };
  // The focus starts on the go-up row. DOWN reaches Movies, DOWN again trailer.mp4, and UP returns
  // to Movies, which leaves one more UP for the go-up row at the end of the test.
  const Row rows[] = {{RM_HW_DOWN, "Movies", true}, {RM_HW_DOWN, "trailer.mp4", false}, {RM_HW_UP, "Movies", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<std::string> texts = shown(r.key);
    ASSERT_EQ(texts.size(), 3u) << testing::PrintToString(texts);  // name, size, date
    EXPECT_EQ(texts[0], r.name);
    // Compares two truth values, so it checks both directions: a folder must show "N/A" and a file
    // must not.
    EXPECT_EQ(texts[1] == "N/A", r.folder) << texts[1];
    EXPECT_NE(texts[2], "");
    EXPECT_NE(texts[2], "N/A");
  }
  // The strings keep what they show: a redraw under a closing popup shows
  // the values, not the labels.
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  guiOsdPageType* page = nav->Page(nav->m_currentPage);
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->nbStrings, 2);
  EXPECT_STREQ(page->strings[1]->part.text, "Movies");
  // The go-up row has no information: the strings are hidden.
  EXPECT_EQ(shown(RM_HW_UP).size(), 0u);
}

TEST_F(BrowseTest, PlayDiscAnswersByTypeSelectionAndPlayer) {
  tree_.Write("/USB/clip.mp4", "x");
  RMkelvaroGui& gui = Started();
  controllertest::KeyPlayer player(&ctx_);
  // The list page opens if the medium is a folder and the selection has a kind. The answer also
  // depends on the player: without one the page still opens, but the call returns RM_ERROR. A
  // selection without a kind, or another type of medium, leaves the server list on the screen.
  struct Case {
    RMdiscType disc;
    RMuint32 command;  // main selection
    bool withPlayer;
    RMstatus answer;
    const char* page;
    const char* printed;
  } cases[] = {
      {DISC_TYPE_ISO9660, 13, true, RM_OK, "LocalFileListPage", "PlayDisc() MainSelectType=163\n"},
      {DISC_TYPE_ISO9660, 11, false, RM_ERROR, "LocalFileListPage", "PlayDisc() MainSelectType=162\n"},
      {DISC_TYPE_ISO9660, 164, true, RM_ERROR, "Server_list_page", "PlayDisc() error!!!! (MainSelectType=default)"},
      {DISC_TYPE_NO_DISC, 12, true, RM_OK, "Server_list_page", "fixme!!!!!!!!!!!!! PlayDisc():"},
      {DISC_TYPE_DVD_VIDEO, 12, false, RM_ERROR, "Server_list_page", "fixme!!!!!!!!!!!!! PlayDisc():"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    ctx_.discType = c.disc;
    ctx_.player = c.withPlayer ? &player : nullptr;
    // Drops the file list that the case before has read, so each case starts without entries.
    Quiet([&] { gui.ResetIsoReading(); });
    if (c.command == 164) {
      Command(gui, 164, 0, 0);
      Quiet([&] { gui.ShowPage(ServerListPage(gui)); });
    } else {
      Command(gui, c.command, ServerListPage(gui), 1);
    }
    std::string out;
    EXPECT_EQ(Command(gui, 550, 0, 0, &out), c.answer) << out;
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(Page(gui), c.page) << out;
    // The mode changes to disc in each case, also where the call answers RM_ERROR.
    EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_DISC);
  }
}

TEST_F(BrowseTest, PlaySambaReadsTheSambaTree) {
  tree_.Write("/SAMBA/host/share/film.avi", "x");
  RMkelvaroGui& gui = Started();
  FolderMedium();
  EXPECT_EQ(Command(gui, 12, ServerListPage(gui), 1), RM_OK);
  std::string out;
  EXPECT_EQ(Command(gui, 803, 0, 0, &out), RM_ERROR) << out;  // no player
  // The error concerns the missing player alone: the mode, the kind, the page and the directory
  // are all set as for a call that succeeds.
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_SAMBA);
  EXPECT_EQ(gui.MainSelect(), 161u);
  EXPECT_EQ(gui.Navigation()->m_readingKind, GUI_FILE_VIDEO);
  EXPECT_EQ(Page(gui), "LocalFileListPage") << out;
  EXPECT_STREQ(gui.Navigation()->m_isoData.directory, "/SAMBA/");
}

TEST_F(BrowseTest, PlayYoutubeStartsAtTheSiteRoot) {
  tree_.Write("/YouTube/most_viewed/clip.mp4", "x");
  RMkelvaroGui& gui = Started();
  controllertest::KeyPlayer player(&ctx_);
  ctx_.player = &player;
  RMstatus r = RM_ERROR;
  const std::string out = Quiet([&] { r = gui.PlayYoutube(nullptr); });
  EXPECT_EQ(r, RM_OK) << out;
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_YOUTUBE);
  EXPECT_EQ(gui.MainSelect(), 161u);
  EXPECT_EQ(Page(gui), "YoutubePage");
  EXPECT_STREQ(gui.Navigation()->m_isoData.directory, "/YouTube/");
  // The one entry is the folder most_viewed; the clip lies a level deeper and is not counted.
  EXPECT_EQ(gui.Navigation()->m_isoData.numItems, 1u);
}

TEST(BrowseCalls, WithoutANavigationOrArgumentsEachRefuses) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  // The controller is built but not started, so it has no navigation to pass the calls to. Each
  // call must notice that and answer RM_ERROR instead of using a null pointer.
  RMkelvaroGui gui(&ctx);
  static typeRMupnpContainerData data;
  char path[16] = "x";
  RMuint32 entry = 0;
  EXPECT_EQ(gui.ResetIsoReading(), RM_ERROR);
  EXPECT_EQ(gui.GetUpnpData(&data), RM_ERROR);
  EXPECT_EQ(gui.kq_GetUpnpData(&data), RM_ERROR);
  EXPECT_EQ(gui.kq_ResetUpnpTrace(), RM_ERROR);
  EXPECT_EQ(gui.p_ActivateFileListItem_GoUP(0), RM_ERROR);
  EXPECT_EQ(gui.ActivateFileListItem(0x2000, path, sizeof path, &entry), RM_ERROR);
  EXPECT_EQ(gui.ActivateMediaServer(0), RM_ERROR);
  EXPECT_EQ(gui.UpdateDevices(), RM_ERROR);
}

TEST_F(BrowseTest, BrowseCallsReachTheNavigation) {
  tree_.Write("/USB/Folder/a.mp4", "x");
  tree_.Write("/USB/z.mp4", "x");
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  // Null answers are refused before the navigation sees them.
  EXPECT_EQ(gui.GetUpnpData(nullptr), RM_ERROR);
  EXPECT_EQ(gui.kq_GetUpnpData(nullptr), RM_ERROR);
  char path[1024] = "stale";
  RMuint32 entry = 7;
  // A size of 0, a null path and a null entry are refused one by one, with the other arguments
  // usable, so each check is tested by itself.
  EXPECT_EQ(gui.ActivateFileListItem(nav->m_currentObject, path, 0, &entry), RM_ERROR);
  EXPECT_EQ(gui.ActivateFileListItem(nav->m_currentObject, nullptr, sizeof path, &entry), RM_ERROR);
  EXPECT_EQ(gui.ActivateFileListItem(nav->m_currentObject, path, sizeof path, nullptr), RM_ERROR);
  // A paged answer lands in the pool.
  static typeRMupnpContainerData data;
  // The object is static and keeps its contents, so it is cleared before being filled. The second
  // item's type is not set below and relies on this to be 0.
  data = {};
  // The count equals the total, so this one answer holds the complete list.
  data.count = 2;
  data.kq_total = 2;
  data.atRoot = 1;
  std::snprintf(data.items[0].title, sizeof data.items[0].title, "Music");
  // The first item is a folder with an identifier to browse by; the second is a file, and the same
  // field holds its address.
  data.items[0].type = 1;
  std::snprintf(data.items[0].idOrUri, sizeof data.items[0].idOrUri, "1$4");
  std::snprintf(data.items[1].title, sizeof data.items[1].title, "tone.mp3");
  std::snprintf(data.items[1].idOrUri, sizeof data.items[1].idOrUri, "http://198.18.5.1:8200/MediaItems/1.mp3");
  Quiet([&] { EXPECT_EQ(gui.kq_GetUpnpData(&data), RM_OK); });
  EXPECT_EQ(nav->m_isoData.numItems, 2u);
  ASSERT_NE(nav->m_isoData.entries, nullptr);
  EXPECT_STREQ(nav->m_isoData.entries[1].name, "tone.mp3");
  // The local folder: activation enters it, the go-up call leaves it.
  FolderMedium();
  EXPECT_EQ(Command(gui, 12, ServerListPage(gui), 1), RM_OK);
  Quiet([&] { gui.Update(); });
  controllertest::KeyPlayer player(&ctx_);
  ctx_.player = &player;
  Keys(gui, {RM_HW_DOWN, RM_HW_SELECT});
  ASSERT_EQ(Page(gui), "LocalFileListPage");
  ASSERT_STREQ(nav->m_isoData.directory, "/USB/");
  // The folder opens with the focus on the go-up row, so one DOWN reaches Folder and SELECT enters
  // it.
  Keys(gui, {RM_HW_DOWN, RM_HW_SELECT});
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/Folder/");
  // While a play list runs, the go-up only asks.
  Quiet([&] { EXPECT_EQ(gui.p_ActivateFileListItem_GoUP(1), RM_ERROR); });
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/Folder/");
  Quiet([&] { EXPECT_EQ(gui.p_ActivateFileListItem_GoUP(0), RM_OK); });
  EXPECT_STREQ(nav->m_isoData.directory, "/USB/");
  // Leaving the folder reads /USB again: Folder and z.mp4.
  EXPECT_EQ(nav->m_isoData.numItems, 2u);
  EXPECT_EQ(gui.ResetIsoReading(), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, 0u);
  EXPECT_EQ(gui.kq_ResetUpnpTrace(), RM_OK);
}

// What the navigation asks of the controller while it reads and activates.
TEST_F(BrowseTest, HostAnswersTheNavigationFromTheControllersState) {
  tree_.Write("/USB/clip.mp4", "x");
  RMkelvaroGui& gui = Started();
  // The same object seen through the interface that the navigation uses, so what is set through
  // host must show in gui.
  RMkelvaroGuiHost& host = gui;
  EXPECT_EQ(host.SwitchPlayerMode(KELVARO_MODE_FILES), RM_OK);
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_FILES);
  EXPECT_EQ(host.SortMode(), gui.SortMode());
  EXPECT_EQ(host.PlayListCurrentIndex(), 0u);
  // The go-up row under the instant menu's repeat: the navigation marks it,
  // the controller then plays the folder.
  FolderMedium();
  EXPECT_EQ(Command(gui, 12, ServerListPage(gui), 1), RM_OK);
  Quiet([&] { gui.Update(); });
  Keys(gui, {RM_HW_DOWN, RM_HW_SELECT});
  ASSERT_EQ(Page(gui), "LocalFileListPage");
  // Set by hand, as if the instant menu had asked for a repeat. The command sent next finds the
  // focus on the go-up row, where the request is used up, so both flags are 0 afterwards.
  gui.instantMenuRepeat = 1;
  EXPECT_EQ(host.InstantMenuRepeat(), 1);
  std::string out;
  Command(gui, 50, 0, 0, &out);
  EXPECT_NE(out.find("SET_REPEAT_COMMAND on [BACK] 2"), std::string::npos) << out;
  EXPECT_NE(out.find("SET_REPEAT_COMMAND on [BACK] 1"), std::string::npos) << out;
  EXPECT_EQ(gui.instantMenuRepeat, 0);
  EXPECT_EQ(gui.goUpChosen, 0);
  host.SetGoUpChosen(1);
  EXPECT_EQ(gui.goUpChosen, 1);
  // The go-up at the storage root: the controller's go-up leaves the list.
  // (The folder's play list came back onto the file it tried.)
  gui.goUpChosen = 0;
  // The focus now rests on the folder's first file, so UP is needed to get back to the go-up row
  // before SELECT.
  out = Keys(gui, {RM_HW_UP, RM_HW_SELECT});
  EXPECT_NE(out.find("p_Handle_GOUP()"), std::string::npos) << out;
}

// The device list's medium name: the folder, a disc type's name, or the
// ISO 9660 volume identifier ('_' joins words, trailing spaces end it).
TEST(DiscVolume, NameByModeTypeAndIdentifier) {
  guitest::DeviceTree tree;
  auto disc = [&](const std::string& identifier) {
    // ISO 9660 puts the primary volume descriptor in sector 16, at 16 * 2048 = 32768, and the
    // 32-byte volume identifier 40 bytes into it, at 32808. The image reaches 100 bytes past the
    // identifier.
    std::string image(32808 + 32 + 100, '\0');
    // The identifier is padded with spaces to its 32 bytes, as on a real disc: "HOLIDAY_2009" has
    // 12 characters and gets 20 spaces.
    if (!identifier.empty()) image.replace(32808, 32, (identifier + std::string(32, ' ')).substr(0, 32));
    tree.Write("/dev/sr0", image);
  };
  // A name is expected in each case, also where the answer is RM_ERROR. On a disc whose identifier
  // cannot be read, or holds nothing but spaces, the name comes from the disc type.
  struct Case {
    RMuint32 discState;
    RMdiscType type;
    const char* identifier;  // null: no device file
    const char* name;
    RMstatus answer;
  } cases[] = {
      {0, DISC_TYPE_ISO9660, nullptr, "/dev/sr0", RM_OK},  // folder mode: the media path
      {1, DISC_TYPE_CDDA, nullptr, "AUDIO CD", RM_ERROR},
      {1, DISC_TYPE_VCD, nullptr, "VIDEOCD", RM_ERROR},
      {1, DISC_TYPE_SVCD, nullptr, "SUPER VIDEOCD", RM_ERROR},
      {1, DISC_TYPE_ISO9660, "HOLIDAY_2009", "HOLIDAY 2009", RM_OK},
      {1, DISC_TYPE_DVD_VIDEO, " ", "DVD VIDEO", RM_OK},  // all spaces
      {1, DISC_TYPE_DVD_VR, nullptr, "DVD VR", RM_ERROR},
      {1, DISC_TYPE_UNKNOWN, nullptr, "DISC", RM_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the image of the case before, so that a null identifier really means that there is
    // no device file.
    std::filesystem::remove(tree.Host("/dev/sr0"));
    if (c.identifier) disc(c.identifier);
    typeKelvaroContext ctx{};
    InitContext(&ctx);
    // The context points into this array. It is declared before gui and therefore outlives it.
    char device[] = "/dev/sr0";
    ctx.mediaDevice = device;
    ctx.discState = c.discState;
    ctx.discType = c.type;
    RMkelvaroGui gui(&ctx);
    EXPECT_EQ(gui.SetCDROMVolumeName(), c.answer);
    EXPECT_STREQ(gui.VolumeName(), c.name);
    // The drive mounts only in disc mode.
    if (c.discState == 0) {
      EXPECT_EQ(gui.MountCDROM(), RM_ERROR);
    }
  }
}

}  // namespace
