// Helpers of the container tests: opening a fixture through a reader,
// collecting its samples, and what ffprobe/ffmpeg say about the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sample_source.h"

namespace sptest {

enum class Container { kMp4, kAsf, kAvi };

std::string MediaPath(const std::string& name);
const char* ContainerName(Container c);

// A fixture opened through one reader; the file closes with the object.
class Opened {
 public:
  Opened(Container c, const std::string& path);
  ~Opened();
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  RMstatus status = RM_ERROR;        // of Open (RM_ERROR also when the file is missing)
  std::unique_ptr<kv_sp::SampleSource> source;

 private:
  RMfile file_ = nullptr;
};

struct Collected {
  std::vector<kv_sp::Sample> video;
  std::vector<kv_sp::Sample> audio;
  RMint32 end = 0;                   // Next's last answer (0 or < 0)
  std::size_t calls = 0;
};
// Calls Next until it answers <= 0 or `limit` samples came.
Collected Collect(kv_sp::SampleSource* source, std::size_t limit = 200000);

// One packet of ffprobe -show_packets.
struct PeerPacket {
  bool hasPts = false;
  RMint64 ptsUs = 0;
  RMuint32 size = 0;
  bool key = false;
  std::string sha256;                // hex
};
// The packets of a stream ("v:0", "a:1").
std::vector<PeerPacket> ProbePackets(const std::string& path, const std::string& stream);
// The container's duration in ms (ffprobe -show_format), -1 when unknown.
RMint64 ProbeDurationMs(const std::string& path);
// A stream's extradata (ffprobe -show_data).
std::vector<RMuint8> ProbeExtradata(const std::string& path, const std::string& stream);
// A program's standard output (it runs with a time limit).
std::vector<RMuint8> RunForOutput(const std::vector<std::string>& argv);

std::string Sha256Hex(const std::vector<RMuint8>& bytes);
std::vector<RMuint8> Concat(const std::vector<kv_sp::Sample>& samples);
// The NAL units of an Annex B stream, start codes and trailing zeros removed.
std::vector<std::vector<RMuint8>> NalUnits(const std::vector<RMuint8>& annexB);
std::vector<RMuint8> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<RMuint8>& bytes);
std::string Utf16(const std::string& ascii);

}  // namespace sptest
