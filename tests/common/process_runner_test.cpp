/*
 * Runs real programs through kv::Run, kv::Start, kv::Wait, kv::Stop and kv::Signal and compares
 * the decoded ExitStatus with output files and /proc. Run starts a child and waits for it, while
 * Start hands back a pid that stays an own child until Wait or Stop reports its end. The fixture
 * points DEVICE_ROOT at a fresh tree, so the output path "/out.txt" lands inside that tree, where
 * Out() reads it. Checks on a live child poll with kvtest::WaitFor, since exec and the death of a
 * process take their own time.
 */
#include "common/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using kv::ExitStatus;
using kvtest::ReadFile;
using Kind = ExitStatus::Kind;

class ProcessRunnerTest : public ::testing::Test {
 protected:
  // Declared before env_, which is initialised from its path; destruction runs the other way, so
  // the variable is restored before the tree is deleted.
  kvtest::TempDir root_{"kv-runner"};
  // Redirection paths are device paths: they land in the test's tree.
  kvtest::ScopedEnv env_{"DEVICE_ROOT", root_.path()};

  std::string Out() const { return ReadFile(root_ / "out.txt"); }
};

// Fields of /proc/<pid>/stat after the command name.
std::vector<std::string> StatFields(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::vector<std::string> fields;
  // The command name stands in parentheses and may itself hold spaces or ')', so the split starts
  // after the last ')'. For "12 (a) b) S 1 12 12" the fields are S, 1, 12, 12. A process that is
  // gone reads as "" and gives an empty list.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 2));
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;  // [0] state, [1] ppid, [2] pgrp, [3] session
}

// The descriptors a process has open, sorted as text.
std::vector<std::string> OpenFds(pid_t pid) {
  std::vector<std::string> fds;
  std::error_code ec;
  // With the error code, a directory that cannot be opened, as for a process that has ended, gives
  // an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    fds.push_back(e.path().filename());
  }
  // Directory order is unspecified; the callers compare with a fixed list. As text "10" sorts
  // before "2", which does not matter for the single digits expected here.
  std::sort(fds.begin(), fds.end());
  return fds;
}

TEST_F(ProcessRunnerTest, OutsideTextStaysOneArgument) {
  const std::vector<std::string> args = {
      "two words", ";", "a;b", "$(touch pwned)", "`touch pwned`", "-n", "--", "",
      "'quoted'", "\"dq\"", "line\nbreak", "|", "> x", "*",
  };
  // printf reuses its format for the arguments left over, so each argument comes out as one
  // bracketed record. An argument split or expanded by a shell would change the number or the text
  // of the records. The backslash and n reach printf as two characters, and printf turns them into
  // the line end.
  std::vector<std::string> argv = {"printf", "[%s]\\n"};
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions o;
  o.stdoutPath = "/out.txt";
  kv::RunResult r = kv::Run(argv, o);
  ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(Out(), expected);
  // The relative path looks in the test's own working directory, the two below in the tree;
  // together they cover the places where a substitution or the "> x" redirection would leave a
  // file.
  EXPECT_FALSE(kvtest::Exists("pwned"));
  EXPECT_FALSE(kvtest::Exists(root_ / "pwned"));
  EXPECT_FALSE(kvtest::Exists(root_ / "x"));
}

TEST_F(ProcessRunnerTest, ExitStatusIsDecoded) {
  // Written without the executable bit, so "/plain.txt" is found in the tree and yet cannot be
  // run.
  kvtest::WriteFile(root_ / "plain.txt", "not a program\n");
  // The kind decides which number is compared: code for Exited, signal for Signaled. The other one
  // is not looked at.
  struct Case {
    std::vector<std::string> argv;
    Kind kind;
    int code;
    int signal;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, Kind::Exited, 0, 0},
      {{"sh", "-c", "exit 3"}, Kind::Exited, 3, 0},
      {{"sh", "-c", "kill -9 $$"}, Kind::Signaled, -1, 9},
      {{"sh", "-c", "kill -TERM $$"}, Kind::Signaled, -1, 15},
      {{"/no/such/program"}, Kind::Exited, 127, 0},
      {{"no-such-program-on-path-kv"}, Kind::Exited, 127, 0},
      {{"/plain.txt"}, Kind::Exited, 127, 0},  // not executable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[0] + (c.argv.size() > 2 ? " " + c.argv[2] : ""));
    // The child's end is decoded as follows: "exit 3" gives Exited with code 3, "kill -9 $$" makes
    // the shell kill itself and gives Signaled with signal 9, and a program that cannot be
    // executed gives Exited with 127, not NotStarted.
    kv::RunResult r = kv::Run(c.argv);
    EXPECT_EQ(r.status.kind, c.kind) << r.status.Describe();
    if (c.kind == Kind::Exited) {
      EXPECT_EQ(r.status.code, c.code);
    } else {
      EXPECT_EQ(r.status.signal, c.signal);
    }
  }
}

