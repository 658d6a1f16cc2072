// A device tree for feedsmith: the base fixture tree, the program at
// "/opt/youtube/feedsmith", and a "python" first on PATH that records its
// arguments and prints prepared lists.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_runner.h"
#include "test_support.h"

namespace fs = std::filesystem;

// A tree as "rel path" -> "d", "f:<contents>" or "l:<link target>".
using TreeMap = std::map<std::string, std::string>;

// Links are recorded by their target text and never entered, so a link out of the tree adds one
// entry and not the contents behind it. A missing top gives an empty map.
inline TreeMap Snapshot(const std::string& top) {
  TreeMap m;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(top, ec))) return m;
  for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(top).string();
    // Takes the status of the entry itself; following it would make a link to a folder look like a
    // folder.
    const fs::file_status st = fs::symlink_status(p);
    if (fs::is_symlink(st)) {
      m[rel] = "l:" + fs::read_symlink(p).string();
    } else if (fs::is_directory(st)) {
      m[rel] = "d";
    } else {
      m[rel] = "f:" + kvtest::ReadFile(p.string());
    }
  }
  // An error while walking ends the loop early. Without this failure a partial map could pass for
  // the real tree.
  if (ec) ADD_FAILURE() << "reading " << top << ": " << ec.message();
  return m;
}

// Returns one block per difference, and an empty string when the maps agree. Contents of extra
// files are cut to 60 characters to keep the message readable.
inline std::string DescribeDiff(const TreeMap& want, const TreeMap& got) {
  std::string out;
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end()) out += "missing: " + k + "\n";
    else if (it->second != v) out += "differs: " + k + "\n  want " + v + "\n  got  " + it->second + "\n";
  }
  for (const auto& [k, v] : got) {
    if (!want.count(k)) out += "extra: " + k + " (" + v.substr(0, 60) + ")\n";
  }
  return out;
}

// Builds a private copy of the device tree for each object, so tests can let the program change it
// without touching the fixtures. Prepare the fake python's files before Run, then read the results
// with Out, Err, ArgvLog and YouTube.
class FeedTree {
 public:
  // The path is joined from adjacent string literals, so KV_SOURCE_DIR must be defined as a quoted
  // string.
  static std::string Fixtures() { return KV_SOURCE_DIR "/tests/fixtures/feedsmith"; }

  explicit FeedTree(const char* scale = "0.01")
      : env_("DEVICE_ROOT", root_.path()),
        scale_("SIM_TIME_SCALE", std::string(scale)),
        pydir_("FAKE_PY_DIR", py_.path()),
        path_("PATH", py_ / "bin" + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")) {
    // Links are copied as links. Otherwise the copy would follow them, and the tree would lose the
    // very entries the tests are about.
    fs::copy(Fixtures() + "/base", root_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(root_ / "opt/youtube");
    fs::create_symlink(KV_FEEDSMITH, root_ / "opt/youtube/feedsmith");
    fs::create_directories(py_ / "bin");
    fs::copy_file(KV_SOURCE_DIR "/tests/feedsmith/fake_python", py_ / "bin/python");
    // The script must be executable to be found through PATH.
    fs::permissions(py_ / "bin/python", fs::perms(0755));
  }

  const std::string& root() const { return root_.path(); }
  std::string operator/(const std::string& rel) const { return root_ / rel; }
  std::string Py(const std::string& rel) const { return py_ / rel; }

  // A file for the fake python (a list, ".status", ".hang" ...).
  void Prepare(const std::string& name, const std::string& content) { kvtest::WriteFile(py_ / name, content); }

  // The command line; argument 0 is "/opt/youtube/feedsmith".
  std::vector<std::string> Argv(const std::vector<std::string>& args) const {
    // Run directly, the program is named by its device path. Under an emulator, -0 passes that
    // name as argument 0, and the host path after it tells the emulator which file to load.
    std::vector<std::string> argv = kvtest::EmulatorPrefix();
    if (argv.empty()) {
      argv.push_back("/opt/youtube/feedsmith");
    } else {
      argv.push_back("-0");
      argv.push_back("/opt/youtube/feedsmith");
      argv.push_back(root_ / "opt/youtube/feedsmith");
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  kv::RunResult Run(const std::vector<std::string>& args) {
    kv::RunOptions o;
    // Given as device paths; Out and Err read the same files back below root_.
    o.stdoutPath = "/fs.out";
    o.stderrPath = "/fs.err";
    o.timeoutMs = 60000;
    return kv::Run(Argv(args), o);
  }

  std::string Out() const { return kvtest::ReadFile(root_ / "fs.out"); }
  std::string Err() const { return kvtest::ReadFile(root_ / "fs.err"); }

  // The argument records with the tree's path written as $ROOT.
  std::string ArgvLog() const {
    std::string log = kvtest::ReadFile(py_ / "argv.log");
    const std::string& r = root_.path();
    // The temporary path differs on every run, so it is replaced to allow comparison with a fixed
    // fixture. The search resumes after the 5 characters of "$ROOT": "/tmp/a/x" with root "/tmp/a"
    // becomes "$ROOT/x".
    for (std::size_t at = 0; (at = log.find(r, at)) != std::string::npos;) {
      log.replace(at, r.size(), "$ROOT");
      at += 5;
    }
    return log;
  }

  TreeMap YouTube() const { return Snapshot(root_ / "YouTube"); }
  bool SentinelIntact() const {
    // Compares the whole folder, so an added file fails the check just as a changed or deleted one
    // does.
    return Snapshot(root_ / "sentinel") == TreeMap{{"keep.txt", "f:sentinel\n"}};
  }

  // The base tree's "/YouTube" as a map, with `edit` applied.
  static TreeMap Base() { return Snapshot(Fixtures() + "/base/YouTube"); }

 private:
  // Both folders must be declared before the environment members, which are initialised from their
  // paths.
  kvtest::TempDir root_{"kv-fs"};
  kvtest::TempDir py_{"kv-fspy"};
  kvtest::ScopedEnv env_;
  kvtest::ScopedEnv scale_;
  kvtest::ScopedEnv pydir_;
  kvtest::ScopedEnv path_;
};

// The record format of the lists, for tests that build them.
inline std::string Record(const std::string& title, const std::string& description = "",
                          const std::string& id = "id1") {
  std::string r = "#####START#####\n" + title + "\nuser\n60\n1\n3.00\nCat\nhttp://video.example/watch?v=" + id +
                  "\nhttp://video.example/vi/" + id + "/default.jpg\n*****DESC*****\n";
  // Without a description the two DESC markers follow each other directly, with no blank line
  // between them.
  if (!description.empty()) r += description + "\n";
  return r + "*****DESC*****\n";
}

// The snapshot value, "f:" included, of the file expected from a Record with the same arguments.
// Unlike there, an empty description still leaves a blank last line.
inline std::string Entry(const std::string& title, const std::string& description = "",
                         const std::string& id = "id1") {
  return "f:" + title + "\nuser\n60\n1\n3.00\nCat\nhttp://video.example/watch?v=" + id + "\nhttp://video.example/vi/" +
         id + "/default.jpg\n" + description + "\n";
}
