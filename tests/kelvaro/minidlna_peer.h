// A minidlna serving a folder of the device tree, in a network namespace of
// its own linked to kelvaro's; stopped when the object goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../support/netns_lab.h"
#include "common/process_runner.h"
#include "kelvaro_harness.h"

namespace kelvarotest {

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string d = dirs.substr(start, colon - start);
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

inline bool RunQuiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 60000;
  return kv::Run(argv, o).status.Ok();
}

// Why a minidlna peer cannot run here ("" when it can).
inline std::string MiniDlnaSkipReason() {
  if (geteuid() != 0) return "needs root for network namespaces";
  if (std::string(KV_EMULATOR_PREFIX).size() > 0)
    return "under qemu-user IP_MULTICAST_IF is not emulated, so no M-SEARCH can be sent";
  for (const char* p : {"ip", "ffmpeg", "minidlnad"}) {
    if (!OnPath(p)) return std::string(p) + " missing";
  }
  return "";
}

class MiniDlnaPeer {
 public:
  // kelvaro's namespace ("kv", 198.18.5.2) and the server's ("md",
  // 198.18.5.1), the server named `name`, serving `media` (a host path);
  // the server starts at once unless `start` is false.
  MiniDlnaPeer(const DeviceTree& tree, const std::string& name, const std::string& media, bool start = true)
      : tree_(tree) {
    kv_ = lab_.Add("kv");
    md_ = lab_.Add("md");
    ok_ = lab_.ok() && lab_.Link(kv_, "198.18.5.2/24", md_, "198.18.5.1/24") &&
          RunQuiet({"mkdir", "-p", tree.Path("/tmp/mddb")});
    if (!ok_) return;
    std::ofstream f(tree.Path("/tmp/minidlna.conf"));
    f << "media_dir=" << media << "\ndb_dir=" << tree.Path("/tmp/mddb") << "\nlog_dir=" << tree.Path("/tmp/mddb")
      << "\nport=8200\nnetwork_interface=" << lab_.DeviceIn(md_) << "\nfriendly_name=" << name << "\ninotify=no\n";
    f.close();
    if (start) ok_ = StartServer();
  }
  ~MiniDlnaPeer() { StopServer(); }
  // Starts the server (again).
  bool StartServer() {
    if (server_ > 0) return true;
    kv::RunOptions po;
    po.stdoutPath = tree_.Path("/tmp/minidlna.out");
    po.stderrToStdout = true;
    server_ = kv::Start(lab_.In(md_, {"timeout", "120", "minidlnad", "-d", "-f", tree_.Path("/tmp/minidlna.conf"),
                                      "-P", tree_.Path("/tmp/minidlna.pid")}),
                        po);
    return server_ > 0;
  }
  // SIGTERM (the server says goodbye), SIGKILL after a grace time.
  void StopServer() {
    if (server_ <= 0) return;
    kv::Stop(server_, 3000, 5000);
    server_ = -1;
  }
  MiniDlnaPeer(const MiniDlnaPeer&) = delete;
  MiniDlnaPeer& operator=(const MiniDlnaPeer&) = delete;
  bool ok() const { return ok_; }
  // The namespace kelvaro runs in (KV_TEST_NETNS).
  const std::string& KelvaroNamespace() const { return kv_; }

 private:
  const DeviceTree& tree_;
  kv_test::NetnsLab lab_;
  std::string kv_, md_;
  pid_t server_ = -1;
  bool ok_ = false;
};

}  // namespace kelvarotest
