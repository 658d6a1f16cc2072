// A scripted HTTP peer on 127.0.0.1: every accepted connection runs the
// test's handler on a thread of its own. Counts connections.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/fd.h"

namespace upnp_test {

class ScriptConnection {
 public:
  explicit ScriptConnection(int fd) : fd_(fd) {}
  // One request: the header and a Content-Length body. "" when the client
  // closed or nothing came within `ms`.
  std::string ReadRequest(int ms = 5000);
  // True when more bytes arrive within `ms` (they stay for the next read).
  bool MoreWithin(int ms);
  bool Write(const std::string& bytes);
  // Waits until the client closes (true) or `ms` pass (false).
  bool WaitClosed(int ms);
  void Close() { fd_.Reset(); }
  int fd() const { return fd_.Get(); }

 private:
  kv::UniqueFd fd_;
  std::string pending_;
};

class ScriptServer {
 public:
  using Handler = std::function<void(ScriptConnection&, int index)>;
  explicit ScriptServer(Handler handler);
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  unsigned short port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  int open() const { return open_.load(); }
  int maxOpen() const { return maxOpen_.load(); }
  // Requests seen by handlers that call Note().
  void Note(const std::string& s);
  std::vector<std::string> Notes();

 private:
  void AcceptLoop();
  Handler handler_;
  kv::UniqueFd listener_;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
  std::atomic<int> maxOpen_{0};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<std::string> notes_;
};

// An answer with a Content-Length body.
std::string Answer(int status, const std::string& body, const std::string& extra = "",
                   const char* version = "1.1");

}  // namespace upnp_test
