/*
 * Turns the regions passed to the library's callback into records the host owns, and prints
 * records as text that can be compared. The callback copies a region, frees the region's buffers,
 * stores the record and then calls the optional hook. Formatting reduces the pixels to a hash and
 * lists only the colours in use, so two decodings compare equal by picture and palette without a
 * full dump.
 */
#include "host_records.h"

#include <cinttypes>
#include <cstdio>
#include <set>

#include "rmhooks.h"

namespace dvbsub_host {

// Call this once per region: the buffers are freed here, so the pointers left in the caller's
// region must not be used again.
Record TakeRecord(const RMDVBSubsRegion& region) {
  Record r;
  r.normalCase = region.normalCase != 0;
  r.displayWidth = region.displayWidth;
  r.displayHeight = region.displayHeight;
  r.codingMethod = region.codingMethod;
  const RMuint32* clut = nullptr;
  // The coding method decides which form is read; 0 means pixels and other values take the
  // character form.
  if (region.codingMethod == 0) {
    const RMDVBSubsPixelForm& p = region.form.pixel;
    r.regionId = p.regionId;
    r.startMs = p.startMs;
    r.endMs = p.endMs;
    r.width = p.width, r.height = p.height, r.x = p.x, r.y = p.y;
    r.bitsPerPixel = p.bitsPerPixel;
    if (p.pixels) r.pixels.assign(p.pixels, p.pixels + (std::size_t)p.width * p.height);
    clut = p.clut;
    RMFree(p.pixels);
  } else {
    const RMDVBSubsCharacterForm& c = region.form.character;
    r.regionId = c.regionId;
    r.startMs = c.startMs;
    r.endMs = c.endMs;
    r.width = c.width, r.height = c.height, r.x = c.x, r.y = c.y;
    r.bitsPerPixel = c.bitsPerPixel;
    if (c.codes) r.codes.assign(c.codes, c.codes + c.codeCount);
    clut = c.clut;
    RMFree(c.codes);
  }
  r.clutNull = clut == nullptr;
  // The table has one entry per code, so 4 bits copy 16 words and 8 bits copy 256. Above 8 bits
  // nothing is copied, but the table is still freed.
  if (clut && r.bitsPerPixel <= 8) r.clut.assign(clut, clut + (1u << r.bitsPerPixel));
  RMFree(const_cast<RMuint32*>(clut));
  return r;
}

RMstatus Collector::Callback(RMDVBSubsRegion region, void* context) {
  Collector* self = static_cast<Collector*>(context);
  self->records.push_back(TakeRecord(region));
  // The record is stored first, so a hook that calls back into the library sees it in the list.
  // The reference it gets holds only until another record is added.
  if (self->onRecord) self->onRecord(self, self->records.back());
  return RM_OK;
}

// FNV-1a: each byte is mixed in before the multiplication, so order matters. No data gives the
// starting value.
std::uint64_t Fnv64(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; i++) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::string FormatRecord(const Record& r, bool argb) {
  char head[256];
  std::snprintf(head, sizeof(head),
                "start=%" PRIu64 " end=%" PRIu64 " region=%u x=%u y=%u w=%u h=%u bpp=%u display=%ux%u normal=%d form=%s",
                r.startMs, r.endMs, r.regionId, r.x, r.y, r.width, r.height, r.bitsPerPixel, r.displayWidth,
                r.displayHeight, r.normalCase ? 1 : 0, argb ? "argb" : "ycrcb");
  std::string line = head;
  char item[32];
  if (r.codingMethod == 1) {
    line += " codes=";
    for (std::size_t i = 0; i < r.codes.size(); i++) {
      std::snprintf(item, sizeof(item), "%s%04x", i ? "," : "", r.codes[i]);
      line += item;
    }
    return line;
  }
  std::snprintf(item, sizeof(item), " pix=%016" PRIx64, Fnv64(r.pixels.data(), r.pixels.size()));
  line += item;
  line += " clut=";
  // The set sorts the codes and removes repeats: pixels 3, 0, 3 list entries 0 and 3 once each.
  // Differences in unused palette entries therefore do not show.
  std::set<unsigned> used(r.pixels.begin(), r.pixels.end());
  bool first = true;
  for (unsigned code : used) {
    std::uint32_t word = code < r.clut.size() ? r.clut[code] : 0;
    std::snprintf(item, sizeof(item), "%s%u:%08x", first ? "" : ",", code, word);
    line += item;
    first = false;
  }
  return line;
}

namespace {

// Rounds to nearest within 0 to 255, so 254.6 becomes 255.
int Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : (int)(v + 0.5); }

}  // namespace

std::uint32_t ArgbFromStudioYCrCb(std::uint32_t e) {
  // Takes off the offsets first: 16 for Y, 128 for Cr and Cb. The word 0xFF80EB80 has Y = 219 and
  // no colour, and 1.164 * 219 rounds to 255, giving opaque white; opacity passes through
  // unchanged.
  double a = e >> 24, cr = ((e >> 16) & 255) - 128.0, y = ((e >> 8) & 255) - 16.0, cb = (e & 255) - 128.0;
  int r = Clamp(1.164 * y + 1.596 * cr);
  int g = Clamp(1.164 * y - 0.813 * cr - 0.391 * cb);
  int b = Clamp(1.164 * y + 2.018 * cb);
  return ((std::uint32_t)a << 24) | ((std::uint32_t)r << 16) | ((std::uint32_t)g << 8) | (std::uint32_t)b;
}

}  // namespace dvbsub_host
