// What other threads write into the controller and the shared context: the
// time data of the playing file (playback thread) and the player mode (the
// UPnP thread's failure path) are read on the main thread without a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controller/gui_controller.h"
#include "player/media_player_iface.h"

namespace {

constexpr RMuint32 kWrites = 20000;
constexpr RMuint32 kMark = 0x5A5A5A5Au;

// Each write pairs the play time with its mark: a reader that took one
// word of one write and the other of another would see them differ.
TEST(Threads, TheTimeRecordIsReadWholeWhileThePlayerWritesIt) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  gui.SetPlayerMode(KELVARO_MODE_FILES);
  testing::internal::CaptureStdout();
  std::atomic<bool> done{false};
  std::thread player([&] {
    for (RMuint32 t = 1; t <= kWrites; ++t) {
      typeKelvaroFileInfo info{t, t ^ kMark};
      gui.Notify(KELVARO_MESSAGE_MEDIA_INFO, &info);
    }
    done = true;
  });
  RMuint32 reads = 0, torn = 0, last = 0, backwards = 0;
  while (!done || reads == 0) {
    const typeKelvaroFileInfo seen = gui.fileInfo.Load();
    ++reads;
    if (seen.playTime != 0 && seen.info != (seen.playTime ^ kMark)) ++torn;
    if (seen.playTime < last) ++backwards;
    last = seen.playTime;
  }
  player.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(torn, 0u) << reads << " reads";
  EXPECT_EQ(backwards, 0u);
  const typeKelvaroFileInfo final = gui.fileInfo.Load();
  EXPECT_EQ(final.playTime, kWrites);
  EXPECT_EQ(final.info, kWrites ^ kMark);
}

// Two writers take turns on the record: the last pair is one write's.
TEST(Threads, TwoWritersLeaveOneWholeRecord) {
  SharedFileInfo record;
  auto writer = [&record](RMuint32 base) {
    for (RMuint32 i = 0; i < kWrites; ++i) record = typeKelvaroFileInfo{base + i, (base + i) ^ kMark};
  };
  std::thread a(writer, 1), b(writer, 1000000);
  RMuint32 torn = 0;
  for (RMuint32 i = 0; i < kWrites; ++i) {
    const typeKelvaroFileInfo seen = record.Load();
    if (seen.playTime != 0 && seen.info != (seen.playTime ^ kMark)) ++torn;
  }
  a.join();
  b.join();
  EXPECT_EQ(torn, 0u);
  const typeKelvaroFileInfo last = record.Load();
  EXPECT_EQ(last.info, last.playTime ^ kMark);
}

// The mode is stored before the flag: whoever sees the flag set sees a
// mode the controller chose, and after the last change the context holds
// that mode.
TEST(Threads, AModeChangeFromAnotherThreadIsSeenWithItsMode) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  testing::internal::CaptureStderr();
  std::atomic<bool> done{false};
  std::thread upnp([&] {
    for (RMuint32 i = 0; i < kWrites; ++i) gui.SetPlayerMode(i % 2 ? KELVARO_MODE_MAIN : KELVARO_MODE_FILES);
    done = true;
  });
  RMuint32 taken = 0, strange = 0;
  while (!done) {
    if (!ctx.modeChanged) continue;
    const typeKelvaroMode mode = ctx.playerMode;
    if (mode != KELVARO_MODE_MAIN && mode != KELVARO_MODE_FILES) ++strange;
    ctx.modeChanged = 0;
    ++taken;
  }
  upnp.join();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(strange, 0u) << taken << " changes taken";
  EXPECT_EQ(ctx.playerMode, KELVARO_MODE_MAIN);
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
}

}  // namespace
