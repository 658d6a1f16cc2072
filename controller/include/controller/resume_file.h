// The resume store's file, as bytes: thirteen lines, a path and its played
// seconds for each of the six slots, then the slot the next new path takes.
// No I/O here: the controller reads and writes the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kVideoRecordFileSlots = 6;
constexpr std::size_t kVideoRecordPathBytes = 1024;  // a slot's room, with its end

struct VideoRecordTable {
  std::array<std::string, kVideoRecordFileSlots> paths;
  std::array<std::uint32_t, kVideoRecordFileSlots> seconds{};
  std::uint32_t next_index = 0;
};

// Any bytes give a table: lines are read whole, trailing CRs are dropped; a
// path that does not fit a slot (or holds a NUL) leaves the slot empty, as
// does an empty path; a number that is not plain decimal within 32 bits is
// 0; a next index outside the slots is 0. Without a last line the next
// index is the first slot with nothing to resume.
VideoRecordTable ParseVideoRecord(const std::string& bytes);
// The thirteen lines, each ending with a line feed.
std::string FormatVideoRecord(const VideoRecordTable& table);
// Plain decimal within 32 bits, else 0.
std::uint32_t ParseVideoRecordNumber(const std::string& text);
