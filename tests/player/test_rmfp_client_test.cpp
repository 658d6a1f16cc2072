// The external player client against the player's stand-in
// (firmware/usr/bin/test_rmfp.mkv): commands, status messages, hostile
// players, the FIFO, and the file player's external play.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/process_runner.h"
#include "player_test_support.h"
#include "player/file_player.h"
#include "player/test_rmfp_client.h"
#include "player_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the real client against a scripted player process inside a temporary device tree. A test
// writes the script first, then plays: the client starts the player, waits for it to connect back
// on the socket, and sends each command as a letter with a number, taking times and status from
// the answer. stop() sends the quit letter, drops the connection and must leave no child behind.
// Checks look from several sides: the client's answers, its printed lines, the player's own log of
// commands and arguments, and the notices that reached the GUI double.
class Client : public testing::Test {
 protected:
  void SetUp() override {
    tree_.reset(new playertest::DeviceTree("0.2"));
    InitContext(&ctx_);
    ctx_.playerHost = &gui_;
    // The notices are kept outside the fixture, so those of an earlier test would still be there.
    playertest::ClearNotices();
    client_.reset(new c_test_rmfp(&ctx_));
    ASSERT_EQ(client_->init("/tmp/test_rmfp_sock_path"), RM_OK);
  }
  void TearDown() override {
    // The client goes first, while the tree holding its player's files still exists.
    playertest::Stdout([&] { client_.reset(); });
    tree_.reset();
  }
  void Conf(const std::string& text) { tree_->Write("/tmp/test_rmfp.conf", text); }
  std::vector<std::string> Commands() { return sdktest::ReadLines(tree_->Path("/tmp/test_rmfp-commands.log")); }
  RMstatus Play(const std::string& url, bool wait = false, std::string* out = nullptr) {
    RMstatus r = RM_OK;
    // Captures what the client prints during the call. The text is handed out just when a test
    // asks for it.
    std::string o = playertest::Stdout([&] { r = client_->play(url.c_str(), wait); });
    if (out) *out = o;
    return r;
  }
  // No child of this process is left unreaped.
  static bool NoZombie() {
    int st = 0;
    // 0 means there are children but none has ended, and ECHILD means there are none at all. A
    // finished child that nobody waited for would give its process number instead.
    return waitpid(-1, &st, WNOHANG) == 0 || errno == ECHILD;
  }

  std::unique_ptr<playertest::DeviceTree> tree_;
  typeKelvaroContext ctx_{};
  playertest::HostDouble gui_;
  std::unique_ptr<c_test_rmfp> client_;
};

