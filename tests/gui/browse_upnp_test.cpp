// Media-server answers copied into the browse pool: paged answers of a
// container, the root, long texts, more children than the pool holds, the
// trace of folders entered and the refusals before any request.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "browse_fixture.h"
#include "upnp/rmupnp.h"

using namespace guitest;

namespace {

class ServerReading : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    host.playerMode = GUI_PLAYER_MODE_SERVER_LIST;
    nav->m_readingKind = GUI_FILE_VIDEO;
  }
  // One answer: `count` entries from `start` of a container of `total`;
  // every third a folder.
  typeRMupnpContainerData& Answer(RMuint32 start, RMuint32 count, RMuint32 total, RMuint32 atRoot = 0) {
    std::memset(data.get(), 0, sizeof *data);
    for (RMuint32 i = 0; i < count; ++i) {
      typeRMupnpContainerItem& it = data->items[i];
      const RMuint32 n = start + i;
      std::snprintf(it.title, sizeof it.title, "title %u", n);
      it.type = n % 3 == 0 ? 1 : 0;
      if (it.type) {
        std::snprintf(it.idOrUri, sizeof it.idOrUri, "64$%u", n);
        it.size = 4;
      } else {
        std::snprintf(it.idOrUri, sizeof it.idOrUri, "http://198.18.0.1:8200/MediaItems/%u.mkv", n);
        std::snprintf(it.albumArtUri, sizeof it.albumArtUri, "http://198.18.0.1:8200/Art/%u.jpg", n);
        it.size = 1000 + n;
        it.duration = n;
      }
    }
    data->count = count;
    data->atRoot = atRoot;
    data->kq_total = total;
    data->kq_StartingIndex = start;
    return *data;
  }
  RMstatus Copy(const typeRMupnpContainerData& d) { return Quiet([&] { return nav->kq_GetUpnpData(&d); }); }

  std::unique_ptr<typeRMupnpContainerData> data{new typeRMupnpContainerData()};
};

TEST_F(ServerReading, AContainerOf600ArrivesInThreePagesAndOnlyTheFirstClears) {
  Show(ServerPage());
  ASSERT_EQ(Copy(Answer(0, 256, 600)), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, 600u);
  EXPECT_STREQ(nav->m_isoData.directory, "container");
  EXPECT_EQ(Messages(624), 1);
  guiListType* list = Show(ServerPage());
  EXPECT_EQ(nav->m_isoList.numRows, 257u);
  EXPECT_STREQ(list->items[1]->row.text, "title 0");
  // The later pages only add rows; the first page's entries stay.
  const RMstatus second = Copy(Answer(256, 256, 600));
  EXPECT_EQ(second, RM_ERROR);  // rows past the shown page: nothing to redraw
  EXPECT_EQ(Copy(Answer(512, 88, 600)), RM_ERROR);
  EXPECT_EQ(nav->m_isoList.numRows, 601u);
  EXPECT_EQ(nav->m_isoData.numItems, 600u);
  EXPECT_EQ(Messages(624), 1);
  for (RMuint32 n : {0u, 255u, 256u, 599u}) {
    const typeIsoFile& e = nav->m_isoData.entries[n];
    EXPECT_EQ(std::string(e.name), "title " + std::to_string(n));
    EXPECT_EQ(e.isDir, n % 3 == 0 ? 1 : 0);
    if (!e.isDir) {
      EXPECT_EQ(e.size, 1000u + n);
      EXPECT_EQ(e.duration, n);
      EXPECT_EQ(std::string(e.albumArtUri), "http://198.18.0.1:8200/Art/" + std::to_string(n) + ".jpg");
    } else {
      EXPECT_EQ(e.size, 4u);
      EXPECT_EQ(std::string(e.uri), "64$" + std::to_string(n));
    }
  }
  char size[32];
  EXPECT_EQ(nav->p_UPnP_GetFileSize(2, size, sizeof size), RM_OK);
  EXPECT_STREQ(size, "1.0 KB");
  char name[64];
  EXPECT_EQ(nav->p_uri2index("http://198.18.0.1:8200/MediaItems/599.mkv", name, sizeof name), 599);
  EXPECT_STREQ(name, "title 599");
  EXPECT_EQ(nav->p_uri2index("64$3", name, sizeof name), -1);  // a folder is no file
  EXPECT_STREQ(name, "");
}

