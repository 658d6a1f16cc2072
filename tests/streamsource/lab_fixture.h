// Two namespaces joined by a veth pair (198.18.0.1 "dev" side, 198.18.0.2
// "net" side, multicast routed on the link) and one with lo alone, for the
// group-membership tests; the kernel's tables read from /proc/thread-self.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../support/netns_lab.h"
#include "child_capture.h"
#include "sim/sim_core.h"
#include "sim/sim_ipfilter.h"

namespace streamsource_test {

// Users of a group ("030201EF" for 239.1.2.3) on a device, 0 when absent.
inline int IgmpUsers(const std::string& device, const std::string& group) {
  std::ifstream in("/proc/thread-self/net/igmp");
  std::string line, current;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    if (!line.empty() && line[0] != '\t') {
      std::string idx;
      s >> idx >> current;
      continue;
    }
    std::string g;
    int users = 0;
    s >> g >> users;
    if (current == device && g == group) return users;
  }
  return 0;
}

// Bytes queued for reading on the UDP sockets bound to `port`.
inline long UdpReceiveQueue(unsigned port) {
  std::ifstream in("/proc/thread-self/net/udp");
  std::string line;
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  long total = 0;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string sl, local, remote, st, queues;
    s >> sl >> local >> remote >> st >> queues;
    if (local.size() < 5 || local.substr(local.size() - 5) != want) continue;
    std::size_t colon = queues.find(':');
    total += std::strtol(queues.c_str() + colon + 1, nullptr, 16);
  }
  return total;
}

class LabTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    lab_ = new kv_test::NetnsLab();
    dev_ = lab_->Add("dev");
    net_ = lab_->Add("net");
    bare_ = lab_->Add("bare");
    if (!lab_->Link(dev_, "198.18.0.1/24", net_, "198.18.0.2/24")) dev_.clear();
    device_ = lab_->DeviceIn(dev_);
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
  }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the namespaces of these tests need ip netns";
    ASSERT_TRUE(lab_ && lab_->ok() && !dev_.empty() && !bare_.empty()) << "the namespaces could not be made";
    char dir[] = "/tmp/streamsource-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    ASSERT_EQ(mkdir((root_ + "/dev").c_str(), 0755), 0);
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    sim_fail_set("");
  }
  void TearDown() override {
    if (root_.empty()) return;
    std::remove((root_ + "/dev/ipfilter").c_str());
    std::remove((root_ + "/payload").c_str());
    rmdir((root_ + "/dev").c_str());
    rmdir(root_.c_str());
    unsetenv("DEVICE_ROOT");
  }

  static kv_test::NetnsLab* lab_;
  static std::string dev_, net_, bare_, device_;
  std::string root_;
};

inline kv_test::NetnsLab* LabTest::lab_ = nullptr;
inline std::string LabTest::dev_, LabTest::net_, LabTest::bare_, LabTest::device_;

}  // namespace streamsource_test