TEST_F(Client, CommandsReachThePlayer) {
  std::string out;
  ASSERT_EQ(Play("/media/a film.mkv", false, &out), RM_OK) << out;
  EXPECT_NE(out.find("\t> c_test_rmfp::play\n"), std::string::npos);
  EXPECT_TRUE(client_->is_connected());
  EXPECT_EQ(client_->status_update(), RM_OK);
  EXPECT_EQ(client_->total_time_ms(), 600000u);
  // The client learned the total of 600000 from the status answer above, so it can refuse 700000
  // itself. The command log further down has no entry for it.
  EXPECT_EQ(client_->seek(700000), RM_ERROR);  // beyond the end: not sent
  out = playertest::Stdout([&] {
    EXPECT_EQ(client_->seek(1000), RM_OK);
    // The speed chooses the letter: 2 goes out as "+ 2" and 4 as "] 4".
    EXPECT_EQ(client_->fastforward(2), RM_OK);
    EXPECT_EQ(client_->fastforward(4), RM_OK);
    EXPECT_EQ(client_->rewind(8), RM_OK);
    EXPECT_EQ(client_->pause(), RM_OK);
    EXPECT_EQ(client_->play(), RM_OK);
    EXPECT_EQ(client_->forward(30), RM_OK);
    EXPECT_EQ(client_->backward(10), RM_OK);
    EXPECT_EQ(client_->percentage(50), RM_OK);
  });
  // The text before a command goes out starts with ">", the one after its answer with "<" and ends
  // with the player's result, 6 here.
  for (const char* text : {"\t> c_test_rmfp::seek\n", "\t< c_test_rmfp::seek :6\n", "\t> c_test_rmfp::fastforward, 2X\n",
                           "\t> c_test_rmfp::fastforward, 4X\n", "\t< c_test_rmfp::fastforward :6\n",
                           "\t> c_test_rmfp::rewind, 8X\n", "\t< c_test_rmfp::rewind :6\n", "\t< c_test_rmfp::pause :6\n",
                           "\t< c_test_rmfp::play :6\n", "\t< c_test_rmfp::forward :6\n",
                           "\t< c_test_rmfp::backward :6\n", "\t< c_test_rmfp::percentage :6\n"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << out;
  }
  // Half of the 600000 total, taken from the answer to the percentage command without another
  // status poll.
  EXPECT_EQ(client_->play_time_ms(), 300000u);
  playertest::Stdout([&] { client_->stop(); });
  EXPECT_FALSE(client_->is_connected());
  EXPECT_TRUE(NoZombie());
  // The exact order on the player's side. Pause is a space as the letter, so its entry reads as
  // two spaces and a zero.
  const std::vector<std::string> expected = {"X 0", "f 1000", "+ 2", "] 4", "[ 8", "  0", "p 0", "x 30", "z 10",
                                             "P 50", "q 0"};
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(tree_->Calls("test_rmfp.mkv").back(), "test_rmfp.mkv '-prebuf' '1024' '-nosubs' '/media/a film.mkv'");
  // Without a connection every command answers 9, a stopped client 9 too.
  EXPECT_EQ(client_->pause(), RM_ERROR);
  EXPECT_EQ(client_->status_update(), RM_ERROR);
}

TEST_F(Client, ArgumentsArriveWhole) {
  // Each path must reach the player as one last argument, whatever spaces, quotes or shell signs
  // it holds; a shell in between would split or run them. A URL also gets the caching option, with
  // the scheme matched in either case. The log itself writes a line break as \n and a quote as \'.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP://host/v.mkv", "test_rmfp.mkv '-prebuf' '1024' '-use_http_caching' '0' '-nosubs' 'HTTP://host/v.mkv'"},
      {"http://h/a b", "test_rmfp.mkv '-prebuf' '1024' '-use_http_caching' '0' '-nosubs' 'http://h/a b'"},
      {"/m/say \"hi\"; rm -rf x", "test_rmfp.mkv '-prebuf' '1024' '-nosubs' '/m/say \"hi\"; rm -rf x'"},
      {"/m/two\nlines $(id)", "test_rmfp.mkv '-prebuf' '1024' '-nosubs' '/m/two\\nlines $(id)'"},
      {"/m/it's", "test_rmfp.mkv '-prebuf' '1024' '-nosubs' '/m/it\\'s'"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Play(c.first), RM_OK) << c.first;
    playertest::Stdout([&] { client_->stop(); });
    EXPECT_EQ(tree_->Calls("test_rmfp.mkv").back(), c.second);
  }
  // A path that reads as an option is refused before anything starts.
  const size_t calls = tree_->Calls("test_rmfp.mkv").size();
  // As an argument it would be read as an option by the player, so the count of started players
  // must not move.
  EXPECT_EQ(Play("-rf"), RM_ERROR);
  EXPECT_EQ(tree_->Calls("test_rmfp.mkv").size(), calls);
}

TEST_F(Client, StatusMessages) {
  // The player hands these out one per poll. Entering 66 posts 643 and leaving it posts 644, while
  // the repeated 66 posts nothing, so four polls make two notices.
  Conf("status=58,66,66,12\n");
  ASSERT_EQ(Play("/m/v.mkv"), RM_OK);
  for (int i = 0; i < 4; ++i) { EXPECT_EQ(client_->status_update(), RM_OK); }
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{643, 644}));
  playertest::Stdout([&] { client_->stop(); });
  // The run ended on 12 with the message already down, so stopping adds no second 644.
  EXPECT_EQ(playertest::NoticeIds().size(), 2u);

  // A run that ends while 66 is up takes the message down once.
  playertest::ClearNotices();
  Conf("status=66\n");
  ASSERT_EQ(Play("/m/v.mkv"), RM_OK);
  EXPECT_EQ(client_->status_update(), RM_OK);
  EXPECT_EQ(client_->status_update(), RM_OK);
  playertest::Stdout([&] { client_->stop(); });
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{643, 644}));
  // The next play starts from a clean status.
  playertest::ClearNotices();
  // The script still says 66. A status left over from the last run would look like no change, and
  // 643 would not be posted.
  ASSERT_EQ(Play("/m/v.mkv"), RM_OK);
  EXPECT_EQ(client_->status_update(), RM_OK);
  EXPECT_EQ(playertest::NoticeIds(), (std::vector<RMuint32>{643}));
  playertest::Stdout([&] { client_->stop(); });
}

