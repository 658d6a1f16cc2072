// The resume store: the file's thirteen lines read back from hostile and
// damaged files, the table after STOP keys, the write on exactly the 31st
// periodic update, and writes that fail keeping the table to write again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/resume_file.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;
using controllertest::TimedPlayer;

// Checks the resume table at two levels: parsing and formatting on plain strings, then a running
// controller that writes its file into the test's device tree. The controller tests enter the
// video selection, imitate stops by setting a path and a play time, and run periodic updates until
// the table is flushed. The update counter carries over between steps, so a test that looks for a
// write first runs 31 updates; after that each further batch of 31 ends on a flush. The `dirty`
// flag decides whether that flush writes anything.
constexpr RMuint32 kVideosCommand = 161;
constexpr const char* kRecord = "/etc/video_record";
constexpr const char* kTemp = "/etc/video_record.new";

// The last line gets a line end too, and an empty string becomes an empty line, which is how a
// free slot's path looks in the file.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// `paths` and `seconds` need six entries each, because the check loop indexes them by slot without
// looking at their size.
struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> paths;
  std::vector<std::uint32_t> seconds;
  std::uint32_t next;
};

// In the short file the second path has no time line: its seconds become 0 and the expected next
// index is 1, that same slot, so a path without a time does not count as taken.
TEST(ResumeStoreFile, DamagedAndHostileFilesGiveSafeTables) {
  // 5 + 1995 = 2000 bytes. The time that follows, 50, must go with the dropped path, while "/b"
  // still lands in slot 1: the long line counts as one line and shifts nothing.
  const std::string longPath = "/USB/" + std::string(1995, 'x');
  const std::string fits = "/USB/" + std::string(1018, 'y');  // 1023 bytes
  const ParseCase cases[] = {
      {"whole", Lines({"/USB/a.mp4", "12", "", "0", "/USB/c.mp4", "30", "", "0", "", "0", "", "0", "3"}),
       {"/USB/a.mp4", "", "/USB/c.mp4", "", "", ""}, {12, 0, 30, 0, 0, 0}, 3},
      {"short file", Lines({"/USB/a.mp4", "12", "/USB/b.mp4"}), {"/USB/a.mp4", "/USB/b.mp4", "", "", "", ""},
       {12, 0, 0, 0, 0, 0}, 1},
      {"no last line: the first free slot",
       Lines({"/a", "1", "/b", "2", "", "0", "/d", "4", "", "0", "", "0"}), {"/a", "/b", "", "/d", "", ""},
       {1, 2, 0, 4, 0, 0}, 2},
      {"no last line, no free slot", Lines({"/a", "1", "/b", "2", "/c", "3", "/d", "4", "/e", "5", "/f", "6"}),
       {"/a", "/b", "/c", "/d", "/e", "/f"}, {1, 2, 3, 4, 5, 6}, 0},
      {"next index 9", Lines({"/a", "1", "/b", "2", "/c", "3", "/d", "4", "/e", "5", "/f", "6", "9"}),
       {"/a", "/b", "/c", "/d", "/e", "/f"}, {1, 2, 3, 4, 5, 6}, 0},
      {"a 2000-byte line leaves its slot empty", Lines({longPath, "50", "/b", "2", "", "0", "", "0", "", "0", "", "0", "2"}),
       {"", "/b", "", "", "", ""}, {0, 2, 0, 0, 0, 0}, 2},
      {"1023 bytes fit", Lines({fits, "50"}), {fits, "", "", "", "", ""}, {50, 0, 0, 0, 0, 0}, 1},
      {"CRLF", "/USB/a.mp4\r\n12\r\n/USB/b.mp4\r\n7\r\n\r\n0\r\n\r\n0\r\n\r\n0\r\n\r\n0\r\n4\r\n",
       {"/USB/a.mp4", "/USB/b.mp4", "", "", "", ""}, {12, 7, 0, 0, 0, 0}, 4},
      {"CRs before the line end", "/a\r\r\n5\r\r\n", {"/a", "", "", "", "", ""}, {5, 0, 0, 0, 0, 0}, 1},
      {"bad numbers are 0", Lines({"/a", "12x", "/b", "-3", "/c", "4294967296", "/d", "+5", "/e", " 6", "/f", "4294967295", "x"}),
       {"/a", "/b", "/c", "/d", "/e", "/f"}, {0, 0, 0, 0, 0, 4294967295u}, 0},
      {"an empty path holds no time", Lines({"", "77", "/b", "2"}), {"", "/b", "", "", "", ""}, {0, 2, 0, 0, 0, 0}, 0},
      {"a NUL in a path", std::string("/a\0b\n5\n", 7), {"", "", "", "", "", ""}, {0, 0, 0, 0, 0, 0}, 0},
      {"empty", "", {"", "", "", "", "", ""}, {0, 0, 0, 0, 0, 0}, 0},
  };
  // The case name and slot go into each message, since all cases share these few checks.
  for (const ParseCase& c : cases) {
    const VideoRecordTable t = ParseVideoRecord(c.bytes);
    for (std::size_t s = 0; s < kVideoRecordFileSlots; ++s) {
      EXPECT_EQ(t.paths[s], c.paths[s]) << c.name << " slot " << s;
      EXPECT_EQ(t.seconds[s], c.seconds[s]) << c.name << " slot " << s;
    }
    EXPECT_EQ(t.next_index, c.next) << c.name;
    // Whatever damage came in, the parsed table must be writable again and give back the same
    // paths.
    EXPECT_EQ(ParseVideoRecord(FormatVideoRecord(t)).paths, t.paths) << c.name;
  }
}

