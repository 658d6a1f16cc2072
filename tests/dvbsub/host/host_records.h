// Records the library hands to the host: copied out of each RMDVBSubsRegion
// (whose copies are then freed with RMFree) and printed one line each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rmdvbsubs.h"

namespace dvbsub_host {

struct Record {
  bool normalCase = false;
  std::uint16_t displayWidth = 0, displayHeight = 0;
  std::uint32_t codingMethod = 0;
  std::uint8_t regionId = 0;
  std::uint64_t startMs = 0, endMs = 0;
  std::uint16_t width = 0, height = 0, x = 0, y = 0;
  std::uint8_t bitsPerPixel = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint32_t> clut;
  bool clutNull = false;
};

// Register `Collector::Callback` with a Collector as the context.
struct Collector {
  std::vector<Record> records;
  // Called after the record was stored (may call the library: re-entry tests).
  void (*onRecord)(Collector* self, const Record& record) = nullptr;
  void* user = nullptr;
  static RMstatus Callback(RMDVBSubsRegion region, void* context);
};

// Takes the record's copies into `out` and frees them.
Record TakeRecord(const RMDVBSubsRegion& region);

std::uint64_t Fnv64(const std::uint8_t* data, std::size_t size);

// "start=.. end=.. region=.. x=.. y=.. w=.. h=.. bpp=.. display=WxH normal=..
// form=argb|ycrcb pix=<fnv64> clut=i:AARRGGBB,..." (entries in use), or
// codes=... for a character object.
std::string FormatRecord(const Record& r, bool argb);

// Writes the record as an RGBA PNG through its colour table (YCrCb entries
// converted with the studio-range equations). False on a write error.
bool WritePng(const Record& r, bool argb, const std::string& path);

// Studio-range YCrCb entry (opacity, Cr, Y, Cb) -> ARGB.
std::uint32_t ArgbFromStudioYCrCb(std::uint32_t entry);

}  // namespace dvbsub_host
