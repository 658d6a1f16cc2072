// Folder sizes around the pool's capacity for every reader, and the SDK's
// directory controls: a folder that grows between its count and its
// listing, listings that end early or cannot be opened, hidden names only.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "sim/sim_core.h"

using namespace guitest;

namespace {

class Capacity : public BrowseTest {
 protected:
  struct Reader {
    const char* name;
    std::function<RMstatus()> read;
  };

  void SetUp() override {
    BrowseTest::SetUp();
    Folder("/SATA/big");
    // The video-site tree and the picker's folder are the same folder.
    std::filesystem::create_directory_symlink("SATA", tree.Host("/YouTube"));
  }
  void TearDown() override {
    sim_directory_open_hook(nullptr, nullptr);
    sim_fail_set("");
    BrowseTest::TearDown();
  }

  // Files f<from> ... f<to - 1> in the folder.
  void AddFiles(const std::string& folder, unsigned from, unsigned to) {
    for (unsigned i = from; i < to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "/f%05u", i);
      File(folder + name);
    }
  }

  // Each reader of "/SATA/big/" (or the same folder under /YouTube).
  std::vector<Reader> Readers() {
    auto local = [this](RMuint32 sort) {
      return [this, sort] {
        host.sortMode = sort;
        nav->InitIsoReading("/SATA", 0, GUI_FILE_ANY);
        return nav->InitIsoReading("big", 0, GUI_FILE_ANY);
      };
    };
    return {
        {"sorted", local(1)},
        {"by date", local(4)},
        {"directory order", local(0)},
        {"video site",
         [this] {
           host.sortMode = 1;
           nav->p_ytInitIsoReading("/YouTube", 0, GUI_FILE_ANY);
           return nav->p_ytInitIsoReading("big", 0, GUI_FILE_ANY);
         }},
        {"scan-file picker",
         [this] {
           nav->InitIsoReading("/SATA", 0, GUI_FILE_ANY);
           return nav->InitScanDVBReading("big", 0, GUI_FILE_ANY);
         }},
        {"update",
         [this] {
           host.sortMode = 1;
           nav->ResetIsoReading();
           std::snprintf(nav->m_isoData.directory, sizeof nav->m_isoData.directory, "/SATA/big/");
           return nav->t_UpdateList();
         }},
    };
  }

  // Every entry of the folder read holds a name.
  void ExpectFilled(RMuint32 n) {
    ASSERT_NE(nav->m_isoData.entries, nullptr);
    EXPECT_EQ(nav->m_isoData.numItems, n);
    EXPECT_EQ(nav->m_isoData.readIndex, n);
    long blank = 0;
    for (RMuint32 i = 0; i < nav->m_isoData.numItems; ++i) blank += nav->m_isoData.entries[i].name[0] == '\0';
    EXPECT_EQ(blank, 0);
  }

  // Runs `f` at the n-th open of the big folder from now on.
  void AtOpen(int n, std::function<void()> f) {
    atOpen_ = {n, std::move(f), 0};
    sim_directory_open_hook(
        [](void* user, const char* path) {
          auto* a = static_cast<AtOpenState*>(user);
          if (std::string(path).find("/big/") != std::string::npos && ++a->seen == a->n) a->f();
        },
        &atOpen_);
  }
  void RearmOpen() { atOpen_.seen = 0; }

  struct AtOpenState {
    int n;
    std::function<void()> f;
    int seen;
  } atOpen_{};
};

TEST_F(Capacity, APoolsWorthIsListedAndAnyMoreIsRefused) {
  struct Size {
    unsigned entries;
    bool listed;
  };
  unsigned made = 0;
  for (const Size& s : {Size{GUI_ISO_POOL_SIZE, true}, Size{GUI_ISO_POOL_SIZE + 1, false}, Size{9999, false},
                        Size{10000, false}, Size{10001, false}}) {
    AddFiles("/SATA/big", made, s.entries);
    made = s.entries;
    for (const Reader& r : Readers()) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(s.entries));
      host.messages.clear();
      const RMstatus st = Quiet(r.read);
      if (s.listed) {
        EXPECT_EQ(st, RM_OK);
        ExpectFilled(GUI_ISO_POOL_SIZE);
      } else {
        EXPECT_EQ(st, RM_ERROR);
        EXPECT_EQ(nav->LastBrowseMessage(), 27u);
        EXPECT_EQ(nav->m_isoData.entries, nullptr);
        EXPECT_EQ(nav->m_isoData.numItems, 0u);
      }
      // Whatever was read, the list built over it stays inside its rows.
      Show(LocalPage());
      EXPECT_EQ(nav->m_isoList.numRows, nav->m_isoData.numItems + 1);
    }
  }
}