// Six pairs of path and seconds, then the next index: 6 * 2 + 1 = 13. Free slots still take their
// two lines, so a slot's place in the file depends on its number alone.
TEST(ResumeStoreFile, FormatIsThirteenLines) {
  VideoRecordTable t;
  t.paths[0] = "/USB/a b.mp4";
  t.seconds[0] = 61;
  t.paths[4] = "http://198.18.0.2:8200/MediaItems/22.mkv";
  // The largest 32-bit value, which a signed conversion would print as -1.
  t.seconds[4] = 4294967295u;
  t.next_index = 5;
  EXPECT_EQ(FormatVideoRecord(t),
            "/USB/a b.mp4\n61\n\n0\n\n0\n\n0\nhttp://198.18.0.2:8200/MediaItems/22.mkv\n4294967295\n\n0\n5\n");
}

// Video() comes first in each test: it starts the controller and connects the player that the
// stops are checked against.
class ResumeStore : public controllertest::FirmwareControllerTest {
 protected:
  // A record file meant to be loaded at start must be in the tree before this call, because
  // Started() brings the table in.
  RMkelvaroGui& Video() {
    RMkelvaroGui& gui = Started();
    ctx_.player = &player_;
    typeCommandInfo videos{kVideosCommand, 0, 0, nullptr};
    testing::internal::CaptureStdout();
    // Without this selection a stop is not kept, as the switch to command 162 further down shows.
    gui.CommandHandler(&videos);
    testing::internal::GetCapturedStdout();
    return gui;
  }
  // STOP on `path` after `seconds` played.
  std::string Stop(RMkelvaroGui& gui, const std::string& path, RMuint32 seconds) {
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    // The "%s" keeps percent signs in a path from being read as formats, and the size bounds the
    // copy.
    std::snprintf(nav->activatedPath, sizeof nav->activatedPath, "%s", path.c_str());
    gui.fileInfo.playTime = seconds;
    testing::internal::CaptureStdout();
    // Calls the keeping step directly, so no key handling or real playback is needed.
    gui.p_keep_video_record();
    return testing::internal::GetCapturedStdout();
  }
  // Batches add up across calls: 30 updates and then 1 reach the same flush as 31 at once.
  std::string Updates(RMkelvaroGui& gui, int n) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) gui.Update();
    return testing::internal::GetCapturedStdout();
  }
  std::string File() { return guitest::ReadFile(tree_.Host(kRecord)); }
  // lstat looks at the name itself, so a symbolic link left at the temp name counts as existing
  // even if its target is gone.
  bool Exists(const char* path) {
    struct stat st;
    return ::lstat(tree_.Host(path).c_str(), &st) == 0;
  }
  std::string SaveLog() { return guitest::ReadFile(tree_.Host("/tmp/firmware-calls.log")); }
  TimedPlayer player_{&ctx_};
};

