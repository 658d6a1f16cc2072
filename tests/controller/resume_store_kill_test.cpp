// The resume file survives a kill at any moment: a child keeps changing
// and writing the table, and is killed at seeded random moments; the file
// is then always one whole table that was written, never a cut one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "controller/resume_file.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;

constexpr int kRounds = 200;
constexpr int kMaxKillDelayMicros = 20000;
constexpr int kStartPolls = 20000;
constexpr useconds_t kStartPollMicros = 500;
constexpr unsigned kSeed = 20261224;
constexpr const char* kRecord = "/etc/video_record";

// A table whose six slots all carry `mark`.
std::string PathOf(std::uint32_t mark, std::size_t slot) {
  return "/USB/r" + std::to_string(mark) + "-" + std::to_string(slot) + ".mp4";
}

VideoRecordTable Marked(std::uint32_t mark) {
  VideoRecordTable t;
  for (std::size_t s = 0; s < kVideoRecordFileSlots; ++s) {
    t.paths[s] = PathOf(mark, s);
    t.seconds[s] = mark;
  }
  return t;
}

class ResumeStoreKill : public ControllerTest {
 protected:
  // The child: write marked tables through the controller's flush, forever.
  [[noreturn]] void Writer(std::uint32_t firstMark) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    RMkelvaroGui gui(&ctx_);
    for (std::uint32_t mark = firstMark;; ++mark) {
      for (std::size_t s = 0; s < kVideoRecordFileSlots; ++s) gui.p_video_record.seconds[s] = 0;
      for (std::size_t s = 0; s < kVideoRecordFileSlots; ++s) gui.p_save_video_record(PathOf(mark, s).c_str(), mark);
      gui.p_video_record.next_index = 0;
      for (RMuint32 i = 0; i < 31; ++i) gui.p_flush_video_record();
    }
  }
};

TEST_F(ResumeStoreKill, FileIsAlwaysOneWholeWrittenTable) {
  tree_.Write(kRecord, FormatVideoRecord(Marked(1)));
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delay(0, kMaxKillDelayMicros);
  std::uint32_t lastSeen = 1;
  int changed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::uint32_t firstMark = std::uint32_t(round + 1) * 100000u;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) Writer(firstMark);
    // The kill comes at a random moment once the child writes (its start
    // takes long under an emulator); it goes on writing table after table.
    const std::string before = guitest::ReadFile(tree_.Host(kRecord));
    for (int i = 0; i < kStartPolls && guitest::ReadFile(tree_.Host(kRecord)) == before; ++i)
      ::usleep(kStartPollMicros);
    ::usleep(useconds_t(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string bytes = guitest::ReadFile(tree_.Host(kRecord));
    const VideoRecordTable t = ParseVideoRecord(bytes);
    ASSERT_EQ(FormatVideoRecord(t), bytes) << "round " << round << ": not a whole table";
    const std::uint32_t mark = t.seconds[0];
    EXPECT_EQ(FormatVideoRecord(Marked(mark)), bytes) << "round " << round << ": a mix of tables";
    if (mark != lastSeen) ++changed;
    lastSeen = mark;
  }
  // The kills must have hit writers that wrote, or the test shows nothing.
  EXPECT_GT(changed, kRounds / 4);
}

}  // namespace