TEST_F(ProcessRunnerTest, FailedExecStillGivesAPidThatEndsWith127) {
  kv::RunOptions o;
  o.stdoutPath = "/out.txt";
  o.execFailureNotice = true;
  int error = 0;
  // A missing program is no failure of Start: the child exists already when exec fails, so the
  // caller gets a pid and must reap it like any other.
  pid_t pid = kv::Start({"/no/such/program", "arg"}, o, &error);
  ASSERT_GT(pid, 0) << error;
  ExitStatus st = kv::Wait(pid, 5000);
  EXPECT_EQ(st.kind, Kind::Exited);
  EXPECT_EQ(st.code, 127);
  // The number in the notice is the errno of the failed exec; ENOENT is 2 on Linux, so the file
  // holds "Execve failure 2".
  EXPECT_EQ(Out(), "Execve failure " + std::to_string(ENOENT) + "\n");
  // On standard error when asked, its standard output left alone.
  o.stderrPath = "/err.txt";
  o.execFailureNoticeFd = 2;
  kv::RunResult r = kv::Run({"/no/such/program"}, o);
  EXPECT_EQ(r.status.code, 127);
  // The file still held the notice of the first start, so finding it empty shows both that it was
  // truncated and that nothing was written to it.
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(ReadFile(root_ / "err.txt"), "Execve failure " + std::to_string(ENOENT) + "\n");
  // Without the notice the child says nothing.
  o.execFailureNotice = false;
  r = kv::Run({"/no/such/program"}, o);
  EXPECT_EQ(r.status.code, 127);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(ReadFile(root_ / "err.txt"), "");
}

TEST_F(ProcessRunnerTest, ChildHasOwnSessionNullInputAndOnlyThreeDescriptors) {
  // A descriptor without close-on-exec must not reach the child.
  int leak = open("/dev/null", O_RDONLY);
  ASSERT_GE(leak, 0);
  pid_t pid = kv::Start({"sleep", "5"});
  ASSERT_GT(pid, 0);
  // Start answers only once the child has its session.
  std::vector<std::string> f = StatFields(pid);
  // The checks below read fields 2 and 3; a shorter list means that the process was already gone.
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[2], std::to_string(pid)) << "process group";
  EXPECT_EQ(f[3], std::to_string(pid)) << "session";
  // The descriptors as seen once sleep runs.
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  // Until the exec the child carries the name of the process it was forked from, and its
  // descriptors may not be the final ones, so the test waits for the new name.
  bool execd = kvtest::WaitFor([&] { return ReadFile("/proc/" + std::to_string(pid) + "/comm") == "sleep\n"; },
                               std::chrono::seconds(10));
  ASSERT_TRUE(execd);
  // sleep may open a locale file for a moment while it starts; a leaked
  // descriptor stays.
  std::vector<std::string> fds;
  // Keeps the last list seen in fds outside the lambda, so that a failure prints which descriptor
  // was left over.
  auto onlyThree = [&] {
    fds = OpenFds(pid);
    return fds == std::vector<std::string>{"0", "1", "2"};
  };
  EXPECT_TRUE(kvtest::WaitFor(onlyThree, std::chrono::seconds(3))) << ::testing::PrintToString(fds);
  EXPECT_EQ(std::filesystem::read_symlink(fdDir + "/0"), "/dev/null");
  ExitStatus st = kv::Stop(pid, 2000);
  EXPECT_EQ(st.kind, Kind::Signaled);
  // sleep does not handle SIGTERM, so the first signal of Stop ends it and the 2000 ms of grace
  // are not used up.
  EXPECT_EQ(st.signal, SIGTERM);
  close(leak);
}

