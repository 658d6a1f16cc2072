// The external player client: socket server, player thread, commands and
// status polling.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "base/player_host.h"
#include "player/test_rmfp_client.h"

namespace {

// Runs an external player as a child process and steers it over a Unix socket on which this side
// listens. After init, play starts a thread that spawns and reaps the child, then waits for the
// child to connect; each command is then an 8-byte request with a 16-byte answer. m_mutex guards
// the connection and the last answer, m_childMutex the child's pid and running flag; where both
// are needed, m_mutex is taken first. A wake pipe breaks the wait for the connection when the
// child ends or stop is called.
constexpr std::uint64_t kAcceptLimitUs = 10000000;  // nominal
constexpr std::uint64_t kExchangeLimitUs = 2000000;
constexpr std::uint64_t kQuitGraceUs = 3000000;
constexpr std::uint64_t kTermGraceUs = 1000000;
constexpr RMuint32 kStatusSet = 66;
// Messages 643 and 644 of the controller.

std::uint64_t NowUs() { return kv::MonotonicMicros(); }

// Milliseconds left until a deadline (µs), for poll.
int LeftMs(std::uint64_t deadline) {
  const std::uint64_t now = NowUs();
  if (now >= deadline) return 0;
  // Rounded up, so 1 µs left still gives 1 ms; rounding down would poll with 0 and report a
  // time-out early.
  const std::uint64_t ms = (deadline - now + 999) / 1000;
  return ms > 60000 ? 60000 : static_cast<int>(ms);
}

enum class Io { Done, Failed, TimedOut };

// The deadline covers the whole buffer, not each piece, since the time left is worked out again on
// every turn, also after a signal.
Io SendAll(int fd, const RMuint8* data, std::size_t size, std::uint64_t deadline) {
  while (size > 0) {
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, LeftMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Io::Failed;
    if (r == 0) return Io::TimedOut;
    // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end this
    // process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return Io::Failed;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return Io::Done;
}

// A stream may deliver an answer in pieces, say 10 bytes and then 6, so it reads on until the full
// size is there.
Io ReceiveAll(int fd, RMuint8* data, std::size_t size, std::uint64_t deadline) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, LeftMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Io::Failed;
    if (r == 0) return Io::TimedOut;
    ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return Io::Failed;  // the player closed the connection or failed
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return Io::Done;
}

bool IsHttp(const std::string& url) { return url.size() >= 7 && strncasecmp(url.c_str(), "http://", 7) == 0; }

void Notify(typeKelvaroContext* ctx, typeKelvaroMessage message) {
  if (RMplayerHost* host = PlayerHost(ctx)) host->Notify(message, nullptr);
}

}  // namespace

c_test_rmfp::c_test_rmfp(typeKelvaroContext* ctx) : m_context(ctx) {}

c_test_rmfp::~c_test_rmfp() { uninit(); }

// May be called again: uninit first ends a running player and closes the old socket and pipe.
RMstatus c_test_rmfp::init(const char* socketPath) {
  if (!socketPath) return RM_ERROR;
  uninit();
  const std::string path = kv::DevicePath(socketPath);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A path that does not fit is refused, not cut.
  bool bound = fd >= 0 && path.size() <= 107;
  if (bound) {
    // uninit leaves the socket file on disk, and bind fails on a path that already exists.
    unlink(path.c_str());
    // The extra byte is the terminating zero: 107 characters and the zero fill the 108 bytes of
    // sun_path.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  if (!bound) {
    printf("\tc_test_rmfp::init bind error\n");
    if (fd >= 0) close(fd);
    return RM_ERROR;
  }
  if (listen(fd, 128) != 0) {
    printf("\tc_test_rmfp::init listen error\n");
    close(fd);
    return RM_ERROR;
  }
  // Non-blocking at both ends: DrainWake reads until the pipe is empty, and Wake must not hang on
  // a full one.
  if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    m_wake[0] = m_wake[1] = -1;
    close(fd);
    return RM_ERROR;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listenSocket = fd;
  return RM_OK;
}

// The byte's value is thrown away by DrainWake; play learns the reason from m_abort and
// m_childRunning. A full pipe loses nothing, as it is readable already.
void c_test_rmfp::Wake(char what) {
  if (m_wake[1] >= 0) (void)!write(m_wake[1], &what, 1);
}

