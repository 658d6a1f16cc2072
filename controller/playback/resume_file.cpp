// The resume store's thirteen lines to a table and back.
#include "controller/resume_file.h"

#include <vector>

namespace {

// Ten digits hold 4294967295, the largest value accepted, and keep the 64-bit sum in
// ParseVideoRecordNumber from overflowing.
constexpr std::size_t kMaxDigits = 10;
constexpr std::uint64_t kMaxSeconds = 0xffffffffu;
constexpr std::size_t kNextIndexLine = 2 * kVideoRecordFileSlots;

// The lines of the file without their ends; a last line without a line
// feed counts when it holds anything.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() <= kNextIndexLine) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // After a final line feed start equals the size, so no empty extra line is added.
    start = end + 1;
  }
  return lines;
}

bool FitsSlot(const std::string& path) {
  return !path.empty() && path.size() < kVideoRecordPathBytes && path.find('\0') == std::string::npos;
}

}  // namespace

// Answers 0 for text that is no plain number as well as for "0": "12a" gives 0, and so does
// 4294967296, which passes the digit limit but not kMaxSeconds.
std::uint32_t ParseVideoRecordNumber(const std::string& text) {
  if (text.empty() || text.size() > kMaxDigits) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + std::uint64_t(c - '0');
  }
  return value > kMaxSeconds ? 0 : std::uint32_t(value);
}

VideoRecordTable ParseVideoRecord(const std::string& bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  VideoRecordTable table;
  bool freeSeen = false;
  for (std::size_t slot = 0; slot < kVideoRecordFileSlots; ++slot) {
    const std::size_t pathLine = 2 * slot, secondsLine = pathLine + 1;
    // The seconds line is read only under a path that fits, so a time without a usable path is
    // dropped.
    if (pathLine < lines.size() && FitsSlot(lines[pathLine])) {
      table.paths[slot] = lines[pathLine];
      if (secondsLine < lines.size()) table.seconds[slot] = ParseVideoRecordNumber(lines[secondsLine]);
    }
    // The first slot without a time is the fallback for next_index, which stands only when the
    // file ends before its index line.
    if (table.seconds[slot] == 0 && !freeSeen) {
      table.next_index = std::uint32_t(slot);
      freeSeen = true;
    }
  }
  if (kNextIndexLine < lines.size()) {
    const std::uint32_t next = ParseVideoRecordNumber(lines[kNextIndexLine]);
    table.next_index = next < kVideoRecordFileSlots ? next : 0;
  }
  return table;
}

std::string FormatVideoRecord(const VideoRecordTable& table) {
  std::string out;
  for (std::size_t slot = 0; slot < kVideoRecordFileSlots; ++slot) {
    // A path that does not fit still gets its empty line, or all later slots would shift on
    // reading.
    out += FitsSlot(table.paths[slot]) ? table.paths[slot] : std::string();
    out += '\n';
    out += std::to_string(table.seconds[slot]);
    out += '\n';
  }
  out += std::to_string(table.next_index < kVideoRecordFileSlots ? table.next_index : 0);
  out += '\n';
  return out;
}
