// A BitTorrent swarm in a network namespace of a NetnsLab: three ffmpeg
// clips (one of some 20 MiB) or files of the caller, their torrents,
// Debian's opentracker with the torrents' hashes on its access list, and a
// seeding aria2c per torrent.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "netns_lab.h"

namespace kv_test {

class TorrentSwarm {
 public:
  enum class Tracker { Http, Udp };

  // `address` is the namespace's own (the tracker listens on it, port 6969).
  TorrentSwarm(const NetnsLab& lab, std::string ns, std::string address);
  ~TorrentSwarm();
  TorrentSwarm(const TorrentSwarm&) = delete;
  TorrentSwarm& operator=(const TorrentSwarm&) = delete;

  // Programs the swarm needs that are missing ("" when none).
  static std::string Missing();
  // Writes the clips into `media` (host path) and "<name>.torrent" for each
  // into `torrents` (host path).
  bool MakeClips(const std::string& media, const std::string& torrents);
  // A torrent of an existing file (host paths) to seed as well. With Udp the
  // torrent names the tracker's UDP address only; its seeder announces over
  // HTTP with a torrent of the same info hash.
  bool Add(const std::string& file, const std::string& torrent, Tracker tracker = Tracker::Http);
  // The tracker, then one seeder per clip; answers once the tracker counts
  // every clip as seeded.
  bool Start();
  const std::vector<std::string>& Names() const { return names_; }
  std::string Announce(Tracker tracker = Tracker::Http) const;
  // The clip of a name, as seeded.
  std::string Clip(const std::string& name) const { return media_ + "/" + name + ".avi"; }

 private:
  pid_t InNamespace(const std::vector<std::string>& argv);
  bool Counted(const std::string& hash);

  const NetnsLab& lab_;
  struct Seeded {
    std::string folder, torrent, hash;
  };
  std::string ns_, address_, media_, listDir_;
  std::vector<std::string> names_;
  std::vector<Seeded> seeded_;
  std::vector<pid_t> peers_;
};

// The info hash of a torrent file (40 lower-case hex digits, "" on failure).
std::string InfoHash(const std::string& torrentFile);

}  // namespace kv_test