TEST_F(Capacity, AFolderThatGrowsAfterItsCountIsListedToItsCount) {
  for (unsigned start : {unsigned(GUI_ISO_POOL_SIZE), 3u}) {
    AddFiles("/SATA/big", 0, start);
    unsigned made = start;
    // The second open of a reading is its listing: the folder grows before it.
    AtOpen(2, [&] {
      AddFiles("/SATA/big", made, made + 40);
      made += 40;
    });
    for (const Reader& r : Readers()) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(start));
      RearmOpen();
      ASSERT_EQ(Quiet(r.read), RM_OK);
      EXPECT_EQ(made, start + 40) << "the folder did not grow";
      ExpectFilled(start);
      // Back to the counted size for the next reader.
      for (; made > start; --made) {
        char name[16];
        std::snprintf(name, sizeof name, "/f%05u", made - 1);
        std::filesystem::remove(tree.Host(std::string("/SATA/big") + name));
      }
    }
    std::filesystem::remove_all(tree.Host("/SATA/big"));
    Folder("/SATA/big");
  }
}

TEST_F(Capacity, ListingsThatEndEarlyOrCannotBeOpenedHoldWhatWasRead) {
  AddFiles("/SATA/big", 0, 150);
  struct Fault {
    const char* what;
    const char* fail;  // SIM_FAIL list
    bool atListing;    // set between the count and the listing, else before both
    RMuint32 listed;   // 0: the folder is empty
  };
  for (const Fault& f : {Fault{"the 100th read fails", "RMReadDirectory:100", false, 99},
                         Fault{"the listing's 50th read fails", "RMReadDirectory:50", true, 49},
                         Fault{"the listing cannot be opened", "RMOpenDirectory", true, 0},
                         Fault{"the folder cannot be opened", "RMOpenDirectory", false, 0}}) {
    for (const Reader& r : Readers()) {
      SCOPED_TRACE(std::string(r.name) + ": " + f.what);
      sim_fail_set("");
      if (f.atListing) {
        AtOpen(2, [&] { sim_fail_set(f.fail); });
      } else {
        sim_directory_open_hook(nullptr, nullptr);
        sim_fail_set(f.fail);
      }
      const RMstatus st = Quiet(r.read);
      sim_fail_set("");
      if (f.listed) {
        EXPECT_EQ(st, RM_OK);
        ExpectFilled(f.listed);
      } else {
        EXPECT_EQ(st, RM_ERROR);
        EXPECT_EQ(nav->m_isoData.entries, nullptr);
        EXPECT_EQ(nav->m_isoData.numItems, 0u);
      }
    }
  }
}

TEST_F(Capacity, HiddenNamesOnlyAreListedInDirectoryOrderAndEmptyWhenSorted) {
  for (const char* n : {"/.a", "/.b.avi", "/..c"}) File(std::string("/SATA/big") + n);
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    host.messages.clear();
    const RMstatus st = Quiet(r.read);
    // Directory order lists every name; the sorted listings omit hidden ones.
    const bool directoryOrder = std::string(r.name) == "directory order" || std::string(r.name) == "scan-file picker";
    if (directoryOrder) {
      EXPECT_EQ(st, RM_OK);
      ExpectFilled(3);
    } else {
      EXPECT_EQ(st, RM_ERROR);
      EXPECT_EQ(nav->m_isoData.entries, nullptr);
      EXPECT_EQ(nav->m_isoData.numItems, 0u);
      if (std::string(r.name) != "update") {
        EXPECT_EQ(nav->LastBrowseMessage(), 5u);
      }
    }
  }
}

}  // namespace
