// Runs kelvaro (through the emulator on cross builds) in a temporary device
// tree, with standard input a pipe or a terminal, and collects its output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

class DeviceTree {
 public:
  // A fresh tree with the firmware stand-ins, gui/, the locale files and an
  // empty sample folder.
  DeviceTree();
  ~DeviceTree();
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& devicePath) const { return root_ + devicePath; }
  void WriteFile(const std::string& devicePath, const std::string& text, bool executable = false) const;
  std::string ReadFile(const std::string& devicePath) const;
  // Lines of the firmware stand-ins' call log naming `program`.
  std::vector<std::string> Calls(const std::string& program) const;

 private:
  std::string root_;
};

class KelvaroRun {
 public:
  enum class Input { Pipe, Terminal };
  KelvaroRun(const DeviceTree& tree, std::vector<std::string> args, Input input = Input::Pipe,
             std::map<std::string, std::string> env = {});
  ~KelvaroRun();

  // Waits until the output holds `text` (from `from` on); answers its end
  // offset, or std::string::npos after the time-out.
  size_t WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                 size_t from = 0);
  void Type(const std::string& bytes);
  void Signal(int sig);
  // The exit status (255 for -1), or -1 when it did not end in time.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string Output();
  size_t Count(const std::string& text);
  // The terminal's slave side (Input::Terminal only).
  const std::string& TerminalPath() const { return slavePath_; }
  int TerminalMaster() const { return master_; }

 private:
  void ReadLoop(int fd);

  pid_t pid_ = -1;
  int input_ = -1;
  int master_ = -1;
  std::string slavePath_;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
  int status_ = -1;
};

// Arguments as the emulator needs them, then the binary and `args`.
std::vector<std::string> KelvaroCommand(const std::vector<std::string>& args);
