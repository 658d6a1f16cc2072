// kelvaro with remote keys beside a minidlna: the device list, a server's
// root, the folders served and the external player's plays of the server's
// media.
#pragma once

#include <string>
#include <vector>

#include "key_session.h"
#include "minidlna_peer.h"

namespace kelvarotest {

constexpr unsigned kVideos = 12, kUp = 18, kDown = 19, kSelect = 22;

class KelvaroServerBrowse : public KeySession {
 protected:
  // The last list drawn once more than `before` lists were drawn: its rows.
  int RowsDrawnAfter(size_t before) {
    std::vector<std::string> lines;
    if (!Eventually([&] {
          lines = TraceLines("gfxDrawList");
          return lines.size() > before;
        }))
      return -1;
    WaitIdle();
    lines = TraceLines("gfxDrawList");
    const size_t at = lines.back().find("\"rows\":");
    return at == std::string::npos ? -1 : std::atoi(lines.back().c_str() + at + 7);
  }
  // Served: a folder with a clip in it, and a clip.
  std::string ServedClips() {
    const std::string media = tree_.Path("/tmp/served");
    EXPECT_TRUE(RunQuiet({"mkdir", "-p", media + "/Trips"}));
    for (const char* clip : {"/Trips/trip.mp4", "/clip.mp4"}) {
      EXPECT_TRUE(RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=64x48:rate=5:duration=1", "-pix_fmt", "yuv420p",
                                         media + clip}));
    }
    return media;
  }
  // The device list shown, its rows counted from the next drawing.
  int DeviceListRows() {
    WaitIdle();
    const size_t before = TraceLines("gfxDrawList").size();
    Expect(kVideos, "RM_HW_VIDEOS\n");
    Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
    return RowsDrawnAfter(before);
  }
  // From the device list (focus on its first row) into the server's root.
  void EnterServer(const std::string& name) {
    for (int i = 0; i < 3; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "GetSelectedListItemData() ID=8193,text=(" + name + ")\n");
    Expect(0, "BrowseMediaServer() set server=(" + name + ")\n");
    Expect(0, "DisplayPage() pageId=30\n", 60s);  // DLNAServerFileList
  }
  // From the server's root into minidlna's "Browse Folders", its first
  // row: the served folder itself.
  void EnterServedFolder() {
    Expect(kDown, "InterpretCommand(19)->(19)");
    const size_t pages = run_->Count("DisplayPage() pageId=30\n");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
    ASSERT_TRUE(Eventually([&] { return run_->Count("DisplayPage() pageId=30\n") > pages; }, 60s))
        << run_->Output().substr(at_);
  }
  // The external player's calls naming the server's media.
  size_t ServerUrlPlays() {
    size_t n = 0;
    for (const std::string& line : tree_.Calls("test_rmfp.mkv"))
      if (line.find("'" + std::string(kServerMedia)) != std::string::npos) ++n;
    return n;
  }
  static constexpr const char* kServerMedia = "http://198.18.5.1:8200/MediaItems/";
  static constexpr int kFixedDeviceRows = 3;  // home, "USB", Samba
};

}  // namespace kelvarotest