TEST_F(ResumeStore, SevenStopsLeaveTheLastSixOnTheThirtyFirstUpdate) {
  RMkelvaroGui& gui = Video();
  Updates(gui, 31);  // the counter starts from a known place
  // Stop i goes to slot i modulo 6 with 10 + i seconds, so v6 with 16 s replaces v0 in slot 0 and
  // the next index ends at 1.
  for (int i = 0; i < 7; ++i) {
    const std::string out = Stop(gui, "/USB/v" + std::to_string(i) + ".mp4", RMuint32(10 + i));
    if (i == 0) {
      EXPECT_STREQ(gui.p_video_record.path[0], "/USB/v0.mp4") << out;
      EXPECT_EQ(gui.p_video_record.seconds[0], 10u);
      EXPECT_EQ(gui.p_video_record.dirty, 1u);
    }
  }
  // These 30 and the single update after them pin the write to one exact update.
  Updates(gui, 30);
  EXPECT_FALSE(Exists(kRecord)) << "written before the 31st update";
  const std::string out = Updates(gui, 1);
  EXPECT_EQ(gui.p_video_record.dirty, 0u) << out;
  EXPECT_EQ(File(), Lines({"/USB/v6.mp4", "16", "/USB/v1.mp4", "11", "/USB/v2.mp4", "12", "/USB/v3.mp4", "13",
                           "/USB/v4.mp4", "14", "/USB/v5.mp4", "15", "1"}));
  EXPECT_FALSE(Exists(kTemp));
  EXPECT_EQ(::access(tree_.Host(kRecord).c_str(), R_OK), 0);
  struct stat st;
  ASSERT_EQ(::stat(tree_.Host(kRecord).c_str(), &st), 0);
  // Readable by every user, writable by the owner alone, whatever mode the temp file was opened
  // with.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_NE(SaveLog().find("user_save.sh"), std::string::npos) << "the save script ran";
  // Nothing changed: nothing written on the next 31st.
  ::unlink(tree_.Host(kRecord).c_str());
  // The file was removed just before, so even a rewrite with identical bytes would show up here.
  Updates(gui, 31);
  EXPECT_FALSE(Exists(kRecord));
}

TEST_F(ResumeStore, SameVideoTwiceKeepsOneSlotAndZeroSecondsIsNotStored) {
  RMkelvaroGui& gui = Video();
  Updates(gui, 31);
  const std::string atZero = Stop(gui, "/USB/z.mp4", 0);
  // 9999 is the answer for a path that is in no slot.
  EXPECT_EQ(gui.p_hit_video_record("/USB/z.mp4"), 9999u) << atZero;
  EXPECT_EQ(gui.p_video_record.dirty, 0u);
  Updates(gui, 31);
  EXPECT_FALSE(Exists(kRecord)) << "a stop at 0 s changes nothing";
  Stop(gui, "/USB/a.mp4", 40);
  Stop(gui, "/USB/a.mp4", 95);
  Updates(gui, 31);
  // The second stop replaced 40 by 95 in slot 0, and the next index is 1, not 2: a known path
  // takes no new slot.
  EXPECT_EQ(File(), Lines({"/USB/a.mp4", "95", "", "0", "", "0", "", "0", "", "0", "", "0", "1"}));
  // Longer than the total without a transport-stream calibration: nothing.
  player_.total = 50;
  const std::string tooLong = Stop(gui, "/USB/b.mp4", 60);
  EXPECT_EQ(gui.p_hit_video_record("/USB/b.mp4"), 9999u) << tooLong;
  // Outside the video selection nothing is kept.
  typeCommandInfo music{162, 0, 0, nullptr};
  testing::internal::CaptureStdout();
  gui.CommandHandler(&music);
  testing::internal::GetCapturedStdout();
  // With the total back above 60 s, the length check can no longer be what rejects the next stop;
  // only the music selection is left.
  player_.total = 3600;
  Stop(gui, "/USB/c.mp4", 60);
  EXPECT_EQ(gui.p_hit_video_record("/USB/c.mp4"), 9999u);
}

TEST_F(ResumeStore, ReloadRoundTripAndOfferConsumedOnce) {
  RMkelvaroGui& gui = Video();
  Updates(gui, 31);
  Stop(gui, "/USB/a.mp4", 40);
  Stop(gui, "/USB/b.mp4", 50);
  Updates(gui, 31);
  const std::string written = File();
  testing::internal::CaptureStdout();
  // Reloads over the table in memory. A load must leave `dirty` at 0, or each start would cause a
  // needless write.
  gui.p_load_video_record();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(gui.p_video_record.path[1], "/USB/b.mp4") << out;
  EXPECT_EQ(gui.p_video_record.seconds[1], 50u);
  EXPECT_EQ(gui.p_video_record.next_index, 2u);
  EXPECT_EQ(gui.p_video_record.dirty, 0u);
  // The offer is consumed; the table is written again so it stays consumed.
  testing::internal::CaptureStdout();
  // Taking the offer sets the slot's seconds to 0 but leaves the path in place, so the second call
  // finds the slot and returns 0.
  EXPECT_EQ(gui.p_get_video_record_time("/USB/a.mp4"), 40u);
  EXPECT_EQ(gui.p_get_video_record_time("/USB/a.mp4"), 0u);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui.p_video_record.dirty, 1u);
  Updates(gui, 31);
  // Only the time of slot 0 changed; the other slot and the next index stay as they were.
  EXPECT_EQ(File(), Lines({"/USB/a.mp4", "0", "/USB/b.mp4", "50", "", "0", "", "0", "", "0", "", "0", "2"}));
  EXPECT_NE(File(), written);
  // An empty path never matches a free slot.
  EXPECT_EQ(gui.p_hit_video_record(""), 9999u);
  EXPECT_EQ(gui.p_save_video_record("", 5), RM_ERROR);
}

