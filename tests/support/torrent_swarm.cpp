/*
 * Makes clips and their torrents, then runs a tracker and the seeders in one namespace. MakeClips
 * and Add fill seeded_ and must come before Start, which writes those hashes to the tracker's
 * access list, launches one aria2c for each and polls the scrape until the tracker counts them.
 * Started processes collect in peers_, and the destructor stops them before it removes the list
 * folder. The NetnsLab is held by reference and must outlive the swarm.
 */
#include "torrent_swarm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/process_runner.h"

namespace kv_test {

namespace {

namespace fs = std::filesystem;

constexpr int kTrackerPort = 6969;
// Seeders share one namespace, so each takes the next port: three clips use 6991 to 6993.
constexpr int kFirstSeedPort = 6991;
constexpr int kSeedWaitSeconds = 60;

// The filter is a lavfi source that generates its own picture, so no input file is needed; `big`
// adds a fixed quality to the encoder's arguments.
struct ClipSource {
  const char* name;
  const char* filter;
  bool big;
};
constexpr ClipSource kClips[] = {
    // Noise: a clip of some 20 MiB.
    {"clipbig", "nullsrc=s=640x360:r=25:d=6,geq=random(1)*255:128:128", true},
    {"clipone", "testsrc=size=320x240:rate=10:duration=2", false},
    {"cliptwo", "mandelbrot=size=320x240:rate=10,trim=duration=2", false},
};

bool Quiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = o.stderrPath = "/dev/null";
  o.timeoutMs = 120000;
  return kv::Run(argv, o).status.Ok();
}

// Every byte as %XX, as an announce or scrape query carries a hash.
std::string Escaped(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += "%" + hex.substr(i, 2);
  return out;
}

}  // namespace

std::string InfoHash(const std::string& torrentFile) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLines = 64;
  o.timeoutMs = 30000;
  const kv::RunResult r = kv::Run({"aria2c", "-S", torrentFile}, o);
  const std::string key = "Info Hash: ";
  for (const std::string& line : r.lines) {
    const std::size_t at = line.find(key);
    // The length check makes sure that 40 characters follow the label, so a cut line is passed
    // over rather than giving a short hash.
    if (at != std::string::npos && line.size() >= at + key.size() + 40) return line.substr(at + key.size(), 40);
  }
  return "";
}

TorrentSwarm::TorrentSwarm(const NetnsLab& lab, std::string ns, std::string address)
    : lab_(lab), ns_(std::move(ns)), address_(std::move(address)) {}

TorrentSwarm::~TorrentSwarm() {
  for (pid_t p : peers_) kv::Stop(p, 2000);
  std::error_code ec;
  if (!listDir_.empty()) fs::remove_all(listDir_, ec);
}

// Answers the first path that can't be executed, not a list; a second missing program shows only
// once the first is there.
std::string TorrentSwarm::Missing() {
  for (const char* p : {"/usr/bin/aria2c", "/usr/bin/mktorrent", "/usr/bin/opentracker", "/usr/bin/ffmpeg",
                        "/usr/bin/ffprobe", "/usr/bin/python3"})
    if (::access(p, X_OK) != 0) return p;
  return "";
}

std::string TorrentSwarm::Announce(Tracker tracker) const {
  return std::string(tracker == Tracker::Udp ? "udp" : "http") + "://" + address_ + ":" +
         std::to_string(kTrackerPort) + "/announce";
}

bool TorrentSwarm::MakeClips(const std::string& media, const std::string& torrents) {
  // Clip() builds its paths from media_, so this has to be set before the loop.
  media_ = media;
  fs::create_directories(media);
  fs::create_directories(torrents);
  for (const ClipSource& c : kClips) {
    std::vector<std::string> ff = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", c.filter, "-c:v", "mpeg4"};
    if (c.big) ff.insert(ff.end(), {"-q:v", "6"});
    ff.push_back(Clip(c.name));
    if (!Quiet(ff) || !Add(Clip(c.name), torrents + "/" + c.name + ".torrent")) return false;
    names_.push_back(c.name);
  }
  return true;
}

