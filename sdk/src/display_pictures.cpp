// The display block's picture memory: DCCMalloc's blocks, the pictures set
// up in them (4024, 4027), their palettes (4029), and the picture surfaces
// (4025, 6002) a scaler shows one picture of (4028).
#include "display_pictures.h"

#include <atomic>
#include <cstring>
#include <map>

#include "dcc_internal.h"
#include "rua_internal.h"
#include "sim/sim_dcc.h"
#include "sim_internal.h"

namespace {

// Keeps a registry, by chip address, of pictures and of the surfaces that show them; the pixels
// themselves live in chip memory. A client asks 4024 for sizes, gets a block from DCCMalloc and
// registers it with 4027; a surface goes through 4025, DCCMalloc and 6002, and 4028 then links a
// picture to it. PictureCreate does the picture steps in one call. One mutex guards both maps.
// Code here releases the chip memory lock before taking that mutex, since readers may take the
// memory lock while holding it.
constexpr RMuint32 kMaxSide = 4096;
constexpr RMuint32 kModeTrueColour = 5;
constexpr RMuint32 kSurfaceHeader = 64;
constexpr RMuint32 kSurfacePerPicture = 16;
constexpr RMuint32 kMaxSurfacePictures = 64;

struct Registry {
  std::mutex lock;
  std::map<RMuint32, sdk::PictureRecord> pictures;
  std::map<RMuint32, RMuint32> surfaces;  // surface -> picture shown (0 none)
};

Registry& R() {
  static Registry r;
  return r;
}

// Gives 0 for a word beyond the input, so callers may read words before they check the size; index
// 5 needs at least 24 bytes. The copy also spares the input any alignment.
RMuint32 WordAt(const void* p, RMuint32 size, RMuint32 index) {
  RMuint32 v = 0;
  if (p && size >= 4 * (index + 1)) std::memcpy(&v, static_cast<const RMuint8*>(p) + 4 * index, 4);
  return v;
}

void PutWords(std::vector<RMuint8>* out, std::initializer_list<RMuint32> words) {
  for (RMuint32 w : words) {
    // Words go out lowest byte first: 0x0205 becomes 05 02 00 00.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<RMuint8>(w >> (8 * i)));
  }
}

// Zero means a mode without a palette, which sends PictureGeometryOf on to its direct colour
// modes.
RMuint32 PaletteBits(RMuint32 mode) {
  switch (mode) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
  }
}

// 4027: {width, height, allocation, luma size, chroma size, code} -> {luma, chroma}.
RMstatus SetUpPicture(const void* in, RMuint32 size, std::vector<RMuint8>* answer) {
  if (size != 24) return RM_INVALID_PARAMETER;
  const RMuint32 code = WordAt(in, size, 5);
  sdk::PictureGeometry g;
  // The geometry is worked out again from the code word and must agree with the caller's plane
  // sizes, so a record never describes planes that differ from its mode and dimensions.
  if (!sdk::PictureGeometryOf(code & 0xffu, (code >> 8) & 0xffu, WordAt(in, size, 0), WordAt(in, size, 1), &g) ||
      g.lumaSize != WordAt(in, size, 3) || g.chromaSize != WordAt(in, size, 4)) {
    return RM_INVALID_PARAMETER;
  }
  const RMuint32 block = WordAt(in, size, 2);
  {
    std::lock_guard<std::mutex> memory(sdk::ChipMemoryLock());
    // Both planes must lie in chip memory, because the chroma plane is placed directly after the
    // luma plane.
    if (!block || !sdk::ChipMemoryHostLocked(block, RMuint64(g.lumaSize) + g.chromaSize)) return RM_ERROR;
  }
  sdk::PictureRecord rec;
  rec.g = g;
  rec.luma = block;
  rec.chroma = g.chromaSize ? block + g.lumaSize : 0;
  {
    std::lock_guard<std::mutex> lock(R().lock);
    // Setting up the same block again replaces its record, which also clears the palette.
    R().pictures[block] = rec;
  }
  PutWords(answer, {rec.luma, rec.chroma});
  return RM_OK;
}

// 6002: {mode, format, sampling, surface, colour space, aspect x, aspect y, count, 0}.
RMstatus SetUpSurface(const void* value, RMuint32 size) {
  if (size != 36) return RM_INVALID_PARAMETER;
  const RMuint32 surface = WordAt(value, size, 3), count = WordAt(value, size, 7);
  if (count == 0 || count > kMaxSurfacePictures) return RM_INVALID_PARAMETER;
  {
    std::lock_guard<std::mutex> memory(sdk::ChipMemoryLock());
    if (!surface || !sdk::ChipMemoryHostLocked(surface, kSurfaceHeader + kSurfacePerPicture * count)) return RM_ERROR;
  }
  std::lock_guard<std::mutex> lock(R().lock);
  // A surface starts with no picture, and setting it up again drops the one it showed.
  R().surfaces[surface] = 0;
  return RM_OK;
}

}  // namespace