TEST_F(ServerReading, TheRootAnswerLeavesTheDirectoryEmpty) {
  ASSERT_EQ(Copy(Answer(0, 5, 5, 1)), RM_OK);
  EXPECT_STREQ(nav->m_isoData.directory, "");
  EXPECT_EQ(nav->p_Check_if_root(), 1);
  ASSERT_EQ(Copy(Answer(0, 5, 5, 0)), RM_OK);
  EXPECT_EQ(nav->p_Check_if_root(), 0);
  // A server that gives no total still lists its first page.
  ASSERT_EQ(Copy(Answer(0, 7, 0, 0)), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, 7u);
  // The whole-container answer: the count is the folder.
  ASSERT_EQ(Quiet([&] { return nav->GetUpnpData(&Answer(0, 12, 40, 1)); }), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, 12u);
  EXPECT_NE(printed.find("GetUpnpData() m_isoData.numItems=12"), std::string::npos);
  EXPECT_STREQ(nav->m_isoData.directory, "");
}

TEST_F(ServerReading, LongTextsAreCutOrLeftEmpty) {
  typeRMupnpContainerData& d = Answer(0, 3, 3);
  const std::string longUri = "http://198.18.0.1/" + std::string(282, 'u');  // 300 characters
  std::snprintf(d.items[1].idOrUri, sizeof d.items[1].idOrUri, "%s", longUri.c_str());
  std::snprintf(d.items[1].albumArtUri, sizeof d.items[1].albumArtUri, "%s", longUri.c_str());
  // 2 + 127 x 2 bytes: the cut at 255 falls inside a two-byte letter.
  std::string title = "ab";
  for (int i = 0; i < 200; ++i) title += "\xC3\xA9";
  std::snprintf(d.items[2].title, sizeof d.items[2].title, "%s", title.c_str());
  std::snprintf(d.items[2].idOrUri, sizeof d.items[2].idOrUri, "%s", std::string(255, 'x').c_str());
  ASSERT_EQ(Copy(d), RM_OK);
  const typeIsoFile* e = nav->m_isoData.entries;
  EXPECT_STREQ(e[1].name, "title 1");  // listed ...
  EXPECT_STREQ(e[1].uri, "");          // ... without its address
  EXPECT_STREQ(e[1].albumArtUri, "");
  EXPECT_EQ(std::strlen(e[2].name), 254u);
  EXPECT_EQ(std::string(e[2].name), title.substr(0, 254));
  EXPECT_EQ(std::strlen(e[2].uri), 255u);  // the longest that fits
  // Listed under the any-kind filter, which a URI is not needed for.
  nav->m_readingKind = GUI_FILE_ANY;
  Show(ServerPage());
  EXPECT_EQ(nav->m_isoList.numRows, 4u);
}

TEST_F(ServerReading, APoolPastItsEndIsNeverWritten) {
  Show(ServerPage());
  ASSERT_EQ(Copy(Answer(0, 256, 9999)), RM_OK);
  EXPECT_EQ(nav->m_isoData.numItems, GUI_ISO_POOL_SIZE);
  Show(ServerPage());
  for (RMuint32 start = 256; start < 9999; start += 256) Copy(Answer(start, start + 256 > 9999 ? 15 : 256, 9999));
  EXPECT_EQ(nav->m_isoList.numRows, GUI_ISO_POOL_SIZE + 1);
  EXPECT_EQ(std::string(nav->m_isoData.entries[GUI_ISO_POOL_SIZE - 1].name),
            "title " + std::to_string(GUI_ISO_POOL_SIZE - 1));
  // A later page with no first page has nowhere to go.
  nav->ResetIsoReading();
  EXPECT_EQ(Copy(Answer(256, 256, 600)), RM_ERROR);
  EXPECT_EQ(nav->m_isoData.entries, nullptr);
}