bool TorrentSwarm::Add(const std::string& file, const std::string& torrent, Tracker tracker) {
  if (!Quiet({"mktorrent", "-p", "-a", Announce(tracker), "-o", torrent, file})) return false;
  const std::string hash = InfoHash(torrent);
  if (hash.empty()) return false;
  std::string seeds = torrent;
  // The announce URL lies outside the hashed info part, so two torrents of one file share a hash.
  // For "a.avi" the seeder's twin is "a.avi.seed.torrent". The comparison guards this, since the
  // tracker admits only the listed hash.
  if (tracker != Tracker::Http) {
    seeds = file + ".seed.torrent";
    if (!Quiet({"mktorrent", "-p", "-a", Announce(), "-o", seeds, file}) || InfoHash(seeds) != hash) return false;
  }
  // aria2c looks for the content by name under its -d folder, hence the file's parent.
  seeded_.push_back({fs::path(file).parent_path().string(), seeds, hash});
  return true;
}

pid_t TorrentSwarm::InNamespace(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = o.stderrPath = "/dev/null";
  const pid_t p = kv::Start(lab_.In(ns_, argv), o);
  // Only real pids are kept, so the destructor never passes 0 or -1 to Stop.
  if (p > 0) peers_.push_back(p);
  return p;
}

// opentracker drops to the user "nobody" before it reads its access list
// (once, at start): the list lives in a folder that user can read, not in
// the test's private tree.
bool TorrentSwarm::Start() {
  char dir[] = "/tmp/kv-tracker-XXXXXX";
  // mkdtemp makes the folder with mode 0700, which would shut out "nobody" without the chmod
  // below.
  if (!::mkdtemp(dir)) return false;
  listDir_ = dir;
  ::chmod(dir, 0755);
  const std::string list = listDir_ + "/whitelist";
  {
    // The block closes the stream, so the list is on disk before opentracker starts.
    std::ofstream out(list);
    for (const Seeded& t : seeded_) out << t.hash << "\n";
  }
  ::chmod(list.c_str(), 0644);
  const std::string port = std::to_string(kTrackerPort);
  if (InNamespace({"opentracker", "-i", address_, "-p", port, "-P", port, "-w", list}) <= 0) return false;
  int seedPort = kFirstSeedPort;
  for (const Seeded& t : seeded_) {
    // -V checks the files already in the folder, so aria2c starts with complete data, and ratio
    // 0.0 seeds without end. With DHT, local discovery and peer exchange off, peers find each
    // other through the tracker alone.
    if (InNamespace({"aria2c", "-V", "--seed-ratio=0.0", "--listen-port=" + std::to_string(seedPort++),
                     "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                     "--enable-peer-exchange=false", "--summary-interval=0", "-d", t.folder, t.torrent}) <= 0)
      return false;
  }
  // One deadline covers all torrents together, not 60 seconds for each.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kSeedWaitSeconds);
  for (const Seeded& t : seeded_) {
    while (!Counted(t.hash)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  return true;
}

// The tracker's scrape counts the clip's seeder.
bool TorrentSwarm::Counted(const std::string& hash) {
  const std::string url =
      "http://" + address_ + ":" + std::to_string(kTrackerPort) + "/scrape?info_hash=" + Escaped(hash);
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.timeoutMs = 10000;
  // Runs inside the namespace, where the tracker's address is reachable. An error in the request
  // becomes empty data and prints 0, so a tracker that isn't up yet is simply polled again. The
  // match wants exactly one seeder: two would read "completei2e".
  const kv::RunResult r = kv::Run(
      lab_.In(ns_, {"python3", "-c",
                    "import sys,urllib.request\n"
                    "try: d=urllib.request.urlopen(sys.argv[1],timeout=2).read()\n"
                    "except Exception: d=b''\n"
                    "print(1 if b'8:completei1e' in d else 0)",
                    url}),
      o);
  return r.status.Ok() && r.firstLine == "1";
}

}  // namespace kv_test