namespace sdk {

// Picture memory calls, counted from 1 for SIM_FAIL "DCCMalloc:<n>".
RMuint32 NextMallocCall() {
  static std::atomic<RMuint32> calls{0};
  // DCCMalloc and PictureCreate draw from the same count, so failed and rejected calls use up a
  // number too.
  return ++calls;
}

bool PictureGeometryOf(RMuint32 mode, RMuint32 format, RMuint32 width, RMuint32 height, PictureGeometry* g) {
  // This limit also keeps the sizes within 32 bits: 4096 x 4096 x 4 is 67108864.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  *g = PictureGeometry{mode, format, width, height, 0, 0};
  const RMuint32 halfWidth = (width + 1) / 2;
  if (const RMuint32 bits = PaletteBits(mode)) {
    // Each row is rounded up to whole bytes: 10 pixels at 1 bit take 2 bytes, so 3 rows take 6.
    g->lumaSize = (width * bits + 7) / 8 * height;
  } else if (mode == kModeTrueColour || mode == 6) {
    g->lumaSize = width * height * 4;
  } else if (mode == 7) {
    g->lumaSize = width * height;
    g->chromaSize = 2 * halfWidth * height;
  } else if (mode == 8) {
    g->lumaSize = width * height;
    // Chroma has two bytes for each pair of columns, and mode 8 also halves the rows. A 5x5
    // picture has 25 bytes of luma and 2 x 3 x 3 = 18 of chroma here, against 2 x 3 x 5 = 30 in
    // mode 7.
    g->chromaSize = 2 * halfWidth * ((height + 1) / 2);
  } else {
    return false;
  }
  return true;
}

RMuint32 MixerInputIndex(RMuint32 scaler) {
  switch (scaler) {
    case 6: return 1;
    case 10: return 2;
    case 8: return 3;
    default: return 4;
  }
}

// The mode is in the low byte and the format in the next: mode 5 with format 2 gives 0x0205.
RMuint32 PictureCode(const PictureGeometry& g) { return (g.mode & 0xffu) | (g.format & 0xffu) << 8; }

// The return value only says whether the property belongs here; a bad request still returns true,
// with the error in *status.
bool PictureExchange(RMuint32 property, const void* in, RMuint32 size, RMstatus* status,
                     std::vector<RMuint8>* answer) {
  *status = RM_OK;
  switch (property) {
    case 4024: {  // {mode, format, sampling, width, height} -> {size, luma, chroma, code}
      PictureGeometry g;
      if (size != 20 || !PictureGeometryOf(WordAt(in, size, 0), WordAt(in, size, 1), WordAt(in, size, 3),
                                           WordAt(in, size, 4), &g)) {
        *status = RM_INVALID_PARAMETER;
      } else {
        PutWords(answer, {g.lumaSize + g.chromaSize, g.lumaSize, g.chromaSize, PictureCode(g)});
      }
      return true;
    }
    case 4025: {  // {count} -> {surface size}
      const RMuint32 count = WordAt(in, size, 0);
      if (size != 4 || count == 0 || count > kMaxSurfacePictures) {
        *status = RM_INVALID_PARAMETER;
      } else {
        PutWords(answer, {kSurfaceHeader + kSurfacePerPicture * count});
      }
      return true;
    }
    case 4027:
      *status = SetUpPicture(in, size, answer);
      return true;
    default:
      return false;
  }
}

bool PictureSet(RMuint32 property, const void* value, RMuint32 size, RMstatus* status) {
  switch (property) {
    case 4028: {  // {surface, picture, 0, 0}
      std::lock_guard<std::mutex> lock(R().lock);
      const RMuint32 surface = WordAt(value, size, 0), picture = WordAt(value, size, 1);
      auto it = R().surfaces.find(surface);
      *status = size != 16 ? RM_INVALID_PARAMETER : RM_OK;
      // A surface the display block did not set up (a plain OSD surface)
      // keeps the link as a property only.
      if (*status == RM_OK && it != R().surfaces.end()) {
        // Picture 0 unlinks the surface. An address that is not registered is refused and the
        // earlier link stays.
        if (picture && !R().pictures.count(picture)) {
          *status = RM_ERROR;
        } else {
          it->second = picture;
        }
      }
      return true;
    }
    case 4029: {  // {picture, 256 entries, byte size}
      std::lock_guard<std::mutex> lock(R().lock);
      auto it = R().pictures.find(WordAt(value, size, 0));
      // The layout is 1 + 256 + 1 words, 1032 bytes, so the byte count is word 257, after the
      // entries.
      const RMuint32 bytes = WordAt(value, size, 257);
      if (size != 1032 || it == R().pictures.end() || bytes > 1024 || bytes % 4) {
        *status = size != 1032 ? RM_INVALID_PARAMETER : RM_ERROR;
      } else {
        // Clearing first makes a short palette well defined: 64 bytes set 16 entries and leave the
        // other 240 at 0.
        it->second.palette.fill(0);
        std::memcpy(it->second.palette.data(), static_cast<const RMuint8*>(value) + 4, bytes);
        *status = RM_OK;
      }
      return true;
    }
    case 6002:
      *status = SetUpSurface(value, size);
      return true;
    default:
      return false;
  }
}

RMuint32 PictureCreate(const PictureGeometry& g) {
  // A planned failure is decided before allocation, so there is no block to give back.
  if (ShouldFailNumber("DCCMalloc", NextMallocCall())) return 0;
  const RMuint32 block = ChipMemoryAllocatePicture(g.lumaSize + g.chromaSize);
  if (!block) return 0;
  PictureRecord rec;
  rec.g = g;
  rec.luma = block;
  rec.chroma = g.chromaSize ? block + g.lumaSize : 0;
  std::lock_guard<std::mutex> lock(R().lock);
  R().pictures[block] = rec;
  return block;
}

void PictureForget(RMuint32 address) {
  std::lock_guard<std::mutex> lock(R().lock);
  R().pictures.erase(address);
  R().surfaces.erase(address);
  // Without this a surface would keep the old address and show whatever picture is registered
  // there next.
  for (auto& s : R().surfaces) {
    if (s.second == address) s.second = 0;
  }
}

std::mutex& PicturesLock() { return R().lock; }

// The pointer leads into the map, so use it only while PicturesLock is held; PictureForget may
// erase the record afterwards.
const PictureRecord* PictureLocked(RMuint32 address) {
  auto it = R().pictures.find(address);
  return it == R().pictures.end() ? nullptr : &it->second;
}

// An unknown surface and one without a picture both give 0.
RMuint32 SurfacePictureLocked(RMuint32 surface) {
  auto it = R().surfaces.find(surface);
  return it == R().surfaces.end() ? 0 : it->second;
}

}  // namespace sdk

