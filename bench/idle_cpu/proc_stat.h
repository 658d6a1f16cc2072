// CPU time of a process from /proc/<pid>/stat.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kvbench {

struct ProcCpu {
  char state = '?';          // R, S, Z, ...
  pid_t ppid = 0;
  std::uint64_t utime = 0;   // clock ticks in user mode
  std::uint64_t stime = 0;   // clock ticks in kernel mode
  std::uint64_t cutime = 0;  // of the children it has waited for, user mode
  std::uint64_t cstime = 0;  // of the children it has waited for, kernel mode
};

// Parses the text of a stat file. False for text that is not one.
bool ParseProcStat(const std::string& text, ProcCpu* out);

// Reads /proc/<pid>/stat. False when the process is gone or the file is bad.
bool ReadProcCpu(pid_t pid, ProcCpu* out);

// Time on the CPU in nanoseconds of every thread of a process, from
// /proc/<pid>/task/*/schedstat (finer than the clock ticks of the stat file).
// False when the process is gone or no thread could be read.
bool ReadRunTimeNs(pid_t pid, std::uint64_t* ns);

// The time on the CPU of a process and of its children: its threads
// (ReadRunTimeNs), the children it has waited for (cutime + cstime), and
// every descendant still running (their threads and their waited-for
// children). False when the process itself is gone.
bool ReadTreeRunTimeNs(pid_t pid, std::uint64_t* ns);

}  // namespace kvbench