// One way for a player to misbehave, with what the client should answer. `dropped` is looked at
// just for runs that started and then failed.
struct HostileCase {
  const char* name;
  std::string conf;
  bool removePlayer;
  RMstatus play;
  int okCommands;  // status polls that work before the trouble
  bool dropped;    // the connection is gone after the failure
};

TEST_F(Client, HostilePlayersGiveAClearErrorInTime) {
  // Shortens the time-outs, since several cases have to sit through one.
  tree_->SetScale("0.1");
  // A child the client knows nothing about. A client that waited for or killed children at large
  // would hit this one too.
  pid_t bystander = kv::Start({"sleep", "60"});
  ASSERT_GT(bystander, 0);
  const HostileCase cases[] = {
      {"Missing", "", true, RM_ERROR, 0, true},
      {"ExitsEarly", "exit_before_connect=3\n", false, RM_ERROR, 0, true},
      {"NeverConnects", "stall_before_connect=1\n", false, RM_ERROR, 0, true},
      {"Stalls", "stall_after=1\n", false, RM_OK, 1, true},
      {"ShortAnswer", "short_after=0\n", false, RM_OK, 0, true},
      {"Garbage", "garbage_after=0\n", false, RM_OK, 0, false},
      {"DiesMidPlay", "die_after=2\n", false, RM_OK, 2, false},
      {"IgnoresQuit", "ignore_quit=1\n", false, RM_OK, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conf(c.conf);
    // Moved aside rather than deleted, so that it can be put back for the next case.
    if (c.removePlayer) std::rename(tree_->Path("/usr/bin/test_rmfp.mkv").c_str(), tree_->Path("/usr/bin/gone").c_str());
    auto start = Clock::now();
    std::string out;
    EXPECT_EQ(Play("/m/v.mkv", false, &out), c.play) << out;
    EXPECT_LT(Clock::now() - start, 6s);
    if (c.play != RM_OK) {
      // Whether the player is absent, exits or never connects, the failure ends in the same
      // message.
      EXPECT_NE(out.find("c_test_rmfp accept() call failed unexpectedly"), std::string::npos) << out;
      EXPECT_FALSE(client_->is_connected());
    } else {
      for (int i = 0; i < c.okCommands; ++i) { EXPECT_EQ(client_->status_update(), RM_OK) << i; }
      start = Clock::now();
      // This player answers normally and shows its fault at the end, so its real check is the time
      // limit on stop() below.
      const bool healthy = std::string(c.name) == "IgnoresQuit";
      out = playertest::Stdout([&] { EXPECT_EQ(client_->pause(), healthy ? RM_OK : RM_ERROR); });
      EXPECT_LT(Clock::now() - start, 3s);
      if (!healthy) {
        // A stall or a short answer closes the connection. Garbage or a dead player leaves it
        // marked as connected until stop(), although commands already fail.
        EXPECT_EQ(client_->is_connected(), !c.dropped);
        EXPECT_EQ(client_->status_update(), RM_ERROR);  // and no SIGPIPE on a dead player
      }
    }
    start = Clock::now();
    playertest::Stdout([&] { client_->stop(); });
    // The player that ignores the quit command would run on, so stop() cannot just wait for it to
    // leave.
    EXPECT_LT(Clock::now() - start, 4s);
    EXPECT_FALSE(client_->is_connected());
    if (c.removePlayer) std::rename(tree_->Path("/usr/bin/gone").c_str(), tree_->Path("/usr/bin/test_rmfp.mkv").c_str());
    std::remove(tree_->Path("/tmp/test_rmfp.conf").c_str());
  }
  // The test's own child was never touched.
  EXPECT_EQ(kv::Wait(bystander, 0).kind, kv::ExitStatus::Kind::TimedOut);
  // Ends and collects the bystander, so that it does not count in the check for unreaped children.
  kv::Stop(bystander, 1000);
  EXPECT_TRUE(NoZombie());
}

TEST_F(Client, TheQuitFifo) {
  const std::string fifo = "/tmp/.sync_player_fifo";
  // No FIFO: refused at once, and none is made.
  EXPECT_EQ(playertest::Stdout([] { EXPECT_EQ(p_quit_sync_player(), RM_ERROR); }).empty(), false);
  EXPECT_FALSE(tree_->Exists(fifo));
  // A FIFO nobody reads: refused at once, no hang.
  ASSERT_EQ(mkfifo(tree_->Path(fifo).c_str(), 0600), 0);
  const auto start = Clock::now();
  playertest::Stdout([] { EXPECT_EQ(p_quit_sync_player(), RM_ERROR); });
  // A plain open for writing on a FIFO blocks until a reader comes, which would hang the caller
  // here.
  EXPECT_LT(Clock::now() - start, 1s);
  std::remove(tree_->Path(fifo).c_str());
  // A plain file or a link is not written to.
  tree_->Write(fifo, "keep");
  playertest::Stdout([] { EXPECT_EQ(p_quit_sync_player(), RM_ERROR); });
  EXPECT_EQ(tree_->Read(fifo), "keep");
  std::remove(tree_->Path(fifo).c_str());
  // The link's target does not exist, so an open that followed the link and created files would
  // show up as /tmp/elsewhere.
  ASSERT_EQ(symlink(tree_->Path("/tmp/elsewhere").c_str(), tree_->Path(fifo).c_str()), 0);
  playertest::Stdout([] { EXPECT_EQ(p_quit_sync_player(), RM_ERROR); });
  EXPECT_FALSE(tree_->Exists("/tmp/elsewhere"));
  std::remove(tree_->Path(fifo).c_str());
  // The running player reads it and quits.
  ASSERT_EQ(Play("/m/v.mkv"), RM_OK);
  EXPECT_EQ(p_quit_sync_player(), RM_OK);
  // Waits for the player to end by itself. stop() would send its own quit, and the last log line
  // would then not prove that the FIFO did it.
  playertest::Stdout([&] { client_->join(); });
  EXPECT_FALSE(client_->is_connected());
  EXPECT_EQ(Commands().back(), "fifo q");
}

TEST_F(Client, PlayWithWaitReturnsAfterTheEnd) {
  // Half a second of play keeps the blocking call short. Nothing calls stop(), so play itself has
  // to close the connection and collect the child.
  Conf("duration_ms=500\n");
  ASSERT_EQ(Play("/m/short.mkv", true), RM_OK);
  EXPECT_FALSE(client_->is_connected());
  EXPECT_TRUE(NoZombie());
}

// The stand-in plays a file for its own length (ffprobe), unless the
// configuration names one; a path matching `fail_match` never connects;
// its call and each answer are trace lines.
TEST_F(Client, PlayTimeIsTheFilesOwnAndEachAnswerIsTraced) {
  // The files are made under the tree's real folder, while the cases name them by the device path
  // /media.
  const std::string folder = tree_->Path("/media");
  ::mkdir(folder.c_str(), 0755);
  kv::RunOptions o;
  o.timeoutMs = 60000;
  // Seven seconds of picture and tone. The space in the name also tests that path and pattern stay
  // whole.
  const kv::RunResult made =
      kv::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=7:s=320x240", "-f",
               "lavfi", "-i", "sine=d=7", "-shortest", folder + "/clip 7.mp4"},
              o);
  ASSERT_EQ(made.status.code, 0);
  // The same clip from python3's http.server on 127.0.0.1 (its index first:
  // the server answers no ranges).
  ASSERT_EQ(kv::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", folder + "/clip 7.mp4", "-c", "copy",
                     "-movflags", "+faststart", folder + "/served.mp4"},
                    o)
                .status.code,
            0);
  // Port 0 lets the system choose a free port and getsockname tells which. The socket is closed
  // again so that the server can take that port; `address` keeps it for the connection checks
  // below.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string port = std::to_string(ntohs(address.sin_port));
  kv::RunOptions quiet;
  quiet.stdoutPath = quiet.stderrPath = "/tmp/http.server.log";
  const pid_t server =
      kv::Start({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, port}, quiet);
  ASSERT_GT(server, 0);
  // Stops the server when the test leaves its scope, also when an ASSERT returns early.
  struct StopServer {
    pid_t pid;
    ~StopServer() { kv::Stop(pid, 3000); }
  } stopServer{server};
  const auto listening = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  };
  // Up to 200 tries 50 ms apart, about ten seconds, because the server needs a moment before it
  // accepts.
  for (int i = 0; i < 200 && !listening(); ++i) std::this_thread::sleep_for(50ms);
  const std::string url = "http://127.0.0.1:" + port + "/served.mp4";
  const std::string tracePath = tree_->Path("/tmp/rmfp-trace.jsonl");
  ::setenv("SIM_TRACE", tracePath.c_str(), 1);
  // The stand-in's lines (this process may trace its own calls there too).
  const auto standinLines = [&] {
    std::vector<std::string> out;
    // The prefix fits both the line of the start and those of the commands, and skips lines of
    // this process.
    for (const std::string& line : sdktest::ReadLines(tracePath))
      if (line.find("{\"call\":\"test_rmfp") == 0) out.push_back(line);
    return out;
  };
  struct Case {
    const char* conf;
    const char* path;
    RMstatus status;
    // The clip's own length is 7 s with some room for how the file is written. A named duration
    // wins over it, and a path without a file falls back to 600000.
    RMuint32 lowMs, highMs;  // the total the first answer reports
  } cases[] = {
      {"", "/media/clip 7.mp4", RM_OK, 6900, 7100},
      {"", url.c_str(), RM_OK, 6900, 7100},
      {"duration_ms=4000\n", "/media/clip 7.mp4", RM_OK, 4000, 4000},
      {"", "/media/no such clip.mp4", RM_OK, 600000, 600000},
      {"fail_match=clip 7\n", "/media/clip 7.mp4", RM_ERROR, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.conf) + c.path);
    Conf(c.conf);
    // Each case counts the lines of its own run.
    std::remove(tracePath.c_str());
    const auto started = Clock::now();
    ASSERT_EQ(Play(c.path), c.status);
    if (c.status != RM_OK) {
      EXPECT_LT(Clock::now() - started, 5s);  // ended at once, not after the connection wait
      const std::vector<std::string> lines = standinLines();
      // A player that gives up before connecting leaves just its start line, with the exit code in
      // it.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("\"exit\":1"), std::string::npos) << lines[0];
      continue;
    }
    EXPECT_EQ(client_->status_update(), RM_OK);
    EXPECT_GE(client_->total_time_ms(), c.lowMs);
    EXPECT_LE(client_->total_time_ms(), c.highMs);
    EXPECT_EQ(playertest::Stdout([&] { EXPECT_EQ(client_->seek(2000), RM_OK); }).empty(), false);
    // Read before stop() so that they are the numbers from the answer to the seek, which the last
    // trace line must repeat.
    const RMuint32 total = client_->total_time_ms(), current = client_->play_time_ms();
    playertest::Stdout([&] { client_->stop(); });
    const std::vector<std::string> lines = standinLines();
    ASSERT_EQ(lines.size(), 3u);  // the call, two answers ('q' has none)
    // rfind with position 0 tests for a prefix: the line has to begin with this text.
    EXPECT_EQ(lines[0].rfind("{\"call\":\"test_rmfp.mkv\",\"t\":", 0), 0u) << lines[0];
    // The closing bracket after the path shows that it was the last argument.
    EXPECT_NE(lines[0].find(",\"" + std::string(c.path) + "\"]"), std::string::npos) << lines[0];
    // The first answer belongs to the status poll, the second to the seek.
    EXPECT_NE(lines[1].find("\"letter\":\"X\",\"argument\":0,\"status\":1,\"result\":6"), std::string::npos) << lines[1];
    const std::string seek = "\"call\":\"test_rmfp.command\"";
    EXPECT_NE(lines[2].find(seek), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\"letter\":\"f\",\"argument\":2000,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\"total_ms\":" + std::to_string(total) + ",\"current_ms\":" + std::to_string(current) + "}"),
              std::string::npos)
        << lines[2];
    // Play goes on after the jump, so the time may be a little past the target but not before it.
    EXPECT_GE(current, 2000u);
  }
  ::unsetenv("SIM_TRACE");
  std::remove(tree_->Path("/tmp/test_rmfp.conf").c_str());
}