TEST_F(ResumeStore, NextIndexNineLoadsAsZero) {
  // Written before Video(), so the start itself has to read it. Valid indexes are 0 to 5, and 9
  // would point past the table.
  tree_.Write(kRecord, Lines({"/a", "1", "/b", "2", "/c", "3", "/d", "4", "/e", "5", "/f", "6", "9"}));
  RMkelvaroGui& gui = Video();
  EXPECT_STREQ(gui.p_video_record.path[5], "/f") << startOutput_;
  EXPECT_EQ(gui.p_video_record.seconds[5], 6u);
  EXPECT_EQ(gui.p_video_record.next_index, 0u);
}

// A folder in place of the file, a link planted at the temp name: nothing
// is written through either, the table stays to write, and once the way is
// clear the next 31st writes it.
TEST_F(ResumeStore, FailedWritesKeepTheTableToWrite) {
  RMkelvaroGui& gui = Video();
  Updates(gui, 31);
  // A file cannot be renamed over a directory, so the temp file gets written and the last step
  // fails.
  std::filesystem::create_directories(tree_.Host(kRecord));
  Stop(gui, "/USB/a.mp4", 40);
  std::string out = Updates(gui, 31);
  EXPECT_NE(out.find("rename (/etc/video_record) error"), std::string::npos) << out;
  EXPECT_EQ(gui.p_video_record.dirty, 1u);
  EXPECT_FALSE(Exists(kTemp)) << "the temp file is removed";
  EXPECT_TRUE(std::filesystem::is_directory(tree_.Host(kRecord)));
  EXPECT_EQ(SaveLog().find("user_save.sh"), std::string::npos) << "no save after a failed write";
  std::filesystem::remove(tree_.Host(kRecord));

  tree_.Write("/tmp/target", "keep\n");
  // The link sits where the temp file is opened; following it would overwrite the target's "keep".
  ASSERT_EQ(::symlink(tree_.Host("/tmp/target").c_str(), tree_.Host(kTemp).c_str()), 0);
  out = Updates(gui, 31);
  EXPECT_NE(out.find("p_flush_video_record() open (/etc/video_record.new) error\n"), std::string::npos) << out;
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/target")), "keep\n");
  EXPECT_FALSE(Exists(kRecord));
  EXPECT_EQ(gui.p_video_record.dirty, 1u);
  // The test does not remove the link itself, so this write succeeds only because the store has
  // cleared the name.
  Updates(gui, 31);
  EXPECT_EQ(File(), Lines({"/USB/a.mp4", "40", "", "0", "", "0", "", "0", "", "0", "", "0", "1"}));
  EXPECT_EQ(gui.p_video_record.dirty, 0u);
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/target")), "keep\n");
}

// In the media-server mode the path is the play list's current entry: none
// listed, nothing kept. The jump waits for the information popup there.
TEST_F(ResumeStore, MediaServerModeKeepsThePlayListEntryAndJumpsAfterItsPopup) {
  RMkelvaroGui& gui = Video();
  testing::internal::CaptureStderr();
  gui.SetPlayerMode(KELVARO_MODE_FILES);
  testing::internal::GetCapturedStderr();
  // Stop() sets the activated path, which this mode does not use; the empty play list yields no
  // path to keep.
  const std::string stopped = Stop(gui, "/USB/a.mp4", 40);
  EXPECT_EQ(gui.p_hit_video_record("/USB/a.mp4"), 9999u) << stopped;
  EXPECT_EQ(gui.p_video_record.dirty, 0u);
  // Sets by hand the state of an accepted offer: the flag, the time and the path.
  gui.wait_for_user_resume = 1;
  gui.resumeTime = 42;
  std::snprintf(gui.resumePath, sizeof gui.resumePath, "%s", "http://198.18.0.2/v.mkv");
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.p_Handle_Resume(), RM_OK);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui.wait_for_user_resume, 0);
  EXPECT_NE(out.find("p_Handle_Resume() wait for resume(http://198.18.0.2/v.mkv)(42)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("p_File_jump() special=0 seeksec=42"), std::string::npos) << out;
  // Once only.
  testing::internal::CaptureStdout();
  // The first call cleared the flag, so a second one must not jump again.
  gui.p_Handle_Resume();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("wait for resume"), std::string::npos);
}

}  // namespace
