/*
 * Runs media files through the three container readers and gets a second account of the same files
 * from ffprobe, so that tests can compare the two. Opened ties a file handle to its reader, and
 * Collect drains that reader into one list per track. The probe functions all go through
 * RunForOutput, which sends a program's output to a scratch file, reads it back and deletes it;
 * they then pick the text apart. Nothing here asserts: failure shows as a status, an empty result,
 * false or -1, which the caller has to check.
 */
#include "containers_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/process_runner.h"
#include "sdk_test_support.h"
#include "sha256.h"

namespace sptest {

std::string MediaPath(const std::string& name) { return std::string(KV_SP_MEDIA_DIR) + "/" + name; }

const char* ContainerName(Container c) {
  switch (c) {
    case Container::kMp4: return "mp4";
    case Container::kAsf: return "asf";
    case Container::kAvi: return "avi";
  }
  return "?";
}

// When the file does not open, `source` stays null and `status` keeps RM_ERROR, so callers must
// check `status` before they touch `source`.
Opened::Opened(Container c, const std::string& path) {
  file_ = RMOpenFile(path.c_str(), RM_FILE_OPEN_READ);
  if (!file_) return;
  source = c == Container::kMp4 ? kv_sp::MakeMp4Source(file_)
           : c == Container::kAsf ? kv_sp::MakeAsfSource(file_) : kv_sp::MakeAviSource(file_);
  if (source) status = source->Open();
}

Opened::~Opened() {
  // Members are destroyed only after this body, so without the reset the reader would outlive the
  // file handle it was given.
  source.reset();
  if (file_) RMCloseFile(file_);
}

Collected Collect(kv_sp::SampleSource* source, std::size_t limit) {
  Collected c;
  // The limit counts both tracks together. When it stops the loop, `end` keeps the last positive
  // answer. Otherwise `calls` includes the call that brought nothing: ten samples and the end make
  // 11.
  while (c.video.size() + c.audio.size() < limit) {
    kv_sp::Sample s;
    c.calls++;
    c.end = source->Next(&s);
    if (c.end <= 0) break;
    (s.track == kv_sp::Track::kVideo ? c.video : c.audio).push_back(std::move(s));
  }
  return c;
}

namespace {

std::string ScratchFile() {
  // One directory, made on first use, serves the whole process; the counter keeps the names apart:
  // out0, out1 and so on.
  static sdktest::TempDir dir;
  static int n = 0;
  return dir.Path() + "/out" + std::to_string(n++);
}

std::string RunForText(const std::vector<std::string>& argv) {
  std::vector<RMuint8> b = RunForOutput(argv);
  return std::string(b.begin(), b.end());
}

std::vector<std::string> Split(const std::string& s, char sep) {
  // Starting with one empty field keeps back() valid. Empty fields are kept: "a||b" gives "a", ""
  // and "b".
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

// Seconds with up to 6 decimals as microseconds.
bool ParseSecondsUs(const std::string& v, RMint64* us) {
  if (v.empty() || v == "N/A") return false;
  char* end = nullptr;
  const double s = std::strtod(v.c_str(), &end);
  // Text left after the number makes the whole value invalid. The cast below cuts toward zero, so
  // half a microsecond is first added away from zero; a product of 33366.9999 then becomes 33367.
  if (!end || *end) return false;
  *us = static_cast<RMint64>(s * 1e6 + (s >= 0 ? 0.5 : -0.5));
  return true;
}

}  // namespace

// The result of the run is not passed on: a program that fails or runs out of time shows only as
// short or empty output.
std::vector<RMuint8> RunForOutput(const std::vector<std::string>& argv) {
  const std::string out = ScratchFile();
  kv::RunOptions o;
  o.stdoutPath = out;
  o.stderrPath = "/dev/null";
  o.timeoutMs = 60000;
  kv::Run(argv, o);
  std::vector<RMuint8> bytes = ReadFileBytes(out);
  std::remove(out.c_str());
  return bytes;
}

std::vector<PeerPacket> ProbePackets(const std::string& path, const std::string& stream) {
  // The compact writer with p=0 prints a packet as key=value fields joined by '|', without a
  // section name in front.
  const std::string text = RunForText({"ffprobe", "-v", "error", "-select_streams", stream, "-show_packets",
                                       "-show_data_hash", "SHA256", "-show_entries",
                                       "packet=pts_time,size,flags,data_hash", "-of", "compact=p=0", path});
  std::vector<PeerPacket> packets;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Side data ends a line early; the packet's further fields follow on a line of "|...".
    const bool more = line[0] == '|' && !packets.empty();
    if (!more) packets.emplace_back();
    PeerPacket& p = packets.back();
    // A continuation line begins with '|', so its first field is empty; having no '=', it is
    // skipped.
    for (const std::string& field : Split(line, '|')) {
      const std::size_t eq = field.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      // A time of "N/A" leaves `hasPts` false and `ptsUs` at 0.
      if (key == "pts_time") p.hasPts = ParseSecondsUs(value, &p.ptsUs);
      else if (key == "size") p.size = static_cast<RMuint32>(std::strtoul(value.c_str(), nullptr, 10));
      else if (key == "flags") p.key = !value.empty() && value[0] == 'K';
      else if (key == "data_hash" && value.rfind("SHA256:", 0) == 0) p.sha256 = value.substr(7);
    }
  }
  return packets;
}

RMint64 ProbeDurationMs(const std::string& path) {
  const std::string text = RunForText({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                       "default=nw=1:nk=1", path});
  // Empty output fails to parse and gives -1. The division drops the rest: 10033367 us is 10033
  // ms.
  RMint64 us = 0;
  std::string v = text.substr(0, text.find('\n'));
  return ParseSecondsUs(v, &us) ? us / 1000 : -1;
}

std::vector<RMuint8> ProbeExtradata(const std::string& path, const std::string& stream) {
  const std::string text =
      RunForText({"ffprobe", "-v", "error", "-select_streams", stream, "-show_streams", "-show_data", path});
  std::vector<RMuint8> out;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "extradata=") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // The first line not shaped like a dump line ends the extradata. The length test must come
    // before line[8] is read.
    if (line.size() < 10 || line[8] != ':') break;
    // "00000000: 0000 01b0 ...  ascii": eight groups of hex in columns 10-49.
    std::string hex;
    // Stopping at column 50 keeps the ASCII column, which may hold hex digits too, out of the
    // bytes.
    for (std::size_t i = 10; i < line.size() && i < 50; i++)
      if (line[i] != ' ') hex.push_back(line[i]);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      out.push_back(static_cast<RMuint8>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return out;
}

std::string Sha256Hex(const std::vector<RMuint8>& bytes) {
  sdk::Sha256 h;
  h.Update(bytes.data(), bytes.size());
  // 64 hex digits and the terminating zero.
  char out[65];
  h.HexDigest(out);
  return out;
}

std::vector<RMuint8> Concat(const std::vector<kv_sp::Sample>& samples) {
  std::vector<RMuint8> out;
  for (const kv_sp::Sample& s : samples) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  return out;
}

// Bytes before the first start code are skipped. In 00 00 00 01 67 42 00 00 00 01 68 the codes are
// found at 1 and 7; the first unit runs up to 7 and loses its trailing zero, giving 67 42, and the
// second is 68. That trimming also removes the extra zero of a four-byte start code.
std::vector<std::vector<RMuint8>> NalUnits(const std::vector<RMuint8>& b) {
  std::vector<std::vector<RMuint8>> out;
  std::size_t i = 0;
  auto startAt = [&b](std::size_t k) { return k + 3 <= b.size() && b[k] == 0 && b[k + 1] == 0 && b[k + 2] == 1; };
  while (i < b.size() && !startAt(i)) i++;
  while (i < b.size()) {
    i += 3;
    std::size_t j = i;
    while (j < b.size() && !startAt(j)) j++;
    std::size_t end = j;
    while (end > i && b[end - 1] == 0) end--;
    out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(end));
    i = j;
  }
  return out;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<RMuint8> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<RMuint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<RMuint8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Puts a zero byte after each character, so "ab" becomes 61 00 62 00, which is little-endian
// UTF-16 for ASCII input only. No terminator is added. The braced list appends the zero, which a C
// string would lose.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

}  // namespace sptest