TEST_F(Client, SocketPathsThatDoNotFitAreRefused) {
  c_test_rmfp other(&ctx_);
  // A Unix socket address holds about a hundred characters, and this path has 125. It must be
  // refused, not cut short.
  std::string out = playertest::Stdout([&] { EXPECT_EQ(other.init(("/tmp/" + std::string(120, 's')).c_str()), RM_ERROR); });
  EXPECT_NE(out.find("\tc_test_rmfp::init bind error"), std::string::npos);
  EXPECT_EQ(other.init(nullptr), RM_ERROR);
  // A client whose init failed has no socket for a player to connect to, so play refuses.
  EXPECT_EQ(other.play("/m/v.mkv", false), RM_ERROR);  // not listening
}

// Plays through the file player instead of the bare client, on the same device tree and script.
class FilePlayerRmfp : public Client {
 protected:
  void SetUp() override {
    Client::SetUp();
    client_.reset();  // the file player has its own client on the same socket
    playertest::Stdout([&] { player_.reset(new RMfilePlayer(&ctx_)); });
    // The context holds a plain pointer to the player, which TearDown clears before the player is
    // destroyed.
    ctx_.player = player_.get();
  }
  void TearDown() override {
    ctx_.player = nullptr;
    playertest::Stdout([&] { player_.reset(); });
    Client::TearDown();
  }
  std::unique_ptr<RMfilePlayer> player_;
};