void c_test_rmfp::DrainWake() {
  char buf[16];
  while (m_wake[0] >= 0 && read(m_wake[0], buf, sizeof buf) > 0) {
  }
}

void* c_test_rmfp::c_test_rmfp_proc(void* arg) {
  c_test_rmfp* self = static_cast<c_test_rmfp*>(arg);
  std::vector<std::string> argv{"test_rmfp.mkv", "-prebuf", "1024"};
  // m_url is read without the lock: play sets it before creating this thread and ends the earlier
  // run before that.
  if (IsHttp(self->m_url)) {
    argv.push_back("-use_http_caching");
    argv.push_back("0");
  }
  argv.push_back("-nosubs");
  argv.push_back(self->m_url);
  int error = 0;
  pid_t pid = kv::Start(argv, kv::RunOptions{}, &error);
  if (pid < 0) {
    printf("c_test_rmfp: cannot start test_rmfp.mkv: %s\n", std::strerror(error));
    {
      std::lock_guard<std::mutex> lock(self->m_childMutex);
      // play set this to true in advance, so a failed start has to take it back or waiters would
      // sit out their full time.
      self->m_childRunning = false;
    }
    self->m_childEnded.notify_all();
  } else {
    {
      std::lock_guard<std::mutex> lock(self->m_childMutex);
      self->m_pid = pid;
      self->m_childRunning = true;
    }
    // Reaped under the child lock, so that a signal only ever reaches the
    // player while it is still our child.
    useconds_t pause = 1000;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(self->m_childMutex);
        // A zero time-out only looks and returns, so the lock is held briefly and SignalChild gets
        // its turn during the sleep.
        kv::ExitStatus st = kv::Wait(pid, 0);
        if (st.kind != kv::ExitStatus::Kind::TimedOut) {
          self->m_pid = -1;
          self->m_childRunning = false;
          break;
        }
      }
      usleep(pause);
      // The pause goes 1, 2, 4, 8, 16, 32 ms and stays at 32, quick for a player that fails at
      // once and cheap for a long film.
      if (pause < 20000) pause *= 2;
    }
    self->m_childEnded.notify_all();
  }
  // Comes after m_childRunning is cleared, so that play, woken by it, sees the run as ended.
  self->Wake('e');
  printf("\tpthread_exit c_test_rmfp_proc\n");
  return nullptr;
}

bool c_test_rmfp::WaitChildEnd(std::uint64_t us) {
  std::unique_lock<std::mutex> lock(m_childMutex);
  // The condition is tested before sleeping, so a child that has already ended returns true at
  // once.
  return m_childEnded.wait_for(lock, std::chrono::microseconds(kv::ScaledMicros(us)),
                               [this] { return !m_childRunning; });
}

void c_test_rmfp::SignalChild(int sig) {
  std::lock_guard<std::mutex> lock(m_childMutex);
  // m_childRunning is true before the process exists, so the pid test is needed to send nothing
  // until the pid is known.
  if (m_childRunning && m_pid > 0) kv::Signal(m_pid, sig);
}

