// The client of the external player program "test_rmfp.mkv": a Unix socket
// server the player connects to, 8-byte commands and 16-byte answers, and
// the thread that runs the player program.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "base/context.h"
#include "rmcore.h"

// Answer record: four little-endian 32-bit words on the wire.
struct c_test_rmfp_info {
  RMuint32 status;     // 66 has a meaning for the status polling; 58 before any answer
  RMuint32 result;     // result of the last command, RM_ERROR before any answer
  RMuint32 totalMs;    // total play time
  RMuint32 currentMs;  // current play time
};
static_assert(sizeof(c_test_rmfp_info) == 16, "answer record");

// Command record: letter, 0, two bytes of padding, little-endian argument.
struct c_test_rmfp_command {
  RMuint8 letter;
  RMuint8 zero;
  RMuint16 padding;
  RMuint32 argument;
};
static_assert(sizeof(c_test_rmfp_command) == 8, "command record");

// Wire forms, byte by byte.
void p_encode_rmfp_command(const c_test_rmfp_command& command, RMuint8 out[8]);
void p_decode_rmfp_info(const RMuint8 in[16], c_test_rmfp_info* info);

// Writes "q\n" into the external player's FIFO "/tmp/.sync_player_fifo":
// write-only, non-blocking, never following a link and never creating a
// file. RM_OK once written; RM_ERROR when there is no FIFO or no player reads it.
RMstatus p_quit_sync_player();

class c_test_rmfp {
 public:
  explicit c_test_rmfp(typeKelvaroContext* ctx = nullptr);
  ~c_test_rmfp();
  c_test_rmfp(const c_test_rmfp&) = delete;
  c_test_rmfp& operator=(const c_test_rmfp&) = delete;

  // Listens on the socket (a device path; the mapped path must fit 107
  // characters). RM_OK, or RM_ERROR with "\tc_test_rmfp::init bind error" / "listen error".
  RMstatus init(const char* socketPath);
  // Starts the player on `url` (copied) and waits for its connection, at
  // most 10 s. RM_OK once connected; RM_ERROR when it could not start, ended, or did
  // not connect in time (it is then ended and reaped). With `wait`, returns
  // after the player ended.
  RMstatus play(const char* url, bool wait);

  // Commands: RM_ERROR without a connection, RM_OK while not ready, else the answer's
  // result word; RM_ERROR when an exchange fails or takes more than 2 s (a time-out
  // also drops the connection).
  RMstatus status_update();
  RMstatus percentage(RMuint32 percent);
  RMstatus rewind(RMuint32 speed);
  RMstatus fastforward(RMuint32 speed);
  RMstatus backward(RMuint32 seconds);
  RMstatus forward(RMuint32 seconds);
  RMstatus seek(RMuint32 ms);
  RMstatus pause();
  RMstatus play();

  // Asks the player to quit ('q'), closes the connection and waits for the
  // player: after 3 s it is sent SIGTERM, then SIGKILL; returns once it was
  // reaped.
  void stop();
  // Waits until the player program ended and was reaped.
  void join();
  // stop, then closes the listening socket.
  void uninit();

  // The player is connected (the keys 57-59 need it).
  bool is_connected();
  RMuint32 total_time_ms();
  RMuint32 play_time_ms();

  // Body of the "test_rmfp" thread; `client` is the c_test_rmfp.
  static void* c_test_rmfp_proc(void* client);

 private:
  // One exchange under m_mutex: 8 bytes out, 16 back unless `answer` is false;
  // `sentLine` is printed once the command is out.
  RMstatus Exchange(RMuint8 letter, RMuint32 argument, bool answer, const char* sentLine = nullptr);
  RMstatus Command(const char* name, RMuint8 letter, RMuint32 argument, bool speed);
  void DropConnectionLocked();
  // Waits up to `us` (nominal) for the player program to end.
  bool WaitChildEnd(std::uint64_t us);
  void SignalChild(int sig);
  void EndOfRun();
  RMthread TakeThread();
  void Wake(char what);
  void DrainWake();

  typeKelvaroContext* m_context;

  // Guards m_socket, m_ready, m_thread and each exchange.
  std::mutex m_mutex;
  RMint32 m_listenSocket = -1;
  RMint32 m_socket = -1;
  RMuint32 m_lastStatus = 58;
  RMthread m_thread = nullptr;
  c_test_rmfp_info m_info{58, 9, 0, 0};
  RMuint8 m_ready = 0;

  // play() waiting for the connection; stop() may cut the wait short.
  bool m_accepting = false;
  bool m_abort = false;
  std::condition_variable m_acceptDone;

  // The player program: pid while it is an unreaped child.
  std::mutex m_childMutex;
  std::condition_variable m_childEnded;
  pid_t m_pid = -1;
  bool m_childRunning = false;

  // Wakes play()'s wait when the player ended or stop() came.
  int m_wake[2] = {-1, -1};
  std::string m_url;
};
