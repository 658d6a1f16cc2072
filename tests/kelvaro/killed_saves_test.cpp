// Saves of the user list and the favourites killed in the middle: the next
// start-up removes the temporary files they left, and leaves alone the one
// of a save still under way in another process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "kelvaro_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Large enough that writing and syncing it takes a while.
constexpr std::size_t kSaveBytes = 48u << 20;

// The temporary files of process `pid` in `folder`.
int TempsOf(const std::string& folder, pid_t pid) {
  const std::string prefix = ".kvtmp." + std::to_string(pid) + ".";
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (kv::IsReplaceTemp(name.c_str()) && name.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

// A child process replacing `path` with `text` repeated, stopped (SIGSTOP)
// while its temporary file is there: its pid, or -1 when no save was caught.
pid_t SaveStoppedMidway(const std::string& path, char fill) {
  const std::string folder = path.substr(0, path.rfind('/'));
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t pid = fork();
    if (pid == 0) _exit(kv::ReplaceFile(path, std::string(kSaveBytes, fill), 0644) ? 0 : 1);
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (TempsOf(folder, pid) == 0 && std::chrono::steady_clock::now() < end) {
    }
    kill(pid, SIGSTOP);
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status) && TempsOf(folder, pid) == 1) return pid;
    // It ended before it was stopped: once more.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

TEST(KelvaroKilledSaves, StartUpRemovesTheirTemporaryFilesButNotASaveUnderWay) {
  DeviceTree tree;
  fs::create_directories(tree.Path("/YouTube/my_favorites"));
  tree.WriteFile("/etc/yt_users", "alice\n");
  const std::string users = tree.Path("/etc/yt_users");
  const std::string favourite = tree.Path("/YouTube/my_favorites/clip");
  struct Save {
    const std::string& path;
    bool killed;  // else it goes on once kelvaro is up
    pid_t pid = -1;
  } saves[] = {{users, true}, {favourite, true}, {users, false}};
  for (Save& s : saves) {
    s.pid = SaveStoppedMidway(s.path, s.killed ? 'k' : 'n');
    ASSERT_GT(s.pid, 0) << "no save of " << s.path << " was caught midway";
    if (s.killed) {
      kill(s.pid, SIGKILL);
      ASSERT_EQ(waitpid(s.pid, nullptr, 0), s.pid);
    }
  }
  EXPECT_EQ(tree.ReadFile("/etc/yt_users"), "alice\n");

  KelvaroRun run(tree, {"/media/sample"});
  ASSERT_NE(run.WaitFor("DisplayPage() pageId=0\n"), std::string::npos) << run.Output();
  for (const Save& s : saves) {
    SCOPED_TRACE(s.path + (s.killed ? " killed" : " under way"));
    const std::string folder = s.path.substr(0, s.path.rfind('/'));
    EXPECT_EQ(TempsOf(folder, s.pid), s.killed ? 0 : 1);
  }
  // The save under way ends as it would have.
  const Save& going = saves[2];
  kill(going.pid, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(going.pid, &status, 0), going.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save under way failed";
  EXPECT_EQ(fs::file_size(users), kSaveBytes);
  EXPECT_FALSE(fs::exists(favourite));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
}

}  // namespace