// Each reading starts from a zeroed pool, whatever the one before filled;
// rows come only for the entries that arrived, once each, for every kind.
TEST_F(ServerReading, EveryFolderStartsFromAZeroPoolAndListsOnlyWhatArrived) {
  const typeIsoFile zero{};
  auto zeroFrom = [&](RMuint32 first) -> RMuint32 {
    for (RMuint32 e = first; e < GUI_ISO_POOL_SIZE; ++e)
      if (std::memcmp(&nav->IsoPool()[e], &zero, sizeof zero) != 0) return e;
    return GUI_ISO_POOL_SIZE;
  };
  for (RMguiFileType kind : {GUI_FILE_ANY, GUI_FILE_VIDEO}) {
    SCOPED_TRACE(int(kind));
    nav->m_readingKind = kind;
    Show(ServerPage());
    for (RMuint32 start = 0; start < 600; start += 256) Copy(Answer(start, start == 512 ? 88 : 256, 600));
    // A small folder after it: nothing of the big one is left.
    ASSERT_EQ(Copy(Answer(0, 5, 5)), RM_OK);
    EXPECT_EQ(zeroFrom(5), GUI_ISO_POOL_SIZE);
    // An entry written from outside a reading is zeroed by the next one.
    std::snprintf(nav->IsoPool()[700].name, sizeof zero.name, "stale");
    ASSERT_EQ(Copy(Answer(0, 3, 3)), RM_OK);
    EXPECT_EQ(zeroFrom(3), GUI_ISO_POOL_SIZE);

    // The first page of 600: its 256 rows (folders every third; files of
    // the video kind), none for the entries still to come.
    ASSERT_EQ(Copy(Answer(0, 256, 600)), RM_OK);
    Show(ServerPage());
    const RMuint32 firstRows = kind == GUI_FILE_ANY ? 86u : 256u;  // "title n" has no extension
    EXPECT_EQ(nav->m_isoList.numRows, 1 + firstRows);
    Copy(Answer(256, 256, 600));
    Copy(Answer(512, 88, 600));
    const RMuint32 allRows = kind == GUI_FILE_ANY ? 200u : 600u;
    ASSERT_EQ(nav->m_isoList.numRows, 1 + allRows);
    for (RMuint32 r = 2; r < nav->m_isoList.numRows; ++r)
      EXPECT_LT(nav->m_isoList.isDataIndex[r - 1], nav->m_isoList.isDataIndex[r]) << r;
  }
}

