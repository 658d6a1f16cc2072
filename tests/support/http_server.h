// python3's http.server on 127.0.0.1 at a port of its choosing, serving a
// folder; stopped (this test's own child) when the object goes.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "common/device_path.h"
#include "common/process_runner.h"

namespace kv_test {

class HttpServer {
 public:
  // Host paths: the folder served and the file its output goes to (inside
  // the device root when DEVICE_ROOT is set).
  HttpServer(const std::string& folder, const std::string& log) {
    std::string deviceLog;
    if (!kv::HostToDevicePath(log, &deviceLog)) return;
    std::filesystem::create_directories(std::filesystem::path(log).parent_path());
    kv::RunOptions o;
    o.stdoutPath = deviceLog;
    o.stderrToStdout = true;
    pid_ = kv::Start({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder}, o);
    for (int i = 0; pid_ > 0 && i < kStartPolls && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      std::FILE* f = std::fopen(log.c_str(), "rb");
      if (!f) continue;
      if (std::fscanf(f, "Serving HTTP on 127.0.0.1 port %d", &port_) != 1) port_ = 0;
      std::fclose(f);
    }
  }
  ~HttpServer() {
    if (pid_ > 0) kv::Stop(pid_, kStopGraceMs);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // "http://127.0.0.1:PORT/", or "" when the server did not start.
  std::string Base() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) + "/" : std::string(); }

 private:
  static constexpr int kStartPolls = 1000;  // at kPollMs: 10 s to start
  static constexpr int kPollMs = 10;
  static constexpr int kStopGraceMs = 1000;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kv_test