TEST_F(FilePlayerRmfp, ExternalPlayReportsPlayAndStop) {
  // Ten minutes, so that the play ends through stop() and not by itself.
  Conf("duration_ms=600000\n");
  std::atomic<RMstatus> played{0};
  char path[] = "/m/film.mkv";
  // The call returns when the play is over, so it runs on its own thread while the test watches
  // the flag.
  std::thread playback([&] { played = player_->p_PlayFile_rmfp(path); });
  const auto end = Clock::now() + 10s;
  while (!p_run_other_player && Clock::now() < end) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(p_run_other_player);
  EXPECT_EQ(player_->UpdateMediaInfo(), RM_OK);
  // Ends the play from outside; the blocked call then returns RM_OK and takes the flag down.
  player_->m_external.stop();
  playback.join();
  EXPECT_EQ(played.load(), RM_OK);
  EXPECT_FALSE(p_run_other_player);
  std::vector<RMuint32> ids = playertest::NoticeIds();
  // The first three notices and the last have fixed places, and others may come in between. 589
  // appears at both ends and carries the state: play first, stop last.
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids[0], 589u);
  EXPECT_EQ(ids[1], 623u);
  EXPECT_EQ(ids[2], 600u);
  EXPECT_EQ(ids.back(), 589u);
  const auto notices = playertest::Notices();
  EXPECT_EQ(notices[0].state, static_cast<RMuint32>(MEDIA_PLAYER_PLAY));
  EXPECT_EQ(notices.back().state, static_cast<RMuint32>(MEDIA_PLAYER_STOP));
}

TEST_F(FilePlayerRmfp, APlayerThatNeverConnectsIsNotReportedPlaying) {
  tree_->SetScale("0.1");
  Conf("exit_before_connect=1\n");
  char path[] = "/m/film.mkv";
  RMstatus r = RM_OK;
  std::string out = playertest::Stdout([&] { r = player_->p_PlayFile_rmfp(path); });
  EXPECT_EQ(r, RM_ERROR);
  EXPECT_NE(out.find("p_PlayFile_rmfp: the external player did not start"), std::string::npos) << out;
  // The play state may be reported only after a connection, so a failed start leaves no notice and
  // the state stays closed.
  EXPECT_TRUE(playertest::NoticeIds().empty());
  EXPECT_EQ(player_->GetState(), MEDIA_PLAYER_CLOSE);
}

}  // namespace