extern "C" {

RMuint32 DCCMalloc(struct DCC* pDCC, RMuint32 moduleID, RMuint32 memoryKind, RMuint32 size) {
  // The number is drawn before the handle is checked, so an invalid call still counts.
  const RMuint32 call = sdk::NextMallocCall();
  bool valid = false;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    valid = sdk::ValidDccLocked(pDCC) != nullptr;
  }
  RMuint32 address = 0;
  if (valid && !sdk::ShouldFailNumber("DCCMalloc", call)) {
    // Only the picture kind comes from picture memory; other kinds go to RUAMalloc on the handle's
    // RUA.
    address = memoryKind == DCC_PICTURE_MEMORY_KIND ? sdk::ChipMemoryAllocatePicture(size)
                                                    : RUAMalloc(pDCC->pRUA, 0, memoryKind, size);
  }
  sim_trace("DCCMalloc", "\"module\":%lu,\"kind\":%lu,\"size\":%lu,\"n\":%lu,\"address\":%lu",
            static_cast<unsigned long>(moduleID), static_cast<unsigned long>(memoryKind),
            static_cast<unsigned long>(size), static_cast<unsigned long>(call), static_cast<unsigned long>(address));
  return address;
}

void DCCFree(struct DCC* pDCC, RMuint32 address) {
  bool valid = false;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    valid = sdk::ValidDccLocked(pDCC) != nullptr;
  }
  // The record goes before the memory, so a reader under PicturesLock cannot find a picture whose
  // block was already freed here.
  sdk::PictureForget(address);
  const bool known = valid && sdk::ChipMemoryFreePicture(address);
  if (!known) RUAFree(valid ? pDCC->pRUA : nullptr, address);  // counted as a bad free
  sim_trace("DCCFree", "\"address\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(address),
            known ? "RM_OK" : "RM_INVALID_PARAMETER");
}

RMuint32 sim_dcc_pictures_live(void) {
  std::lock_guard<std::mutex> lock(R().lock);
  // Counts registered pictures plus surfaces; a block that was allocated but not yet set up is not
  // included.
  return static_cast<RMuint32>(R().pictures.size() + R().surfaces.size());
}

}  // extern "C"