TEST_F(ServerReading, EnteringAndGoingUpKeepTheTraceOfTheFolderLeft) {
  ASSERT_EQ(Copy(Answer(0, 10, 10, 1)), RM_OK);
  // Going up at the root sends nothing.
  EXPECT_EQ(Quiet([&] { return nav->InitUpnpReading(nullptr, 1, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_EQ(nav->kq_InitUpnpReading(0, 1, GUI_FILE_VIDEO), RM_ERROR);
  EXPECT_EQ(nav->serverDepth, 0);
  // Entering folder 9 by its entry pushes its trace (no server answers here).
  Quiet([&] { return nav->kq_InitUpnpReading(9, 0, GUI_FILE_VIDEO); });
  EXPECT_EQ(nav->serverDepth, 1);
  EXPECT_EQ(nav->UpnpTraceDepth(), 1u);
  ASSERT_EQ(Copy(Answer(0, 4, 4, 0)), RM_OK);
  EXPECT_EQ(Quiet([&] { return nav->InitUpnpReading("container", 1, GUI_FILE_VIDEO); }), RM_OK);
  EXPECT_EQ(nav->serverDepth, 0);
  EXPECT_EQ(nav->UpnpTraceDepth(), 0u);
  ASSERT_NE(upnp_trace_dir, nullptr);
  EXPECT_EQ(upnp_trace_dir->index, 9u);
  EXPECT_STREQ(upnp_trace_dir->objectId, "64$9");
  // The parent's list then focuses the folder it came from.
  ASSERT_EQ(Copy(Answer(0, 10, 10, 1)), RM_OK);
  guiListType* list = Show(ServerPage());
  EXPECT_STREQ(list->items[list->part.focusRow]->row.text, "title 9");
  EXPECT_EQ(upnp_trace_dir, nullptr);
  // Dropping the trace frees every record.
  Quiet([&] { return nav->kq_InitUpnpReading(3, 0, GUI_FILE_VIDEO); });
  Quiet([&] { return nav->kq_InitUpnpReading(6, 0, GUI_FILE_VIDEO); });
  EXPECT_EQ(nav->UpnpTraceDepth(), 2u);
  nav->kq_ResetUpnpTrace();
  EXPECT_EQ(nav->UpnpTraceDepth(), 0u);
}

TEST_F(ServerReading, EnteringByTitlePushesTheRecordGoingUpTakes) {
  ASSERT_EQ(Copy(Answer(0, 10, 10, 1)), RM_OK);
  struct Enter {
    const char* title;
    RMuint32 index;  // the pool's size: no row of the parent
    const char* objectId;
  };
  for (const Enter& c : {Enter{"title 6", 6, "64$6"}, Enter{"title 4", GUI_ISO_POOL_SIZE, ""},
                         Enter{"no such folder", GUI_ISO_POOL_SIZE, ""}}) {
    SCOPED_TRACE(c.title);
    Quiet([&] { return nav->InitUpnpReading(c.title, 0, GUI_FILE_VIDEO); });
    EXPECT_EQ(nav->serverDepth, 1);
    EXPECT_EQ(nav->UpnpTraceDepth(), 1u);
    ASSERT_EQ(Copy(Answer(0, 4, 4, 0)), RM_OK);
    EXPECT_EQ(Quiet([&] { return nav->InitUpnpReading("container", 1, GUI_FILE_VIDEO); }), RM_OK);
    // The record of this folder, not one of a folder entered before.
    EXPECT_EQ(nav->UpnpTraceDepth(), 0u);
    ASSERT_NE(upnp_trace_dir, nullptr);
    EXPECT_EQ(upnp_trace_dir->index, c.index);
    EXPECT_STREQ(upnp_trace_dir->objectId, c.objectId);
    ASSERT_EQ(Copy(Answer(0, 10, 10, 1)), RM_OK);
  }
}

TEST_F(ServerReading, AnItemWithoutItsAddressHasNothingToPlay) {
  typeRMupnpContainerData& d = Answer(0, 3, 3, 1);
  std::snprintf(d.items[1].idOrUri, sizeof d.items[1].idOrUri, "%s", ("http://198.18.0.1/" + std::string(300, 'u')).c_str());
  ASSERT_EQ(Copy(d), RM_OK);
  ASSERT_STREQ(nav->m_isoData.entries[1].uri, "");
  char path[1024] = "unchanged";
  EXPECT_EQ(nav->GetFilePath(1, path, sizeof path), RM_ERROR);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(nav->GetFilePath(2, path, sizeof path), RM_OK);
  EXPECT_STREQ(path, "http://198.18.0.1:8200/MediaItems/2.mkv");
  // Its row is listed (any kind); activating it plays nothing, by its entry
  // or by its title.
  nav->m_readingKind = GUI_FILE_ANY;
  guiListType* list = Show(ServerPage());
  for (bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "by entry" : "by title");
    long row = -1;
    for (RMuint32 r = 1; r < nav->m_isoList.numRows; ++r)
      if (nav->m_isoList.isDataIndex[r] == 1) row = long(r);
    ASSERT_GE(row, 0);
    list->part.focusRow = RMuint16(row);
    if (!tagged) list->items[row]->tag = 0;
    path[0] = '\0';
    RMuint32 index = 0;
    EXPECT_EQ(Quiet([&] { return nav->ActivateFileListItem(list->id, 0, path, sizeof path, &index); }), RM_ERROR);
    EXPECT_STREQ(path, "");
  }
}

TEST_F(ServerReading, AContainerOf10000IsRefusedBeforeAnyRequest) {
  typeRMupnpContainerData& d = Answer(0, 3, 3, 1);
  d.items[0].size = 10000;
  d.items[1].type = 1;
  d.items[1].size = 9999;
  d.items[2].type = 1;
  d.items[2].idOrUri[0] = '\0';  // its id was too long to keep
  ASSERT_EQ(Copy(d), RM_OK);
  EXPECT_EQ(Quiet([&] { return nav->kq_InitUpnpReading(0, 0, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_EQ(nav->LastBrowseMessage(), 27u);
  EXPECT_EQ(nav->serverDepth, 0);
  EXPECT_EQ(nav->UpnpTraceDepth(), 0u);
  EXPECT_EQ(Quiet([&] { return nav->kq_InitUpnpReading(2, 0, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_EQ(nav->serverDepth, 0);
  // No server is chosen, so nothing goes out and no busy message comes up.
  EXPECT_EQ(Quiet([&] { return nav->kq_InitUpnpReading(1, 0, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_EQ(nav->serverDepth, 1);
  EXPECT_EQ(nav->LastBrowseMessage(), 27u);
  // A file of 50000 bytes is no container of 50000 children.
  typeRMupnpContainerData& files = Answer(0, 3, 3, 0);
  files.items[1].size = 50000;
  ASSERT_EQ(Copy(files), RM_OK);
  EXPECT_EQ(Quiet([&] { return nav->kq_InitUpnpReading(1, 0, GUI_FILE_VIDEO); }), RM_ERROR);
  EXPECT_NE(nav->LastBrowseMessage(), 27u);
}

}  // namespace