TEST_F(ProcessRunnerTest, RedirectionRefusesALinkAndTruncatesOrAppends) {
  kvtest::WriteFile(root_ / "target.txt", "keep me\n");
  ASSERT_EQ(symlink((root_ / "target.txt").c_str(), (root_ / "link.txt").c_str()), 0);
  // Each stream is tried alone, because one refused path must be enough to keep the program from
  // starting.
  for (bool toStdout : {true, false}) {
    kv::RunOptions o;
    (toStdout ? o.stdoutPath : o.stderrPath) = "/link.txt";
    kv::RunResult r = kv::Run({"sh", "-c", "echo written; echo written >&2"}, o);
    // Unlike a failed exec, a redirection that cannot be opened counts as not started: Run reports
    // the errno in the status, Start returns -1 and stores it through the pointer.
    EXPECT_EQ(r.status.kind, Kind::NotStarted);
    EXPECT_EQ(r.status.error, ELOOP);
    int error = 0;
    EXPECT_EQ(kv::Start({"true"}, o, &error), -1);
    EXPECT_EQ(error, ELOOP);
  }
  // The script would have written to both streams; the untouched file shows that the link was
  // followed neither for truncating nor for writing.
  EXPECT_EQ(ReadFile(root_ / "target.txt"), "keep me\n");

  kvtest::WriteFile(root_ / "out.txt", "old contents\n");
  kv::RunOptions o;
  o.stdoutPath = "/out.txt";
  o.stdoutTruncate = false;
  ASSERT_TRUE(kv::Run({"echo", "appended"}, o).status.Ok());
  EXPECT_EQ(Out(), "old contents\nappended\n");
  o.stdoutTruncate = true;
  ASSERT_TRUE(kv::Run({"echo", "fresh"}, o).status.Ok());
  EXPECT_EQ(Out(), "fresh\n");
  // Both streams into one file.
  o.stderrToStdout = true;
  ASSERT_TRUE(kv::Run({"sh", "-c", "echo out; echo err >&2"}, o).status.Ok());
  // Both lines survive in the order written, so the two streams must not write at separate file
  // offsets, where "err" would land on top of "out".
  EXPECT_EQ(Out(), "out\nerr\n");
}

TEST_F(ProcessRunnerTest, TimeOutStopsTheChildAndItsGroup) {
  // The signal is the one that ended the shell. The first script dies of the SIGTERM; in the
  // second the trap makes the shell and the sleeps it starts ignore SIGTERM, so SIGKILL has to
  // follow.
  struct Case {
    const char* script;
    int signal;
  } cases[] = {
      {"sleep 30 & wait", SIGTERM},
      {"trap '' TERM; sleep 30 & wait; sleep 30", SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    kv::RunOptions o;
    // The second case should end after about 200 + 300 = 500 ms. The sleeps last 30 s, so staying
    // under the 5 s bound below means the child was stopped and did not finish by itself.
    o.timeoutMs = 200;
    o.killGraceMs = 300;
    o.stdoutPath = "/out.txt";
    const auto start = std::chrono::steady_clock::now();
    // The shell prints its pid first. It leads its own process group, so that number is the group
    // id used below, after the shell itself is gone.
    kv::RunResult r = kv::Run({"sh", "-c", std::string("echo $$; ") + c.script}, o);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status.kind, Kind::TimedOut);
    EXPECT_EQ(r.status.signal, c.signal);
    EXPECT_LT(took, std::chrono::seconds(5));
    // The background sleep of the group went too.
    const std::string pgid = kvtest::Lines(Out()).at(0);
    // Killed processes need a moment to disappear, and zombies are not counted, so the group is
    // polled until it is empty.
    bool gone = kvtest::WaitFor([&] { return kvtest::LiveInGroup(std::stoi(pgid)) == 0; },
                                std::chrono::seconds(5));
    EXPECT_TRUE(gone) << "processes left in group " << pgid;
  }
}

