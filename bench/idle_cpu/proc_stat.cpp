#include "proc_stat.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "common/fd.h"

namespace kvbench {

namespace {

// The next space-separated field from `pos`; false at the end of the text.
bool NextField(const std::string& text, std::size_t* pos, std::string* field) {
  std::size_t i = *pos;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
  if (i >= text.size()) return false;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
  *field = text.substr(i, j - i);
  *pos = j;
  return true;
}

bool ToU64(const std::string& s, std::uint64_t* out) {
  if (s.empty() || s.size() > 19) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *out = v;
  return true;
}

bool ReadSmallFile(const std::string& path, std::string* text) {
  kv::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text->append(buf, static_cast<std::size_t>(n));
    if (text->size() > 65536) return false;
  }
  return true;
}

}  // namespace

bool ParseProcStat(const std::string& text, ProcCpu* out) {
  // "pid (comm) state ppid ...": comm may hold blanks and ")", so the fields
  // are counted from the last ")".
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::size_t pos = close + 1;
  std::string field;
  // Field 3 is the state, 4 the parent; utime, stime, cutime and cstime
  // are fields 14 to 17.
  std::uint64_t* const times[] = {&out->utime, &out->stime, &out->cutime, &out->cstime};
  for (int n = 3; n <= 17; ++n) {
    if (!NextField(text, &pos, &field)) return false;
    if (n == 3) {
      if (field.size() != 1) return false;
      out->state = field[0];
    } else if (n == 4) {
      std::uint64_t ppid = 0;
      if (!ToU64(field, &ppid)) return false;
      out->ppid = static_cast<pid_t>(ppid);
    } else if (n >= 14 && !ToU64(field, times[n - 14])) {
      return false;
    }
  }
  return true;
}

bool ReadProcCpu(pid_t pid, ProcCpu* out) {
  std::string text;
  return ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", &text) && ParseProcStat(text, out);
}

bool ReadRunTimeNs(pid_t pid, std::uint64_t* ns) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return false;
  std::uint64_t total = 0;
  bool any = false;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string text, field;
    std::size_t pos = 0;
    std::uint64_t v = 0;
    // "run_ns wait_ns slices": the first field.
    if (ReadSmallFile(tasks + "/" + e->d_name + "/schedstat", &text) && NextField(text, &pos, &field) &&
        ToU64(field, &v)) {
      total += v;
      any = true;
    }
  }
  closedir(dir);
  *ns = total;
  return any;
}

namespace {

std::uint64_t TicksToNs(std::uint64_t ticks) {
  static const long perSecond = sysconf(_SC_CLK_TCK);
  return ticks * 1000000000ull / static_cast<std::uint64_t>(perSecond > 0 ? perSecond : 100);
}

// Every process now running below `root`, from the parents in /proc/*/stat.
std::vector<pid_t> Descendants(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
      ProcCpu stat;
      if (pid > 0 && ReadProcCpu(pid, &stat)) parent[pid] = stat.ppid;
    }
    closedir(dir);
  }
  std::vector<pid_t> out;
  for (const auto& [pid, ppid] : parent) {
    // Climb the parents; a chain is at most as long as the table.
    pid_t up = ppid;
    for (std::size_t steps = 0; up > 1 && up != root && steps < parent.size(); ++steps) {
      auto it = parent.find(up);
      up = it == parent.end() ? 0 : it->second;
    }
    if (up == root) out.push_back(pid);
  }
  return out;
}

// Threads and waited-for children of one process; false when it is gone.
bool ProcessNs(pid_t pid, std::uint64_t* ns) {
  ProcCpu stat;
  std::uint64_t threads = 0;
  if (!ReadProcCpu(pid, &stat) || !ReadRunTimeNs(pid, &threads)) return false;
  *ns = threads + TicksToNs(stat.cutime + stat.cstime);
  return true;
}

}  // namespace

bool ReadTreeRunTimeNs(pid_t pid, std::uint64_t* ns) {
  std::uint64_t total = 0;
  if (!ProcessNs(pid, &total)) return false;
  for (pid_t child : Descendants(pid)) {
    std::uint64_t v = 0;
    if (ProcessNs(child, &v)) total += v;  // one may end meanwhile
  }
  *ns = total;
  return true;
}

}  // namespace kvbench
