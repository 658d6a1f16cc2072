/*
 * Prepares the surroundings of a benchmarked program: a sample tree built by a script, environment
 * and working directory pointing at it, a held-open FIFO and, for root, a network namespace.
 * EnterTree changes the whole process, and paths from RelativeProgram resolve only once the tree
 * is the working directory.
 */
#include "kelvaro_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/process_runner.h"

namespace fs = std::filesystem;

namespace kvbench {

bool MakeDemoTree(const char* script, std::string* root) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string templ = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kv-bench-tree.XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy; templ
  // keeps the pattern for the message.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::fprintf(stderr, "cannot make a folder in %s: %s\n", templ.c_str(), std::strerror(errno));
    return false;
  }
  *root = buf.data();
  kv::RunOptions ro;
  ro.stdoutPath = "/dev/null";
  ro.timeoutMs = 120000;
  kv::RunResult r = kv::Run({"bash", script, *root}, ro);
  if (!r.status.Ok()) {
    std::fprintf(stderr, "%s failed: %s\n", script, r.status.Describe().c_str());
    return false;
  }
  return true;
}

bool EnterTree(const fs::path& root) {
  setenv("DEVICE_ROOT", root.c_str(), 1);
  const char* path = std::getenv("PATH");
  // The old PATH is copied here, before setenv replaces it: root /tmp/t and PATH /bin give
  // /tmp/t/usr/bin:/bin.
  std::string newPath = (root / "usr/bin").string() + ":" + (path ? path : "/usr/bin:/bin");
  setenv("PATH", newPath.c_str(), 1);
  for (const char* v : {"SIM_TIME_SCALE", "SIM_FAIL", "SIM_TRACE", "SIM_SNAPSHOT", "SIM_SNAPSHOT_DIR"}) unsetenv(v);
  return chdir(root.c_str()) == 0;
}

kv::UniqueFd HoldFifo(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link is refused even when it leads to a FIFO.
  if (lstat(path.c_str(), &st) != 0) {
    if (mkfifo(path.c_str(), 0600) != 0) {
      std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), std::strerror(errno));
      return kv::UniqueFd();
    }
  } else if (!S_ISFIFO(st.st_mode)) {
    std::fprintf(stderr, "%s is not a FIFO\n", path.c_str());
    return kv::UniqueFd();
  }
  kv::UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), std::strerror(errno));
  return fd;
}

std::string RelativeProgram(const fs::path& target, const fs::path& root) {
  std::string rel = fs::relative(target, root).string();
  if (rel.empty()) rel = target.string();
  // A bare name would be looked up on PATH, so tool becomes ./tool, while ../b/tool already has
  // its slash.
  if (rel.rfind("../", 0) != 0) rel = "./" + rel;
  return rel;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

Namespace::Namespace() {
  if (geteuid() != 0) return;
  const std::string name = "kv-bench-" + std::to_string(getpid());
  if (!kv::Run({"ip", "netns", "add", name}).status.Ok()) return;
  // Set only once the namespace exists: while name_ is empty, Prefix gives no words and the
  // destructor deletes nothing.
  name_ = name;
  kv::Run({"ip", "-n", name_, "link", "set", "lo", "up"});
}

Namespace::~Namespace() {
  if (!name_.empty()) kv::Run({"ip", "netns", "delete", name_});
}

std::vector<std::string> Namespace::Prefix() const {
  if (name_.empty()) return {};
  return {"ip", "netns", "exec", name_};
}

}  // namespace kvbench
