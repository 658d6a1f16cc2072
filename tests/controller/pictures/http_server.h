// python3's http.server on 127.0.0.1 at a port of its choosing, serving a
// folder of the device tree; stopped (this test's own child) when it goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "../../gui/gui_test_tree.h"
#include "common/process_runner.h"

namespace picturestest {

class HttpServer {
 public:
  // `folder` and `log` are device paths of `tree`.
  HttpServer(guitest::DeviceTree& tree, const std::string& folder, const std::string& log = "/tmp/http-server.log") {
    std::filesystem::create_directories(std::filesystem::path(tree.Host(log)).parent_path());
    kv::RunOptions o;
    o.stdoutPath = log;
    o.stderrToStdout = true;
    pid_ = kv::Start({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", tree.Host(folder)},
                     o);
    for (int i = 0; pid_ > 0 && i < 500 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::sscanf(guitest::ReadFile(tree.Host(log)).c_str(), "Serving HTTP on 127.0.0.1 port %d", &port_);
    }
  }
  ~HttpServer() {
    if (pid_ > 0) kv::Stop(pid_, 1000);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // "http://127.0.0.1:PORT/", or "" when the server did not start.
  std::string Base() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) + "/" : std::string(); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace picturestest