// Ends any earlier run, starts the player and returns once it has connected, or with wait set once
// it has ended. The mutex is free during the wait for the connection, so that another thread can
// call stop.
RMstatus c_test_rmfp::play(const char* url, bool wait) {
  stop();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!url || m_listenSocket < 0) return RM_ERROR;
    if (url[0] == '-') {
      printf("c_test_rmfp::play: refused \"%s\": it would read as an option\n", url);
      return RM_ERROR;
    }
    m_url = url;
    m_info = {58, 9, 0, 0};
    m_lastStatus = 58;
    // An earlier run's thread leaves its end byte behind when nobody was polling.
    DrainWake();
    {
      std::lock_guard<std::mutex> child(m_childMutex);
      m_childRunning = true;  // until the thread says otherwise
    }
    m_thread = RMCreateThread("test_rmfp", c_test_rmfp_proc, this);
    if (!m_thread) {
      std::lock_guard<std::mutex> child(m_childMutex);
      m_childRunning = false;
      return RM_ERROR;
    }
    // Set in the same locked section that creates the thread, so stop finds either no new run or
    // one it knows to be waiting.
    m_accepting = true;
    m_abort = false;
  }
  // Wait for the connection, the player's end, or a stop.
  int fd = -1;
  const std::uint64_t deadline = NowUs() + kv::ScaledMicros(kAcceptLimitUs);
  for (;;) {
    pollfd p[2] = {{m_listenSocket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    int r = poll(p, 2, LeftMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    // The connection is looked at before the wake pipe, so a player that connected wins over a
    // wake arriving together with it.
    if (r > 0 && (p[0].revents & POLLIN)) {
      fd = accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) break;
      continue;
    }
    if (r > 0 && (p[1].revents & POLLIN)) {
      DrainWake();
      std::lock_guard<std::mutex> lock(m_mutex);
      bool ended;
      {
        std::lock_guard<std::mutex> child(m_childMutex);
        // A wake alone proves nothing; only an abort or an ended child stops the wait.
        ended = !m_childRunning;
      }
      if (m_abort || ended) break;
      continue;
    }
    if (r <= 0) break;  // time-out or failure
  }
  if (fd < 0) {
    printf("c_test_rmfp accept() call failed unexpectedly\n");
    // The player is ended here and not by stop, which may itself be blocked until m_accepting
    // turns false.
    SignalChild(SIGTERM);
    if (!WaitChildEnd(kTermGraceUs)) SignalChild(SIGKILL);
    RMthread thread;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      thread = m_thread;
      m_thread = nullptr;
    }
    // The thread is finished before m_accepting is cleared, so a waiting stop wakes to find
    // nothing left to end.
    if (thread) RMWaitForThreadToFinish(thread);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_accepting = false;
    }
    m_acceptDone.notify_all();
    stop();
    return RM_ERROR;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // If a stop came in during the wait, it now finds an open socket and quits the player in the
    // ordinary way.
    m_socket = fd;
    m_ready = 1;
    m_accepting = false;
  }
  m_acceptDone.notify_all();
  printf("\t> c_test_rmfp::play\n");
  if (wait) join();
  return RM_OK;
}

// The caller holds m_mutex. Repeated calls do no harm, as the descriptor is set to -1.
void c_test_rmfp::DropConnectionLocked() {
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  m_ready = 0;
}

// The caller holds m_mutex and has checked that the socket is open. Sending and receiving share
// one deadline, and sentLine is printed once the request is out, before the answer is awaited.
RMstatus c_test_rmfp::Exchange(RMuint8 letter, RMuint32 argument, bool answer, const char* sentLine) {
  RMuint8 out[8];
  p_encode_rmfp_command(c_test_rmfp_command{letter, 0, 0, argument}, out);
  const std::uint64_t deadline = NowUs() + kv::ScaledMicros(kExchangeLimitUs);
  Io io = SendAll(m_socket, out, sizeof out, deadline);
  if (io == Io::Done && sentLine) fputs(sentLine, stdout);
  if (io == Io::Done && answer) {
    RMuint8 in[16];
    io = ReceiveAll(m_socket, in, sizeof in, deadline);
    // Decoded only when all 16 bytes are in, so a failed exchange leaves the previous answer
    // whole.
    if (io == Io::Done) p_decode_rmfp_info(in, &m_info);
  }
  if (io == Io::TimedOut) {
    // Out of step with the player: a late answer must not pass for the next one.
    printf("\tc_test_rmfp: no answer within 2 s, connection dropped\n");
    DropConnectionLocked();
  }
  return io == Io::Done ? RM_OK : RM_ERROR;
}

// Without a connection this is an error; connected but not ready, it reports success and sends
// nothing. Otherwise the player's own result is returned.
RMstatus c_test_rmfp::Command(const char* name, RMuint8 letter, RMuint32 argument, bool speed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_socket < 0) return RM_ERROR;
  if (!m_ready) return RM_OK;
  // The speed is printed as a signed number: 4294967294 shows as -2X.
  const std::string sent =
      speed ? "\t> c_test_rmfp::" + std::string(name) + ", " + std::to_string(static_cast<int>(argument)) + "X\n"
            : "\t> c_test_rmfp::" + std::string(name) + "\n";
  if (Exchange(letter, argument, true, sent.c_str()) != RM_OK) return RM_ERROR;
  printf("\t< c_test_rmfp::%s :%d\n", name, static_cast<int>(m_info.result));
  return static_cast<RMstatus>(m_info.result);
}

