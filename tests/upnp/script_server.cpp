/*
 * Plays the remote end of an HTTP connection over loopback TCP. The acceptor thread polls the
 * listener and starts one worker per accepted socket, which wraps it in a ScriptConnection and
 * runs the handler. Bytes read beyond the current need wait in pending_, which the reading methods
 * share. lock_ guards the worker list and the notes, while the counters are atomic.
 */
#include "script_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace upnp_test {

namespace {

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

std::size_t BodyLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Searching from the preceding line end keeps a longer name that ends in content-length from
  // matching. The 17 characters skipped are that line end, the name and the colon; strtoul passes
  // over blanks, so "Content-Length: 12" gives 12.
  std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

std::string ScriptConnection::ReadRequest(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Buffered bytes come first: two requests that arrived in one read are handed out by two
    // calls, the second without touching the socket. A partial request stays in pending_ after a
    // timeout.
    std::size_t headEnd = pending_.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      std::size_t total = headEnd + 4 + BodyLength(pending_.substr(0, headEnd + 4));
      if (pending_.size() >= total) {
        std::string out = pending_.substr(0, total);
        pending_.erase(0, total);
        return out;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || !fd_ || !Readable(fd_.Get(), static_cast<int>(left))) return "";
    char buf[65536];
    ssize_t n = read(fd_.Get(), buf, sizeof(buf));
    if (n <= 0) return "";
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

bool ScriptConnection::MoreWithin(int ms) {
  if (!pending_.empty()) return true;
  if (!fd_ || !Readable(fd_.Get(), ms)) return false;
  char buf[65536];
  ssize_t n = recv(fd_.Get(), buf, sizeof(buf), MSG_DONTWAIT);
  if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
  return n > 0;
}

bool ScriptConnection::Write(const std::string& bytes) {
  std::size_t off = 0;
  while (fd_ && off < bytes.size()) {
    ssize_t n = send(fd_.Get(), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return off == bytes.size();
}

bool ScriptConnection::WaitClosed(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (fd_ && std::chrono::steady_clock::now() < end) {
    if (!Readable(fd_.Get(), 10)) continue;
    char buf[4096];
    ssize_t n = read(fd_.Get(), buf, sizeof(buf));
    if (n <= 0) return true;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  return false;
}

ScriptServer::ScriptServer(Handler handler) : handler_(std::move(handler)) {
  listener_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  listen(listener_.Get(), 64);
  socklen_t len = sizeof(sa);
  getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // Started last, as the loop uses the listener set up above. Binding to port 0 let the kernel
  // choose the port that is read back into port_.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptServer::~ScriptServer() {
  stop_ = true;
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> l(lock_);
    workers.swap(workers_);
  }
  // Joined outside lock_, since a handler still running may call Note(), which takes it. The
  // acceptor has ended by now, so no worker is added later.
  for (auto& t : workers) t.join();
}

void ScriptServer::AcceptLoop() {
  int index = 0;
  while (!stop_) {
    if (!Readable(listener_.Get(), 20)) continue;
    int fd = accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    int now = ++open_;
    int seen = maxOpen_.load();
    // Raises maxOpen_ to now unless it is already as high; a failed exchange reloads seen and the
    // comparison repeats.
    while (now > seen && !maxOpen_.compare_exchange_weak(seen, now)) {
    }
    std::lock_guard<std::mutex> l(lock_);
    workers_.emplace_back([this, fd, i = index++] {
      ScriptConnection c(fd);
      handler_(c, i);
      c.WaitClosed(0);
      --open_;
    });
  }
}

void ScriptServer::Note(const std::string& s) {
  std::lock_guard<std::mutex> l(lock_);
  notes_.push_back(s);
}

std::vector<std::string> ScriptServer::Notes() {
  std::lock_guard<std::mutex> l(lock_);
  return notes_;
}

std::string Answer(int status, const std::string& body, const std::string& extra,
                   const char* version) {
  // Each line in extra must bring its own line end, because the blank line follows directly.
  return "HTTP/" + std::string(version) + " " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

}  // namespace upnp_test
