// kelvaro run as a process on a sample device tree: the tree, the remote
// FIFO, a network namespace of its own and the words that start it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/fd.h"

namespace kvbench {

// Makes the sample tree with the project's builder (`script`) in a new
// temporary folder; *root is set as soon as the folder exists.
bool MakeDemoTree(const char* script, std::string* root);

// The programs see the tree as the device, in real time: DEVICE_ROOT, the
// tree's usr/bin first on PATH, no SIM_* controls, the tree as working
// directory. False when it cannot be entered.
bool EnterTree(const std::filesystem::path& root);

// The remote FIFO (made when missing), opened read-write so that it has a
// writer from the start and never blocks this process (Linux opens a FIFO
// O_RDWR at once). Invalid on failure, with the reason printed.
kv::UniqueFd HoldFifo(const std::string& path);

// A path to `target` that the runner leaves alone: relative to the device
// tree (the working directory), so DEVICE_ROOT does not remap it.
std::string RelativeProgram(const std::filesystem::path& target, const std::filesystem::path& root);

// The blank-separated words of `text`.
std::vector<std::string> Words(const char* text);

// A network namespace of its own (as root), so that the programs' network
// traffic stays inside it; its loopback is up. Deleted on destruction.
class Namespace {
 public:
  Namespace();
  ~Namespace();
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  // The words that run a program inside it ("ip netns exec" executes the
  // program in its own place, so the pid is the program's); none when there
  // is no namespace.
  std::vector<std::string> Prefix() const;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace kvbench