RMstatus c_test_rmfp::percentage(RMuint32 percent) { return Command("percentage", 'P', percent, false); }
RMstatus c_test_rmfp::rewind(RMuint32 speed) { return Command("rewind", '[', speed, true); }
// Speeds 0 to 2 go out as '+', 3 and above as ']'.
RMstatus c_test_rmfp::fastforward(RMuint32 speed) { return Command("fastforward", speed < 3 ? '+' : ']', speed, true); }
RMstatus c_test_rmfp::backward(RMuint32 seconds) { return Command("backward", 'z', seconds, false); }
RMstatus c_test_rmfp::forward(RMuint32 seconds) { return Command("forward", 'x', seconds, false); }
RMstatus c_test_rmfp::pause() { return Command("pause", ' ', 0, false); }
RMstatus c_test_rmfp::play() { return Command("play", 'p', 0, false); }

RMstatus c_test_rmfp::seek(RMuint32 ms) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // totalMs is 0 from play until the first answer, so until then only a seek to 0 passes. The
    // lock is released before Command, which takes the same non-recursive mutex.
    if (m_socket >= 0 && m_ready && ms > m_info.totalMs) return RM_ERROR;
  }
  return Command("seek", 'f', ms, false);
}

RMstatus c_test_rmfp::status_update() {
  RMuint32 before, after;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket < 0) return RM_ERROR;
    if (!m_ready) return RM_OK;
    if (Exchange('X', 0, true) != RM_OK) return RM_ERROR;
    before = m_lastStatus;
    after = m_info.status;
    m_lastStatus = after;
  }
  // Only changes count: 58 to 66 sends the set message, 66 to 66 nothing, 66 to 58 the cleared
  // one. Both go out after the mutex is released, so the host may call back into this object.
  if (after != before && after == kStatusSet) Notify(m_context, KELVARO_MESSAGE_EXTERNAL_STATUS_SET);
  if (after != before && before == kStatusSet) Notify(m_context, KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED);
  return RM_OK;
}

// Hands the thread out once, so stop and join can never both wait for the same one; the second
// caller gets null.
RMthread c_test_rmfp::TakeThread() {
  std::lock_guard<std::mutex> lock(m_mutex);
  RMthread thread = m_thread;
  m_thread = nullptr;
  return thread;
}

// A run that ended while message 44 was up takes it down.
void c_test_rmfp::EndOfRun() {
  bool wasSet;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    wasSet = m_lastStatus == kStatusSet;
    // Reset under the lock, so a second call does not send the message again.
    m_lastStatus = 58;
  }
  if (wasSet) Notify(m_context, KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED);
}

void c_test_rmfp::stop() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_accepting) {
      // play() is waiting for the connection: it ends the player itself.
      m_abort = true;
      Wake('a');
      // The wait releases m_mutex, which play needs in order to clear m_accepting.
      m_acceptDone.wait(lock, [this] { return !m_accepting; });
    }
    if (m_socket >= 0) {
      // No answer is awaited; the child's end is the confirmation.
      Exchange('q', 0, false);
      DropConnectionLocked();
    }
    m_ready = 0;
  }
  RMthread thread = TakeThread();
  if (!thread) return;
  // Three steps: 3 s nominal to quit by itself, SIGTERM and 1 s more, then SIGKILL.
  if (!WaitChildEnd(kQuitGraceUs)) {
    SignalChild(SIGTERM);
    if (!WaitChildEnd(kTermGraceUs)) SignalChild(SIGKILL);
  }
  RMWaitForThreadToFinish(thread);
  EndOfRun();
}

// Sends nothing and waits for the player to end by itself, without the mutex, so other threads can
// go on sending commands. A stop in the meantime sends the quit and returns without waiting, as
// the thread is already taken.
void c_test_rmfp::join() {
  RMthread thread = TakeThread();
  if (!thread) return;
  RMWaitForThreadToFinish(thread);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropConnectionLocked();
  }
  EndOfRun();
}

void c_test_rmfp::uninit() {
  // Must come first: it ends the thread and any waiting play, which still use the pipe and the
  // listening socket closed below.
  stop();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_listenSocket >= 0) close(m_listenSocket);
  m_listenSocket = -1;
  DropConnectionLocked();
  for (int& fd : m_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool c_test_rmfp::is_connected() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_socket >= 0 && m_ready;
}

// Taken from the last answer without asking the player: 0 after play until one arrives, and kept
// after the run ends.
RMuint32 c_test_rmfp::total_time_ms() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_info.totalMs;
}

RMuint32 c_test_rmfp::play_time_ms() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_info.currentMs;
}
