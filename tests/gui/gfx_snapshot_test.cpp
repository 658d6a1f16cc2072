// Snapshots: the PNG holds the drawn pixels; SIGUSR1 always yields a whole,
// consistent frame while drawing goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gfx_test_osd.h"
#include "gfx_test_parts.h"
#include "gui_test_tree.h"

namespace {

// Checks that a snapshot file decodes to what the surface holds, whether asked for by call or by
// signal, and that picture loads leave trace lines. Files go to /tmp under names holding the
// process id, so test programs running side by side do not collide. The signal test sets up the
// library by hand, since the fixture would call gfxInit before the test body could set
// SIM_SNAPSHOT.
std::string TempPath(const char* name) {
  return std::string("/tmp/kvgfx-") + std::to_string(::getpid()) + "-" + name;
}

// Copies the decoded pixels into px and frees the decoder's buffer. On failure px keeps its old
// content, so callers must check the result first.
bool DecodePng(const std::string& path, std::vector<RMuint32>* px, RMuint32* w, RMuint32* h) {
  const std::string bytes = guitest::ReadFile(path);
  RMuint32* p = nullptr;
  if (sim_gfx_decode_memory(bytes.data(), RMuint32(bytes.size()), &p, w, h) != RM_OK) return false;
  px->assign(p, p + std::size_t(*w) * *h);
  std::free(p);
  return true;
}

class Snapshot : public gfxtest::Osd {};

TEST_F(Snapshot, ReadsBackTheSamePixels) {
  // A translucent fill, so the comparison also catches a snapshot that loses or blends alpha.
  gfxDrawRect(nullptr, 0, 0, 1280, 720, 0x80102030);
  gfxDrawRect(nullptr, 100, 100, 300, 200, 0xffff8000);
  char text[] = "Snapshot";
  tagRMStringObject s = gfxtest::WhiteText(text, 500, 300, 300, 50);
  gfxDrawString(nullptr, 0, 0, &s);
  const std::string path = TempPath("snap.png");
  ASSERT_EQ(sim_gfx_snapshot(path.c_str()), RM_OK);
  std::vector<RMuint32> px;
  RMuint32 w = 0, h = 0;
  ASSERT_TRUE(DecodePng(path, &px, &w, &h));
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);
  EXPECT_TRUE(px == All());
  // The same frame, this time with the surface named by its handle; the file is overwritten.
  ASSERT_EQ(sim_gfx_snapshot_surface(surface, path.c_str()), RM_OK);
  ASSERT_TRUE(DecodePng(path, &px, &w, &h));
  EXPECT_TRUE(px == All());
  ::unlink(path.c_str());
  EXPECT_EQ(sim_gfx_snapshot_surface(surface + 8, path.c_str()), RM_ERROR);
  EXPECT_EQ(sim_gfx_snapshot("/nonexistent-dir/x.png"), RM_ERROR);
}

TEST(SnapshotSignal, AlwaysAWholeFrame) {
  const std::string path = TempPath("signal.png");
  ::setenv("SIM_SNAPSHOT", path.c_str(), 1);
  RMuint32 surface = 0;
  ASSERT_EQ(sim_surface_create(1280, 720, &surface), RM_OK);
  ASSERT_EQ(gfxInit(nullptr), RM_OK);
  ASSERT_EQ(gfxSetOSDParams(nullptr, surface, 1280, 720), RM_OK);
  // Counted from here, so only snapshots taken during this test are checked.
  RMuint32 seen = sim_gfx_signal_snapshots();
  int checked = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (RMuint32 i = 0; checked < 5 && std::chrono::steady_clock::now() < deadline; ++i) {
    // Each frame is one draw of one colour: a copy taken during a draw
    // would show two colours.
    const RMuint32 colour = 0xff000000u | (i * 2654435761u >> 8);
    gfxDrawRect(nullptr, 0, 0, 1280, 720, colour);
    // A signal on every third frame leaves draws running while a snapshot is being taken.
    if (i % 3 == 0) ::kill(::getpid(), SIGUSR1);
    const RMuint32 now = sim_gfx_signal_snapshots();
    // No new snapshot yet: go on drawing instead of waiting, as the test needs both at once.
    if (now == seen) continue;
    seen = now;
    std::vector<RMuint32> px;
    RMuint32 w = 0, h = 0;
    ASSERT_TRUE(DecodePng(path, &px, &w, &h));
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    // Compared with the first pixel and not with colour, because the snapshot may hold an earlier
    // frame than the one just drawn.
    for (RMuint32 p : px) ASSERT_EQ(p, px[0]);
    ++checked;
  }
  // Fewer than five means the 60 seconds ran out first.
  EXPECT_EQ(checked, 5);
  gfxUnInit(nullptr);  // stops the snapshot thread
  // Comes after gfxUnInit, when the snapshot thread can no longer be reading the surface.
  sim_surface_destroy(surface);
  ::unsetenv("SIM_SNAPSHOT");
  ::unlink(path.c_str());
  // A late signal after the thread stopped does nothing.
  ::kill(::getpid(), SIGUSR1);
}

TEST_F(Snapshot, TraceHasLoadsAndRefusals) {
  guitest::DeviceTree tree;
  gfxtest::WriteSolidPng(tree.Host("/ok.png"), 2, 2, 0xffffffff);
  const std::string trace = TempPath("trace.json");
  sim_trace_open(trace.c_str());
  // The quotes in the second name must come out escaped, or the trace line would not be valid
  // JSON. No such file is written, so its load is refused.
  char ok[] = "/ok.png", bad[] = "/bad \"name\".png";
  tagRMBitmapObject b{ok, 0, 0, 1, 0, 0, 0};
  gfxDrawBitmap(nullptr, &b);
  b.file = bad;
  gfxDrawBitmap(nullptr, &b);
  // Ends the trace before the file is read back.
  sim_trace_open(nullptr);
  const std::string lines = guitest::ReadFile(trace);
  ::unlink(trace.c_str());
  EXPECT_NE(lines.find("\"call\":\"gfxLoadPicture\",\"t\":"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"file\":\"/ok.png\",\"w\":2,\"h\":2,\"cached\":0,\"status\":6"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"file\":\"/bad \\\"name\\\".png\",\"reason\":\"cannot open\",\"status\":9"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\"call\":\"gfxDrawBitmap\""), std::string::npos);
}

}  // namespace
