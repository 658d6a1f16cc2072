// File-list activation on folder trees: files handed back, folders entered
// and left, the storage roots, vanished and empty folders, the selection
// memory per depth, the query-only path and the media-server rows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>
#include <memory>
#include <string>

#include "browse_fixture.h"
#include "upnp/rmupnp.h"

using namespace guitest;

namespace {

class Activation : public BrowseTest {
 protected:
  // /SATA/ holds the folders of `folders` and two videos; it is read and shown.
  guiListType* ShowSata(const std::vector<std::string>& folders) {
    for (const std::string& f : folders) File("/SATA/" + f + "/inside.avi");
    File("/SATA/zz movie.avi");
    File("/SATA/zz other.mkv");
    host.sortMode = 1;
    EXPECT_EQ(Quiet([&] { return nav->InitIsoReading("/SATA", 0, GUI_FILE_VIDEO); }), RM_OK);
    return Show(LocalPage());
  }
  // Activates the entry's row of the shown list.
  RMstatus Activate(guiListType* list, long entry, RMuint8 queryOnly = 0) {
    const long row = entry < 0 ? 0 : RowOf(RMuint32(entry));
    EXPECT_GE(row, 0);
    FocusRow(list, RMuint32(row));
    path[0] = '\0';
    index = 77777;
    return Quiet([&] { return nav->ActivateFileListItem(list->id, queryOnly, path, sizeof path, &index); });
  }
  long EntryNamed(const char* name) {
    for (RMuint32 i = 0; i < nav->m_isoData.numItems; ++i)
      if (std::strcmp(nav->m_isoData.entries[i].name, name) == 0) return long(i);
    return -1;
  }
  char path[1024];
  RMuint32 index = 0;
};

const std::vector<std::string> kTen = {"alpha", "bravo", "charlie", "delta", "echo",
                                       "foxtrot", "golf", "hotel", "india", "juliet"};

TEST_F(Activation, AFileIsHandedBackAndAFolderIsEnteredAndLeft) {
  guiListType* list = ShowSata(kTen);
  const long movie = EntryNamed("zz movie.avi");
  EXPECT_EQ(Activate(list, movie), RM_OK);
  EXPECT_STREQ(path, "/SATA/zz movie.avi");
  EXPECT_EQ(index, RMuint32(movie));
  char saved[256];
  ASSERT_EQ(nav->p_GetActivateFileListItem(saved, sizeof saved), RM_OK);
  EXPECT_STREQ(saved, "/SATA/zz movie.avi");
  RMint32 at = 0;
  EXPECT_EQ(nav->kq_GetActivateFileListItem(list->id, 0, &at), RM_OK);
  EXPECT_EQ(at, RMint32(movie));
  nav->m_currentObject = list->id;
  EXPECT_EQ(nav->p_get_current_index(), RMuint32(movie));

  // Query only: the index and nothing else; kind 5 answers 6 without a path.
  nav->p_SaveActivateFileListItem("/before");
  EXPECT_EQ(Activate(list, EntryNamed("zz other.mkv"), 1), RM_ERROR);
  EXPECT_STREQ(path, "");
  EXPECT_STREQ(nav->activatedPath, "/before");
  EXPECT_EQ(Activate(list, EntryNamed("golf"), 1), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/");
  nav->m_readingKind = 5;
  EXPECT_EQ(Activate(list, EntryNamed("zz other.mkv"), 1), RM_OK);
  EXPECT_STREQ(path, "");
  nav->m_readingKind = GUI_FILE_VIDEO;

  // A folder: 9, entered, the list back at its top with the focus.
  EXPECT_EQ(Activate(list, EntryNamed("golf")), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/golf/");
  EXPECT_EQ(nav->localDepth, 1);
  EXPECT_EQ(nav->m_currentObject, list->id);
  EXPECT_EQ(FocusedRow(list), 0u);
  // Its go-up row reads the parent and focuses the folder it came from.
  EXPECT_EQ(Activate(list, -1), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/");
  EXPECT_EQ(nav->localDepth, 0);
  EXPECT_STREQ(list->items[list->part.focusRow]->row.text, "golf");
  EXPECT_EQ(nav->kq_GetActivateFileListItem(list->id, 0, &at), RM_OK);
  EXPECT_EQ(at, RMint32(EntryNamed("golf")));
  // At the root the go-up row is the controller's.
  FocusRow(list, 0);
  EXPECT_EQ(nav->kq_GetActivateFileListItem(list->id, 0, &at), RM_OK);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(Activate(list, -1), RM_OK);
  EXPECT_EQ(host.goUpHandled, 1);
  // Under the instant-menu repeat it marks the choice instead.
  host.instantRepeat = 1;
  EXPECT_EQ(Activate(list, -1), RM_ERROR);
  EXPECT_EQ(host.goUpChosen, 1);
  EXPECT_NE(printed.find("SET_REPEAT_COMMAND on [BACK] 2"), std::string::npos);
  EXPECT_EQ(host.goUpHandled, 1);
}

TEST_F(Activation, TheRememberedRowIsRefusedOnceTheFolderChanged) {
  guiListType* list = ShowSata(kTen);
  const long hotel = EntryNamed("hotel");  // entry 7 of the sorted folder
  ASSERT_EQ(hotel, 7);
  ASSERT_EQ(Activate(list, hotel), RM_ERROR);
  EXPECT_EQ(nav->p_trace_dir_items[0].selectitems, 7u);
  EXPECT_EQ(nav->p_trace_dir_items[0].magic_maxitems, 12u);
  EXPECT_EQ(nav->p_trace_dir_items[1].selectitems, RMuint32(RMkelvaroGuiNavigation::GUI_TRACE_END));
  ASSERT_EQ(Activate(list, -1), RM_ERROR);
  EXPECT_STREQ(list->items[list->part.focusRow]->row.text, "hotel");
  // A file more in the parent: the count differs, nothing is offered.
  ASSERT_EQ(Activate(list, hotel), RM_ERROR);
  File("/SATA/aaa new.avi");
  ASSERT_EQ(Activate(list, -1), RM_ERROR);
  EXPECT_EQ(nav->p_pop_selection(1, nav->m_isoData.numItems), -1);
  EXPECT_STRNE(list->items[list->part.focusRow]->row.text, "hotel");
  // Same count, another name at the index: refused by its check characters.
  std::filesystem::remove(tree.Host("/SATA/aaa new.avi"));
  list = ShowSata(kTen);
  ASSERT_EQ(Activate(list, 7), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/hotel/");
  std::filesystem::rename(tree.Host("/SATA/hotel"), tree.Host("/SATA/hzzzzz"));
  ASSERT_EQ(Activate(list, -1), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.entries[7].name, "hzzzzz");
  EXPECT_EQ(nav->p_pop_selection(1, 12), -1);
  EXPECT_EQ(FocusedRow(list), 0u);
}

TEST_F(Activation, GoingUpAtAStorageRootResetsTheReading) {
  int handled = 0;
  for (const char* root : {"/SATA/", "/SATA", "/USB/", "/USB", "/SAMBA/", "/SAMBA", "/mnt/", "/mnt"}) {
    SCOPED_TRACE(root);
    // The go-up row at a root is the controller's ...
    guiListType* list = ShowSata(kTen);
    std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "%s", root);
    EXPECT_EQ(Activate(list, -1), RM_OK);
    EXPECT_EQ(host.goUpHandled, ++handled);
    EXPECT_STREQ(nav->m_isoData.directory, root);  // nothing read above the root
    // ... and going up from it resets the reading.
    EXPECT_EQ(Quiet([&] { return nav->p_ActivateFileListItem_GoUP(0, nullptr, 0, nullptr); }), RM_ERROR);
    EXPECT_EQ(nav->m_isoData.entries, nullptr);
    EXPECT_STREQ(nav->m_isoData.directory, "");
    EXPECT_EQ(nav->listChanged, 1);
  }
}

TEST_F(Activation, TheFilePlayedLastIsFocusedWhenTheListComesBack) {
  guiListType* list = ShowSata(kTen);
  FocusRow(list, 0);
  // A file starts playing; STOP brings the list back, rebuilt.
  nav->p_DoSelect_file("/SATA/zz movie.avi", 0);
  nav->listChanged = 1;
  list = Show(LocalPage());
  const long row = RowOf(RMuint32(EntryNamed("zz movie.avi")));
  ASSERT_GE(row, 0);
  EXPECT_EQ(long(FocusedRow(list)), row);
  EXPECT_EQ(nav->m_pendingRestore, 0);
}

TEST_F(Activation, APathTooLongToKeepIsPlayedButNotStored) {
  const std::string name = std::string(251, 'v') + ".avi";  // /SATA/ + 255 characters
  File("/SATA/" + name);
  guiListType* list = ShowSata({});
  nav->p_SaveActivateFileListItem("/before");
  EXPECT_EQ(Activate(list, EntryNamed(name.c_str())), RM_OK);
  EXPECT_EQ(std::string(path), "/SATA/" + name);
  // A cut path would name another file.
  EXPECT_STREQ(nav->activatedPath, "");
  EXPECT_EQ(nav->p_SaveActivateFileListItem(std::string(255, 'p').c_str()), RM_OK);
  EXPECT_EQ(std::strlen(nav->activatedPath), 255u);
}

TEST_F(Activation, PictureThreadsSelectWhileTheListIsReadAgain) {
  // p_DoSelect_file runs on picture threads without upnp_mutex while the
  // main thread frees and refills the rows, the pool and the picker's array.
  for (const char* f : {"/mnt/a.conf", "/mnt/b.conf", "/mnt/c.conf"}) File(f);
  ShowSata(kTen);
  std::atomic<bool> stop{false};
  std::vector<std::thread> pictures;
  for (int t = 0; t < 2; ++t) {
    pictures.emplace_back([&, t] {
      while (!stop.load()) nav->p_DoSelect_file(t ? "/SATA/zz other.mkv" : "/SATA/golf", RMuint8(t));
    });
  }
  for (int i = 0; i < 60; ++i) {
    Quiet([&] { return nav->InitScanDVBReading(nullptr, 0, GUI_FILE_ANY); });
    Show(LocalPage());
    Quiet([&] { return nav->InitIsoReading("/SATA", 0, GUI_FILE_VIDEO); });
    Show(LocalPage());
  }
  stop = true;
  for (std::thread& t : pictures) t.join();
  // Every store left the end marker after its record.
  EXPECT_EQ(nav->p_trace_dir_items[1].selectitems, RMuint32(RMkelvaroGuiNavigation::GUI_TRACE_END));
}

TEST_F(Activation, VanishedAndEmptyFoldersAndTwinNames) {
  guiListType* list = ShowSata({"alpha", "bravo"});
  Folder("/SATA/empty");
  ASSERT_EQ(Quiet([&] { return nav->InitIsoReading("/SATA", 0, GUI_FILE_VIDEO); }), RM_OK);
  list = Show(LocalPage());
  // Empty: message 5, then back up to the parent (9).
  EXPECT_EQ(Activate(list, EntryNamed("empty")), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/SATA/");
  EXPECT_EQ(nav->localDepth, 0);
  EXPECT_NE(nav->m_isoData.entries, nullptr);
  // Vanished since it was listed: 18.
  list = Show(LocalPage());
  std::filesystem::remove_all(tree.Host("/SATA/bravo"));
  EXPECT_EQ(Activate(list, EntryNamed("bravo")), RMstatus(18));
  EXPECT_EQ(nav->LastBrowseMessage(), 21u);
  // Two entries of one name: the first row wins.
  nav->ResetIsoReading();
  nav->m_isoData.entries = nav->IsoPool();
  nav->m_isoData.numItems = 3;
  std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/SATA/");
  for (RMuint32 i = 0; i < 3; ++i) {
    nav->IsoPool()[i] = typeIsoFile{};
    std::snprintf(nav->IsoPool()[i].name, 256, "%s", i == 0 ? "a.avi" : "twin.avi");
  }
  nav->listChanged = 1;
  list = Show(LocalPage());
  EXPECT_EQ(Activate(list, 2), RM_OK);
  EXPECT_EQ(index, 1u);
}

TEST_F(Activation, CheckCharactersAndFilesPlayedElsewhere) {
  struct Magic {
    const char* name;
    char first, last;
  };
  for (const Magic& c : {Magic{"x", 'x', 'x'}, Magic{"ab", 'a', 'a'}, Magic{"abcde", 'a', 'd'},
                         Magic{"movie.avi", 'm', 'e'}, Magic{"abcdef", 'a', 'b'}}) {
    char first = 0, last = 0;
    RMkelvaroGuiNavigation::p_get_magic_char(c.name, &first, &last);
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
  char first = '-', last = '-';
  RMkelvaroGuiNavigation::p_get_magic_char("", &first, &last);
  EXPECT_EQ(first, '-');
  // A file started elsewhere becomes the row the list shows next.
  guiListType* list = ShowSata(kTen);
  nav->p_DoSelect_file("/SATA/zz other.mkv", 1);
  EXPECT_EQ(nav->selectPending, 1);
  EXPECT_EQ(nav->m_pendingRestore, 3);
  EXPECT_EQ(nav->p_trace_dir_items[0].selectitems, RMuint32(EntryNamed("zz other.mkv")));
  EXPECT_EQ(nav->p_pop_selection(1, nav->m_isoData.numItems), EntryNamed("zz other.mkv"));
  (void)list;
  // Deeper than 510 is not remembered; a negative depth neither.
  nav->localDepth = 511;
  nav->p_push_selection(0, 1, "alpha", 12);
  EXPECT_EQ(nav->p_trace_dir_items[511].selectitems, RMuint32(RMkelvaroGuiNavigation::GUI_TRACE_END));
  nav->localDepth = -1;
  EXPECT_EQ(nav->p_pop_selection(1, 12), -1);
}

TEST_F(Activation, MediaServerRowsCarryTheirEntry) {
  host.playerMode = GUI_PLAYER_MODE_SERVER_LIST;
  nav->m_readingKind = GUI_FILE_VIDEO;
  std::unique_ptr<typeRMupnpContainerData> d(new typeRMupnpContainerData());
  d->count = d->kq_total = 3;
  d->atRoot = 1;
  std::snprintf(d->items[0].title, 1024, "Videos");
  d->items[0].type = 1;
  std::snprintf(d->items[0].idOrUri, 1024, "64");
  d->items[0].size = 2;
  for (int i = 1; i < 3; ++i) {
    std::snprintf(d->items[i].title, 1024, "same title");
    std::snprintf(d->items[i].idOrUri, 1024, "http://198.18.0.1:8200/MediaItems/%d.mkv", i);
  }
  ASSERT_EQ(Quiet([&] { return nav->kq_GetUpnpData(d.get()); }), RM_OK);
  guiListType* list = Show(ServerPage());
  // The second of two equal titles plays its own address.
  EXPECT_EQ(Activate(list, 2), RM_OK);
  EXPECT_STREQ(path, "http://198.18.0.1:8200/MediaItems/2.mkv");
  EXPECT_EQ(index, 2u);
  EXPECT_STREQ(nav->activatedPath, "");  // server addresses are not stored
  RMint32 at = 0;
  EXPECT_EQ(nav->kq_GetActivateFileListItem(list->id, 0, &at), RM_OK);
  EXPECT_EQ(at, 2);
  nav->m_currentObject = list->id;
  EXPECT_EQ(nav->p_get_current_index(), 2u);
  // Query only reports the row's own entry, not the first of that title.
  EXPECT_EQ(Activate(list, 2, 1), RM_ERROR);
  EXPECT_EQ(index, 2u);
  EXPECT_STREQ(path, "");
  // A folder is entered by its entry (no server answers here).
  Activate(list, 0);
  EXPECT_EQ(nav->serverDepth, 1);
  EXPECT_EQ(nav->UpnpTraceDepth(), 1u);
  EXPECT_EQ(index, 0u);
}

TEST_F(Activation, TheScanFilePickerReadsIntoAnArrayOfItsOwn) {
  File("/mnt/scan/a.conf");
  File("/mnt/scan/b.conf");
  Folder("/mnt/scan/older");
  File("/mnt/top.conf");
  host.playerMode = 309;
  ASSERT_EQ(Quiet([&] { return nav->InitScanDVBReading(nullptr, 0, GUI_FILE_ANY); }), RM_OK);
  EXPECT_EQ(host.playerMode, GUI_PLAYER_MODE_LOCAL);
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  ASSERT_EQ(Quiet([&] { return nav->InitScanDVBReading("scan", 0, GUI_FILE_ANY); }), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/scan/");
  EXPECT_NE(nav->m_isoData.entries, nav->IsoPool());
  EXPECT_EQ(nav->m_isoData.numItems, 3u);
  EXPECT_EQ(Messages(624), 2);
  guiListType* list = Show(LocalPage());
  // Files of no known kind are the any-kind list's rows.
  FocusRow(list, RMuint32(RowOf(RMuint32(EntryNamed("b.conf")))));
  nav->p_SaveActivateFileListItem("/before");
  EXPECT_EQ(Quiet([&] { return nav->ActivateScanDVBFileListItem(list->id, 0, path, sizeof path, &index); }), RM_OK);
  EXPECT_STREQ(path, "/mnt/scan/b.conf");
  EXPECT_STREQ(nav->activatedPath, "/before");
  FocusRow(list, 0);
  EXPECT_EQ(Quiet([&] { return nav->ActivateScanDVBFileListItem(list->id, 0, path, sizeof path, &index); }), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  EXPECT_EQ(nav->m_isoData.numItems, 2u);
  nav->CleanupScanDVB();
  EXPECT_STREQ(nav->m_isoData.directory, "");
  // A local reading after it goes back to the pool.
  ASSERT_EQ(Quiet([&] { return nav->InitIsoReading(nullptr, 0, GUI_FILE_ANY); }), RM_OK);
  EXPECT_EQ(nav->m_isoData.entries, nav->IsoPool());
}

TEST_F(Activation, TheVideoSiteTreeIsReadAndLeftAtItsRoot) {
  File("/YouTube/feeds/top/clip one.avi");
  Folder("/YouTube/feeds/empty");
  host.playerMode = GUI_PLAYER_MODE_VIDEO_SITE;
  ASSERT_EQ(Quiet([&] { return nav->p_ytInitIsoReading("/YouTube", 0, GUI_FILE_VIDEO); }), RM_OK);
  EXPECT_NE(printed.find("p_ytInitIsoReading() startDir=/YouTube goUp=0 ftype=1"), std::string::npos);
  EXPECT_STREQ(nav->m_isoData.directory, "/YouTube/");
  EXPECT_EQ(nav->p_ytCheck_if_root(), 1);
  EXPECT_EQ(nav->localDepth, 0);
  ASSERT_EQ(Quiet([&] { return nav->p_ytInitIsoReading("feeds", 0, GUI_FILE_VIDEO); }), RM_OK);
  EXPECT_STREQ(nav->YtCurrentPath(), "/YouTube/feeds/");
  // An empty feed folder is refreshed once and read again.
  int reloads = 0;
  struct Reload {
    BrowseTest* test;
    int* count;
  } reload{this, &reloads};
  nav->SetYtReloadHook(
      [](void* user, const char* folder, const char* name) -> RMstatus {
        auto* r = static_cast<Reload*>(user);
        ++*r->count;
        EXPECT_STREQ(folder, "/YouTube/feeds/empty/");
        EXPECT_STREQ(name, "empty");
        return *r->count == 1 ? RM_OK : RM_ERROR;
      },
      &reload);
  EXPECT_EQ(Quiet([&] { return nav->p_ytInitIsoReading("empty", 0, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_EQ(reloads, 1);  // still empty after the refresh: no second one
  EXPECT_NE(printed.find("p_ytReload() was re-loading"), std::string::npos);
  EXPECT_EQ(nav->LastBrowseMessage(), 5u);
  EXPECT_EQ(nav->localDepth, 2);  // moved once, not once a pass
  ASSERT_EQ(Quiet([&] { return nav->p_ytInitIsoReading(nav->m_isoData.directory, 1, GUI_FILE_VIDEO); }), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "/YouTube/feeds/");
  EXPECT_EQ(nav->localDepth, 1);

  // The list: a folder entered, a video handed back, the root left to the controller.
  guiListType* list = Show(nav->FixedPage(FIXED_YOUTUBE_PAGE));
  EXPECT_EQ(Quiet([&] { return nav->p_ytActivateFileListItem(list->id, 0, path, sizeof path, &index); }), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/YouTube/");  // the go-up row
  FocusRow(list, RMuint32(RowOf(RMuint32(EntryNamed("feeds")))));
  EXPECT_EQ(Quiet([&] { return nav->p_ytActivateFileListItem(list->id, 0, path, sizeof path, &index); }), RM_ERROR);
  EXPECT_STREQ(nav->m_isoData.directory, "/YouTube/feeds/");
  FocusRow(list, RMuint32(RowOf(RMuint32(EntryNamed("top")))));
  Quiet([&] { return nav->p_ytActivateFileListItem(list->id, 0, path, sizeof path, &index); });
  FocusRow(list, RMuint32(RowOf(RMuint32(EntryNamed("clip one.avi")))));
  EXPECT_EQ(Quiet([&] { return nav->p_ytActivateFileListItem(list->id, 0, path, sizeof path, &index); }), RM_OK);
  EXPECT_STREQ(path, "/YouTube/feeds/top/clip one.avi");
  EXPECT_STREQ(nav->activatedPath, "/YouTube/feeds/top/clip one.avi");
  std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/YouTube/");
  FocusRow(list, 0);
  EXPECT_EQ(Quiet([&] { return nav->p_ytActivateFileListItem(list->id, 0, path, sizeof path, &index); }), RM_OK);
  EXPECT_EQ(host.ytGoUpHandled, 1);
  EXPECT_EQ(Quiet([&] { return nav->p_ytActivateFileListItem_GoUP(0, nullptr, 0, nullptr); }), RM_ERROR);
  EXPECT_EQ(host.playerMode, GUI_PLAYER_MODE_LOCAL);
  EXPECT_EQ(nav->m_isoData.entries, nullptr);
}

}  // namespace