TEST_F(ProcessRunnerTest, FirstLineIsCapturedWithinItsLimit) {
  // complete tells whether the line end was seen within the limit. With limit 8,
  // "0123456789abcdef" is cut to "01234567" and is not complete. No output and an empty first line
  // both give "", and complete alone tells them apart.
  struct Case {
    const char* script;
    std::size_t limit;
    const char* line;
    bool complete;
  } cases[] = {
      {"printf 'first\\nsecond\\n'", 255, "first", true},
      {"printf 'no line end'", 255, "no line end", false},
      {"printf '0123456789abcdef\\n'", 8, "01234567", false},
      {"printf ''", 255, "", false},
      {"printf '\\nafter'", 255, "", true},
      // Far more output than a pipe holds: drained, never blocks the child.
      {"head -c 2000000 /dev/zero | tr '\\0' x; echo", 16, "xxxxxxxxxxxxxxxx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    kv::RunOptions o;
    o.captureFirstLine = true;
    o.captureLimit = c.limit;
    // A child blocked on a full pipe would be stopped after 20 s and reported as TimedOut, so Ok()
    // below fails instead of the test hanging.
    o.timeoutMs = 20000;
    kv::RunResult r = kv::Run({"sh", "-c", c.script}, o);
    EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
    EXPECT_EQ(r.firstLine, c.line);
    EXPECT_EQ(r.lineComplete, c.complete);
  }
}

TEST_F(ProcessRunnerTest, OnlyOwnUnreapedChildrenAreWaitedOnOrSignalled) {
  // To kill(), -1 means all processes the caller may signal and 0 the caller's own group, so such
  // values must be refused before the system call. The others are live processes that this one did
  // not start.
  for (pid_t pid : {pid_t(-1), pid_t(0), pid_t(1), getpid(), getppid()}) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(kv::IsOwnChild(pid));
    // Signal 0 sends nothing and merely tests whether the target can be signalled, so the test
    // does no harm even if the refusal fails.
    EXPECT_FALSE(kv::Signal(pid, 0));
    EXPECT_FALSE(kv::Signal(pid, 0, false));
    ExitStatus st = kv::Wait(pid, 0);
    EXPECT_EQ(st.kind, Kind::NotStarted);
    EXPECT_EQ(st.error, ECHILD);
  }
  pid_t pid = kv::Start({"sleep", "5"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(kv::IsOwnChild(pid));
  // A time-out of 0 looks once and returns. TimedOut leaves the child running and unreaped, so the
  // following calls can still wait on it and signal it.
  EXPECT_EQ(kv::Wait(pid, 0).kind, Kind::TimedOut);
  EXPECT_EQ(kv::Wait(pid, 50).kind, Kind::TimedOut);
  EXPECT_TRUE(kv::Signal(pid, 0));
  EXPECT_EQ(kv::Stop(pid, 2000).kind, Kind::Signaled);
  // Reaped: its pid may belong to anyone now.
  EXPECT_FALSE(kv::IsOwnChild(pid));
  EXPECT_FALSE(kv::Signal(pid, SIGTERM));
  EXPECT_EQ(kv::Wait(pid, 0).kind, Kind::NotStarted);
}

// Times the calling thread gave up the CPU to wait (not preemptions).
long SleepsOfThisThread() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_nvcsw;
}

// A timed wait sleeps until the child ends or the time is up, in one go: a
// wait that looked in on the child now and then woke several times and saw
// the end late by up to its pause.
TEST_F(ProcessRunnerTest, TimedWaitSleepsOnceUntilTheEndOrTheTimeOut) {
  struct Case {
    const char* seconds;  // the child's life
    std::int64_t timeoutMs;
    Kind kind;
  } cases[] = {
      {"0.001", 5000, Kind::Exited},
      {"0.05", 5000, Kind::Exited},
      {"0.2", 5000, Kind::Exited},
      {"5", 60, Kind::TimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    pid_t pid = kv::Start({"sleep", c.seconds});
    ASSERT_GT(pid, 0);
    // Read after Start, because waiting for the child to get its session can put this thread to
    // sleep as well.
    const long before = SleepsOfThisThread();
    ExitStatus st = kv::Wait(pid, c.timeoutMs);
    const long sleeps = SleepsOfThisThread() - before;
    EXPECT_EQ(st.kind, c.kind) << st.Describe();
    // One sleep is the wait itself; the second leaves room for one more voluntary switch. Looking
    // in every 10 ms during the 0.2 s case would give about 20.
    EXPECT_LE(sleeps, 2);
    // Wait has reaped the children that ended; the one that timed out still runs and has to be
    // stopped here.
    if (st.kind == Kind::TimedOut) {
      EXPECT_EQ(kv::Stop(pid, 2000).kind, Kind::Signaled);
    }
  }
}

TEST_F(ProcessRunnerTest, StopKillsAChildThatIgnoresTerm) {
  pid_t pid = kv::Start({"sh", "-c", "trap '' TERM; while :; do sleep 1; done"});
  ASSERT_GT(pid, 0);
  // Give the shell time to set its trap.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  ExitStatus st = kv::Stop(pid, 300, 5000);
  EXPECT_EQ(st.kind, Kind::Signaled);
  // SIGTERM is ignored, so after the 300 ms of grace SIGKILL must end the child. SIGTERM here
  // would mean that the signal came before the trap was set.
  EXPECT_EQ(st.signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(kv::IsOwnChild(pid));
}

TEST_F(ProcessRunnerTest, ProgramIsMappedOrLookedUpOnPath) {
  // A device path runs the tree's file; argument 0 stays as given.
  kvtest::WriteFile(root_ / "bin/tool", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"\n", true);
  kv::RunOptions o;
  o.stdoutPath = "/out.txt";
  ASSERT_TRUE(kv::Run({"/bin/tool", "x"}, o).status.Ok());
  // For a script the kernel gives the interpreter the path it executed, so $0 names the file in
  // the tree. The script ends each item with '|', which gives the path, then "x".
  EXPECT_EQ(Out(), root_ / "bin/tool|x|");
  // A bare name comes from PATH.
  kvtest::ScopedEnv path("PATH", root_ / "bin" + ":" + getenv("PATH"));
  ASSERT_TRUE(kv::Run({"tool", "y"}, o).status.Ok());
  EXPECT_EQ(Out(), root_ / "bin/tool|y|");
}

// A helper of the host gets the descriptors it is handed as 3, 4, ... and
// nothing more; its absolute path is not taken into the device tree.
TEST_F(ProcessRunnerTest, HostHelperGetsItsHandedDescriptorsAsThreeOnwards) {
  int request[2], answer[2];
  // Close-on-exec keeps the ends that are not handed over out of the child; otherwise they would
  // show up in the list of descriptors below.
  ASSERT_EQ(pipe2(request, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(answer, O_CLOEXEC), 0);
  kv::RunOptions o;
  // The position in the list decides the number in the child: request[0] becomes 3 and answer[1]
  // becomes 4, whatever their numbers are here.
  o.passFds = {request[0], answer[1]};
  o.programOnHost = true;
  pid_t pid = kv::Start({"/bin/sleep", "5"}, o);
  ASSERT_GT(pid, 0);
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  ASSERT_TRUE(kvtest::WaitFor([&] { return ReadFile("/proc/" + std::to_string(pid) + "/comm") == "sleep\n"; },
                              std::chrono::seconds(10)));
  std::vector<std::string> fds;
  auto handedOnly = [&] {
    fds = OpenFds(pid);
    return fds == std::vector<std::string>{"0", "1", "2", "3", "4"};
  };
  EXPECT_TRUE(kvtest::WaitFor(handedOnly, std::chrono::seconds(3))) << ::testing::PrintToString(fds);
  auto link = [](const std::string& path) { return std::filesystem::read_symlink(path).string(); };
  // A pipe's link reads like "pipe:[12345]" with its inode number, so equal links show that the
  // child holds the same pipe and not merely some open descriptor.
  EXPECT_EQ(link(fdDir + "/3"), link("/proc/self/fd/" + std::to_string(request[0])));
  EXPECT_EQ(link(fdDir + "/4"), link("/proc/self/fd/" + std::to_string(answer[1])));
  kv::Stop(pid, 2000);

  ASSERT_EQ(write(request[1], "ping", 4), 4);
  // cat ends at end of file, which comes once no write end of the request pipe is open. Run has no
  // time-out set here, so without this close it would wait on. The four bytes fit in the pipe, so
  // the write above does not block.
  close(request[1]);
  kv::RunResult r = kv::Run({"/bin/sh", "-c", "cat <&3 >&4"}, o);
  close(request[0]);
  close(answer[1]);
  EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
  char buf[16] = {};
  // Reading one byte less than the buffer keeps its last zero, which EXPECT_STREQ needs as the end
  // of the string.
  EXPECT_EQ(read(answer[0], buf, sizeof buf - 1), 4);
  close(answer[0]);
  EXPECT_STREQ(buf, "ping");
  // Without the flag the same path is the device tree's (there is none).
  o.passFds.clear();
  o.programOnHost = false;
  EXPECT_EQ(kv::Run({"/bin/sh", "-c", "exit 0"}, o).status.code, 127);

  int error = 0;
  // One descriptor more than allowed. Each is 0, which has nothing wrong with it as a number, so
  // the refusal with EINVAL comes from the count.
  o.passFds.assign(kv::kMaxPassedFds + 1, 0);
  EXPECT_EQ(kv::Start({"sh", "-c", "exit 0"}, o, &error), -1);
  EXPECT_EQ(error, EINVAL);
  // The number must still be unused: a descriptor opened between the close and this call could
  // take it and make it valid again.
  o.passFds = {answer[0]};  // closed above
  EXPECT_EQ(kv::Start({"sh", "-c", "exit 0"}, o, &error), -1);
  EXPECT_EQ(error, EBADF);
}

}  // namespace
